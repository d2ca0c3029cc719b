// SPDX-License-Identifier: GPL-2.0-or-later
// titel_convert: makes the title picture file "Titel.dat" from a 320x200 PNG, and shows a
// "Titel.dat" as a PNG the way the title program puts it on the screen.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "icon.h"
#include "png_file.h"
#include "services/display/display.h"
#include "services/files/files.h"
#include "services/files/number_store.h"
#include "services/frame/frame.h"
#include "services/image/image.h"
#include "services/keyboard_strings/byte_string.h"
#include "services/platform/dos_files.h"
#include "services/platform/machine.h"
#include "services/platform/screen_render.h"
#include "titel_format.h"

namespace {

// Only a regular file is read: the open of a pipe would wait for a writer, and a device such
// as /dev/zero never ends.
void require_regular_file(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error(path + " is not a regular file");
}

void to_dat(const std::string& in, const std::string& out) {
  require_regular_file(in);
  titel::RgbImage image;
  try {
    image = titel::read_png_of_size(in, {titel::width, titel::height});
  } catch (const titel::WrongSize& e) {
    throw std::runtime_error(std::string(e.what()) + "; the title picture must be exactly 320x200");
  }
  const auto colours = titel::colours_after_put();
  titel::Attributes pixels(image.pixels.size());
  std::size_t inexact = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = titel::nearest_attribute(image.pixels[i], colours);
    if (colours[pixels[i]] != image.pixels[i]) ++inexact;
  }
  if (inexact)
    std::cerr << "titel_convert: " << inexact
              << " pixels were none of the 16 colours of the 320x200 mode and took the nearest one\n";
  std::ofstream file(out, std::ios::binary);
  file << titel::format_numbers(titel::encode(pixels));
  if (!file.flush()) throw std::runtime_error("cannot write " + out);
}

enum class Flash { before, during, after };

// Runs the picture phase's steps on the PC model with the file `name` as "Titel.dat", read as
// title reads it, 128 bytes at a time (a file of any size costs no more memory): the 320x200 mode,
// a cleared screen, 8001 numbers read by the file input into the picture array, the put with
// xor at (0,0), then as many palette loads as the flash asks for. The failures are title's own.
titel::RgbImage render(const std::string& name, Flash flash) {
  using namespace vornake;
  static const ProgramRequirements needs{"titel_convert", false, false, 65536, true, true, 32};
  pc::RgbFrame frame;
  int reading = -1;  // the number being read, when the run stops there
  std::int32_t header = 0;
  pc::power_on(pc::MachineConfig{}, nullptr);
  const ProgramOutcome outcome = run_program(needs, [&] {
    start_program();
    set_screen_mode(7);
    clear_screen();
    pc::dos_put_host_file("TITEL.DAT", name);
    open_input(ByteString::literal("Titel.dat"), 1, 128);
    ArrayDescriptor a = dimension_array(0, static_cast<std::int16_t>(titel::number_count - 1), 4);
    for (reading = 0; reading < titel::number_count; ++reading) {
      const ReadNumber number = read_number(1);
      store_int32(array_element(a, static_cast<std::int16_t>(reading)), store_rounded_int32(number));
      check_pending_error();
    }
    close_file(1);
    header = load_int32(array_element(a, 0));
    put_image(0, 0, a, PutAction::xor_);
    if (flash != Flash::before) set_colour(0, 15);
    if (flash == Flash::after) set_colour(15, 0);
    pc::render_visible_screen(frame);
    end_program();
  });
  const std::string number = "number " + std::to_string(reading + 1) + " of " + name;
  switch (outcome.status) {
    case 0: return {frame.width, frame.height, frame.pixels};
    case 62:
      throw std::runtime_error(name + " ends before number " + std::to_string(reading + 1) +
                               "; title reads 8001 numbers and stops with error 62");
    case 6: throw std::runtime_error(number + " is outside -2147483648 ... 2147483647; title stops with error 6");
    case 5:
      if (reading == titel::number_count) {
        const auto h = static_cast<std::uint32_t>(header);
        throw std::runtime_error("the header " + std::to_string(header) + " asks for a picture of " +
                                 std::to_string(h & 0xFFFF) + "x" + std::to_string(h >> 16) +
                                 " pixels, which does not fit the 320x200 screen at (0,0); title stops with error 5");
      }
      [[fallthrough]];
    default: throw std::runtime_error("title stops with " + outcome.message + " reading " + number);
  }
}

// A Titel.dat as title shows it.
titel::RgbImage read_picture(const std::string& in, Flash flash) {
  require_regular_file(in);
  return render(in, flash);
}

void to_png(const std::string& in, const std::string& out, Flash flash) { titel::write_png(out, read_picture(in, flash)); }

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Converts the VORNAKE title picture between a 320x200 PNG and the file Titel.dat that the title program "
      "reads (8001 numbers: the header 13107520, then the plane bytes as signed 32-bit values)."};
  app.require_subcommand(1);
  app.set_version_flag("--version", "titel_convert 1.0.0");
  std::string in, out;

  CLI::App* dat = app.add_subcommand(
      "to-dat", "PNG -> Titel.dat. The PNG must be 320x200; every colour becomes the nearest of the 16 colours the "
                "320x200 mode shows right after the picture is put.");
  dat->add_option("picture", in, "PNG file, 320x200")->required()->check(CLI::ExistingFile);
  dat->add_option("titel", out, "Titel.dat to write")->required();

  std::string flash_name = "before";
  CLI::App* png = app.add_subcommand(
      "to-png", "Titel.dat -> PNG, as title shows it right after the put (before the background first flashes).");
  png->add_option("titel", in, "Titel.dat file")->required()->check(CLI::ExistingFile);
  png->add_option("picture", out, "PNG file to write")->required();
  png->add_option("--flash", flash_name,
                  "Which moment to show: before (default), during (background light grey) or after the first flash "
                  "(background black, attribute 6 light red)")
      ->check(CLI::IsMember({"before", "during", "after"}));

  int icon_size = 0;
  titel::IconRegion region;
  CLI::App* icon = app.add_subcommand(
      "to-icon", "Titel.dat -> a square PNG icon: a part of the picture as to-png shows it (the snake's head and the "
                 "apple), scaled with nearest neighbour.");
  icon->add_option("titel", in, "Titel.dat file")->required()->check(CLI::ExistingFile);
  icon->add_option("size", icon_size, "Width and height of the icon in pixels")->required()->check(CLI::Range(1, 4096));
  icon->add_option("picture", out, "PNG file to write")->required();
  icon->add_option("--x", region.x, "Left edge of the square in the picture")->capture_default_str();
  icon->add_option("--y", region.y, "Top edge of the square in the picture")->capture_default_str();
  icon->add_option("--side", region.side, "Side of the square in picture pixels")->capture_default_str();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  try {
    if (*dat) to_dat(in, out);
    if (*png)
      to_png(in, out, flash_name == "during" ? Flash::during : flash_name == "after" ? Flash::after : Flash::before);
    if (*icon) titel::write_png(out, titel::icon_of(read_picture(in, Flash::before), region, icon_size));
  } catch (const std::exception& e) {
    std::cerr << "titel_convert: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
