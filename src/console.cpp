#include "console.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace console {
namespace {

constexpr std::size_t kOutBlock = 512;

struct OutStream {
  bool unbuffered = true;
  char block[kOutBlock] = {};
  std::size_t held = 0;
};

constinit OutStream out;

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kCtrlZ = 26;

}  // namespace

void write_all(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    ssize_t written = ::write(fd, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a failed write goes unreported
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

void start() {
  out.unbuffered = ::isatty(STDOUT_FILENO) == 1;
  out.held = 0;
  // A reader that has gone away makes writes fail (and be dropped) instead of killing the run.
  std::signal(SIGPIPE, SIG_IGN);
}

void write_out(const char* text, std::size_t length) {
  if (out.unbuffered) {
    write_all(STDOUT_FILENO, text, length);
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
  write_all(STDOUT_FILENO, out.block, held);
}

void write_err(const char* text, std::size_t length) { write_all(STDERR_FILENO, text, length); }

void write_err(const char* text) { write_err(text, std::strlen(text)); }

bool InStream::fill() {
  for (;;) {
    ssize_t got = ::read(fd_, buffer_, kBufferSize);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // end of input, or a descriptor that cannot be read
    position_ = 0;
    count_ = static_cast<std::size_t>(got);
    return true;
  }
}

int InStream::get() {
  if (pushed_back_ != kEnd) {
    int c = pushed_back_;
    pushed_back_ = kEnd;
    return c;
  }
  for (;;) {
    if (ended_) return kEnd;
    if (position_ == count_ && !fill()) {
      ended_ = true;
      return kEnd;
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
constinit InStream standard_input(STDIN_FILENO);
}  // namespace

InStream& std_in() { return standard_input; }

}  // namespace console
