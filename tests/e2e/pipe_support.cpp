#include "pipe_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>

namespace e2e::pipes {
namespace {

constexpr const char* kDepthLines[4] = {
    "\nH = 0, q = 0.000000 mPa",
    "\nH = 200, q = 2.000000 mPa",
    "\nH = 1000, q = 10.000000 mPa",
    "\nH = 6000, q = 60.000000 mPa",
};

void write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// The first two fields of /proc/<pid>/task/<tid>/syscall ("running" while not in a call).
std::string syscall_and_first_argument(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  char line[64] = {};
  ssize_t got = fd >= 0 ? read(fd, line, sizeof line - 1) : -1;
  if (fd >= 0) close(fd);
  std::string_view text(line, got > 0 ? static_cast<std::size_t>(got) : 0);
  std::size_t second_end = text.find(' ', text.find(' ') + 1);
  return std::string(text.substr(0, second_end == std::string_view::npos ? 0 : second_end + 1));
}

// "N " for a thread blocked in read(2). N is the number the kernel shows: taken from a thread of
// this process blocked in a read, since under an emulator (a cross build) it is the host's number
// of read, not the target's SYS_read.
const std::string& blocked_read() {
  static const std::string prefix = [] {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return std::string("?");
    std::atomic<pid_t> reader{0};
    std::thread blocked([&] {
      reader = gettid();
      char byte = 0;
      while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
      }
    });
    while (reader == 0) std::this_thread::yield();
    const std::string path =
        "/proc/" + std::to_string(getpid()) + "/task/" + std::to_string(reader) + "/syscall";
    char hex[16] = {};
    std::to_chars(hex, hex + sizeof hex - 1, ends[0], 16);
    const std::string in_read = " 0x" + std::string(hex) + " ";
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!seen.ends_with(in_read) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      seen = syscall_and_first_argument(path);
    }
    write_fully(ends[1], "x");
    blocked.join();
    close(ends[0]);
    close(ends[1]);
    if (!seen.ends_with(in_read)) return std::string("?");
    return seen.substr(0, seen.size() - in_read.size()) + " ";
  }();
  return prefix;
}

std::string link_of(pid_t pid, const std::string& fd) {
  const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + fd;
  char target[256] = {};
  ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// Whether a thread of the process is blocked in a read of its standard input: of descriptor 0,
// or of another one open on the same pipe (wine reads a copy of it).
bool blocked_in_read_of_stdin(pid_t pid) {
  const std::string stdin_pipe = link_of(pid, "0");
  const std::string task_dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = opendir(task_dir.c_str());
  if (tasks == nullptr) return false;
  bool blocked = false;
  while (dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::string call = syscall_and_first_argument(task_dir + "/" + task->d_name + "/syscall");
    if (!call.starts_with(blocked_read() + "0x")) continue;
    unsigned long fd = 0;
    const char* hex = call.c_str() + blocked_read().size() + 2;
    std::from_chars(hex, call.c_str() + call.size() - 1, fd, 16);
    if (!stdin_pipe.empty() && link_of(pid, std::to_string(fd)) == stdin_pipe) blocked = true;
  }
  closedir(tasks);
  return blocked;
}

}  // namespace

std::string depth_and_strength(int i, std::string_view h1) {
  return std::string(kDepthLines[i]) + "\nh1 = " + std::string(h1);
}

std::string stability(std::string_view h2) { return "\nh2 = " + std::string(h2) + "\n"; }

std::string blocks(const Report& report, int depths) {
  std::string text;
  for (int i = 0; i < depths; ++i) text += depth_and_strength(i, report[i].h1) + stability(report[i].h2);
  return text;
}

std::string dialogue_report(const Report& report) { return kDialoguePrompts + blocks(report); }

std::string fault_report(std::string_view text) {
  return "Floating point error: " + std::string(text) + ".\nAbnormal program termination\n";
}

TempFile::TempFile() : path_(testing::TempDir() + "shellwall_out_XXXXXX") {
  fd_ = mkostemp(path_.data(), O_CLOEXEC);
}

TempFile::~TempFile() {
  if (fd_ >= 0) {
    close(fd_);
    unlink(path_.c_str());
  }
}

std::string TempFile::contents() const {
  std::string text;
  char chunk[4096];
  for (off_t at = 0;;) {
    ssize_t got = pread(fd_, chunk, sizeof chunk, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(chunk, static_cast<std::size_t>(got));
    at += got;
  }
}

void onto_stdout(const TempFile& file) { dup2(file.fd(), STDOUT_FILENO); }

HeldInputRun::HeldInputRun(const TempFile& output, std::string_view first_input) {
  int in[2], told[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(told, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  input_ = in[1];
  signal(SIGPIPE, SIG_IGN);          // the program may be gone before a later send
  write_fully(input_, first_input);  // small: the pipe takes it before the program starts

  Launch launch;
  launch.timeout_ms = 15000;
  const int read_end = in[0], out_fd = output.fd(), tell = told[1];
  // The child tells its pid (the program's, after exec) once its descriptors are in place.
  launch.in_child = [=] {
    dup2(read_end, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    pid_t self = getpid();
    if (write(tell, &self, sizeof self) != sizeof self) _exit(126);
  };
  runner_ = std::thread([this, launch] { outcome_ = run(launch); });

  pollfd ready{told[0], POLLIN, 0};
  pid_t child = -1;
  if (poll(&ready, 1, 5000) == 1 && read(told[0], &child, sizeof child) == sizeof child) pid_ = child;
  close(told[0]);
  if (pid_ > 0) {  // otherwise the child may still need them; the run times out
    close(told[1]);
    close(read_end);
  }
}

HeldInputRun::~HeldInputRun() {
  if (input_ >= 0) close(input_);
  if (runner_.joinable()) runner_.join();
}

bool HeldInputRun::waits_for_input(int timeout_ms) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (blocked_in_read_of_stdin(pid_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

void HeldInputRun::send(std::string_view bytes) { write_fully(input_, bytes); }

Outcome HeldInputRun::finish() {
  if (input_ >= 0) close(input_);
  input_ = -1;
  if (runner_.joinable()) runner_.join();
  return outcome_;
}

bool can_see_blocked_reads() {
  int fd = open("/proc/self/syscall", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char line[64];
  bool readable = read(fd, line, sizeof line) > 0;
  close(fd);
  return readable;
}

}  // namespace e2e::pipes
