// After "J": the installer clears the screen and hands over to the install batch file.
#include "services/display/display.h"
#include "services/frame/frame.h"
#include "setup/setup.h"

namespace vornake::setup {

// Until the command interpreter hand-off is built the installer ends here, on the cleared
// screen.
void installation_handoff(SetupVariables& v) {
  (void)v;
  statement(900);
  clear_screen();
  statement(990);
  end_program();
}

}  // namespace vornake::setup
