// Runs the real shellwall binary for the end-to-end tests: through pipes, or under a
// pseudo-terminal. The environment is passed as a block (never through a shell, which could not
// carry a variable named "87"); "87" is removed from the inherited environment first. In a cross
// build every program starts through the emulator (SHELLWALL_EMULATOR), with the same block.
// The expected texts are written with line feeds; text() turns them into what the target writes.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

struct Outcome {
  std::string out;
  std::string err;
  int exit_code = -1;  // set when the process exited
  int signal = 0;      // set when a signal ended it
  bool timed_out = false;
};

struct Launch {
  std::string input;               // written to standard input, which is then closed
  std::vector<std::string> env;    // extra NAME=value entries
  std::vector<std::string> args;   // arguments after the program name
  std::function<void()> in_child;  // runs in the child just before exec (after the pipes are set)
  int timeout_ms = 10000;          // then the child is killed and timed_out is set
};

// Standard input, output and error are pipes; output and error are read whole.
Outcome run(const Launch& launch);
Outcome run(const std::string& input, const std::vector<std::string>& env = {});

// What the target's text streams make of text written with line feeds: the same on POSIX; on
// Windows (SHELLWALL_TARGET_CRLF) each line feed as carriage return and line feed.
std::string text(std::string_view written);

// How the target names two failures of a write, as the system it runs on here words them.
extern const char* const kInvalidHandleText;  // a closed standard output
extern const char* const kDiskFullText;       // a full device

// Whether a program started with standard descriptors closed finds them closed. wine opens files
// of its own before the Windows program starts, and with descriptor 0 closed too they take the
// numbers of the closed ones.
extern const bool kClosedDescriptorsStayClosed;
// Whether a program started with standard output closed finds it closed. node opens /dev/null in
// place of every closed standard descriptor before the program starts.
extern const bool kClosedOutputStaysClosed;

// The usage's platform lines: its first line, and its end (the ways to set "87" to N, where the
// full description is); and whether "/?" asks for it, as it does of Windows programs.
extern const char* const kUsageFirstLine;
extern const char* const kUsageEnd;
extern const bool kSlashAsksForUsage;

// The text of a standard run up to the end of the report (prompt, four blocks, final line feed).
extern const char* const kStandardReport;

// What to run under a pseudo-terminal, and on what terminal.
// Not an aggregate, so that PtySession({"NAME=value"}) still means an environment.
struct PtyLaunch {
  PtyLaunch() = default;
  std::string program;             // a program of the build; empty: shellwall
  std::vector<std::string> env;    // extra NAME=value entries
  std::vector<std::string> args;   // arguments after the program name
  const termios* mode = nullptr;   // the terminal's settings at the start; nullptr: the system's
  std::function<void()> in_child;  // runs in the child, on the terminal, just before exec
};

// The program on the slave side of a fresh pseudo-terminal, as its controlling terminal.
class PtySession {
 public:
  explicit PtySession(const std::vector<std::string>& env = {}, const std::vector<std::string>& args = {});
  explicit PtySession(const PtyLaunch& launch);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void send(std::string_view keys);
  // Reads output until everything read so far contains text (from offset from on); false after
  // timeout_ms.
  bool wait_for(std::string_view text, int timeout_ms = 5000, std::size_t from = 0);
  // Reads output for quiet_ms; true when nothing arrived and the program is still running.
  bool stays_quiet(int quiet_ms = 300);
  // Waits until the terminal is out of canonical mode (the keystroke read is waiting), or in it.
  bool wait_for_raw(int timeout_ms = 5000);
  bool wait_for_cooked(int timeout_ms = 5000);
  // Everything the program has written to the terminal so far (as the terminal delivers it,
  // line feeds as carriage return and line feed).
  const std::string& screen() const { return screen_; }
  termios settings() const;
  // The terminal's settings as they were before the program started.
  const termios& initial_settings() const { return initial_; }
  pid_t pid() const { return pid_; }
  bool running();
  // Waits for the end of the program, reading its output meanwhile.
  Outcome wait_exit(int timeout_ms = 5000);
  // Closes the master side: the terminal hangs up.
  void hang_up();

 private:
  void read_available(int timeout_ms);

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string screen_;
  termios initial_{};
};

// What a terminal shows for text written by the program: each "\n" as "\r\n".
std::string on_terminal(std::string_view text);

// Whether a terminal's settings after a run are those from before it; the fields that differ when
// not.
testing::AssertionResult same_settings(const termios& after, const termios& before);

// Cases of a table are named, in test names and in messages, by their name field. A test file
// takes PrintTo into the namespace of its cases (using e2e::PrintTo), where GoogleTest looks.
constexpr auto by_name = [](const auto& info) { return std::string(info.param.name); };

template <typename Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

}  // namespace e2e
