// The console: what the program needs of the operating system, and all of it. One header, an
// implementation for each of the four platforms beside it: POSIX (console-posix.cpp), Windows
// (console-win32.cpp), MS-DOS (console-dos.cpp) and WebAssembly in a web page or under node
// (console-wasm.cpp); the build picks the file. Nothing above this header includes a platform
// header.
//
// start() once, before anything else here: it notes whether standard output is a console and
// sets up what the platform needs (a reader that has gone away makes a write fail instead of
// ending the process).
//
// Output
//   write() hands text to standard output or standard error at once, all of it, retrying a
//   partial or interrupted write. Each line feed becomes the platform's line end: a line feed
//   alone on POSIX and in WebAssembly, carriage return and line feed on Windows and MS-DOS. It
//   returns 0, or the platform's error number of the first write that failed; describe() names
//   such an error and reader_gone() tells a reader that has gone away (a broken pipe) from other
//   failures.
//
// Input
//   read_input() gives the next bytes of standard input, the platform's line end as it comes:
//   from a console one typed line, echoed and editable until Enter, and delivered with its line
//   end (up to the console's end-of-input key, without one; 0 when that key is pressed on an
//   empty line); otherwise what one read delivers, up to capacity bytes. 0: the input has ended
//   or cannot be read.
//
//   getch() is the keystroke read: the code of one key, 0 to 255, or kNoKey when standard input
//   has ended or cannot be read. From a console the key is not echoed, Enter is not awaited and
//   no key is special: Ctrl-C gives 3, Enter 13, Esc 27, Ctrl-Z 26. A key without a character of
//   its own (cursor, function and Alt keys) gives 0 and leaves nothing behind. Not a console: the
//   next byte of standard input, never one that read_input() has delivered.
//
//   On a console both reads take the keys in the order they were typed: a key typed ahead, while
//   the program was busy or in the same burst as the key before it, is the next key of whichever
//   read comes next, and a typed-ahead line is echoed behind the prompt of the read that takes it.
//
// The console's state is changed only as long as the platform's reads need it, and put back on
// every way out: the normal end, abnormal_end(), and a signal or break that ends or stops the
// process (which then ends by that same signal, or stops and goes on raw when continued). Who
// edits a typed line, and what the console's state goes through:
//   POSIX     the program (line_editor.h); the terminal is raw from the first read to the end of
//             the run.
//   Windows   the console (ReadFile in its line mode); its mode changes for each key read alone.
//   MS-DOS    DOS (INT 21h AH=3Fh on the console, with the editing keys of the DOS that runs
//             it); no state is changed: the key read (AH=07h) takes a key as it is.
//   WebAssembly  in a web page, the program (line_editor.h) on the page's terminal, which has
//             no modes to change; under node standard input is never taken for a console, and
//             from a terminal its own canonical mode edits the line, as it is left.
//
// The platform
//   has_floating_point_unit() tells whether the machine has a floating-point unit, for the
//   arithmetic's choice at start-up when the variable "87" is unset: a PC without one (a 386SX
//   without a 387) says no; every other platform always has one.
//
//   customs() gives how the platform's users meet the program: its name at their prompt, how they
//   set "87" to N for one run, where the full description is, and whether "/?" asks for the usage.
//
// abnormal_end() writes "Abnormal program termination" and the platform's line end straight to
// standard error and ends the process with status 3; nothing buffered above is written out.
#pragma once

#include <cstddef>

namespace console {

void start();
// Whether standard output was a console at start().
bool out_is_console();

enum class Handle { out, err };
int write(Handle handle, const char* text, std::size_t length);
const char* describe(int error);
bool reader_gone(int error);

std::size_t read_input(unsigned char* buffer, std::size_t capacity);

constexpr int kNoKey = -1;
int getch();

bool has_floating_point_unit();

struct Customs {
  const char* program;  // as typed at the platform's prompt: "shellwall"
  const char* set_87;   // the platform's ways to run it with "87" set to N, one a line of at
                        // most 77 columns (the usage indents them by two, to 79 at most)
  const char* more;     // where the full description is: "See shellwall(1)."
  bool slash_help;      // "/?" asks for the usage, as the platform's own programs take it
};
const Customs& customs();

[[noreturn]] void abnormal_end();

}  // namespace console
