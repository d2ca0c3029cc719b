// SPDX-License-Identifier: GPL-2.0-or-later
// String values: limits and their errors, the upper-case table, ordering, value semantics and
// the string storage's bookkeeping.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "services/frame/frame.h"
#include "services/frame/memory.h"
#include "services/keyboard_strings/byte_string.h"
#include "services/platform/machine.h"
#include "setup/setup.h"
#include "tests/frame/test_support.h"

namespace vornake {
namespace {

ByteString lit(std::string_view s) { return ByteString::literal(s); }
std::string bytes_of(const ByteString& s) { return std::string(s.view()); }

// Runs `body` as setup's main routine on a machine with `memory_kb`; returns the exit status
// (the error number after a run-time error, 0 after a normal end).
int run_strings(const std::function<void()>& body, unsigned memory_kb = 640) {
  pc::MachineConfig config = test::machine_with();
  config.memory_kb = memory_kb;
  test::ScriptedHost host;
  pc::power_on(config, &host);
  return run_program(setup::requirements, [&] {
    start_program();
    body();
    end_program();
  }).status;
}

TEST(ByteString, LimitsAndTheirErrorsInCheckOrder) {
  struct Case {
    const char* label;
    std::function<void()> body;
    int status;
  };
  const Case cases[] = {
      {"32,750 is the longest string", [] { EXPECT_EQ(repeat_string(32750, lit("x")).size(), 32750u); }, 0},
      {"repeat 32,751", [] { (void)repeat_string(32751, lit("x")); }, 15},
      {"repeat -1", [] { (void)repeat_string(-1, lit("x")); }, 5},
      {"repeat -1 of empty", [] { (void)repeat_string(-1, ByteString{}); }, 5},
      {"repeat 0 of empty", [] { (void)repeat_string(0, ByteString{}); }, 5},
      {"repeat 32,751 of empty: the empty test comes first", [] { (void)repeat_string(32751, ByteString{}); }, 5},
      {"repeat 0", [] { EXPECT_TRUE(repeat_string(0, lit("abc")).empty()); }, 0},
      {"repeat takes the first byte", [] { EXPECT_EQ(bytes_of(repeat_string(3, lit("abc"))), "aaa"); }, 0},
      {"chr 0", [] { EXPECT_EQ(bytes_of(chr(0)), std::string(1, '\0')); }, 0},
      {"chr 255", [] { EXPECT_EQ(chr(255)[0], 255); }, 0},
      {"chr 256", [] { (void)chr(256); }, 5},
      {"chr -1", [] { (void)chr(-1); }, 5},
      {"join to exactly 32,750",
       [] { EXPECT_EQ(concatenate(repeat_string(32749, lit("a")), lit("b")).size(), 32750u); }, 0},
      {"join past 32,750", [] { (void)concatenate(repeat_string(32750, lit("a")), lit("b")); }, 15},
      {"literal past 32,750", [] { (void)lit(std::string(32751, 'q')); }, 15},
  };
  for (const Case& c : cases) EXPECT_EQ(run_strings(c.body), c.status) << c.label;
}

TEST(ByteString, ChrAndRepeatMakeTheMenuBarAndTheWipe) {
  EXPECT_EQ(run_strings([] {
              const ByteString bar = repeat_string(70, chr(240));
              EXPECT_EQ(bytes_of(bar), std::string(70, '\xF0'));
              EXPECT_EQ(bytes_of(repeat_string(600, lit(" "))), std::string(600, ' '));
              const ByteString command =
                  concatenate(concatenate(concatenate(lit("-.BAT "), lit("A")), lit(" ")), lit("C"));
              EXPECT_EQ(bytes_of(command), "-.BAT A C");
            }),
            0);
}

TEST(ByteString, HandlesRunOutAt30719NonEmptyValues) {
  EXPECT_EQ(run_strings([] {
              std::vector<ByteString> alive;
              alive.reserve(max_string_values);
              for (std::size_t i = 0; i < max_string_values; ++i) alive.push_back(chr(65));
              EXPECT_EQ(string_storage.live_values, max_string_values);
              ByteString empty = upper_case(ByteString{});  // the empty string takes no handle
              alive.pop_back();
              alive.push_back(chr(66));  // one released, one more can be made
              (void)chr(67);
            }),
            14);
}

TEST(ByteString, TemporaryOperandsAreReleasedWhenTheirOperationFinishes) {
  // With two handles left, chr, the inner upper_case and the outer one fit only when each
  // operation gives its temporary operand back as soon as it has made its result.
  EXPECT_EQ(run_strings([] {
              std::vector<ByteString> alive;
              for (std::size_t i = 0; i < max_string_values - 2; ++i) alive.push_back(chr(65));
              const ByteString a = upper_case(upper_case(chr('a')));
              EXPECT_EQ(bytes_of(a), "A");
              EXPECT_EQ(string_storage.live_values, max_string_values - 1);
            }),
            0);
}

TEST(ByteString, NoStorageBlockLeftIsError7) {
  // 640 KB: the block holds 576 KB from setup's image end (91,616 - 32,768 bytes) on, room
  // for 16 blocks of 32,768 bytes; a 32,750-byte string fills one block.
  std::size_t made = 0;
  EXPECT_EQ(run_strings([&] {
              const std::uint32_t blocks = service_memory_free() / string_block_bytes;
              EXPECT_EQ(blocks, 16u);
              std::vector<ByteString> alive;
              for (;;) {
                alive.push_back(make_string_value(std::string(32750, 'z')));
                ++made;
              }
            }),
            7);
  EXPECT_EQ(made, 16u);
  // Just enough memory for setup to start leaves room for one block.
  made = 0;
  EXPECT_EQ(run_strings(
                [&] {
                  std::vector<ByteString> alive;
                  for (;;) {
                    alive.push_back(make_string_value(std::string(32750, 'z')));
                    ++made;
                  }
                },
                154),
            7);
  EXPECT_EQ(made, 1u);
}

TEST(ByteString, SmallStringsShareABlockAndAStringNeverSpansTwo) {
  EXPECT_EQ(run_strings([] {
              // A block holds 32,754 bytes of strings, each taking 4 bytes beside its own.
              const ByteString big = make_string_value(std::string(32000, 'b'));
              EXPECT_EQ(string_storage.block_used.size(), 1u);
              const ByteString fits = make_string_value(std::string(746, 'f'));  // 750 left: fits
              EXPECT_EQ(string_storage.block_used.size(), 1u);
              const ByteString next = make_string_value(std::string(1, 'n'));  // 0 left: a new block
              EXPECT_EQ(string_storage.block_used.size(), 2u);
              EXPECT_EQ(string_storage.block_used[0], 32754u);
              EXPECT_EQ(string_storage_in_use(), 32000u + 746u + 1u + 3 * string_overhead);
            }),
            0);
}

TEST(ByteString, UpperCaseTable) {
  EXPECT_EQ(run_strings([] {
              std::string all;
              for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
              const ByteString upper = upper_case(make_string_value(all));
              ASSERT_EQ(upper.size(), 256u);
              std::array<std::uint8_t, 256> expected{};
              for (int b = 0; b < 256; ++b) expected[b] = static_cast<std::uint8_t>(b);
              for (int b = 'a'; b <= 'z'; ++b) expected[b] = static_cast<std::uint8_t>(b - 32);
              const std::pair<int, int> accented[] = {{132, 142}, {148, 153}, {129, 154}, {130, 144},
                                                      {164, 165}, {134, 143}, {135, 128}};
              for (const auto& [lower, up] : accented) expected[lower] = static_cast<std::uint8_t>(up);
              for (int b = 0; b < 256; ++b) EXPECT_EQ(upper[b], expected[b]) << "byte " << b;
              // Alt-F1 (0, 104) becomes 0, 72 like cursor up; cursor up stays.
              EXPECT_EQ(bytes_of(upper_case(make_string_value(std::string{'\0', 'h'}))), std::string({'\0', 'H'}));
              EXPECT_EQ(bytes_of(upper_case(make_string_value(std::string{'\0', 'H'}))), std::string({'\0', 'H'}));
            }),
            0);
}

TEST(ByteString, CompareStringsIsBytewiseUnsignedShorterFirst) {
  EXPECT_EQ(run_strings([] {
              struct Case {
                std::string a, b;
                int expected;
              };
              const Case cases[] = {
                  {"1", "1", 0},  {"", "", 0},   {"A", "AB", -1}, {"b", "B", 1},     {"J", "j", -1},
                  {"x", "", 1},   {"ab", "b", -1}, {"\x80", "a", 1}, {std::string(1, '\0'), "", 1},
              };
              for (const Case& c : cases) {
                EXPECT_EQ(compare_strings(make_string_value(c.a), make_string_value(c.b)), c.expected)
                    << "'" << c.a << "' vs '" << c.b << "'";
                EXPECT_EQ(compare_strings(make_string_value(c.b), make_string_value(c.a)), -c.expected);
              }
              EXPECT_EQ(compare_strings(upper_case(lit("j")), lit("J")), 0);
              EXPECT_EQ(bytes_of(upper_case(lit("\x84"))), "\x8E");
            }),
            0);
}

TEST(ByteString, ValueSemantics) {
  EXPECT_EQ(run_strings([] {
              ByteString floppy, key;
              key = lit("A");
              EXPECT_EQ(string_storage.live_values, 1u);
              floppy = key;  // a variable's value is copied
              EXPECT_EQ(string_storage.live_values, 2u);
              key = lit("B");  // the temporary is taken over; the old "A" of key is released
              EXPECT_EQ(string_storage.live_values, 2u);
              EXPECT_EQ(bytes_of(floppy), "A");
              EXPECT_EQ(bytes_of(key), "B");
              key = ByteString{};
              EXPECT_EQ(string_storage.live_values, 1u);
              floppy = floppy;  // assigning a variable to itself keeps its value
              EXPECT_EQ(bytes_of(floppy), "A");
              EXPECT_EQ(string_storage.live_values, 1u);
              EXPECT_EQ(string_storage_in_use(), 1u + string_overhead);
            }),
            0);
}

TEST(ByteString, AFreshRunStartsWithNoValuesAndValuesOfAnOlderRunDoNotCount) {
  auto survivor = std::make_unique<ByteString>();
  EXPECT_EQ(run_strings([&] { *survivor = lit("left over"); }), 0);
  EXPECT_EQ(run_strings([&] {
              EXPECT_EQ(string_storage.live_values, 0u);
              survivor.reset();  // a value of the previous run: its release changes nothing
              EXPECT_EQ(string_storage.live_values, 0u);
              EXPECT_EQ(string_storage_in_use(), 0u);
            }),
            0);
}

}  // namespace
}  // namespace vornake
