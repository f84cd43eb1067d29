// The console on POSIX: descriptors 0, 1 and 2, and termios for the terminal.
//
// On a terminal the program reads the keyboard itself. From its first read of the terminal to its
// end the terminal stays in the keystroke read's raw mode, and the line editor (line_editor.h)
// decodes the keys and edits the typed line as the terminal's canonical mode would, following the
// terminal's settings as the program found them: it echoes, erases, ends the line at Enter and
// sends the signal keys' signals. So a key typed ahead (a paste, a fast hand) is taken by whatever
// reads next and shown where that read shows it. Switching modes between the reads would not do: the
// bytes that arrived raw would reach the line read unechoed, with Enter left a carriage return.
//
// The terminal is read one byte at a time, so that what no read asks for stays with the terminal
// for the program that runs next.
//
// The terminal's settings are put back on every way out: the normal end (atexit), abnormal_end(),
// and every signal whose default action ends or stops the process (the suspend key's SIGTSTP,
// and SIGTTIN and SIGTTOU). Its handler puts the settings back and raises the signal again with
// the default action; when the process lives on (stopped and continued, or a stop that the system
// discards), the handler makes the terminal raw again. The handler does the work itself, so that
// no signal waits for a read: the process may be busy or blocked in a write when it comes.
//
// The terminal is the program's only while its process group is the terminal's foreground group.
// Continued in the background (a shell's bg), the program leaves the terminal as the shell has it
// and does not read it, so that it neither changes the shell's terminal nor stops again at once;
// it waits until it is in the foreground again (fg, which continues it or merely hands it the
// terminal) and makes the terminal raw then. A terminal that is not the program's controlling
// terminal (setsid, or another terminal on standard input) has no foreground for it: it is the
// program's from the start. Only a hang-up ends the terminal for the program (EIO, POLLHUP, a
// read of nothing); and, as a hang-up does, the loss of the terminal by the program's session
// (its leader ended) or an orphaned group in the background, which no shell can bring back.
//
// SIGPIPE is caught too: during the program's own write it makes the write fail (EPIPE), which
// ends the run with status 1 as a failed write does; sent at any other time it ends the program
// as every other ending signal does.
#include "console.h"

