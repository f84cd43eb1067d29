// The test helpers of capture.h on POSIX: descriptor 2 onto a memory file, setenv and dup2.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "capture.h"

namespace testing_support {

CapturedStderr::CapturedStderr() : sink_(memfd_create("stderr", 0)), saved_(dup(STDERR_FILENO)) {
  dup2(static_cast<int>(sink_), STDERR_FILENO);
}

CapturedStderr::~CapturedStderr() {
  dup2(static_cast<int>(saved_), STDERR_FILENO);
  close(static_cast<int>(saved_));
  close(static_cast<int>(sink_));
}

std::string CapturedStderr::text() const {
  std::string got;
  char chunk[256];
  for (off_t at = 0;;) {
    ssize_t n = pread(static_cast<int>(sink_), chunk, sizeof chunk, at);
    if (n <= 0) return got;
    got.append(chunk, static_cast<std::size_t>(n));
    at += n;
  }
}

bool set_environment(const char* name, const char* value) {
  return (value == nullptr ? unsetenv(name) : setenv(name, value, 1)) == 0;
}

void output_onto_error() { dup2(STDERR_FILENO, STDOUT_FILENO); }

}  // namespace testing_support
