// SPDX-License-Identifier: GPL-2.0-or-later
// The model's command interpreter (what COMSPEC names by default). It runs a "/C" command
// tail once, or, given an empty tail, reads commands from the modelled keyboard until EXIT.
// It writes through the video BIOS's teletype rules at the page's cursor, so its output goes
// on from wherever the program before it left the cursor.
//
// Commands: batch files (NAME or NAME.BAT in the named or current directory, %0-%9, %%,
// %NAME%), COMMAND [/C text] (the interpreter itself, in any folder, with a copy of the
// environment), and the built-in ECHO, REM, SET, IF [NOT] EXIST|ERRORLEVEL|a==b, GOTO, SHIFT,
// PAUSE, CLS, EXIT [n], CALL, FOR %V IN (set) DO, VER, X:, CD, MD, RD, COPY, XCOPY, DEL, REN,
// TYPE, DIR, PATH, PROMPT, and CHOICE when the modelled DOS is 6 or later. Every other name
// gets "Befehl oder Dateiname nicht gefunden". "C:" and "C:\" change the drive. Interactively,
// and in a batch file with ECHO ON, the prompt shows before each command.
//
// Every command line may redirect: "> NAME" and ">> NAME" send standard output to a file
// (">>" goes on at its end), "< NAME" takes standard input from one, "A | B" gives B what A
// wrote, through a temporary file of the host that no drive shows; between double quotes
// the signs are text. NUL, CON, PRN, LPT1-3, AUX, COM1-4 and CLOCK$ are devices in every
// folder, with any extension and with or without a colon; printers and serial ports are
// refused with a message, as this machine has none. A batch file runs to its end inside its
// line's redirection. PATH and PROMPT set their variables; the prompt follows PROMPT (DOS 5's
// "$N$G", "A>", when it is not set). IF EXIST is true for files only;
// "FOLDER\NUL" asks for a folder. CALL runs a batch file and comes back; a batch file named
// without CALL takes the place of the one running. The command of a "/C" tail ends at its
// first carriage return, as DOS ends a command line there.
//
// COPY copies files (wildcards, a folder for all its files, "A+B" joined into one file) into
// a folder, onto a name or a pattern ("*.BAK"); a concatenation is a text copy (each source up
// to its end-of-file byte 1Ah, one 1Ah at the end), /A and /B switch per file. XCOPY copies one
// folder's matching files and, with /S, its folders below (/E also the empty ones), into a
// folder, a folder with a name pattern ("C:\DIR\*.*"), or, when the target is not there,
// what the answer to DOS 5's question makes of it (a file or a folder). Neither ever copies a
// file onto itself or a tree into itself, and neither leaves a half-written file when a write
// fails. DEL /P and XCOPY /P ask before each file; every question reads its answer as PAUSE
// reads a key.
//
// Error levels, as in DOS 5: the internal commands and a name that is not found leave the
// level as the last program left it; XCOPY (a program in DOS) sets 0 (copied), 1 (no file
// found), 4 (bad source, target or a cyclic copy) or 5 (a write failed); COMMAND sets its
// exit code, CHOICE the answer's number. COPY, by this interpreter's extension, sets 0 when
// it copied and 1 when it failed. The interpreter's exit code is the number given to EXIT,
// else the error level when it ends, else 1 when its "/C" command named nothing that runs.
#pragma once
#include <string_view>

namespace vornake::pc {

// Runs the interpreter with a DOS command tail (count byte, characters, carriage return)
// and returns its exit code.
int run_command_interpreter(std::string_view command_tail);

}  // namespace vornake::pc
