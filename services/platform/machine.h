// SPDX-License-Identifier: GPL-2.0-or-later
// The software PC that the services stand on: display adapter, keyboard buffer, timer and
// speaker, and the few DOS facts the services ask for. One global record, reset by power_on.
// Only services/platform/ reads or writes it directly; hosts read it to show the screen.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vornake::pc {

class HostPort;
struct DosFileSystem;  // open handles and served files (dos_files.cpp)

// Input clock of the 8253/8254 timer in hertz; machine time is counted in these units.
inline constexpr std::uint32_t timer_input_hz = 1193182;
// Timer counts between two BIOS clock ticks at the normal rate (channel 0 count 0 = 65536).
inline constexpr std::uint32_t counts_per_clock_tick = 65536;

using MachineTime = std::uint64_t;  // timer input-clock units since power-on

inline constexpr MachineTime machine_time_from_ms(std::uint64_t ms) {
  return ms * timer_input_hz / 1000;
}
inline constexpr double machine_time_to_seconds(MachineTime t) {
  return static_cast<double>(t) / timer_input_hz;
}

enum class Adapter : std::uint8_t { vga, ega, ega_mono, cga, mda, hercules };
enum class Cpu : std::uint8_t { i8086, i286, i386 };

// What the modelled machine is: chosen by the host (--machine), fixed for a run.
struct MachineConfig {
  int dos_major = 5;
  Cpu cpu = Cpu::i386;
  unsigned memory_kb = 640;  // how far the program's memory block can grow
  bool fpu = true;
  Adapter adapter = Adapter::vga;
  unsigned display_memory_kb = 256;  // 64, 128, 192 or 256
  std::uint8_t start_mode = 3;       // BIOS video mode in force when the program starts
  bool default_comspec = true;       // give the environment a COMSPEC when it has none
  std::vector<std::string> environment;  // DOS environment strings, NAME=value
  std::string current_directory;          // host folder of the DOS current directory ("" = working dir)
  std::vector<std::string> drives;        // "X:PATH": the host folder a drive letter stands for
};

// EGA display memory at A000h: four bit planes of 64 KB. The four plane bytes of one address
// are kept side by side in a 32-bit word (plane p in bits 8p to 8p + 7), so that a write
// through the graphics controller, which reaches all four planes at one address, is one
// word. planes[p][at] reads plane p as an array; iterating gives the planes 0 to 3.
class PlaneMemory {
 public:
  static constexpr std::size_t plane_bytes = 65536;

  std::uint8_t get(int plane, std::size_t at) const {
    return static_cast<std::uint8_t>(words_[at] >> (8 * plane));
  }
  void set(int plane, std::size_t at, std::uint8_t value) {
    const int shift = 8 * plane;
    words_[at] = (words_[at] & ~(std::uint32_t{0xFF} << shift)) | std::uint32_t{value} << shift;
  }
  std::uint32_t* words() { return words_.data(); }
  const std::uint32_t* words() const { return words_.data(); }
  void clear() { words_.fill(0); }

  class Plane {
   public:
    Plane(const PlaneMemory& memory, int plane) : memory_(&memory), plane_(plane) {}
    std::uint8_t operator[](std::size_t at) const { return memory_->get(plane_, at); }
    static constexpr std::size_t size() { return plane_bytes; }

   private:
    const PlaneMemory* memory_;
    int plane_;
  };
  Plane operator[](int plane) const { return Plane(*this, plane); }

  class Iterator {
   public:
    Iterator(const PlaneMemory& memory, int plane) : memory_(&memory), plane_(plane) {}
    Plane operator*() const { return Plane(*memory_, plane_); }
    Iterator& operator++() {
      ++plane_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return plane_ == other.plane_; }

   private:
    const PlaneMemory* memory_;
    int plane_;
  };
  Iterator begin() const { return Iterator(*this, 0); }
  Iterator end() const { return Iterator(*this, 4); }

  bool operator==(const PlaneMemory&) const = default;

 private:
  std::array<std::uint32_t, plane_bytes> words_{};
};

