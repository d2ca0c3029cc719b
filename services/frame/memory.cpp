// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/frame/memory.h"

namespace vornake {

ServiceMemory service_memory;

void init_service_memory(std::uint32_t bottom, std::uint32_t top) {
  if (bottom > top) bottom = top;
  service_memory = ServiceMemory{bottom, top, bottom};
}

bool take_service_memory(std::uint32_t bytes) {
  if (bytes > service_memory_free()) return false;
  service_memory.next += bytes;
  return true;
}

std::uint32_t service_memory_free() { return service_memory.top - service_memory.next; }

}  // namespace vornake
