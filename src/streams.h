// The standard streams of the run, over the console (console.h).
//
// Standard output
//   start() decides once how standard output is delivered: unbuffered when it is a console (the
//   text of every write_out() is on screen when the call returns), otherwise fully buffered in
//   512-byte blocks, a block written when it is full and the rest at flush_out(). Nothing is
//   written out merely because the program waits for input.
//
// Standard error
//   write_err() is unbuffered: the text goes to the console at once.
//
// Failed writes
//   A failed write loses its text and the run goes on; the first failure of standard output is
//   kept. finish() writes out what standard output still holds and gives the run's exit status:
//   0, or 1 after a failed write of standard output, when one line on standard error names the
//   cause after the program's name as the platform gives it (console::customs().program):
//   "shellwall: standard output: No space left on device", "SHELLWAL: standard output: Disk full".
//   A reader that has gone away ends the run with status 1 too, quietly.
//
// Standard input
//   InStream reads its source through a 512-byte buffer, one fill at a time (a typed line from a
//   console, up to 512 bytes otherwise), with one character of push-back. Carriage returns are
//   dropped wherever they stand; a Ctrl-Z byte (26) ends the input after the bytes before it. End
//   of input, and any read error, is sticky: every later get() finds it at once. The keystroke
//   read (console::getch) never sees what the buffer holds.
#pragma once

#include <cstddef>

namespace streams {

void start();

void write_out(const char* text, std::size_t length);
void write_out(const char* text);
void flush_out();

void write_err(const char* text, std::size_t length);
void write_err(const char* text);

int finish();

class InStream {
 public:
  static constexpr std::size_t kBufferSize = 512;
  static constexpr int kEnd = -1;  // EOF

  // Fills buffer with up to capacity bytes; 0 at the end of the input or on an error.
  using Source = std::size_t (*)(void* context, unsigned char* buffer, std::size_t capacity);

  constexpr InStream(Source source, void* context) : source_(source), context_(context) {}

  // The next character, 0 to 255, or kEnd.
  int get();
  // Puts c back in front of the unread characters; one slot, kEnd is not kept.
  void unget(int c);

 private:
  Source source_;
  void* context_;
  unsigned char buffer_[kBufferSize] = {};
  std::size_t position_ = 0;
  std::size_t count_ = 0;
  int pushed_back_ = kEnd;
  bool ended_ = false;
};

// The stream over standard input (console::read_input).
InStream& std_in();

}  // namespace streams
