// SPDX-License-Identifier: GPL-2.0-or-later
// The browser host: the visible page on the page's canvas, keys from the page's key events,
// the speaker through Web Audio, and machine time from the page's clock.
#pragma once
#include <memory>
#include <string>

#include "hosts/common/host.h"

namespace vornake::host {

// How machine time goes in the page.
enum class PageClock {
  real,     // it follows the page's clock, as in a window
  modelled, // it advances only by modelled amounts, as on the headless host: the same key
            // script gives the same screens and the same speaker timeline as there
  paced,    // the paced clock (key_script.h): modelled amounts with the window's holds, the
            // page's clock following; a script with clock:paced asks for it whatever the page
            // says. Keys typed wait for the next poll, and the record of the run is kept.
};

std::unique_ptr<Host> make_browser_host(const HostOptions& options, PageClock clock);

// The key script of the run going on or the last one (key_record.h): empty when that run
// kept none (one on the page's own clock, which no script could replay).
const std::string& recorded_keys();

}  // namespace vornake::host
