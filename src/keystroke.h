// The keystroke read.
//
// getch() returns the code of one key, 0 to 255, or kNoKey when standard input has ended or
// cannot be read (it then returns at once).
//
// From a terminal: one key, not echoed, Enter not awaited, and no key special: Ctrl-C gives 3,
// Enter 13, Esc 27, Ctrl-Z 26, Ctrl-S 19, Ctrl-Q 17, Ctrl-\ 28. A key that the terminal sends as an
// escape sequence (cursor, function and Alt keys) gives 0, and the rest of its sequence is consumed;
// a lone Esc is told from a sequence by a pause of kSequencePauseMs. A UTF-8 character gives its
// first byte, its continuation bytes consumed (a key typed at once after it is the next key). The terminal's
// settings are changed for the read alone and restored before getch() returns. SIGINT, SIGTERM, SIGHUP,
// SIGQUIT or SIGTSTP arriving during the read restores them first and then takes its usual course; after a
// stop and SIGCONT the read resumes, in raw mode again.
//
// Not a terminal: the next byte of descriptor 0, read directly, never from console::InStream's
// buffer.
#pragma once

namespace console {

constexpr int kNoKey = -1;
constexpr int kSequencePauseMs = 50;

int getch();

}  // namespace console
