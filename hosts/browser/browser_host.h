// The browser host: the visible page on the page's canvas, keys from the page's key events,
// the speaker through Web Audio, and machine time from the page's clock.
#pragma once
#include <memory>

#include "hosts/common/host.h"

namespace vornake::host {

// How machine time goes in the page.
enum class PageClock {
  real,     // it follows the page's clock, as in a window
  modelled, // it advances only by modelled amounts, as on the headless host: the same key
            // script gives the same screens and the same speaker timeline as there
};

std::unique_ptr<Host> make_browser_host(const HostOptions& options, PageClock clock);

}  // namespace vornake::host
