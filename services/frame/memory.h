// SPDX-License-Identifier: GPL-2.0-or-later
// The memory the services may use: from the end of the program's own image, data and stack
// up to the end of its DOS memory block (the memory top found at start-up). String storage
// blocks, file buffers and the note queue are taken from here and kept until the program ends.
#pragma once
#include <cstdint>

namespace vornake {

struct ServiceMemory {
  std::uint32_t bottom = 0;  // bytes from the start of the program's memory block
  std::uint32_t top = 0;     // the end of the block
  std::uint32_t next = 0;    // first byte not yet handed out
};
extern ServiceMemory service_memory;

// Start-up: the free memory runs from `bottom` to `top`.
void init_service_memory(std::uint32_t bottom, std::uint32_t top);
// Takes `bytes` from the free memory; false (and nothing taken) when they are not there.
bool take_service_memory(std::uint32_t bytes);
std::uint32_t service_memory_free();

}  // namespace vornake
