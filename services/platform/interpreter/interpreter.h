// The model's command interpreter (what COMSPEC names by default). It runs a "/C" command
// tail once, or, given an empty tail, reads commands from the modelled keyboard until EXIT.
// It writes through the video BIOS's teletype rules at the page's cursor, so its output goes
// on from wherever the program before it left the cursor.
//
// Commands: batch files (NAME or NAME.BAT in the named or current directory, %0-%9, %%,
// %NAME%), and the built-in ECHO, REM, SET, IF [NOT] EXIST|ERRORLEVEL|a==b, GOTO, SHIFT,
// PAUSE, CLS, EXIT [n], X:, CD, MD, RD, COPY, XCOPY, DEL, REN, TYPE, DIR. Every other name
// gets "Befehl oder Dateiname nicht gefunden" and error level 1.
//
// Error levels: a file or folder command sets 0 when it did its work and 1 when it failed;
// XCOPY sets 0 (copied), 1 (no file found), 4 (bad source, target or a cyclic copy) or
// 5 (a write failed). The other built-ins leave the level alone. The interpreter's exit code
// is the number given to EXIT, else the error level when it ends.
#pragma once
#include <string_view>

namespace vornake::pc {

// Runs the interpreter with a DOS command tail (count byte, characters, carriage return)
// and returns its exit code.
int run_command_interpreter(std::string_view command_tail);

}  // namespace vornake::pc
