/*
 * Runs a list of DOS programs in DOSBox and collects what each left behind, with files in one
 * temporary folder as the only link between host and guest. run_all() writes the control and input
 * files, starts DOSBox on a batch file with one launcher call per run, and polls for the .RES
 * files. Such a file is both the sign of progress and the source of the result, and the runs are
 * expected to finish in order. After a hang or an early end, a new start takes up the runs that
 * remain; the results are read once no start is left to make.
 */
#include "dosbox.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

namespace dos {
namespace {

namespace fs = std::filesystem;

// A file that does not exist reads as an empty string, so a run that left no output file compares
// as having written nothing.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Index 0 gives R001 and index 999 gives R1000. The test on the size keeps the unsigned 3 - size
// from wrapping once there are four digits.
std::string run_name(std::size_t i) {
  std::string digits = std::to_string(i + 1);
  return "R" + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

// Null for file and console: a file needs a name made from the run's, and the console is expressed
// by leaving the handle's line out.
const char* sink_word(Sink sink) {
  switch (sink) {
    case Sink::closed: return "closed";
    case Sink::nul: return "NUL";
    default: return nullptr;
  }
}

// The control file of LAUNCH.COM (launcher/launch.cpp).
std::string control(const Run& run, const std::string& name, const fs::path& folder) {
  std::string c = "program " + run.program + "\r\ntail " + run.tail + "\r\n";
  // Input bytes take precedence over run.in. Besides returning the text, this function writes the
  // .IN and .KEY files the text refers to, so the folder must exist by now.
  if (run.input) {
    write_file(folder / (name + ".IN"), *run.input);
    c += "stdin " + name + ".IN\r\n";
  } else if (sink_word(run.in) != nullptr) {
    c += std::string("stdin ") + sink_word(run.in) + "\r\n";
  }
  const struct {
    const char* word;
    Sink sink;
    const char* extension;
  } outputs[] = {{"stdout", run.out, ".OUT"}, {"stderr", run.err, ".ERR"}};
  for (const auto& o : outputs) {
    if (o.sink == Sink::file) c += std::string(o.word) + " " + name + o.extension + "\r\n";
    if (sink_word(o.sink) != nullptr) c += std::string(o.word) + " " + sink_word(o.sink) + "\r\n";
  }
  // An empty value still writes its line, which keeps "set to nothing" apart from "not set".
  if (run.set87) c += "set87 " + *run.set87 + "\r\n";
  if (run.coprocessor) c += std::string("fpu ") + (*run.coprocessor ? "1" : "0") + "\r\n";
  if (run.keys) {
    std::string words;
    for (Key k : *run.keys) {
      // Low byte first, as a 16-bit word lies in DOS memory: the key 2D78h becomes the bytes 78h
      // 2Dh.
      words += static_cast<char>(k & 0xFF);
      words += static_cast<char>(k >> 8);
    }
    write_file(folder / (name + ".KEY"), words);
    c += "keys " + name + ".KEY\r\n";
  }
  if (run.screens) c += "screen " + name + ".SCR\r\n";
  if (run.clear) c += "clear\r\n";
  if (run.timing) c += "timing\r\n";
  c += "result " + name + ".RES\r\n";
  return c;
}

std::vector<Screen> screens_of(const std::string& bytes) {
  // 80 x 25 cells of two bytes, character then attribute, make 4000; the cursor's column and row
  // follow. A shorter piece at the end of the file is ignored.
  constexpr std::size_t kEach = 4002;
  std::vector<Screen> screens;
  for (std::size_t at = 0; at + kEach <= bytes.size(); at += kEach) {
    Screen s;
    for (std::size_t row = 0; row < 25; ++row) {
      std::string text;
      for (std::size_t column = 0; column < 80; ++column) text += bytes[at + (row * 80 + column) * 2];
      // On a blank row the search gives npos, and npos + 1 is 0, so the whole row is erased.
      text.erase(text.find_last_not_of(' ') + 1);
      s.rows.push_back(text);
    }
    s.column = static_cast<unsigned char>(bytes[at + 4000]);
    s.row = static_cast<unsigned char>(bytes[at + 4001]);
    screens.push_back(s);
  }
  return screens;
}

Result result_of(const fs::path& folder, const std::string& name, const Run& run) {
  Result r;
  const fs::path file = folder / (name + ".RES");
  if (!fs::exists(file)) {
    r.error = "LAUNCH.COM wrote no result for this run";
    return r;
  }
  r.ran = true;
  std::istringstream lines(read_file(file));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "error") {
      std::getline(words, r.error);
      // The rest of the line still begins with its space, so none is added after the colon.
      r.error = "LAUNCH.COM:" + r.error;
    }
    if (word == "exit") words >> r.status;
    if (word == "type") words >> r.termination;
    if (word == "inpos") words >> r.input_position;
    if (word == "keysleft") words >> r.keys_left;
    if (word == "overrun") words >> r.overrun;
    if (word == "pending") words >> r.pending;
    if (word == "times") {
      std::uint32_t t = 0;
      while (words >> t) r.times.push_back(t);
    }
  }
  if (run.out == Sink::file) r.out = read_file(folder / (name + ".OUT"));
  if (run.err == Sink::file) r.err = read_file(folder / (name + ".ERR"));
  if (run.screens) r.screens = screens_of(read_file(folder / (name + ".SCR")));
  return r;
}

// The commands mount the folder as C: and use CALL, without which control would not come back from
// the batch file to the exit that ends DOSBox.
std::string configuration(const fs::path& folder, const Box& box) {
  return "[sdl]\noutput=surface\n"
         "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
         "[cpu]\ncore=auto\ncputype=auto\ncycles=" +
         box.cycles +
         "\n"
         "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n[sblaster]\nsbtype=none\n"
         "[gus]\ngus=false\n[midi]\nmpu401=none\nmididevice=none\n"
         "[serial]\nserial1=disabled\nserial2=disabled\n[ipx]\nipx=false\n"
         "[autoexec]\nmount c \"" +
         folder.string() + "\"\nc:\nCALL RUN.BAT\nexit\n";
}

// Returns the child's process id, or a negative number if the fork failed, which run_all() treats
// as a DOSBox that has already ended.
pid_t start_dosbox(const fs::path& folder, const std::string& dosbox) {
  const std::string conf = (folder / "dosbox.conf").string();
  const std::string log = (folder / "dosbox.log").string();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Both output streams go to the log before the exec, so its failure message is there for
    // run_all() to quote. _exit leaves without running the test process's exit handlers in the
    // child.
    if (freopen(log.c_str(), "w", stdout) == nullptr || dup2(fileno(stdout), 2) < 0) _exit(126);
    execlp(dosbox.c_str(), dosbox.c_str(), "-noconsole", "-exit", "-conf", conf.c_str(),
           static_cast<char*>(nullptr));
    std::perror(("exec " + dosbox).c_str());
    _exit(127);
  }
  return pid;
}

