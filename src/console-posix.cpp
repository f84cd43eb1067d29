// The console on POSIX: descriptors 0, 1 and 2, and termios for the terminal.
//
// On a terminal the program reads the keyboard itself. From its first read of the terminal to its
// end the terminal stays in the keystroke read's raw mode, and read_input() edits the typed line
// as the terminal's canonical mode would: it echoes, erases, ends the line at Enter and sends the
// signal keys' signals. So a key typed ahead (a paste, a fast hand) is taken by whatever reads
// next and shown where that read shows it. Switching modes between the reads would not do: the
// bytes that arrived raw would reach the line read unechoed, with Enter left a carriage return.
//
// The terminal is read one byte at a time. A byte that a read looks at but does not use (what
// follows a lone Esc or a UTF-8 lead byte) waits in the lookahead, and every read takes the
// lookahead first; what no read asks for stays with the terminal for the program that runs next.
//
// The terminal's settings are put back on every way out: the normal end (atexit), abnormal_end(),
// and every signal whose default action ends or stops the process. Its handler puts the settings
// back and raises the signal again with the default action; when the process lives on (stopped
// and continued, or a stop that the system discards), the handler makes the terminal raw again.
// The handler does the work itself, so that no signal waits for a read: the process may be busy
// or blocked in a write when it comes.
#include "console.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace console {
namespace {

constexpr int kEscape = 27;
constexpr int kDelete = 127;
constexpr int kTimedOut = -2;
constexpr int kForever = -1;

// A lone Esc is told from the start of a key's escape sequence by this pause.
constexpr int kSequencePauseMs = 50;

bool out_console = false;
bool err_console = false;

int write_all(int fd, const char* text, std::size_t length) {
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

// ---------------------------------------------------------------------------------------------
// The terminal's mode, and the signals that must not leave it raw.

// Every signal whose default action ends the process (SIGKILL cannot be caught), and SIGTSTP,
// whose stop gives the terminal back to the shell. SIGPIPE is ignored from start() on.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGTSTP,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

template <typename Action>
void for_each_ending_signal(Action action) {
  for (int signo : kEndingSignals) action(signo);
#ifdef SIGRTMIN
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) action(signo);  // all end the process
#endif
}

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for_each_ending_signal([&set](int signo) { sigaddset(&set, signo); });
  return set;
}

enum class Input { unknown, plain, terminal };
Input input_kind = Input::unknown;

termios saved_mode{};  // as the program found the terminal
termios raw_mode{};
volatile std::sig_atomic_t raw_active = 0;
struct sigaction previous_actions[NSIG];
int echo_fd = -1;  // the terminal, open for writing

// The handler of the ending signals: the settings put back, then the signal with its default
// action. Only async-signal-safe calls.
void put_back_and_reraise(int signo) {
  int saved_errno = errno;
  if (raw_active != 0) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  struct sigaction mine {};
  sigaction(signo, &fallback, &mine);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signo);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signo);
  // Still here: stopped and continued, or a stop that the system discarded.
  sigaction(signo, &mine, nullptr);
  if (raw_active != 0) tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
  errno = saved_errno;
}

void make_raw(termios& mode) {
  mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | PARMRK);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
}

// The echo goes to the terminal of standard input, whatever standard output is.
int open_echo() {
  int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) return STDIN_FILENO;
  const char* name = ttyname(STDIN_FILENO);
  return name == nullptr ? -1 : open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

void restore_terminal() {
  if (raw_active == 0) return;
  sigset_t blocked = ending_signals(), old_mask;
  sigprocmask(SIG_BLOCK, &blocked, &old_mask);
  raw_active = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  for_each_ending_signal([](int signo) { sigaction(signo, &previous_actions[signo], nullptr); });
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

// Saves the terminal's settings and makes it raw for the rest of the run, with the handlers and the
// exit hook that put the settings back. False when standard input is not a terminal.
bool make_raw_for_the_run() {
  if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) return false;
  raw_mode = saved_mode;
  make_raw(raw_mode);
  echo_fd = open_echo();

  sigset_t blocked = ending_signals(), old_mask;
  sigprocmask(SIG_BLOCK, &blocked, &old_mask);
  raw_active = 1;
  struct sigaction catcher {};
  catcher.sa_handler = put_back_and_reraise;
  catcher.sa_mask = blocked;
  for_each_ending_signal([&catcher](int signo) {
    sigaction(signo, nullptr, &previous_actions[signo]);
    if (previous_actions[signo].sa_handler != SIG_IGN) sigaction(signo, &catcher, nullptr);  // stays ignored
  });
  tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
  std::atexit(restore_terminal);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  return true;
}

bool reading_terminal() {
  if (input_kind == Input::unknown) input_kind = make_raw_for_the_run() ? Input::terminal : Input::plain;
  return input_kind == Input::terminal;
}

