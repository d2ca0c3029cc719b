// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics controller set up for a run of CPU writes to the active page in set/reset
// mode with all four planes enabled and one colour: in each write(offset, mask) the bits set
// in `mask` of the byte at A000h:offset take the attribute's plane bits and the others keep
// their latched value. A line walker writes the pixels of a row that share a byte at once.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vornake::pc {

// A byte's mask in each of the four planes' bytes of a word.
constexpr std::uint32_t in_each_plane(unsigned mask) { return mask * 0x01010101u; }

// Writes whose offsets MaskedWriter::holds() has vouched for, so they test nothing. A plain
// value: a drawing loop keeps its own copy, whose fields stay in registers because no write
// to display memory can reach them. The loops step through the words themselves: `line` is
// the word where a row starts, `word` the word at hand; a mask of `bits` holds the same bits
// in each plane's byte.
struct VouchedWrites {
  std::uint32_t* words;       // the plane words from the active page's start
  std::uint32_t colour;       // each plane's byte all ones where the attribute has its bit
  std::uint64_t colour_pair;  // `colour` in two neighbouring words

  void put(std::uint32_t* word, std::uint32_t bits) const { *word ^= (*word ^ colour) & bits; }
  // Pixels x0..x1 (x0 <= x1) of the row: the end bytes through their masks, the bytes
  // between them whole.
  void put_run(std::uint32_t* line, std::ptrdiff_t x0, std::ptrdiff_t x1) const {
    std::uint32_t* const b0 = line + (x0 >> 3);
    std::uint32_t* const b1 = line + (x1 >> 3);
    const unsigned first = 0xFFu >> (x0 & 7), last = 0xFFu << (7 - (x1 & 7)) & 0xFFu;
    if (b0 == b1) {
      put(b0, in_each_plane(first & last));
      return;
    }
    put(b0, in_each_plane(first));
    for (std::uint32_t* b = b0 + 1; b < b1; ++b) *b = colour;
    put(b1, in_each_plane(last));
  }
  // `length` (1 to 57) pixels from x of the row, as `bytes` masked writes whatever bytes the
  // run really touches: the ones after it take an empty mask. With the same number of writes
  // on every row of a segment, no branch depends on where a run meets a byte boundary. The
  // words up to `bytes` - 1 after the run must be vouched for.
  template <int bytes>
  void put_short_run(std::uint32_t* line, std::ptrdiff_t x, std::ptrdiff_t length) const {
    const std::uint64_t run = (~std::uint64_t{0} >> (64 - length)) << (64 - (x & 7) - length);
    std::uint32_t* const at = line + (x >> 3);
    for (int k = 0; k < bytes; ++k) put(at + k, in_each_plane(static_cast<unsigned>(run >> (56 - 8 * k)) & 0xFFu));
  }
  // `length` (1 to 9) pixels from x that lie in two neighbouring bytes at most, as one write
  // of both words; the second byte's mask is empty when the run ends in the first. The words
  // keep their bits outside the run: ((pair ^ colour) & kept) ^ colour.
  void put_run_in_two(std::uint32_t* line, std::ptrdiff_t x, std::ptrdiff_t length) const {
    std::uint32_t* const at = line + (x >> 3);
    std::uint64_t pair, kept;
    std::memcpy(&pair, at, sizeof pair);
    std::memcpy(&kept, two_byte_runs_kept[static_cast<std::size_t>(length * 8 + (x & 7))].data(), sizeof kept);
    pair = ((pair ^ colour_pair) & kept) ^ colour_pair;
    std::memcpy(at, &pair, sizeof pair);
  }
  // `count` pixels of one column from `word`, `step` words apart; the step is taken only
  // towards a pixel still to come, which lies in display memory.
  void put_column(std::uint32_t* word, std::uint32_t bits, int count, std::ptrdiff_t step) const {
    const std::uint32_t keep = ~bits, set = colour & bits;
    for (; count > 1; --count, word += step) *word = (*word & keep) | set;
    if (count == 1) *word = (*word & keep) | set;
  }

  // The bits outside a run of `length` pixels from bit `start` of a byte, spread over the
  // four planes, for that byte's word and the next one's: entry length * 8 + start.
  using WordPair = std::array<std::uint32_t, 2>;
  static constexpr std::array<WordPair, 80> two_byte_runs_kept = [] {
    std::array<WordPair, 80> runs{};
    for (int length = 1; length <= 9; ++length)
      for (int start = 0; start < 8; ++start) {
        const unsigned bits = (0xFFFFu >> start) & ~(0xFFFFu >> (start + length));
        runs[static_cast<std::size_t>(length * 8 + start)] = {~in_each_plane(bits >> 8 & 0xFFu),
                                                              ~in_each_plane(bits & 0xFFu)};
      }
    return runs;
  }();
};

// The writes count as one change of the picture when the writer is done.
class MaskedWriter {
 public:
  explicit MaskedWriter(std::uint8_t attribute);
  MaskedWriter(const MaskedWriter&) = delete;
  MaskedWriter& operator=(const MaskedWriter&) = delete;
  ~MaskedWriter();

  void write(std::uint32_t offset, std::uint8_t mask) {
    if (offset >= limit_) return;  // beyond display memory (an offset below 0 wraps to here)
    writes_.put(writes_.words + offset, in_each_plane(mask));
  }

  // Whether every offset from `low` to `high` lies in display memory: then the writes between
  // them need no test of their own and can go through vouched().
  bool holds(long long low, long long high) const { return low >= 0 && high < limit_; }
  VouchedWrites vouched() const { return writes_; }

 private:
  VouchedWrites writes_;
  std::uint32_t limit_;  // offsets below this lie in display memory
};

}  // namespace vornake::pc