#include "line_editor.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace console {
namespace {

bool out_console = false;
bool err_console = false;

// Set while the program's own write is under way: a broken pipe then makes the write fail.
volatile std::sig_atomic_t writing = 0;

int write_all(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    writing = 1;
    ssize_t written = ::write(fd, text, length);
    writing = 0;
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The terminal as the line editor's port.

// The program's (raw, or made so now), the shell's (the program's group is in the background),
// nobody's (hung up: EIO), or abandoned: the session has lost the terminal (its leader ended), or
// the program's group is orphaned in the background, where no shell can bring it back.
enum class Owner { program, shell, nobody, abandoned };
Owner terminal_owner();

// While the program's group is in the background it waits without reading the terminal, which
// would stop it (SIGTTIN), and looks this often whether it is in the foreground again (fg need
// not continue a job that runs).
constexpr int kBackgroundCheckMs = 100;

// One byte within timeout_ms (kForever: no limit): 0 to 255, kTimedOut, or kEnd when the
// terminal has hung up or cannot be read. A terminal abandoned ends the program as a hang-up
// does, by SIGHUP (what a shell sends its jobs when its terminal hangs up); under nohup the read
// finds the end of the input.
int wait_byte(int timeout_ms) {
  for (;;) {
    Owner owner = terminal_owner();
    if (owner == Owner::nobody) return line_editor::kEnd;
    if (owner == Owner::abandoned) {
      raise(SIGHUP);
      return line_editor::kEnd;
    }
    if (owner == Owner::shell) {
      bool longer = timeout_ms < 0 || timeout_ms > kBackgroundCheckMs;
      ::poll(nullptr, 0, longer ? kBackgroundCheckMs : timeout_ms);
      if (!longer) return line_editor::kTimedOut;
      continue;
    }
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    int n = ::poll(&ready, 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return line_editor::kEnd;
    if (n == 0) return line_editor::kTimedOut;
    unsigned char c = 0;
    ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got == 1) return c;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return line_editor::kEnd;
  }
}

int echo_fd = -1;  // the terminal, open for writing

class TerminalPort final : public line_editor::Port {
 public:
  int byte(int timeout_ms) override;
  void echo(const char* text, std::size_t length) override {
    if (echo_fd >= 0) write_all(echo_fd, text, length);
  }
  void discard_input() override { tcflush(STDIN_FILENO, TCIFLUSH); }
  // As the terminal does: to the foreground process group, this program's as it reads the
  // terminal.
  void signal_key(line_editor::SignalKey key) override {
    switch (key) {
      case line_editor::SignalKey::interrupt: ::kill(0, SIGINT); break;
      case line_editor::SignalKey::quit: ::kill(0, SIGQUIT); break;
      case line_editor::SignalKey::suspend: ::kill(0, SIGTSTP); break;
    }
  }
};

TerminalPort terminal_port;
line_editor::Editor editor(terminal_port);

// What the editor follows of the terminal's settings, as the program found them.
line_editor::Settings editor_settings(const termios& mode) {
  auto key = [&mode](int which) {
    cc_t c = mode.c_cc[which];
    return c == _POSIX_VDISABLE ? line_editor::kDisabled : int{c};
  };
  line_editor::Settings settings;
  settings.erase = key(VERASE);
  settings.kill = key(VKILL);
  settings.word_erase = key(VWERASE);
  settings.end_of_input = key(VEOF);
  settings.interrupt = key(VINTR);
  settings.quit = key(VQUIT);
  settings.suspend = key(VSUSP);
  settings.start = key(VSTART);
  settings.stop = key(VSTOP);
  settings.echo = (mode.c_lflag & ECHO) != 0;
  settings.signal_keys = (mode.c_lflag & ISIG) != 0;
  settings.flow_control = (mode.c_iflag & IXON) != 0;
  settings.keep_input_on_signal = (mode.c_lflag & NOFLSH) != 0;
  settings.utf8 = (mode.c_iflag & IUTF8) != 0;
  return settings;
}

// ---------------------------------------------------------------------------------------------
// The terminal's mode, and the signals that must not leave it raw.

// Every signal whose default action ends the process (SIGKILL cannot be caught), and the stop
// signals SIGTSTP, SIGTTIN and SIGTTOU, whose stop gives the terminal back to the shell.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE,   SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGTSTP, SIGTTIN, SIGTTOU,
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

// The ending signals and SIGCONT: those whose handlers look at or change the terminal's mode.
sigset_t terminal_signals() {
  sigset_t set;
  sigemptyset(&set);
  for_each_ending_signal([&set](int signo) { sigaddset(&set, signo); });
  sigaddset(&set, SIGCONT);
  return set;
}

// Holds the terminal's signals back while it lives, so that no handler runs and no stop comes
// between a look at the terminal and the change made on it.
class TerminalSignalsHeld {
 public:
  TerminalSignalsHeld() {
    sigset_t held = terminal_signals();
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~TerminalSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  TerminalSignalsHeld(const TerminalSignalsHeld&) = delete;
  TerminalSignalsHeld& operator=(const TerminalSignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

enum class Input { unknown, plain, terminal };
Input input_kind = Input::unknown;

termios saved_mode{};  // as the program found the terminal, in the foreground
termios raw_mode{};
volatile std::sig_atomic_t mode_saved = 0;      // saved_mode holds them
volatile std::sig_atomic_t settings_taken = 0;  // and the editor has yet to follow them
volatile std::sig_atomic_t raw_active = 0;      // the run reads the terminal raw: the handlers are set
volatile std::sig_atomic_t raw_now = 0;         // the terminal holds the raw mode now
volatile std::sig_atomic_t job_control = 0;     // the terminal is the program's controlling terminal
struct sigaction previous_actions[NSIG];
struct sigaction previous_continue {};

// The terminal is the program's to change only while its process group is the terminal's
// foreground group: in the background a change would be the shell's terminal changed under it.
// Async-signal-safe.
void make_raw(termios& mode) {
  mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | PARMRK);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
}

// Whether the terminal is the program's to change: its group is the foreground group, or the
// terminal is not its controlling terminal (no job control: setsid, or a terminal opened on
// standard input), which no shell shares with it. Async-signal-safe.
bool in_the_foreground() { return job_control == 0 || tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// The settings are taken in the foreground too: a job started in the background (shellwall &)
// would find the shell's own settings of the moment (a line editor's, without echo).
void go_raw_if_in_foreground() {
  if (raw_active == 0) return;
  raw_now = 0;
  if (!in_the_foreground()) return;
  if (mode_saved == 0) {
    if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
    raw_mode = saved_mode;
    make_raw(raw_mode);
    mode_saved = 1;
    settings_taken = 1;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
  raw_now = 1;
}

// The parent of another process, from /proc/PID/stat ("PID (name) state ppid ..."); -1 where
// that cannot be learnt.
pid_t parent_of(pid_t pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", static_cast<long>(pid));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char stat[512];
  ssize_t got = ::read(fd, stat, sizeof stat - 1);
  close(fd);
  if (got <= 0) return -1;
  stat[got] = '\0';
  const char* name_end = std::strrchr(stat, ')');  // the name may hold anything, ')' included
  // " S ppid": read by hand, since sscanf would bring the C library's whole scanner along.
  if (name_end == nullptr || name_end[1] != ' ' || name_end[2] == '\0' || name_end[3] != ' ') return -1;
  char* digits_end = nullptr;
  long parent = std::strtol(name_end + 4, &digits_end, 10);
  if (digits_end == name_end + 4 || parent < 0) return -1;
  return static_cast<pid_t>(parent);
}

// Whether the program's process group is orphaned: no member has a parent in another group of
// the same session, so no shell can bring it to the foreground. Told by the line of the
// program's ancestors within its group (a subshell's, a script's), the first parent outside the
// group deciding; members beside that line share its parent in a shell's job. Where a parent
// cannot be learnt, the group counts as a shell's.
bool group_is_orphaned() {
  constexpr int kMostAncestors = 64;
  const pid_t group = getpgrp(), session = getsid(0), self = getpid();
  pid_t member = self;
  for (int depth = 0; depth < kMostAncestors; ++depth) {
    pid_t parent = member == self ? getppid() : parent_of(member);
    if (parent < 0) return false;
    if (parent == 0) return true;  // no parent in sight: the first process, or another namespace's
    pid_t parents_session = getsid(parent);
    if (parents_session < 0) return errno == EPERM;  // another session's; gone: look again later
    if (parents_session != session) return true;
    pid_t parents_group = getpgid(parent);
    if (parents_group < 0) return false;
    if (parents_group != group) return false;
    member = parent;
  }
  return false;
}

// Whose the terminal is: the program's (raw, made so now if need be), the shell's, nobody's or
// abandoned (see Owner).
Owner terminal_owner() {
  if (raw_now != 0 || raw_active == 0) return Owner::program;
  if (job_control != 0 && tcgetpgrp(STDIN_FILENO) < 0) {
    return errno == ENOTTY ? Owner::abandoned : Owner::nobody;
  }
  {
    TerminalSignalsHeld held;  // no stop between the look and the change
    go_raw_if_in_foreground();
  }
  if (raw_now != 0) return Owner::program;
  if (job_control == 0) return Owner::nobody;  // the terminal's, and it cannot be set: hung up
  return group_is_orphaned() ? Owner::abandoned : Owner::shell;
}

void put_back_mode() {
  if (raw_now == 0) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  raw_now = 0;
}

// The handler of the ending and stop signals: the settings put back, then the signal with its
// default action. Only async-signal-safe calls.
void put_back_and_reraise(int signo) {
  int saved_errno = errno;
  put_back_mode();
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
  go_raw_if_in_foreground();
  errno = saved_errno;
}

// A broken pipe while the program writes makes that write fail (EPIPE), and the run ends as a
// failed write lets it; sent at any other time, the signal ends the program as the others do.
void on_signal(int signo) {
  if (signo == SIGPIPE && writing != 0) return;
  put_back_and_reraise(signo);
}

// Continued, whether from a stop of its own or brought to the foreground (fg) while it waited in
// the background: raw again if the terminal is the program's now.
void on_continue(int /*signo*/) {
  int saved_errno = errno;
  go_raw_if_in_foreground();
  errno = saved_errno;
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
  TerminalSignalsHeld held;
  put_back_mode();
  raw_active = 0;
  for_each_ending_signal([](int signo) { sigaction(signo, &previous_actions[signo], nullptr); });
  sigaction(SIGCONT, &previous_continue, nullptr);
}

// A byte, and the editor's settings anew if the terminal's were taken meanwhile (a run begun in
// the background takes them when it first has the terminal), before the byte is looked at.
int TerminalPort::byte(int timeout_ms) {
  int b = wait_byte(timeout_ms);
  if (settings_taken != 0) {
    settings_taken = 0;
    editor.set_settings(editor_settings(saved_mode));
  }
  return b;
}

// Makes the terminal raw for the rest of the run, its settings saved when the program first has it
// in the foreground, with the handlers and the exit hook that put the settings back. False when
// standard input is not a terminal.
bool make_raw_for_the_run() {
  termios mode{};
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return false;
  echo_fd = open_echo();
  job_control = tcgetpgrp(STDIN_FILENO) >= 0 ? 1 : 0;  // else ENOTTY: not the controlling terminal

  TerminalSignalsHeld held;
  raw_active = 1;
  struct sigaction catcher {};
  catcher.sa_handler = on_signal;
  catcher.sa_mask = terminal_signals();
  for_each_ending_signal([&catcher](int signo) {
    sigaction(signo, nullptr, &previous_actions[signo]);
    if (previous_actions[signo].sa_handler != SIG_IGN) sigaction(signo, &catcher, nullptr);  // stays ignored
  });
  struct sigaction resumer = catcher;
  resumer.sa_handler = on_continue;
  sigaction(SIGCONT, &resumer, &previous_continue);
  go_raw_if_in_foreground();  // else when the read's SIGTTIN stop is continued in the foreground
  std::atexit(restore_terminal);
  return true;
}

bool reading_terminal() {
  if (input_kind == Input::unknown) input_kind = make_raw_for_the_run() ? Input::terminal : Input::plain;
  return input_kind == Input::terminal;
}

}  // namespace

void start() {
  out_console = ::isatty(STDOUT_FILENO) == 1;
  err_console = ::isatty(STDERR_FILENO) == 1;
  // A reader that has gone away makes writes fail (EPIPE) instead of killing the run. A broken
  // pipe that the parent ignored stays ignored, with the same effect on writes.
  struct sigaction broken_pipe {};
  sigaction(SIGPIPE, nullptr, &broken_pipe);
  if (broken_pipe.sa_handler != SIG_IGN) {
    broken_pipe.sa_handler = on_signal;
    broken_pipe.sa_flags = 0;
    sigfillset(&broken_pipe.sa_mask);
    sigaction(SIGPIPE, &broken_pipe, nullptr);
  }
}

bool out_is_console() { return out_console; }

int write(Handle handle, const char* text, std::size_t length) {
  bool out = handle == Handle::out;
  if (out ? out_console : err_console) editor.note_output(text, length);
  return write_all(out ? STDOUT_FILENO : STDERR_FILENO, text, length);
}

const char* describe(int error) { return std::strerror(error); }

bool reader_gone(int error) { return error == EPIPE; }

std::size_t read_input(unsigned char* buffer, std::size_t capacity) {
  if (capacity == 0) return 0;
  if (reading_terminal()) return editor.read_line(buffer, capacity);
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
  if (reading_terminal()) {
    int key = editor.read_key();
    return key < 0 ? kNoKey : key;
  }
  for (;;) {
    unsigned char c = 0;
    ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got == 1) return c;
    if (got < 0 && errno == EINTR) continue;
    return kNoKey;
  }
}

}  // namespace console
