// SPDX-License-Identifier: GPL-2.0-or-later
// Reading numbers from files: field rules, block reading, and the errors of open, read and
// close, over files served from memory and host files in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "services/files/files.h"
#include "services/files/number_store.h"
#include "services/files/number_syntax.h"
#include "services/frame/frame.h"
#include "services/frame/memory.h"
#include "services/platform/dos_files.h"
#include "tests/support/fixture.h"

namespace vornake {
namespace {

namespace fs = std::filesystem;

// A program frame that does not close files at its error stop, so that a test can catch an
// error inside the body and look at the files afterwards.
const ProgramRequirements keeps_files_open{
    .name = "test", .needs_coprocessor = false, .needs_286 = true, .memory_needed = 65536,
    .uses_floating_point = true, .uses_files = false, .note_queue_size = 32};

ByteString name(std::string_view s) { return ByteString::literal(s); }

class FileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("vornake-files-") + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    config_.current_directory = dir_.string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void write(const std::string& file, std::string_view bytes) {
    std::ofstream(dir_ / file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  struct Reading {
    std::vector<long double> values;
    unsigned error = 0;
  };
  // Serves `bytes` as TITEL.DAT, opens it as file 1 and reads numbers until an error stops
  // the program (or `limit` numbers are read and the file is closed).
  Reading read_numbers(std::string bytes, std::int16_t block_size = 128, std::size_t limit = 100000) {
    Reading r;
    const ProgramOutcome outcome = run([&] {
      pc::dos_put_memory_file("TITEL.DAT", std::move(bytes));
      open_input(name("Titel.dat"), 1, block_size);
      while (r.values.size() < limit) r.values.push_back(input_number(1));
      close_file(1);
    });
    r.error = static_cast<unsigned>(outcome.status);
    return r;
  }
  // The error number `body` stopped with (0 after a normal end).
  unsigned run_error(const std::function<void()>& body) { return static_cast<unsigned>(run(body).status); }
  ProgramOutcome run(const std::function<void()>& body) { return test::run(body, config_); }
  // Runs `body` under the frame that leaves files open at an error stop.
  void run_keeping_files(const std::function<void()>& body) {
    pc::power_on(config_, nullptr);
    run_program(keeps_files_open, [&] {
      start_program();
      reset_files();
      body();
      close_all_files();
      end_program();
    });
  }

  fs::path dir_;
  pc::MachineConfig config_;
};

using Values = std::vector<long double>;

TEST_F(FileInput, FieldsEndAtSeparatorsAndLinesAsTheFieldRulesSay) {
  struct Case {
    const char* what;
    std::string bytes;
    Values values;
  };
  const Case cases[] = {
      {"CR LF lines, blanks before the CR", "12  \r\n-34\r\n  56\r\n", {12, -34, 56}},
      {"an empty line reads 0", "1\r\n\r\n2\r\n", {1, 0, 2}},
      {"a line ending with a comma", "12,\r\n", {12, 0}},
      {"LF alone does not end a field", "12\n34\r\n", {1234}},
      {"TAB is dropped inside a field", "1\t2\r\n", {12}},
      {"blanks and commas", "1 2,3", {1, 2, 3}},
      {"a comma after blanks belongs to the field before", "1 , 2", {1, 2}},
      {"two commas make an empty field", "1,,2", {1, 0, 2}},
      {"the last number without a line end", "5\r\n7", {5, 7}},
      {"byte 26 ends the number and the file", std::string("12\x1A", 3) + "34\r\n", {12}},
      {"byte 26 after a line end", std::string("12\r\n\x1A", 5) + "34\r\n", {12}},
      {"an LF after the last line is one more empty field", "12\r\n\n", {12, 0}},
      {"CR without LF", "1\r2\r\n", {1, 2}},
      {"a lone CR after a line end is an empty field", "1\r\r\n", {1, 0}},
      {"control codes are part of the field", "1\x01" "2\r\n3", {1, 3}},
      {"empty file", "", {}},
      {"blanks only", "    ", {}},
      {"radix and decimal forms", "&HFFFF &H10000 -&H10 1E5000 1E-5000 1D-2 12abc 1.2.3 007.5",
       {-1, 0, 0, 0x1p127L, 0, 1.0L / 100, 12, 12.0L / 10, 75.0L / 10}},
  };
  for (const Case& c : cases) {
    const Reading r = read_numbers(c.bytes);
    EXPECT_EQ(r.values, c.values) << c.what;
    EXPECT_EQ(r.error, 62u) << c.what;
  }
}

TEST_F(FileInput, AFieldIsCutAt255Bytes) {
  std::string digits;
  while (digits.size() < 300) digits += "1234567890";
  digits.resize(300);
  Reading r = read_numbers(digits + "\r\n");
  ASSERT_EQ(r.values.size(), 2u);
  EXPECT_EQ(r.values[0], convert_number_field(digits.substr(0, 255)).value);
  EXPECT_EQ(r.values[1], convert_number_field(digits.substr(255)).value);
  EXPECT_EQ(r.error, 62u);

  // A double quote right after a cut field is passed over like a blank.
  r = read_numbers(digits.substr(0, 255) + "\"\r\n7\r\n");
  ASSERT_EQ(r.values.size(), 2u);
  EXPECT_EQ(r.values[1], 7);
  // Anywhere else it is text of its own field, which reads as 0.
  r = read_numbers("\"7\r\n");
  EXPECT_EQ(r.values, Values{0});
}

TEST_F(FileInput, EveryBlockSizeReadsTheSameNumbers) {
  // Numbers of every length, so that fields, blanks and line ends cross block boundaries at
  // every position; the number at offset 125 crosses the first 128-byte boundary.
  std::string text = std::string(125, ' ') + "123456\r\n";
  Values expected{123456};
  for (int i = 0; i < 300; ++i) {
    const long long v = (i % 2 ? -1LL : 1LL) * ((i * 7919LL) % 100000) * (i % 5 == 0 ? 100000 : 1);
    text += std::to_string(v) + (i % 3 == 0 ? "  ,  " : "\r\n");
    expected.push_back(static_cast<long double>(v));
  }
  for (const std::int16_t block : {std::int16_t{128}, std::int16_t{1}, std::int16_t{2}, std::int16_t{3},
                                   std::int16_t{7}, std::int16_t{127}, std::int16_t{129}, std::int16_t{4096},
                                   std::int16_t{32767}}) {
    const Reading r = read_numbers(text, block);
    EXPECT_EQ(r.values, expected) << "block size " << block;
    EXPECT_EQ(r.error, 62u) << "block size " << block;
  }
}

TEST_F(FileInput, PlainIntegerLinesAndOtherFormsReadAsTheirFieldsConvert) {
  // Plain integer lines, which are read straight from the block, between lines the field
  // rules have to take apart; every value is what the field's text converts to.
  const char* fields[] = {"42", "-17", "+8", "0", "-0", "000123", "123456789012345678", "1234567890123456789",
                          "12.5", "-3E2", "&H7F", "7x", "1\t2", "9\n9"};
  const char* ends[] = {"\r\n", ",", "  \r\n", " , ", "\r", "\t\r\n"};
  std::string text;
  Values expected;
  for (int i = 0; i < 400; ++i) {
    const std::string field = fields[static_cast<std::size_t>(i) % std::size(fields)];
    const std::string& end = ends[static_cast<std::size_t>(i / 3) % std::size(ends)];
    text += std::string(static_cast<std::size_t>(i % 4 == 0 ? 2 : 0), ' ') + field + end;
    std::string kept;  // TAB and LF inside a field are passed over
    for (const char c : field)
      if (c != '\t' && c != '\n') kept += c;
    expected.push_back(convert_number_field(kept).value);
  }
  for (const std::int16_t block : {std::int16_t{128}, std::int16_t{1}, std::int16_t{5}, std::int16_t{31}}) {
    const Reading r = read_numbers(text, block);
    EXPECT_EQ(r.values, expected) << "block size " << block;
    EXPECT_EQ(r.error, 62u) << "block size " << block;
  }
}

TEST_F(FileInput, LinesCrossingTheBlockReadAsInOneBlock) {
  // Every block size cuts these lines somewhere: in the blanks, after the sign, among the
  // digits, between CR and LF, and a CR that is the file's last byte (at block size 4, the
  // LF of the block before lies after it in the buffer).
  const char* texts[] = {"7\r\n-12345678901\r\n  +42\r\n0\r\n", "1\r\n22\r\n333\r\n4444\r\n55555\r", "-9,8 , 7\r\n6\r",
                         "123456789012345678\r\n1234567890123456789\r\n", "12\r\n34\r\n56\r"};
  for (const char* text : texts) {
    const Reading whole = read_numbers(text, 4096);
    for (std::int16_t block = 1; block <= 13; ++block) {
      const Reading r = read_numbers(text, block);
      EXPECT_EQ(r.values, whole.values) << "block size " << block << " of \"" << text << "\"";
      EXPECT_EQ(r.error, whole.error) << "block size " << block;
    }
  }
}

TEST_F(FileInput, IntegerLinesOfEveryLengthReadAsTheirFieldsConvert) {
  // Integer lines are read sixteen bytes at a time: every digit count from 1 to 20, with and
  // without a sign, ending in CR LF or a comma, at block sizes that end a block at every place
  // of such a line, and lines that end past the last byte (bytes of an earlier block follow).
  std::string text;
  Values expected;
  const char* signs[] = {"", "-", "+"};
  for (int length = 1; length <= 20; ++length) {
    for (int variant = 0; variant < 6; ++variant) {
      std::string field = signs[variant % 3];
      for (int i = 0; i < length; ++i) field += static_cast<char>('0' + (length * 7 + i * 3 + variant) % 10);
      text += field + (variant < 3 ? "\r\n" : ",");
      expected.push_back(convert_number_field(field).value);
    }
  }
  for (const std::int16_t block : {std::int16_t{128}, std::int16_t{4096}, std::int16_t{1}, std::int16_t{8},
                                   std::int16_t{9}, std::int16_t{15}, std::int16_t{16}, std::int16_t{17},
                                   std::int16_t{23}, std::int16_t{31}}) {
    const Reading r = read_numbers(text, block);
    EXPECT_EQ(r.values, expected) << "block size " << block;
    EXPECT_EQ(r.error, 62u) << "block size " << block;
  }
  struct Case {
    std::string bytes;
    std::int16_t block;
    Values values;
  };
  const Case cases[] = {
      {"12345678901234\r\n5", 16, {12345678901234, 5}},
      {"12345678901234\r\n-5", 16, {12345678901234, -5}},
      {"1234567\r\n89", 9, {1234567, 89}},
      {"9999999999999999\r\n", 128, {9999999999999999}},
      {"-0\r\n+0\r\n", 128, {0, 0}},
      {"12345", 5, {12345}},            // the digits run to the block's end, and the file ends
      {"1234567890", 5, {1234567890}},  // they go on to the next block's end
      {"123\r\n45678\r9\r\n", 7, {123, 45678, 9}},  // a CR in the next block without its LF
  };
  for (const Case& c : cases) {
    const Reading r = read_numbers(c.bytes, c.block);
    EXPECT_EQ(r.values, c.values) << '"' << c.bytes << "\" block size " << c.block;
    EXPECT_EQ(r.error, 62u) << '"' << c.bytes << '"';
  }
}

TEST_F(FileInput, ANumberCostsNoSystemCallUntilItsBytesCrossTheBlock) {
  // Sixteen lines of eight bytes fill the first 128-byte block exactly; the seventeenth
  // number needs a refill, whose file-pointer call here meets a drive that is not ready.
  std::string text;
  for (int i = 0; i < 20; ++i) text += "123456\r\n";
  Values read;
  const ProgramOutcome outcome = run([&] {
    pc::dos_put_memory_file("TITEL.DAT", text);
    open_input(name("TITEL.DAT"), 1, 128);
    pc::dos_plan_fault({.function = 0x42, .calls_before = 0, .critical = true,
                        .critical_code = pc::CriticalError::drive_not_ready});
    for (;;) read.push_back(input_number(1));
  });
  EXPECT_EQ(read.size(), 16u);
  EXPECT_EQ(outcome.status, 71);
}

TEST_F(FileInput, TitlePictureSizedFileStoresIntoThirtyTwoBitElements) {
  std::string text;
  std::vector<std::int32_t> expected;
  for (int i = 0; i < 8001; ++i) {
    const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(i) * 2654435761u);
    expected.push_back(v);
    text += std::to_string(v) + "\r\n";
  }
  write("Titel.dat", text);
  std::vector<std::int32_t> a(8001);
  const ProgramOutcome outcome = run([&] {
    open_input(name("Titel.dat"), 1, 128);
    for (std::size_t x = 0; x < a.size(); ++x) {
      const long double value = input_number(1);
      a[x] = store_rounded_int32(value);
      check_pending_error();
    }
    close_file(1);
  });
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(a, expected);
}

TEST_F(FileInput, AHostFileLongerThanTheModelsBufferReadsAsTheSameBytesFromMemory) {
  // About 150 KB: blocks are served from the model's 64 KB buffer of the host file, then from
  // the buffer refilled, a block that lies partly in each, and the last block short; with a
  // fault planned for a late block the blocks go through the general calls and stop there.
  std::string text;
  for (int i = 0; i < 20000; ++i) text += std::to_string((i * 7919 % 2001) * (i % 3 == 0 ? -4099 : 1)) + "\r\n";
  write("TITEL.DAT", text);
  for (const std::int16_t block : {std::int16_t{128}, std::int16_t{127}, std::int16_t{1000}, std::int16_t{32767}}) {
    for (const bool fault : {false, true}) {
      Values from_host;
      const ProgramOutcome outcome = run([&] {
        open_input(name("Titel.dat"), 1, block);
        if (fault)
          pc::dos_plan_fault({.function = 0x3F, .calls_before = 120000 / block, .critical = true,
                              .critical_code = pc::CriticalError::read_fault});
        for (;;) from_host.push_back(input_number(1));
      });
      const Reading from_memory = read_numbers(text, block);
      if (fault) {
        // The blocks before the faulty read (the open's and 120000 / block more) are read.
        const std::string before = text.substr(0, (std::size_t{120000} / block + 1) * block);
        const auto lines_before = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
        EXPECT_EQ(outcome.status, 72) << "block size " << block;
        ASSERT_GE(from_host.size(), lines_before) << "block size " << block;
        EXPECT_TRUE(std::equal(from_host.begin(), from_host.end(), from_memory.values.begin())) << "block size " << block;
      } else {
        EXPECT_EQ(outcome.status, 62) << "block size " << block;
        EXPECT_EQ(from_host, from_memory.values) << "block size " << block;
      }
    }
  }
}

TEST_F(FileInput, ThirtyTwoBitLimitsWhenStored) {
  struct Case {
    const char* text;
    std::int32_t stored;
    unsigned error;
  };
  const Case cases[] = {{"2147483647", 2147483647, 0},
                        {"-2147483648", -2147483647 - 1, 0},
                        {"2147483648", 0, 6},
                        {"1E5000", 0, 6},
                        {"-2147483649", 0, 6},
                        {"+2147483647", 2147483647, 0},
                        {"-0", 0, 0},
                        {"999999999999999999", 0, 6},
                        {"2.5", 2, 0},
                        {"-3.5", -4, 0}};
  // Stored from the extended value, and from the number as read (integers handed on as such).
  for (const bool as_read : {false, true})
  for (const Case& c : cases) {
    std::int32_t element = 12345;
    const ProgramOutcome outcome = run([&] {
      pc::dos_put_memory_file("TITEL.DAT", std::string(c.text) + "\r\n");
      open_input(name("TITEL.DAT"), 1, 128);
      statement(7);
      element = as_read ? store_rounded_int32(read_number(1)) : store_rounded_int32(input_number(1));
      check_pending_error();
    });
    EXPECT_EQ(static_cast<unsigned>(outcome.status), c.error) << c.text;
    if (c.error == 0) {
      EXPECT_EQ(element, c.stored) << c.text;
    }
    if (c.error == 6) {
      EXPECT_EQ(outcome.message, "Error 6 at pgm-ctr: 7") << c.text;
    }
  }
}

TEST_F(FileInput, ATinyNumberWhosePowerOfTenOverflowsRaisesSixAtTheStatementEnd) {
  std::int32_t element = -1;
  const ProgramOutcome outcome = run([&] {
    pc::dos_put_memory_file("TITEL.DAT", "0.1E-4932\r\n");
    open_input(name("TITEL.DAT"), 1, 128);
    element = store_rounded_int32(input_number(1));
    check_pending_error();
  });
  EXPECT_EQ(outcome.status, 6);
  EXPECT_EQ(element, 0);  // the statement still ran, on the value 0
}

TEST_F(FileInput, NamesMatchWithoutRegardToCase) {
  write("Titel.dat", "1\r\n");
  write("lower.dat", "2\r\n");
  for (const char* n : {"titel.dat", "TITEL.DAT", "Titel.dat", "tItEl.DaT"}) {
    long double v = 0;
    EXPECT_EQ(run_error([&] {
                open_input(name(n), 1, 128);
                v = input_number(1);
                close_file(1);
              }),
              0u)
        << n;
    EXPECT_EQ(v, 1) << n;
  }
  long double v = 0;
  EXPECT_EQ(run_error([&] {
              open_input(name("LOWER.DAT"), 1, 128);
              v = input_number(1);
            }),
            0u);
  EXPECT_EQ(v, 2);
}

TEST_F(FileInput, OpenErrors) {
  write("Titel.dat", "1\r\n");
  fs::create_directories(dir_ / "Bilder");
  const std::string long_name = std::string(255, 'A') + "*";  // the "*" lies beyond the 255 used
  struct Case {
    std::string file;
    std::int16_t number;
    std::int16_t block;
    unsigned error;
  };
  const Case cases[] = {
      {"", 1, 128, 64},
      {"TITEL*.DAT", 1, 128, 64},
      {"?.DAT", 1, 128, 64},
      {"", 1, 0, 64},  // the name is checked first
      {"Titel.dat", 1, 0, 5},
      {"Titel.dat", 1, -128, 5},
      {"missing.dat", 1, 128, 53},
      {"NOWHERE\\TITEL.DAT", 1, 128, 76},
      {"Bilder", 1, 128, 75},  // a directory: DOS answers "access denied"
      {long_name, 1, 128, 53},
      {"Titel.dat", 1, 128, 0},
      {"Titel.dat", -32768, 1, 0},
      {"Titel.dat", 32767, 32767, 0},
  };
  for (const Case& c : cases) {
    const std::string file = c.file;
    EXPECT_EQ(run_error([&] {
                open_input(ByteString::literal(file), c.number, c.block);
                EXPECT_EQ(input_number(c.number), 1);
              }),
              c.error)
        << '"' << c.file.substr(0, 40) << "\" " << c.number << " " << c.block;
  }
}

TEST_F(FileInput, OpeningAnOpenNumberRaises55AndLeavesTheOpenFileAsItWas) {
  write("Titel.dat", "1\r\n2\r\n");
  write("other.dat", "9\r\n");
  Values values;
  unsigned error = 0;
  int handles = 0;
  run_keeping_files([&] {
    open_input(name("Titel.dat"), 1, 128);
    values.push_back(input_number(1));
    error = test::error_of([] { open_input(name("other.dat"), 1, 128); });
    handles = pc::dos_open_handle_count();
    values.push_back(input_number(1));
  });
  EXPECT_EQ(error, 55u);
  EXPECT_EQ(handles, 1);
  EXPECT_EQ(values, (Values{1, 2}));
  EXPECT_EQ(run_error([] {
              open_input(name("Titel.dat"), 1, 128);
              open_input(name("Titel.dat"), 1, 128);
            }),
            55u);
}

TEST_F(FileInput, AFailedOpenLeavesTheNumberClosedAndGivesItsHandleBack) {
  write("Titel.dat", "5\r\n");
  std::vector<unsigned> errors;
  int handles = -1;
  long double v = 0;
  run_keeping_files([&] {
    errors.push_back(test::error_of([] { open_input(name("missing.dat"), 1, 128); }));
    errors.push_back(test::error_of([] { input_number(1); }));
    // The first block's read meets a read fault: the handle DOS gave is closed again.
    pc::dos_plan_fault({.function = 0x3F, .critical = true, .critical_code = pc::CriticalError::read_fault});
    errors.push_back(test::error_of([] { open_input(name("Titel.dat"), 1, 128); }));
    handles = pc::dos_open_handle_count();
    errors.push_back(test::error_of([] { input_number(1); }));
    open_input(name("Titel.dat"), 1, 128);
    v = input_number(1);
  });
  EXPECT_EQ(errors, (std::vector<unsigned>{53, 52, 72, 52}));
  EXPECT_EQ(handles, 0);
  EXPECT_EQ(v, 5);
}

TEST_F(FileInput, ClosingAndReadingClosedNumbers) {
  write("Titel.dat", "1\r\n");
  EXPECT_EQ(run_error([] { input_number(1); }), 52u);
  EXPECT_EQ(run_error([] {
              open_input(name("Titel.dat"), 1, 128);
              input_number(2);
            }),
            52u);
  EXPECT_EQ(run_error([] {
              close_file(1);  // never opened
              open_input(name("Titel.dat"), 1, 128);
              close_file(1);
              close_file(1);  // the second close does nothing
            }),
            0u);
  EXPECT_EQ(run_error([] {
              open_input(name("Titel.dat"), 1, 128);
              close_file(1);
              input_number(1);
            }),
            52u);
}

TEST_F(FileInput, ACloseThatDosRefusesStillClosesTheNumber) {
  write("Titel.dat", "1\r\n");
  unsigned error = 0, after = 0;
  int handles = -1;
  run_keeping_files([&] {
    open_input(name("Titel.dat"), 1, 128);
    pc::dos_plan_fault({.function = 0x3E, .error = 6});
    error = test::error_of([] { close_file(1); });
    after = test::error_of([] { input_number(1); });
    handles = pc::dos_open_handle_count();
  });
  EXPECT_EQ(error, 51u);  // DOS error 6, invalid handle
  EXPECT_EQ(after, 52u);
  EXPECT_EQ(handles, 0);
}

TEST_F(FileInput, FifteenFilesCanBeOpenAndTheSixteenthFindsNoHandle) {
  write("Titel.dat", "1\r\n");
  unsigned error = 0;
  int handles = 0;
  run_keeping_files([&] {
    for (std::int16_t n = 1; n <= 15; ++n) open_input(name("Titel.dat"), n, 16);
    handles = pc::dos_open_handle_count();
    error = test::error_of([] { open_input(name("Titel.dat"), 16, 16); });
    close_file(3);
    open_input(name("Titel.dat"), 16, 16);  // a closed number gives its handle back
    EXPECT_EQ(input_number(16), 1);
  });
  EXPECT_EQ(handles, 15);
  EXPECT_EQ(error, 67u);
  EXPECT_EQ(run_error([] {}), 0u);
}

TEST_F(FileInput, NoMemoryForTheRecordRaisesSeven) {
  write("Titel.dat", "1\r\n");
  // The record takes 16 bytes of fields and its block from the services' free memory.
  const auto with_free_memory = [&](std::uint32_t bytes, const std::function<void(const ByteString&)>& body) {
    return run_error([&] {
      const ByteString titel = name("Titel.dat");  // the name's string storage comes first
      ASSERT_TRUE(take_service_memory(service_memory_free() - bytes));
      body(titel);
    });
  };
  EXPECT_EQ(with_free_memory(16 + 127, [](const ByteString& n) { open_input(n, 1, 128); }), 7u);
  EXPECT_EQ(with_free_memory(16 + 128, [](const ByteString& n) { open_input(n, 1, 128); }), 0u);
  // Memory comes before the system is asked: a missing file still gives 7.
  EXPECT_EQ(with_free_memory(100, [](const ByteString&) { open_input(name("missing.dat"), 1, 128); }), 7u);
  EXPECT_EQ(with_free_memory(20000,
                             [](const ByteString& n) {
                               open_input(n, 1, 16000);
                               open_input(n, 2, 16000);
                             }),
            7u);
  // A closed record's memory serves the next records; a smaller one takes it whole.
  EXPECT_EQ(with_free_memory(16016,
                             [](const ByteString& n) {
                               for (int i = 0; i < 5; ++i) {
                                 open_input(n, 1, 16000);
                                 close_file(1);
                               }
                               open_input(n, 1, 100);
                             }),
            0u);
  EXPECT_EQ(with_free_memory(16016,
                             [](const ByteString& n) {
                               open_input(n, 1, 16000);
                               close_file(1);
                               open_input(n, 1, 100);
                               open_input(n, 2, 100);
                             }),
            7u);
}

TEST_F(FileInput, TheNullDeviceIsReadAsAnEmptyFile) {
  EXPECT_EQ(run_error([] {
              open_input(name("nul"), 1, 128);
              input_number(1);
            }),
            62u);
}

TEST_F(FileInput, DosFailuresMapToTheirNumbers) {
  write("Titel.dat", std::string(300, '7') + "\r\n");
  struct Case {
    const char* what;
    int dos;
    pc::DosFault fault;
    unsigned error;
  };
  const Case cases[] = {
      {"invalid drive", 3, {.function = 0x3D, .error = 15}, 68},
      {"no handle", 3, {.function = 0x3D, .error = 4}, 67},
      {"access denied", 3, {.function = 0x3D, .error = 5}, 75},
      {"sharing violation, DOS 3", 3, {.function = 0x3D, .error = 5, .extended_error = 32}, 70},
      {"sharing violation, DOS 2 takes the code returned", 2, {.function = 0x3D, .error = 5, .extended_error = 32}, 75},
      {"extended code above 33", 5, {.function = 0x3D, .error = 5, .extended_error = 80}, 75},
      {"DOS 2: codes above 19 count as 19", 2, {.function = 0x3D, .error = 21}, 70},
      {"DOS 3: code 21, drive not ready", 3, {.function = 0x3D, .error = 21}, 71},
      {"not enough memory", 3, {.function = 0x3D, .error = 8}, 7},
      {"arena trashed", 3, {.function = 0x3D, .error = 7}, 242},
      {"write-protected disk on open", 5, {.function = 0x3D, .critical = true, .critical_code = pc::CriticalError::write_protected}, 70},
      // A hardware error decides even when the call reports another failure.
      {"hardware error over a DOS error", 5, {.function = 0x3D, .error = 2, .critical = true, .critical_code = pc::CriticalError::general_failure}, 57},
      {"first seek", 5, {.function = 0x42, .error = 25}, 72},
      {"first read", 5, {.function = 0x3F, .critical = true, .critical_code = pc::CriticalError::crc_error}, 72},
      {"refill seek", 5, {.function = 0x42, .calls_before = 1, .critical = true, .critical_code = pc::CriticalError::seek_error}, 72},
      {"refill read", 5, {.function = 0x3F, .calls_before = 1, .critical = true, .critical_code = pc::CriticalError::sector_not_found}, 72},
      {"refill read, DOS error", 2, {.function = 0x3F, .calls_before = 1, .error = 5}, 75},
  };
  for (const Case& c : cases) {
    pc::MachineConfig config = config_;
    config.dos_major = c.dos;
    const ProgramOutcome outcome = test::run(
        [&] {
          pc::dos_plan_fault(c.fault);
          open_input(name("Titel.dat"), 1, 128);
          for (;;) input_number(1);
        },
        config);
    EXPECT_EQ(static_cast<unsigned>(outcome.status), c.error) << c.what;
  }
}

}  // namespace
}  // namespace vornake
