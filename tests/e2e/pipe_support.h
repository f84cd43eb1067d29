// Helpers for the end-to-end runs through pipes and files: the expected report text, a
// temporary file to take standard output, and a run whose standard input the test holds open.
#pragma once

#include <sys/types.h>

#include <array>
#include <string>
#include <string_view>
#include <thread>

#include "harness.h"

namespace e2e::pipes {

// The standard-values prompt and, after any key but 1, the dialogue: through a pipe nothing is
// echoed, so the four value prompts stand one right after the other.
inline constexpr char kDialoguePrompts[] =
    "Use Standart!(1 - Y):\nEnter Material Parametr's:\n"
    "E * 10^5 (mPa):lim tek (mPa):D (m):L (m):";

// The printed thicknesses of one depth.
struct Thickness {
  const char* h1;
  const char* h2;
};
using Report = std::array<Thickness, 4>;  // the depths 0, 200, 1000, 6000

inline constexpr Report kStandardValues{
    {{"0.000000", "0.000000"}, {"0.000160", "0.002084"}, {"0.000801", "0.003977"}, {"0.004941", "0.008277"}}};
// e = 2.1, d = 500, D = 0.3, L = 1.
inline constexpr Report kTypedValues{
    {{"0.000000", "0.000000"}, {"0.000752", "0.003874"}, {"0.003797", "0.007420"}, {"0.024324", "0.015801"}}};
// e = 2 (the standard values besides).
inline constexpr Report kModulus2{
    {{"0.000000", "0.000000"}, {"0.000160", "0.002109"}, {"0.000801", "0.004024"}, {"0.004941", "0.008376"}}};

// The depth line and the strength line of depth index i (0 to 3).
std::string depth_and_strength(int i, std::string_view h1);
std::string stability(std::string_view h2);
// The first `depths` blocks of a report.
std::string blocks(const Report& report, int depths = 4);
// What a run that took the dialogue prints up to its end, with all four blocks.
std::string dialogue_report(const Report& report);

// "Floating point error: <text>.\n" and the abnormal end's message.
std::string fault_report(std::string_view text);

// An empty file under the test's temporary directory, removed at the end of the test.
class TempFile {
 public:
  TempFile();
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }  // open for reading and writing, closed on exec
  std::string contents() const;

 private:
  std::string path_;
  int fd_ = -1;
};

// Standard output (descriptor 1 in the child) onto the file; for Launch::in_child.
void onto_stdout(const TempFile& file);

// A run whose standard input is a pipe the test writes to as it goes, and whose standard output
// is a file, so that the test can look at the file while the program waits for input.
class HeldInputRun {
 public:
  HeldInputRun(const TempFile& output, std::string_view first_input);
  ~HeldInputRun();
  HeldInputRun(const HeldInputRun&) = delete;
  HeldInputRun& operator=(const HeldInputRun&) = delete;

  bool started() const { return pid_ > 0; }
  // True once the program is blocked in a read of its standard input (from /proc/<pid>/task/).
  bool waits_for_input(int timeout_ms = 5000) const;
  void send(std::string_view bytes);
  // Closes standard input and waits for the end of the run.
  Outcome finish();

 private:
  int input_ = -1;  // the write end of the program's standard input
  pid_t pid_ = -1;
  std::thread runner_;
  Outcome outcome_;
};

// Whether /proc/<pid>/syscall can be read here, so that HeldInputRun can see a wait.
bool can_see_blocked_reads();

}  // namespace e2e::pipes
