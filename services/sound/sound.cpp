// Placeholder until the note queue exists: no tone is ever queued.
#include "services/sound/sound.h"

#include "services/platform/clock.h"

namespace vornake {
void sound(std::int16_t, double) {}
void wait_until_queue_empty() {}
void release_timer(bool) {}
void reset_sound() { pc::wait_for_clock_tick_change(); }
}  // namespace vornake
