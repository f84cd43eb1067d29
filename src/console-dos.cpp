// The console on MS-DOS, over INT 21h: handles 0, 1 and 2, line feeds written as carriage return
// and line feed, the keystroke read by DOS's direct console input, typed lines read with DOS's
// own echo and editing.
//
// Whether a handle is the console is the device information of IOCTL 4400h: bit 7, a character
// device; with bit 0, the console's input. The keystroke read takes a key from the console with
// AH=07h (no echo, Ctrl-C a key like any other); a file is read with AH=3Fh, never with AH=07h,
// which gives a stale byte at a file's end. Typed values come from AH=3Fh too: from the console
// DOS delivers one line, echoed and edited with Backspace until Enter, with its CR LF.
#include "console.h"

#include <cstdint>

#include "dos/dos.h"

namespace console {
namespace {

constexpr std::uint16_t kStandardInput = 0;
constexpr std::uint16_t kDevice = 0x80;
constexpr std::uint16_t kConsoleInput = 0x01;
constexpr std::uint16_t kMathsCoprocessor = 0x02;

// A write that took fewer bytes than it was given: the disk is full.
constexpr int kDiskFull = 0x27;

bool out_console = false;
bool in_console = false;

// IOCTL 4400h: the handle's device information, or 0 when it cannot be had.
std::uint16_t device_information(std::uint16_t handle) {
  dos::Registers out = dos::call({.ax = 0x4400, .bx = handle});
  return out.carry ? 0 : out.dx;
}

// AH=40h, all of the bytes: 0, or the DOS error code.
int write_all(std::uint16_t handle, const char* bytes, std::size_t length) {
  dos::Registers out = dos::call(
      {.ax = 0x4000, .bx = handle, .cx = static_cast<std::uint16_t>(length), .dx = dos::offset_of(bytes)});
  if (out.carry) return out.ax;
  return out.ax == length ? 0 : kDiskFull;
}

// AH=3Fh: up to capacity bytes; 0 at the end of the input or on an error.
std::size_t read_handle(std::uint16_t handle, unsigned char* buffer, std::size_t capacity) {
  if (capacity > 0xFFFF) capacity = 0xFFFF;
  dos::Registers out = dos::call(
      {.ax = 0x3F00, .bx = handle, .cx = static_cast<std::uint16_t>(capacity), .dx = dos::offset_of(buffer)});
  return out.carry ? 0 : out.ax;
}

// AH=07h: one key from the console, without echo and without a check for Ctrl-C.
int console_key() {
  dos::Registers out = dos::call({.ax = 0x0700});
  return out.ax & 0xFF;
}

std::uint16_t handle_of(Handle handle) { return handle == Handle::out ? 1 : 2; }

}  // namespace

// Once, at the start: DOS with BREAK ON checks for a typed-ahead Ctrl-C at every call, so the
// keystroke read makes none before its own, which takes Ctrl-C as the key 3.
void start() {
  out_console = (device_information(1) & kDevice) != 0;
  in_console = (device_information(kStandardInput) & (kDevice | kConsoleInput)) == (kDevice | kConsoleInput);
}

bool out_is_console() { return out_console; }

int write(Handle handle, const char* text, std::size_t length) {
  char translated[256];
  while (length > 0) {
    std::size_t used = 0;
    for (; length > 0 && used + 2 <= sizeof translated; ++text, --length) {
      if (*text == '\n') translated[used++] = '\r';
      translated[used++] = *text;
    }
    if (int error = write_all(handle_of(handle), translated, used); error != 0) return error;
  }
  return 0;
}

const char* describe(int error) {
  switch (error) {
    case 0x05: return "Access denied";
    case 0x06: return "Invalid handle";
    case 0x1D: return "Write fault";
    case kDiskFull: return "Disk full";
    default: return "DOS error";
  }
}

bool reader_gone(int) { return false; }  // DOS has no pipes: a redirection is a file

std::size_t read_input(unsigned char* buffer, std::size_t capacity) {
  return read_handle(kStandardInput, buffer, capacity);
}

int getch() {
  if (in_console) {
    int code = console_key();
    if (code == 0) console_key();  // an extended key: its scan code follows, taken and dropped
    return code;
  }
  unsigned char byte = 0;
  return read_handle(kStandardInput, &byte, 1) == 1 ? byte : kNoKey;
}

bool has_floating_point_unit() { return (dos::equipment_list() & kMathsCoprocessor) != 0; }

const Customs& customs() {
  static constexpr Customs kDos{SHELLWALL_DOS_NAME, "SET 87=N", "See README.TXT.", true};
  return kDos;
}

void abnormal_end() {
  static constexpr char kAbnormal[] = "Abnormal program termination\r\n";
  write_all(2, kAbnormal, sizeof kAbnormal - 1);
  dos::exit(3);
}

}  // namespace console
