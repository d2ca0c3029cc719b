// SPDX-License-Identifier: GPL-2.0-or-later
// Every loadable module carries the interface version it was built against; the runner
// refuses a module whose version differs from its own.
#include "hosts/common/host_modules.h"

int vornake_module_abi() { return vornake::host::host_module_abi; }
