// The console on POSIX: descriptors 0, 1 and 2, and termios for the keystroke read.
#include "console.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace console {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// A lone Esc is told from the start of a key's escape sequence by this pause.
constexpr int kSequencePauseMs = 50;

constexpr int kEscape = 27;
constexpr int kTimedOut = -2;
constexpr int kInterrupted = -3;

volatile std::sig_atomic_t caught_signal = 0;
// A byte read while looking for the rest of a UTF-8 character that turned out to be a key of its own.
int pending_byte = -1;

extern "C" void record_signal(int signo) { caught_signal = signo; }

bool out_console = false;

int read_byte(int fd) {
  for (;;) {
    unsigned char c = 0;
    ssize_t got = ::read(fd, &c, 1);
    if (got == 1) return c;
    if (got < 0 && errno == EINTR) continue;
    return kNoKey;
  }
}

// One byte from the terminal within timeout_ms (-1: no limit). The watched signals are let in only
// while waiting, so none slips in between the check and the wait.
int wait_byte(int fd, int timeout_ms, const sigset_t& wait_mask) {
  timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  for (;;) {
    if (caught_signal != 0) return kInterrupted;
    pollfd ready{fd, POLLIN, 0};
    int n = ::ppoll(&ready, 1, timeout_ms < 0 ? nullptr : &limit, &wait_mask);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return kNoKey;
    if (n == 0) return kTimedOut;
    unsigned char c = 0;
    ssize_t got = ::read(fd, &c, 1);
    if (got == 1) return c;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return kNoKey;  // hung up, or no longer readable
  }
}

// After an Esc: a byte that follows at once makes it a key sequence (code 0), consumed here.
int finish_escape(int fd, const sigset_t& wait_mask) {
  int next = wait_byte(fd, kSequencePauseMs, wait_mask);
  if (next == kInterrupted) return kInterrupted;
  if (next < 0) return kEscape;  // Esc alone
  if (next == '[') {
    int b = wait_byte(fd, kSequencePauseMs, wait_mask);
    if (b == '[') b = wait_byte(fd, kSequencePauseMs, wait_mask);  // Linux console F1..F5: ESC [ [ A
    while (b >= 0x20 && b <= 0x3F) b = wait_byte(fd, kSequencePauseMs, wait_mask);  // parameters
    if (b == kInterrupted) return kInterrupted;
  } else if (next == 'O') {
    if (wait_byte(fd, kSequencePauseMs, wait_mask) == kInterrupted) return kInterrupted;
  }
  return 0;  // cursor, function or Alt key
}

int utf8_tail_length(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

bool is_utf8_continuation(int b) { return b >= 0x80 && b <= 0xBF; }

int read_key(int fd, const sigset_t& wait_mask) {
  int c = pending_byte >= 0 ? pending_byte : wait_byte(fd, -1, wait_mask);
  pending_byte = -1;
  if (c == kEscape) return finish_escape(fd, wait_mask);
  for (int tail = utf8_tail_length(c); tail > 0; --tail) {
    int b = wait_byte(fd, kSequencePauseMs, wait_mask);
    if (b == kInterrupted) return kInterrupted;
    if (b < 0) break;
    if (!is_utf8_continuation(b)) {
      pending_byte = b;  // the next key, typed at once: the next read begins with it
      break;
    }
  }
  return c;
}

void make_raw(termios& mode) {
  mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | PARMRK);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
}

// The one place that changes the terminal's settings: saved first, restored on every way out.
// Returns the key, or kInterrupted with the signal in caught_signal.
int read_key_raw(int fd, const termios& saved) {
  sigset_t watched, old_mask;
  sigemptyset(&watched);
  for (int signo : kSignals) sigaddset(&watched, signo);
  sigprocmask(SIG_BLOCK, &watched, &old_mask);

  struct sigaction catcher {};
  catcher.sa_handler = record_signal;
  sigemptyset(&catcher.sa_mask);
  struct sigaction old_actions[kSignalCount];
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kSignals[i], nullptr, &old_actions[i]);
    if (old_actions[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &catcher, nullptr);
  }
  caught_signal = 0;

  termios raw = saved;
  make_raw(raw);
  tcsetattr(fd, TCSANOW, &raw);
  int code = read_key(fd, old_mask);
  tcsetattr(fd, TCSANOW, &saved);

  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &old_actions[i], nullptr);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  return code;
}

}  // namespace

void start() {
  out_console = ::isatty(STDOUT_FILENO) == 1;
  // A reader that has gone away makes writes fail (EPIPE) instead of killing the run.
  std::signal(SIGPIPE, SIG_IGN);
}

bool out_is_console() { return out_console; }

int write(Handle handle, const char* text, std::size_t length) {
  int fd = handle == Handle::out ? STDOUT_FILENO : STDERR_FILENO;
  while (length > 0) {
    ssize_t written = ::write(fd, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
  return 0;
}

const char* describe(int error) { return std::strerror(error); }

bool reader_gone(int error) { return error == EPIPE; }

std::size_t read_input(unsigned char* buffer, std::size_t capacity) {
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, buffer, capacity);
    if (got < 0 && errno == EINTR) continue;
    return got > 0 ? static_cast<std::size_t>(got) : 0;  // end of input, or not readable
  }
}

void abnormal_end() {
  static constexpr char kAbnormal[] = "Abnormal program termination\n";
  write(Handle::err, kAbnormal, sizeof kAbnormal - 1);
  ::_exit(3);
}

int getch() {
  for (;;) {
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return read_byte(STDIN_FILENO);
    int code = read_key_raw(STDIN_FILENO, saved);
    if (code != kInterrupted) return code;
    // The terminal is as it was: let the signal take its usual course. After a stop, or when it
    // is ignored, the read starts again.
    ::kill(::getpid(), caught_signal);
  }
}

}  // namespace console
