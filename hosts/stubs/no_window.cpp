// Built when the window host is left out: asking for a window falls back to headless.
#include "hosts/common/host.h"
namespace vornake::host {
std::unique_ptr<Host> make_window_host(const HostOptions&) { return nullptr; }
}  // namespace vornake::host
