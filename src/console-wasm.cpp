// The console in WebAssembly: a host in JavaScript gives the program its three standard streams.
// In a web page the host is the page's terminal (web/page.js), and all three streams are that
// console; under node it is the process's descriptors 0, 1 and 2 (web/node-host.js), none of
// them a console for input.
//
// The host, Module.shellwallHost:
//   isConsole(fd)      whether descriptor fd (0, 1, 2) is a console
//   write(fd, bytes)   writes all of bytes; 0, or the Linux error number of the failure
//   read(capacity)     a Promise of up to capacity bytes of input; none: the end of the input
//   readByte(ms)       a Promise of the next byte typed at the console within ms milliseconds
//                      (-1, line_editor::kForever: for ever): 0 to 255, -2
//                      (line_editor::kTimedOut) when none came in time, -1 (line_editor::kEnd)
//                      when none will
//   discardInput()     drops what was typed and not yet read
//   kind               "page" or "node"
//
// The reads wait without blocking the page: they are asynchronous in JavaScript, and the program
// waits for them through Asyncify, which unwinds the program's stack while the page goes on and
// rewinds it when the promise settles. Asyncify needs nothing of the web server, so the page
// works from any static server and from file://; a Worker blocking on a SharedArrayBuffer would
// need the cross-origin isolation headers, which neither gives.
//
// On the console the program reads the keyboard itself, a byte at a time, and edits the typed
// line as a Linux terminal's canonical mode would (line_editor.h); the keystroke read takes the
// same bytes, so a key typed or pasted ahead goes to whichever read comes next.
#include "console.h"

#include <emscripten.h>
#include <unistd.h>

#include "line_editor.h"

// clang-format off
EM_JS(int, shellwall_host_is_console, (int fd), {
  return Module.shellwallHost.isConsole(fd) ? 1 : 0;
});
EM_JS(int, shellwall_host_is_page, (), {
  return Module.shellwallHost.kind === "page" ? 1 : 0;
});
EM_JS(int, shellwall_host_write, (int fd, const char* text, std::size_t length), {
  return Module.shellwallHost.write(fd, HEAPU8.slice(text, text + length));
});
EM_ASYNC_JS(int, shellwall_host_read, (unsigned char* buffer, std::size_t capacity), {
  const bytes = await Module.shellwallHost.read(capacity);
  HEAPU8.set(bytes.subarray(0, capacity), buffer);
  return Math.min(bytes.length, capacity);
});
EM_ASYNC_JS(int, shellwall_host_read_byte, (int timeout_ms), {
  return await Module.shellwallHost.readByte(timeout_ms);
});
EM_JS(void, shellwall_host_discard_input, (), {
  Module.shellwallHost.discardInput();
});
// clang-format on

namespace console {
namespace {

// Error numbers of Linux, as the host reports them.
constexpr int kBadDescriptor = 9;
constexpr int kNoSpace = 28;
constexpr int kBrokenPipe = 32;
constexpr int kFileTooLarge = 27;
constexpr int kQuotaExceeded = 122;

bool in_console = false;
bool out_console = false;
bool err_console = false;

// Signal numbers of Linux: a shell reports a run that a signal ended as 128 and the number.
constexpr int kInterrupted = 128 + 2;
constexpr int kQuit = 128 + 3;

// The console's keyboard, for the line editor.
class ConsolePort final : public line_editor::Port {
 public:
  int byte(int timeout_ms) override { return shellwall_host_read_byte(timeout_ms); }
  void echo(const char* text, std::size_t length) override { shellwall_host_write(1, text, length); }
  void discard_input() override { shellwall_host_discard_input(); }
  // Ctrl-C and Ctrl-\ end the run, as their signals' default action does on Linux. There is no
  // job control to stop for: Ctrl-Z is no signal key here (line_editor_settings()).
  void signal_key(line_editor::SignalKey key) override {
    ::_exit(key == line_editor::SignalKey::quit ? kQuit : kInterrupted);
  }
};

line_editor::Settings line_editor_settings() {
  line_editor::Settings settings;
  settings.suspend = line_editor::kDisabled;
  return settings;
}

ConsolePort console_port;
line_editor::Editor editor(console_port, line_editor_settings());

}  // namespace

void start() {
  in_console = shellwall_host_is_console(0) != 0;
  out_console = shellwall_host_is_console(1) != 0;
  err_console = shellwall_host_is_console(2) != 0;
}

bool out_is_console() { return out_console; }

int write(Handle handle, const char* text, std::size_t length) {
  if (length == 0) return 0;
  if (handle == Handle::out ? out_console : err_console) editor.note_output(text, length);
  return shellwall_host_write(handle == Handle::out ? 1 : 2, text, length);
}

const char* describe(int error) {
  switch (error) {
    case kBadDescriptor: return "Bad file descriptor";
    case kNoSpace: return "No space left on device";
    case kBrokenPipe: return "Broken pipe";
    case kFileTooLarge: return "File too large";
    case kQuotaExceeded: return "Disk quota exceeded";
    default: return "Input/output error";  // EIO (5), and any other
  }
}

bool reader_gone(int error) { return error == kBrokenPipe; }

std::size_t read_input(unsigned char* buffer, std::size_t capacity) {
  if (capacity == 0) return 0;
  if (in_console) return editor.read_line(buffer, capacity);
  int got = shellwall_host_read(buffer, capacity);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

int getch() {
  if (in_console) {
    int key = editor.read_key();
    return key < 0 ? kNoKey : key;
  }
  unsigned char c = 0;
  return shellwall_host_read(&c, 1) == 1 ? c : kNoKey;
}

bool has_floating_point_unit() { return true; }

const Customs& customs() {
  static constexpr Customs kPage{"shellwall",
                                 "?87=N at the end of the page's address, or the page's check box",
                                 "See shellwall(1).", false};
  static constexpr Customs kNode{"shellwall", "env 87=N node shellwall-node.js", "See shellwall(1).", false};
  return shellwall_host_is_page() != 0 ? kPage : kNode;
}

void abnormal_end() {
  static constexpr char kAbnormal[] = "Abnormal program termination\n";
  write(Handle::err, kAbnormal, sizeof kAbnormal - 1);
  ::_exit(3);
}

}  // namespace console
