// Shared helpers of the image tests: images built from an attribute function, a run of a body
// under the program frame in a graphics mode, and a background pattern on the planes.
#pragma once
#include <cstdint>
#include <functional>

#include "services/frame/frame.h"
#include "services/image/image.h"

namespace vornake::test {

using AttributeAt = std::function<int(int x, int y)>;

// An array of 32-bit elements just large enough for a w x h image (plus `spare` elements),
// holding the header and the four plane blocks of each row.
ArrayDescriptor make_image(int w, int h, const AttributeAt& attribute, int spare = 0);

// The machine powered on without a host; `body` runs after start_program (the caller sets the
// mode it wants). The outcome tells how the run ended.
ProgramOutcome run_body(const std::function<void()>& body);

// Paints every pixel of the current graphics mode with attribute `pattern(x, y)`.
void paint_screen(const AttributeAt& pattern);

}  // namespace vornake::test