// ---------------------------------------------------------------------------------------------
// Bytes of the terminal.

int lookahead = kNoKey;  // a byte looked at and not used: the next read begins with it

// One byte within timeout_ms (kForever: no limit): 0 to 255, kTimedOut, or kNoKey when the
// terminal has hung up or cannot be read.
int wait_byte(int timeout_ms) {
  for (;;) {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    int n = ::poll(&ready, 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return kNoKey;
    if (n == 0) return kTimedOut;
    unsigned char c = 0;
    ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got == 1) return c;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return kNoKey;
  }
}

int peek_byte(int timeout_ms) {
  if (lookahead < 0) {
    int b = wait_byte(timeout_ms);
    if (b < 0) return b;
    lookahead = b;
  }
  return lookahead;
}

int take_byte(int timeout_ms) {
  int b = peek_byte(timeout_ms);
  lookahead = kNoKey;
  return b;
}

// Takes the next byte when it follows within the pause and is one that is wanted.
bool take_if(bool (*wanted)(int)) {
  int b = peek_byte(kSequencePauseMs);
  if (b < 0 || !wanted(b)) return false;
  lookahead = kNoKey;
  return true;
}

bool is_utf8_continuation(int b) { return b >= 0x80 && b <= 0xBF; }
bool is_parameter_byte(int b) { return b >= 0x20 && b <= 0x3F; }
bool is_final_byte(int b) { return b >= 0x40 && b <= 0x7E; }
bool is_left_bracket(int b) { return b == '['; }

int utf8_tail_length(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// The continuation bytes of a character; a byte that cannot continue it is the next key.
void skip_continuations(int lead) {
  for (int tail = utf8_tail_length(lead); tail > 0 && take_if(is_utf8_continuation); --tail) {
  }
}

// After an Esc: what follows at once is a key's escape sequence, or the key pressed with Alt,
// and is consumed. False when nothing follows within the pause: the Esc key alone.
bool skip_escape_sequence() {
  int next = peek_byte(kSequencePauseMs);
  if (next < 0) return false;
  lookahead = kNoKey;
  if (next == '[') {
    take_if(is_left_bracket);  // Linux console F1..F5: ESC [ [ A
    while (take_if(is_parameter_byte)) {
    }
    take_if(is_final_byte);
  } else if (next == 'O') {
    take_if(is_final_byte);
  } else {
    skip_continuations(next);
  }
  return true;
}

int read_key() {
  int c = take_byte(kForever);
  if (c < 0) return kNoKey;
  if (c == kEscape) return skip_escape_sequence() ? 0 : kEscape;  // a key without a character: 0
  skip_continuations(c);
  return c;
}

// ---------------------------------------------------------------------------------------------
// The typed line.

int column = 0;  // of the terminal's cursor, as far as the program's own output tells

int column_after(int at, const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r') {
      at = 0;
    } else if (c == '\t') {
      at = (at | 7) + 1;
    } else if (c == '\b') {
      at -= at > 0 ? 1 : 0;
    } else if (c >= 0x20 && c != kDelete && !is_utf8_continuation(c)) {
      ++at;
    }
  }
  return at;
}

void show(const char* text, std::size_t length) {
  if ((saved_mode.c_lflag & ECHO) == 0 || echo_fd < 0) return;
  write_all(echo_fd, text, length);
  column = column_after(column, text, length);
}

// How a typed byte is shown: a control character as ^X, any other byte as it is.
struct Shown {
  char text[2];
  std::size_t length;
};

Shown shown_form(unsigned char c) {
  if ((c < 0x20 && c != '\t') || c == kDelete) return {{'^', static_cast<char>(c ^ 0x40)}, 2};
  return {{static_cast<char>(c), 0}, 1};
}

void show_typed(unsigned char c) {
  Shown form = shown_form(c);
  show(form.text, form.length);
}

class LineEditor {
 public:
  LineEditor(unsigned char* line, std::size_t capacity) : line_(line), capacity_(capacity) {}

  // The line up to Enter, with a line feed; up to the end-of-input key, without one (nothing on
  // an empty line: the end of the input).
  std::size_t edit();

 private:
  bool is_key(int c, int which) const {
    cc_t key = saved_mode.c_cc[which];
    return key != _POSIX_VDISABLE && c == key;
  }
  int signal_of(int c) const;
  bool is_flow_control(int c) const {
    return (saved_mode.c_iflag & IXON) != 0 && (is_key(c, VSTART) || is_key(c, VSTOP));
  }
  int column_at(std::size_t count) const;
  void erase_character();
  void erase_word();
  void send_signal(int c, int signo);
  void insert(int c);

  unsigned char* line_;
  std::size_t capacity_;
  std::size_t length_ = 0;
  int start_column_ = column;
};

