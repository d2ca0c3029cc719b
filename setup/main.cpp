// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/host.h"
#include "setup/setup.h"

int main(int argc, char** argv) {
  const vornake::host::ProgramDescription program{
      "setup", "VORNAKE installer", &vornake::setup::requirements, &vornake::setup::setup_main, "-.BAT"};
  return vornake::host::run_host(argc, argv, program);
}