struct VideoHardware {
  PlaneMemory planes;
  // Text-mode screen memory at B800h (B000h for mode 7): character, attribute byte pairs.
  std::array<std::uint8_t, 32768> text_memory{};
  // Attribute controller: palette registers 0-15 and the overscan register.
  std::array<std::uint8_t, 17> palette_registers{};
  std::uint8_t bios_mode = 3;
  std::uint8_t active_page = 0;
  std::uint8_t visible_page = 0;
  std::array<std::uint16_t, 8> cursor_words{};  // 0040:0050: row << 8 | column, 0-based
  std::uint16_t cursor_shape = 0x0607;           // start line << 8 | end line; bit 13 hides it
  std::uint8_t border = 0;                       // video 0Bh border colour (text modes)
  // Graphics modes: the character video 09h last drew in each cell of each page (0: none),
  // page * 2000 + row * 80 + column. Display memory holds only its pixels; this says which of
  // them are text the program wrote, as opposed to fills and lines that happen to look like a
  // glyph. Cleared by a mode set, moved by a scroll.
  std::array<std::uint8_t, 8 * 25 * 80> graphics_characters{};
  // Change counters for hosts (see screen_render.h). `changes` counts every write that can
  // change what is shown; `picture_changes` those that can change the attribute index of a
  // pixel (display memory, mode, visible page, cursor); `colour_changes` those that can only
  // change the colours (palette registers, border). A mode set counts in both.
  std::uint64_t changes = 0;
  std::uint64_t picture_changes = 0;
  std::uint64_t colour_changes = 0;
};

struct KeyboardHardware {
  // The BIOS type-ahead buffer holds 15 keystrokes: character code | scan code << 8.
  std::deque<std::uint16_t> buffer;
  static constexpr std::size_t capacity = 15;
};

using InterruptHandler = void (*)();

struct SpeakerEvent {
  MachineTime time;
  std::uint16_t divisor;  // timer channel 2 count (0 = 65536)
  bool on;                // channel 2 gate and speaker data both set (port 61h bits 0 and 1)
};

struct TimerHardware {
  MachineTime now = 0;
  std::uint32_t channel0_count = counts_per_clock_tick;
  MachineTime next_channel0_irq = counts_per_clock_tick;
  std::uint16_t channel2_count = 0;
  std::uint8_t port61 = 0;
  std::uint32_t bios_tick_count = 0;  // 0040:006Ch
  InterruptHandler clock_vector = nullptr;
  bool interrupts_enabled = true;
  std::vector<SpeakerEvent> speaker_timeline;  // every change of the speaker's output
};

// One drive letter: the host folder it stands for and the drive's current directory.
struct DosDrive {
  std::string folder;                   // host folder of the drive's root ("" = no such drive)
  bool create_when_used = false;        // the default C: folder is made on first use
  std::vector<std::string> current;     // current directory below the root, DOS names
};

// The last program start through DOS function 4B00h: the program path and the command tail
// (count byte, characters, carriage return).
struct ExecRecord {
  bool done = false;
  std::string program;
  std::string tail;
};

// The last file or command a DOS open or the command interpreter looked for and did not find,
// and the host folder it was looked for in: what a host names when a run ends for want of a
// file of the disk.
struct MissingFile {
  std::string name;         // the DOS name, upper case ("TITEL.DAT")
  std::string host_folder;  // "" when the folder itself is not there
};

struct DosState {
  int major_version = 5;
  std::vector<std::string> environment;
  std::string console_output;  // everything written through DOS print string
  std::array<DosDrive, 26> drives{};
  int current_drive = -1;      // 0 = A:; -1 until the drive table is first needed
  ExecRecord last_exec;
  std::optional<MissingFile> last_missing;
  std::shared_ptr<DosFileSystem> files;  // made at the first file call after power-on
  std::set<std::string, std::less<>> swept_folders;  // host folders cleared of copies left by killed runs
  // DOS's two switches for the whole machine (BREAK and VERIFY): Ctrl-Break looked for at every
  // DOS call rather than only at console calls, and each disk write read back. Both are off
  // after a start, as DOS 5 leaves them without a CONFIG.SYS; the model records them only.
  bool break_at_every_call = false;
  bool verify_writes = false;
};

struct Machine {
  MachineConfig config;
  VideoHardware video;
  KeyboardHardware keyboard;
  TimerHardware timer;
  DosState dos;
  HostPort* host = nullptr;
};

extern Machine machine;

// The configuration the machine was powered on with (what the hardware really is).
const MachineConfig& configured_machine();

// Resets the whole machine to the state in which a program starts: the BIOS has set the start
// mode, the keyboard buffer is empty, the clock runs at its normal rate.
void power_on(const MachineConfig& config, HostPort* host);

}  // namespace vornake::pc
