// The test helpers of capture.h on Windows: the standard error handle onto a temporary file that
// goes when it is closed, and the C runtime's environment.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "capture.h"

namespace testing_support {
namespace {

HANDLE temporary_file() {
  wchar_t directory[MAX_PATH + 1] = {};
  wchar_t path[MAX_PATH + 1] = {};
  if (GetTempPathW(MAX_PATH, directory) == 0 || GetTempFileNameW(directory, L"err", 0, path) == 0) {
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(path, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// Carriage return and line feed back to a line feed; a line feed alone is marked.
std::string written_text(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
      text += "<LF without CR>";
      continue;
    }
    text += bytes[i];
  }
  return text;
}

}  // namespace

struct CapturedStderr::State {
  HANDLE sink;
  HANDLE saved;
};

CapturedStderr::CapturedStderr() : state_(new State{temporary_file(), GetStdHandle(STD_ERROR_HANDLE)}) {
  SetStdHandle(STD_ERROR_HANDLE, state_->sink);
}

CapturedStderr::~CapturedStderr() {
  SetStdHandle(STD_ERROR_HANDLE, state_->saved);
  CloseHandle(state_->sink);
  delete state_;
}

std::string CapturedStderr::text() const {
  std::string bytes;
  char chunk[256];
  for (DWORD at = 0;;) {
    OVERLAPPED position{};
    position.Offset = at;
    DWORD n = 0;
    if (ReadFile(state_->sink, chunk, sizeof chunk, &n, &position) == 0 || n == 0) break;
    bytes.append(chunk, n);
    at += n;
  }
  return written_text(bytes);
}

bool set_environment(const char* name, const char* value) {
  if (value != nullptr && value[0] == '\0') return false;
  return _putenv_s(name, value == nullptr ? "" : value) == 0;
}

void output_onto_error() { SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE)); }

}  // namespace testing_support