std::string exit_text(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "signal " + std::to_string(WTERMSIG(status));
}

bool has_result(const fs::path& folder, std::size_t i) { return fs::exists(folder / (run_name(i) + ".RES")); }

}  // namespace

std::vector<Key> typed(const std::string& text) {
  static const std::string_view kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'", "zxcvbnm,./"};
  // Scan codes rise by one along a row of keys, so the row's first code plus the position gives
  // the code: 'y' is at 5 in the second row, 10h + 5 = 15h.
  static const int kFirstScan[] = {0x02, 0x10, 0x1E, 0x2C};
  std::vector<Key> keys;
  for (char ch : text) {
    int scan = 0;
    const char lower = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    for (int row = 0; row < 4 && scan == 0; ++row) {
      const std::size_t at = kRows[row].find(lower);
      if (at != std::string_view::npos) scan = kFirstScan[row] + static_cast<int>(at);
    }
    if (ch == ' ') scan = 0x39;
    if (ch == '\r') scan = 0x1C;
    if (ch == '\b') scan = 0x0E;
    if (ch == '+') scan = 0x0D;
    // A character without a key here keeps scan code 0, so Ctrl-Z becomes 001Ah. The cast stops a
    // negative char from spreading its sign into the scan code.
    keys.push_back(static_cast<Key>(scan << 8 | static_cast<unsigned char>(ch)));
  }
  return keys;
}

