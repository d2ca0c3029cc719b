// Built when the terminal host is left out: asking for a terminal falls back to headless.
#include "hosts/common/host.h"
namespace vornake::host {
std::unique_ptr<Host> make_terminal_host(const HostOptions&) { return nullptr; }
}  // namespace vornake::host
