#include "streams.h"

#include <cstring>

#include "console.h"

namespace streams {
namespace {

constexpr std::size_t kOutBlock = 512;

struct OutStream {
  bool unbuffered = false;  // set by start(); all zero, the block takes no room in the image
  char block[kOutBlock] = {};
  std::size_t held = 0;
  int first_error = 0;  // of the first write that failed
};

constinit OutStream out;

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kCtrlZ = 26;

void deliver_out(const char* text, std::size_t length) {
  int error = console::write(console::Handle::out, text, length);
  if (out.first_error == 0) out.first_error = error;
}

}  // namespace

void start() {
  console::start();
  out.unbuffered = console::out_is_console();
  out.held = 0;
  out.first_error = 0;
}

void write_out(const char* text, std::size_t length) {
  if (out.unbuffered) {
    deliver_out(text, length);
    return;
  }
  while (length > 0) {
    std::size_t room = kOutBlock - out.held;
    std::size_t take = length < room ? length : room;
    std::memcpy(out.block + out.held, text, take);
    out.held += take;
    text += take;
    length -= take;
    if (out.held == kOutBlock) flush_out();
  }
}

void write_out(const char* text) { write_out(text, std::strlen(text)); }

void flush_out() {
  std::size_t held = out.held;
  out.held = 0;
  if (held > 0) deliver_out(out.block, held);
}

void write_err(const char* text, std::size_t length) {
  console::write(console::Handle::err, text, length);  // nowhere left to report a failure
}

void write_err(const char* text) { write_err(text, std::strlen(text)); }

int finish() {
  flush_out();
  if (out.first_error == 0) return 0;
  if (!console::reader_gone(out.first_error)) {
    write_err(console::customs().program);  // the name the platform's users type
    write_err(": standard output: ");
    write_err(console::describe(out.first_error));
    write_err("\n");
  }
  return 1;
}

int InStream::get() {
  if (pushed_back_ != kEnd) {
    int c = pushed_back_;
    pushed_back_ = kEnd;
    return c;
  }
  for (;;) {
    if (ended_) return kEnd;
    if (position_ == count_) {
      count_ = source_(context_, buffer_, kBufferSize);
      position_ = 0;
      if (count_ == 0) {
        ended_ = true;  // end of input, or a source that cannot be read
        return kEnd;
      }
    }
    unsigned char c = buffer_[position_++];
    if (c == kCarriageReturn) continue;  // text mode: carriage returns never reach the reader
    if (c == kCtrlZ) {
      ended_ = true;  // text mode: Ctrl-Z is the end of the input
      return kEnd;
    }
    return c;
  }
}

void InStream::unget(int c) {
  if (c != kEnd) pushed_back_ = c & 0xFF;
}

namespace {
std::size_t read_standard_input(void*, unsigned char* buffer, std::size_t capacity) {
  return console::read_input(buffer, capacity);
}
constinit InStream standard_input(read_standard_input, nullptr);
}  // namespace

InStream& std_in() { return standard_input; }

}  // namespace streams