std::string crlf(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

std::vector<Result> run_all(const std::vector<Run>& runs, const Box& box) {
  char pattern[] = "/tmp/shellwall-dosbox-XXXXXX";
  const char* made = mkdtemp(pattern);
  std::vector<Result> results(runs.size());
  if (made == nullptr) {
    for (Result& r : results) r.error = "no folder for DOSBox";
    return results;
  }
  const fs::path folder = made;
  fs::copy_file(LAUNCH_COM, folder / "LAUNCH.COM");
  fs::copy_file(SHELLWAL_COM, folder / "SHELLWAL.COM");
  for (const std::string& program : box.extra_programs) {
    fs::copy_file(program, folder / fs::path(program).filename());
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    write_file(folder / (run_name(i) + ".CTL"), control(runs[i], run_name(i), folder));
  }
  write_file(folder / "dosbox.conf", configuration(folder, box));

  // One start of DOSBox for the runs from `next` on, until they are done or one of them hangs.
  std::vector<std::string> errors(runs.size());
  // Runs before this index have a result or an error. Each pass of the loop moves it on or leaves
  // the loop, so the restarts come to an end.
  std::size_t next = 0;
  while (next < runs.size()) {
    std::string batch = "@ECHO OFF\r\n";
    for (std::size_t i = next; i < runs.size(); ++i) batch += "LAUNCH " + run_name(i) + "\r\n";
    write_file(folder / "RUN.BAT", batch);
    const std::size_t first = next;
    const pid_t pid = start_dosbox(folder, box.dosbox);
    auto progress = std::chrono::steady_clock::now();
    int status = 0;
    bool hung = false;
    for (;;) {
      // The end of the process is sampled before the results are looked for, so files written just
      // before it ended are still counted. The test for a negative pid comes first because
      // waitpid(-1) would wait for any child.
      const bool ended = pid < 0 || waitpid(pid, &status, WNOHANG) == pid;
      while (next < runs.size() && has_result(folder, next)) {
        ++next;
        // The clock starts again with each result, which makes the timeout one per run; the first
        // run's share includes the start of DOSBox.
        progress = std::chrono::steady_clock::now();
      }
      if (ended) break;
      if (std::chrono::steady_clock::now() - progress > std::chrono::seconds(box.run_timeout_s)) {
        kill(pid, SIGKILL);
        // Waiting after the kill makes sure the old DOSBox is gone before another one uses the
        // same folder.
        waitpid(pid, &status, 0);
        hung = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (next == runs.size()) break;
    if (hung) {
      // Of five runs with the third hanging, next is 2 here: that run gets the error and the next
      // batch holds R004 and R005.
      errors[next++] = "no result within " + std::to_string(box.run_timeout_s) + " s: the run hangs";
    } else if (next == first) {
      // No run finished in this start, so another would probably fare the same; the remaining runs
      // share one explanation.
      const std::string why = "DOSBox (" + box.dosbox +
                              ") did not start or ran nothing: " + exit_text(status) + "; its output:\n" +
                              read_file(folder / "dosbox.log");
      for (std::size_t i = next; i < runs.size(); ++i) errors[i] = why;
      break;
    } else {
      errors[next++] = "DOSBox ended during this run: " + exit_text(status);
    }
  }

  bool all = true;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    results[i] = result_of(folder, run_name(i), runs[i]);
    if (!errors[i].empty()) results[i].error = errors[i] + " (the files are in " + folder.string() + ")";
    all = all && results[i].ran;
  }
  // The folder stays if a run has no result, since that run's error message points to it.
  if (all && std::getenv("SHELLWALL_DOS_KEEP") == nullptr) fs::remove_all(folder);
  return results;
}

}  // namespace dos
