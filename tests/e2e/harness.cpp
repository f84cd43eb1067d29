/*
 * Starts a program in a child process with a prepared environment and records what it writes and
 * how it ends. run() works through three pipes and serves them all in one poll loop, so that
 * neither process can block the other for good, then reaps the child under the same deadline.
 * PtySession keeps the program on a pseudo-terminal across calls: its waiting methods read
 * whatever has arrived into one growing screen text, and reaped_ records that the process id must
 * no longer be used. Both ways share the functions that build the environment, execute the program
 * and decode its status. The constants between them hold the wording that differs by target.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll() takes a negative timeout as no limit at all. Fractions are cut
// off, so less than a millisecond left already counts as expired.
int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// A program of the build's target runs directly, or in a cross build through the emulator (an
// emulated program can start another one only that way), with the same environment block and
// what the emulator needs in it (SHELLWALL_EMULATOR_ENV: wine's prefix, for instance).
#ifdef SHELLWALL_EMULATOR
constexpr const char* kEmulator[] = {SHELLWALL_EMULATOR};
#endif
#ifdef SHELLWALL_EMULATOR_ENV
constexpr const char* kEmulatorEnvironment[] = {SHELLWALL_EMULATOR_ENV};
#endif

// The inherited environment without "87", the emulator's entries, then the extra entries.
std::vector<std::string> environment(const std::vector<std::string>& extra) {
  std::vector<std::string> block;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The equals sign is part of the comparison, so a variable such as 870 is kept.
    if (std::strncmp(*entry, "87=", 3) != 0) block.emplace_back(*entry);
  }
#ifdef SHELLWALL_EMULATOR_ENV
  block.insert(block.end(), std::begin(kEmulatorEnvironment), std::end(kEmulatorEnvironment));
#endif
  block.insert(block.end(), extra.begin(), extra.end());
  return block;
}

// Called in the child after the fork and never returns. The pointer arrays borrow the characters
// of path, args and env, which therefore have to stay alive until execve().
[[noreturn]] void exec_file(const char* path, const std::vector<std::string>& args,
                            const std::vector<std::string>& env) {
  std::vector<char*> argv;
#ifdef SHELLWALL_EMULATOR
  for (const char* word : kEmulator) argv.push_back(const_cast<char*>(word));
#endif
  argv.push_back(const_cast<char*>(path));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // Executes argv[0] rather than path, since with an emulator the first word is the emulator and
  // the program is its argument. There is no PATH search.
  execve(argv[0], argv.data(), envp.data());
  // _exit() leaves out the exit handlers and buffered streams the child inherited from the test
  // process, which exit() would run and flush a second time. The status 127 is what a shell gives
  // for a command it cannot find.
  _exit(127);
}

[[noreturn]] void exec_program(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  exec_file(SHELLWALL_BINARY, args, env);
}

// Started with a standard descriptor closed (as CI may start it), the test process would hand that
// number to the next pipe or file it opens, and the program would start without it. So closed
// standard descriptors become /dev/null first.
[[maybe_unused]] const bool kStandardDescriptorsOpen = [] {
  // Going upwards matters: open() returns the lowest free number, so the new descriptor normally
  // is fd itself and needs neither dup2() nor close().
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  return true;
}();

// Only one of the two conditions holds for an ended process, so the other field keeps its default:
// exit_code stays -1 after a signal, and signal stays 0 after an exit.
void record_status(Outcome& outcome, int status) {
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
}

}  // namespace

// The WebAssembly program runs under node (SHELLWALL_TARGET_NODE), which opens /dev/null in place
// of a closed standard descriptor.
#if SHELLWALL_TARGET_NODE
const bool kClosedOutputStaysClosed = false;
#else
const bool kClosedOutputStaysClosed = true;
#endif
#if SHELLWALL_TARGET_CRLF
// The target's text streams write each line feed as carriage return and line feed, as a terminal
// shows it.
std::string text(std::string_view written) { return on_terminal(written); }
// As wine words the errors of its Windows programs.
const char* const kInvalidHandleText = "Invalid handle";
const char* const kDiskFullText = "Disk full";
const bool kClosedDescriptorsStayClosed = false;
const char* const kUsageFirstLine = "Usage: shellwall [/? | --help | --version]\n";
const char* const kUsageEnd =
    "  set 87=N         (cmd.exe)\n"
    "  $env:87 = 'N'    (PowerShell)\n"
    "See README.txt.\n";
const bool kSlashAsksForUsage = true;
#else
std::string text(std::string_view written) { return std::string(written); }
const char* const kInvalidHandleText = "Bad file descriptor";
const char* const kDiskFullText = "No space left on device";
const bool kClosedDescriptorsStayClosed = kClosedOutputStaysClosed;
const char* const kUsageFirstLine = "Usage: shellwall [--help | --version]\n";
#if SHELLWALL_TARGET_NODE
const char* const kUsageEnd = "  env 87=N node shellwall-node.js\nSee shellwall(1).\n";
#else
const char* const kUsageEnd = "  env 87=N shellwall\nSee shellwall(1).\n";
#endif
const bool kSlashAsksForUsage = false;
#endif

const char* const kStandardReport =
    "Use Standart!(1 - Y):"
    "\nH = 0, q = 0.000000 mPa\nh1 = 0.000000\nh2 = 0.000000\n"
    "\nH = 200, q = 2.000000 mPa\nh1 = 0.000160\nh2 = 0.002084\n"
    "\nH = 1000, q = 10.000000 mPa\nh1 = 0.000801\nh2 = 0.003977\n"
    "\nH = 6000, q = 60.000000 mPa\nh1 = 0.004941\nh2 = 0.008277\n";

Outcome run(const Launch& launch) {
  signal(SIGPIPE, SIG_IGN);  // the program may end before it has taken all of its input
  int in[2], out[2], err[2];
  // Close-on-exec removes the child's original pipe ends at exec, while the copies made by dup2()
  // stay open. Without it the program would hold the write end of its own input and never see its
  // end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    return Outcome{"", "pipe failed", -1, 0, false};
  }
  std::vector<std::string> env = environment(launch.env);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);  // ignored here; the program starts as from a shell, unless in_child says
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Comes after the redirections so that the hook can replace or close any of the three
    // descriptors.
    if (launch.in_child) launch.in_child();
    exec_program(launch.args, env);
  }
  // The parent has to give up the child's ends: with out[1] or err[1] still open here, the reads
  // below would never report the end of output.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A blocking write of input larger than the pipe could wait on a program that is itself waiting
  // for its output to be read.
  fcntl(in[1], F_SETFL, O_NONBLOCK);

  Outcome outcome;
  std::size_t written = 0;
  int to_child = in[1];
  if (launch.input.empty()) {
    close(to_child);
    to_child = -1;
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(launch.timeout_ms);
  int open_outputs = 2;
  int from_out = out[0], from_err = err[0];
  while (open_outputs > 0) {
    // poll() skips negative descriptors and returns no events for them, so a finished stream is
    // simply set to -1.
    pollfd fds[3] = {{from_out, POLLIN, 0}, {from_err, POLLIN, 0}, {to_child, POLLOUT, 0}};
    int n = poll(fds, 3, remaining_ms(deadline));
    if (n < 0 && errno == EINTR) continue;
    // Zero means that the deadline has passed. The killed child is still reaped below.
    if (n <= 0) {
      kill(pid, SIGKILL);
      outcome.timed_out = true;
      break;
    }
    char chunk[4096];
    for (int i = 0; i < 2; ++i) {
      // A hang-up can arrive while data is still in the pipe, so it leads to a read as well; only
      // a read of zero bytes or a real error closes the stream.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        (i == 0 ? outcome.out : outcome.err).append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        (i == 0 ? from_out : from_err) = -1;
        --open_outputs;
      }
    }
    if (to_child >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      ssize_t put = write(to_child, launch.input.data() + written, launch.input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      // EAGAIN and EINTR leave the input open for another turn. Any other error, such as EPIPE
      // from a program that has closed its input, drops the rest. If 65536 of 100000 bytes are
      // taken, the next write starts at offset 65536 with 34464 left.
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == launch.input.size()) {
        close(to_child);
        to_child = -1;
      }
    }
  }
  for (int fd : {from_out, from_err, to_child}) {
    if (fd >= 0) close(fd);
  }
  int status = 0;
  // The outputs are closed; the program may still wait for a key on an inherited descriptor.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (remaining_ms(deadline) == 0) {
      kill(pid, SIGKILL);
      outcome.timed_out = true;
      // Waits without a limit, which is fine after SIGKILL, and fills status so that the outcome
      // shows the signal.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  record_status(outcome, status);
  return outcome;
}

Outcome run(const std::string& input, const std::vector<std::string>& env) {
  Launch launch;
  launch.input = input;
  launch.env = env;
  return run(launch);
}

std::string on_terminal(std::string_view text) {
  std::string shown;
  for (char c : text) {
    // Each line feed gets a carriage return whatever stands before it: "a\nb" becomes "a\r\nb",
    // and an existing "\r\n" becomes "\r\r\n".
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

testing::AssertionResult same_settings(const termios& after, const termios& before) {
  std::ostringstream diff;
  auto flags = [&](const char* name, tcflag_t now, tcflag_t was) {
    // std::hex stays in force on a stream, so std::dec is restored for the decimal numbers of the
    // control characters.
    if (now != was) diff << name << " 0x" << std::hex << was << " became 0x" << now << std::dec << "; ";
  };
  flags("c_iflag", after.c_iflag, before.c_iflag);
  flags("c_oflag", after.c_oflag, before.c_oflag);
  flags("c_cflag", after.c_cflag, before.c_cflag);
  flags("c_lflag", after.c_lflag, before.c_lflag);
  for (int i = 0; i < NCCS; ++i) {
    if (after.c_cc[i] != before.c_cc[i]) {
      diff << "c_cc[" << i << "] " << int{before.c_cc[i]} << " became " << int{after.c_cc[i]} << "; ";
    }
  }
  if (diff.str().empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the terminal's settings were not put back: " << diff.str();
}

// As forkpty, with the terminal's settings read before the fork, so that nothing of the program
// can have touched them yet.
PtySession::PtySession(const PtyLaunch& launch) {
  std::vector<std::string> block = environment(launch.env);
  std::string program = launch.program.empty() ? std::string(SHELLWALL_BINARY) : launch.program;
  winsize size{24, 80, 0, 0};
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, launch.mode, &size) != 0) return;
  // Keeps the master out of programs started later; one that inherited it would hold the terminal
  // open after hang_up().
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  tcgetattr(master_, &initial_);
  pid_ = fork();
  if (pid_ == 0) {
    signal(SIGPIPE, SIG_DFL);  // ignored here; the program starts as from a shell, unless in_child says
    close(master_);
    // Starts a new session with the slave as controlling terminal and as descriptors 0 to 2.
    // Status 126 tells a failure here from a failed exec, which gives 127.
    if (login_tty(slave) != 0) _exit(126);
    if (launch.in_child) launch.in_child();
    exec_file(program.c_str(), launch.args, block);
  }
  // With the slave still open here, the master would not report that the program's side has
  // closed.
  close(slave);
}

PtySession::PtySession(const std::vector<std::string>& env, const std::vector<std::string>& args)
    : PtySession([&] {
        PtyLaunch launch;
        launch.env = env;
        launch.args = args;
        return launch;
      }()) {}

PtySession::~PtySession() {
  // Both conditions guard kill(): a pid_ of -1, left when no program was started, would address
  // every process the test may signal, and a reaped number may already belong to another process.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::send(std::string_view keys) {
  while (!keys.empty()) {
    ssize_t put = write(master_, keys.data(), keys.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Does at most one read, of up to 4096 bytes, and returns early when output arrives; callers loop
// against their own deadline.
void PtySession::read_available(int timeout_ms) {
  if (master_ < 0) {
    // After hang_up() there is nothing to poll, and sleeping keeps the callers' loops from
    // spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return;
  }
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) return;
  char chunk[4096];
  ssize_t got = read(master_, chunk, sizeof chunk);
  if (got > 0) {
    screen_.append(chunk, static_cast<std::size_t>(got));
  } else if (got < 0 && errno == EIO) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));  // the slave side is closed
  }
}

// Searches all output collected so far, so text that has already arrived succeeds without reading.
// To match only new output, pass the size of screen() taken beforehand as from.
bool PtySession::wait_for(std::string_view text, int timeout_ms, std::size_t from) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (screen_.find(text, from) == std::string::npos) {
    if (remaining_ms(deadline) == 0) return false;
    read_available(remaining_ms(deadline) < 20 ? remaining_ms(deadline) : 20);
  }
  return true;
}

bool PtySession::stays_quiet(int quiet_ms) {
  std::size_t before = screen_.size();
  auto deadline = Clock::now() + std::chrono::milliseconds(quiet_ms);
  while (remaining_ms(deadline) > 0)
    read_available(remaining_ms(deadline) < 20 ? remaining_ms(deadline) : 20);
  // Output that has arrived but was not yet read when the call starts counts as noise too.
  return screen_.size() == before && running();
}

termios PtySession::settings() const {
  termios mode{};
  tcgetattr(master_, &mode);
  return mode;
}

bool PtySession::wait_for_raw(int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while ((settings().c_lflag & ICANON) != 0) {
    if (remaining_ms(deadline) == 0) return false;
    // Reading between the checks sets the pace and also empties the terminal, so that the program
    // cannot get stuck on a full buffer before it changes the mode.
    read_available(5);
  }
  return true;
}

bool PtySession::wait_for_cooked(int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while ((settings().c_lflag & ICANON) == 0) {
    if (remaining_ms(deadline) == 0) return false;
    read_available(5);
  }
  return true;
}

bool PtySession::running() {
  if (reaped_) return false;
  // waitpid() hands out the final status only once, so it is kept in status_ and reaped_ prevents
  // a second call. WUNTRACED reports a stopped program as well, which still counts as running.
  if (waitpid(pid_, &status_, WNOHANG | WUNTRACED) == pid_ && !WIFSTOPPED(status_)) reaped_ = true;
  return !reaped_;
}

Outcome PtySession::wait_exit(int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  Outcome outcome;
  while (running()) {
    if (remaining_ms(deadline) == 0) {
      outcome.timed_out = true;
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      reaped_ = true;
      break;
    }
    read_available(10);
  }
  // Output written just before the exit may still be waiting in the terminal, so one more read
  // follows, without a delay.
  read_available(0);
  record_status(outcome, status_);
  // Holds everything since the start of the session, not just what came during this call. The
  // terminal carries both output streams, so err stays empty.
  outcome.out = screen_;
  return outcome;
}

void PtySession::hang_up() {
  if (master_ >= 0) close(master_);
  // Marks the master as closed, so that the destructor does not close the same number again.
  master_ = -1;
}

}  // namespace e2e
