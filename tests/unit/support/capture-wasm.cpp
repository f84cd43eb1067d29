// The test helpers of capture.h in WebAssembly: the console's host (web/node-host.js) writes
// standard error into memory while a capture is alive; the environment is the C library's.
#include <emscripten.h>

#include <cstdlib>

#include "capture.h"

// clang-format off
EM_JS(void, capture_begin, (), {
  const host = Module.shellwallHost;
  const original = host.write;
  const captured = [];
  host.write = (fd, bytes) => {
    if (fd !== 2 && !(fd === 1 && host.outOntoErr)) return original(fd, bytes);
    captured.push(...bytes);
    return 0;
  };
  Module.shellwallCaptures = (Module.shellwallCaptures || []).concat([{original, captured}]);
});
EM_JS(int, capture_length, (), {
  const captures = Module.shellwallCaptures;
  return captures[captures.length - 1].captured.length;
});
EM_JS(void, capture_copy, (char* text), {
  const captures = Module.shellwallCaptures;
  HEAPU8.set(captures[captures.length - 1].captured, text);
});
EM_JS(void, capture_end, (), {
  Module.shellwallHost.write = Module.shellwallCaptures.pop().original;
});
EM_JS(void, output_onto_error_in_host, (), {
  Module.shellwallHost.outOntoErr = true;
});
// clang-format on

namespace testing_support {

struct CapturedStderr::State {};

CapturedStderr::CapturedStderr() : state_(new State) { capture_begin(); }

CapturedStderr::~CapturedStderr() {
  capture_end();
  delete state_;
}

std::string CapturedStderr::text() const {
  std::string got(static_cast<std::size_t>(capture_length()), '\0');
  if (!got.empty()) capture_copy(got.data());
  return got;
}

bool set_environment(const char* name, const char* value) {
  return (value == nullptr ? unsetenv(name) : setenv(name, value, 1)) == 0;
}

void output_onto_error() { output_onto_error_in_host(); }

}  // namespace testing_support
