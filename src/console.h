// The console: output delivery and the standard input stream.
//
// Standard output
//   start() decides once how standard output is delivered: unbuffered when it is a terminal (the
//   text of every write_out() is on screen when the call returns), otherwise fully buffered in
//   512-byte blocks, a block written when it is full and the rest at flush_out(). Line ends are
//   written as they come (a line feed alone). Nothing is written out merely because the program
//   waits for input. Failed writes are dropped: the caller never hears of them.
//
// Standard error
//   write_err() is unbuffered: one call, one write(2) (repeated only for a partial write).
//
// Standard input
//   InStream reads a descriptor through a 512-byte buffer, one read(2) at a time (a typed line
//   from a terminal, up to 512 bytes otherwise), with one character of push-back. Carriage
//   returns are dropped wherever they stand; a Ctrl-Z byte (26) ends the input after the bytes
//   before it. End of input, and any read error, is sticky: every later get() finds it at once.
//   The keystroke read (keystroke.h) never sees what the buffer holds.
#pragma once

#include <cstddef>

namespace console {

// Chooses the delivery of standard output; call once, before the first write_out().
void start();

void write_out(const char* text, std::size_t length);
void write_out(const char* text);
// Writes out whatever standard output still holds.
void flush_out();

void write_err(const char* text, std::size_t length);
void write_err(const char* text);

// Writes all of text to the descriptor, retrying on EINTR and partial writes; gives up silently
// on any other failure.
void write_all(int fd, const char* text, std::size_t length);

class InStream {
 public:
  static constexpr std::size_t kBufferSize = 512;
  static constexpr int kEnd = -1;  // EOF

  constexpr explicit InStream(int fd) : fd_(fd) {}

  // The next character, 0 to 255, or kEnd.
  int get();
  // Puts c back in front of the unread characters; one slot, kEnd is not kept.
  void unget(int c);

 private:
  bool fill();

  int fd_;
  unsigned char buffer_[kBufferSize] = {};
  std::size_t position_ = 0;
  std::size_t count_ = 0;
  int pushed_back_ = kEnd;
  bool ended_ = false;
};

// The stream over descriptor 0.
InStream& std_in();

}  // namespace console
