// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/host.h"
#include "title/title.h"

int main(int argc, char** argv) {
  const vornake::host::ProgramDescription program{
      "title", "VORNAKE title presenter", &vornake::title::requirements, &vornake::title::title_main, "Titel.dat"};
  return vornake::host::run_host(argc, argv, program);
}