std::size_t LineEditor::edit() {
  for (;;) {
    int c = take_byte(kForever);
    if (c < 0) return length_;                             // hung up: what was typed, then the end
    if (c == kEscape && skip_escape_sequence()) continue;  // a cursor or function key edits nothing
    if (c == '\r' || c == '\n') {
      line_[length_++] = '\n';
      show("\n", 1);
      return length_;
    }
    if (is_key(c, VEOF)) return length_;
    if (int signo = signal_of(c); signo != 0) {
      send_signal(c, signo);
    } else if (c == kDelete || c == '\b' || is_key(c, VERASE)) {
      erase_character();
    } else if (is_key(c, VKILL)) {
      while (length_ > 0) erase_character();
    } else if (is_key(c, VWERASE)) {
      erase_word();
    } else if (!is_flow_control(c)) {
      insert(c);
    }
  }
}

int LineEditor::signal_of(int c) const {
  if ((saved_mode.c_lflag & ISIG) == 0) return 0;
  if (is_key(c, VINTR)) return SIGINT;
  if (is_key(c, VQUIT)) return SIGQUIT;
  if (is_key(c, VSUSP)) return SIGTSTP;
  return 0;
}

// The column at which the first count bytes of the line end on the screen.
int LineEditor::column_at(std::size_t count) const {
  int at = start_column_;
  for (std::size_t i = 0; i < count; ++i) {
    Shown form = shown_form(line_[i]);
    at = column_after(at, form.text, form.length);
  }
  return at;
}

// The last character, with the bytes of a UTF-8 character, off the line and off the screen.
void LineEditor::erase_character() {
  if (length_ == 0) return;
  std::size_t from = length_ - 1;
  while (from > 0 && is_utf8_continuation(line_[from])) --from;
  const bool tab = line_[from] == '\t';
  for (int width = column_at(length_) - column_at(from); width > 0; --width) {
    if (tab) {
      show("\b", 1);
    } else {
      show("\b \b", 3);
    }
  }
  length_ = from;
}

void LineEditor::erase_word() {
  auto blank = [this] { return line_[length_ - 1] == ' ' || line_[length_ - 1] == '\t'; };
  while (length_ > 0 && blank()) erase_character();
  while (length_ > 0 && !blank()) erase_character();
}

// As the terminal does: the key shown, the typed input dropped, the signal to the foreground
// process group (this program's, as it reads the terminal). A stop comes back here.
void LineEditor::send_signal(int c, int signo) {
  show_typed(static_cast<unsigned char>(c));
  if ((saved_mode.c_lflag & NOFLSH) == 0) {
    length_ = 0;
    lookahead = kNoKey;
    tcflush(STDIN_FILENO, TCIFLUSH);
  }
  ::kill(0, signo);
}

// One byte more, while one is left for the line end; the bell when the line is full.
void LineEditor::insert(int c) {
  if (length_ + 1 >= capacity_) {
    show("\a", 1);
    return;
  }
  line_[length_++] = static_cast<unsigned char>(c);
  show_typed(static_cast<unsigned char>(c));
}

}  // namespace

void start() {
  out_console = ::isatty(STDOUT_FILENO) == 1;
  err_console = ::isatty(STDERR_FILENO) == 1;
  // A reader that has gone away makes writes fail (EPIPE) instead of killing the run.
  std::signal(SIGPIPE, SIG_IGN);
}

bool out_is_console() { return out_console; }

int write(Handle handle, const char* text, std::size_t length) {
  bool out = handle == Handle::out;
  if (out ? out_console : err_console) column = column_after(column, text, length);
  return write_all(out ? STDOUT_FILENO : STDERR_FILENO, text, length);
}

const char* describe(int error) { return std::strerror(error); }

bool reader_gone(int error) { return error == EPIPE; }

std::size_t read_input(unsigned char* buffer, std::size_t capacity) {
  if (capacity == 0) return 0;
  if (reading_terminal()) return LineEditor(buffer, capacity).edit();
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, buffer, capacity);
    if (got < 0 && errno == EINTR) continue;
    return got > 0 ? static_cast<std::size_t>(got) : 0;  // end of input, or not readable
  }
}

bool has_floating_point_unit() { return true; }

const Customs& customs() {
  static constexpr Customs kPosix{"shellwall", "env 87=N shellwall", "See shellwall(1).", false};
  return kPosix;
}

void abnormal_end() {
  restore_terminal();
  static constexpr char kAbnormal[] = "Abnormal program termination\n";
  write(Handle::err, kAbnormal, sizeof kAbnormal - 1);
  ::_exit(3);
}

int getch() {
  if (reading_terminal()) return read_key();
  for (;;) {
    unsigned char c = 0;
    ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got == 1) return c;
    if (got < 0 && errno == EINTR) continue;
    return kNoKey;
  }
}

}  // namespace console
