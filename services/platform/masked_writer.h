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

// Writes whose offsets MaskedWriter::holds() has vouched for, so they test nothing. A plain
// value: a drawing loop keeps its own copy, whose fields stay in registers because no write
// to display memory can reach them.
struct VouchedWrites {
  std::uint32_t* words;       // the plane words from the active page's start
  std::uint32_t colour;       // each plane's byte all ones where the attribute has its bit
  std::uint64_t colour_pair;  // `colour` in two neighbouring words

  void put(std::uint32_t offset, unsigned mask) const {
    const std::uint32_t bits = mask * 0x01010101u;
    words[offset] ^= (words[offset] ^ colour) & bits;
  }
  // Pixels x0..x1 (x0 <= x1) of the row that starts at `row`: the end bytes through their
  // masks, the bytes between them whole.
  void put_run(std::uint32_t row, int x0, int x1) const {
    const std::uint32_t b0 = row + static_cast<std::uint32_t>(x0 >> 3), b1 = row + static_cast<std::uint32_t>(x1 >> 3);
    const unsigned first = 0xFFu >> (x0 & 7), last = 0xFFu << (7 - (x1 & 7)) & 0xFFu;
    if (b0 == b1) {
      put(b0, first & last);
      return;
    }
    put(b0, first);
    for (std::uint32_t b = b0 + 1; b < b1; ++b) words[b] = colour;
    put(b1, last);
  }
  // `length` (1 to 57) pixels from x of the row that starts at `row`, as `bytes` masked
  // writes whatever bytes the run really touches: the ones after it take an empty mask. With
  // the same number of writes on every row of a segment, no branch depends on where a run
  // meets a byte boundary. The offsets up to `bytes` - 1 after the run must be vouched for.
  template <int bytes>
  void put_short_run(std::uint32_t row, int x, int length) const {
    const std::uint64_t run = (~std::uint64_t{0} >> (64 - length)) << (64 - (x & 7) - length);
    const std::uint32_t at = row + static_cast<std::uint32_t>(x >> 3);
    for (int k = 0; k < bytes; ++k) put(at + static_cast<std::uint32_t>(k), static_cast<unsigned>(run >> (56 - 8 * k)) & 0xFFu);
  }
  // `length` (1 to 9) pixels from x that lie in two neighbouring bytes at most, as one write
  // of both words; the second byte's mask is empty when the run ends in the first.
  void put_run_in_two(std::uint32_t row, int x, int length) const {
    const std::uint32_t at = row + static_cast<std::uint32_t>(x >> 3);
    std::uint64_t pair, mask;
    std::memcpy(&pair, words + at, sizeof pair);
    std::memcpy(&mask, two_byte_runs[length][x & 7].data(), sizeof mask);
    pair ^= (pair ^ colour_pair) & mask;
    std::memcpy(words + at, &pair, sizeof pair);
  }
  // `count` pixels of one column from the byte at `offset` with bit `mask`, `step` bytes apart.
  void put_column(std::uint32_t offset, unsigned mask, int count, int step) const {
    const std::uint32_t bits = mask * 0x01010101u, keep = ~bits, set = colour & bits;
    for (; count > 0; --count, offset += static_cast<std::uint32_t>(step)) words[offset] = (words[offset] & keep) | set;
  }
  // The same for a column whose run is `count` pixels or, where `longer` is 1, one more: the
  // pixel after the run takes an empty mask when it is not the run's.
  void put_column_or_longer(std::uint32_t offset, unsigned mask, int count, int step, unsigned longer) const {
    put_column(offset, mask, count, step);
    put(offset + static_cast<std::uint32_t>(count * step), mask & (0u - longer));
  }

  // The masks of a run of `length` pixels from bit `start` of a byte, spread over the four
  // planes, for that byte's word and the next one's.
  using WordPair = std::array<std::uint32_t, 2>;
  static constexpr std::array<std::array<WordPair, 8>, 10> two_byte_runs = [] {
    std::array<std::array<WordPair, 8>, 10> runs{};
    for (int length = 1; length <= 9; ++length)
      for (int start = 0; start < 8; ++start) {
        const unsigned bits = (0xFFFFu >> start) & ~(0xFFFFu >> (start + length));
        runs[static_cast<std::size_t>(length)][static_cast<std::size_t>(start)] = {(bits >> 8 & 0xFFu) * 0x01010101u,
                                                                                    (bits & 0xFFu) * 0x01010101u};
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
    writes_.put(offset, mask);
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
