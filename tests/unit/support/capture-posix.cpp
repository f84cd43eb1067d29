// The test helpers of capture.h on POSIX: descriptor 2 onto a memory file, setenv and dup2.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "capture.h"

namespace testing_support {

struct CapturedStderr::State {
  int sink;
  int saved;
};

// The duplicate of descriptor 2 is made before dup2 replaces it, so the destructor can put it
// back.
CapturedStderr::CapturedStderr() : state_(new State{memfd_create("stderr", 0), dup(STDERR_FILENO)}) {
  dup2(state_->sink, STDERR_FILENO);
}

CapturedStderr::~CapturedStderr() {
  dup2(state_->saved, STDERR_FILENO);
  close(state_->saved);
  close(state_->sink);
  delete state_;
}

std::string CapturedStderr::text() const {
  std::string got;
  char chunk[256];
  for (off_t at = 0;;) {
    // pread leaves alone the file offset that the sink shares with descriptor 2, so text() can be
    // called repeatedly and later writes still append.
    ssize_t n = pread(state_->sink, chunk, sizeof chunk, at);
    if (n <= 0) return got;
    got.append(chunk, static_cast<std::size_t>(n));
    at += n;
  }
}

// A null value removes the variable; otherwise the 1 overwrites an existing one.
bool set_environment(const char* name, const char* value) {
  return (value == nullptr ? unsetenv(name) : setenv(name, value, 1)) == 0;
}

void output_onto_error() { dup2(STDERR_FILENO, STDOUT_FILENO); }

}  // namespace testing_support
