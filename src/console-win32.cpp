// The console on Windows: the standard handles, line feeds written as carriage return and line
// feed, and the console's input mode for the keystroke read.
#include "console.h"

#include <windows.h>

#include <atomic>
#include <charconv>
#include <cstring>

namespace console {
namespace {

bool out_console = false;

constexpr int kEscape = 27;

// The most bytes handed to one ReadFile or WriteFile: a console's buffer for one call comes from a
// heap of 64 KiB, so a larger transfer can fail with a console; more goes in parts of this size.
constexpr DWORD kMostPerCall = 0x10000;

HANDLE standard(Handle handle) {
  return GetStdHandle(handle == Handle::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// All of the bytes, in as many writes as it takes: 0, or the error of the write that failed.
int write_all(HANDLE handle, const char* bytes, std::size_t length) {
  while (length > 0) {
    DWORD written = 0;
    DWORD part = length > kMostPerCall ? kMostPerCall : static_cast<DWORD>(length);
    if (WriteFile(handle, bytes, part, &written, nullptr) == 0) return static_cast<int>(GetLastError());
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes += written;
    length -= written;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The keystroke read.

// While the keystroke read has the console in its own mode: the mode to put back. A console
// event meanwhile is handled on a thread of its own. Ctrl-C is a key then: an event for it (the
// console sends none for a typed Ctrl-C in this mode, but wine on a terminal does) becomes the
// key's input record. Ctrl-Break, or the console window closed, restores the mode and lets the
// system's handler end the process.
std::atomic<bool> key_mode_set{false};
HANDLE key_input = nullptr;
DWORD saved_input_mode = 0;

void put_ctrl_c_key(HANDLE input) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  key.bKeyDown = TRUE;
  key.wRepeatCount = 1;
  key.wVirtualKeyCode = 'C';
  key.wVirtualScanCode = 0x2E;  // the C key's on a PC keyboard
  key.uChar.UnicodeChar = 3;
  key.dwControlKeyState = LEFT_CTRL_PRESSED;
  DWORD written = 0;
  WriteConsoleInputW(input, &record, 1, &written);
}

BOOL WINAPI on_console_event(DWORD event) {
  if (event == CTRL_C_EVENT && key_mode_set) {
    put_ctrl_c_key(key_input);
    return TRUE;
  }
  if (key_mode_set.exchange(false)) SetConsoleMode(key_input, saved_input_mode);
  return FALSE;  // the next handler, in the end the system's own: the process ends
}

// Keys that only change another key: pressed alone they are no keystroke.
bool is_modifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL: return true;
    default: return false;
  }
}

// Alt held with a key, unless with Ctrl too: that is AltGr, which types a character.
bool alt_combination(DWORD state) {
  bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  return alt && !ctrl;
}

// The character's code in the console's input code page: its first byte when it takes more.
int code_of(const wchar_t* utf16, int units) {
  char bytes[8] = {};
  int length = WideCharToMultiByte(GetConsoleCP(), 0, utf16, units, bytes, sizeof bytes, nullptr, nullptr);
  return length > 0 ? static_cast<unsigned char>(bytes[0]) : '?';
}

bool next_record(HANDLE input, INPUT_RECORD& record) {
  DWORD read = 0;
  return ReadConsoleInputW(input, &record, 1, &read) != 0 && read == 1;
}

// One key press from the console's input records: releases, focus, mouse, menu and size events
// are passed over, and so are Shift, Ctrl, Alt and the lock keys alone. A character given by Alt
// and the number pad arrives with the release of Alt.
int read_key(HANDLE input) {
  for (;;) {
    INPUT_RECORD record{};
    if (!next_record(input, record)) return kNoKey;
    if (record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    wchar_t unit = key.uChar.UnicodeChar;
    if (!key.bKeyDown) {
      if (key.wVirtualKeyCode == VK_MENU && unit != 0) return code_of(&unit, 1);
      continue;
    }
    if (unit == 0) {
      if (is_modifier(key.wVirtualKeyCode)) continue;
      if (key.wVirtualKeyCode == VK_ESCAPE) return kEscape;  // wine on a terminal gives it no character
      return 0;  // cursor, function and other keys without a character
    }
    if (alt_combination(key.dwControlKeyState)) return 0;
    if (IS_HIGH_SURROGATE(unit)) {  // the character's second half comes as a record of its own
      INPUT_RECORD low{};
      if (!next_record(input, low)) return kNoKey;
      const wchar_t pair[2] = {unit, low.Event.KeyEvent.uChar.UnicodeChar};
      return code_of(pair, low.EventType == KEY_EVENT ? 2 : 1);
    }
    return code_of(&unit, 1);
  }
}

// The one place that changes the console's input mode: no line editing, no echo, and Ctrl-C a key
// of its own; put back before the key is returned.
int read_key_in_own_mode(HANDLE input, DWORD saved) {
  key_input = input;
  saved_input_mode = saved;
  SetConsoleCtrlHandler(on_console_event, TRUE);
  DWORD own = saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                                          ENABLE_VIRTUAL_TERMINAL_INPUT);
  key_mode_set = true;
  SetConsoleMode(input, own);
  int code = read_key(input);
  if (key_mode_set.exchange(false)) SetConsoleMode(input, saved);
  SetConsoleCtrlHandler(on_console_event, FALSE);
  return code;
}

int read_byte(HANDLE input) {
  unsigned char byte = 0;
  DWORD read = 0;
  if (ReadFile(input, &byte, 1, &read, nullptr) == 0 || read != 1) return kNoKey;
  return byte;
}

}  // namespace

void start() { out_console = is_console(GetStdHandle(STD_OUTPUT_HANDLE)); }

bool out_is_console() { return out_console; }

int write(Handle handle, const char* text, std::size_t length) {
  HANDLE target = standard(handle);
  char translated[1024];
  while (length > 0) {
    std::size_t used = 0;
    for (; length > 0 && used + 2 <= sizeof translated; ++text, --length) {
      if (*text == '\n') translated[used++] = '\r';
      translated[used++] = *text;
    }
    if (int error = write_all(target, translated, used); error != 0) return error;
  }
  return 0;
}

// The system's text for the error, without its closing period and line end.
const char* describe(int error) {
  static char text[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
                                sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ' ||
                        text[length - 1] == '.')) {
    --length;
  }
  if (length == 0) {
    static constexpr char kPrefix[] = "error ";
    std::memcpy(text, kPrefix, sizeof kPrefix - 1);
    length = static_cast<DWORD>(std::to_chars(text + sizeof kPrefix - 1, text + sizeof text - 1, error).ptr -
                                text);
  }
  text[length] = '\0';
  return text;
}

// Windows reports a pipe closed at its reading end as being closed; wine as no longer connected.
bool reader_gone(int error) {
  return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

std::size_t read_input(unsigned char* buffer, std::size_t capacity) {
  DWORD read = 0;
  DWORD wanted = capacity > kMostPerCall ? kMostPerCall : static_cast<DWORD>(capacity);
  if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, wanted, &read, nullptr) == 0) return 0;
  return read;  // 0: the end of input, Ctrl-Z at the start of a typed line included
}

bool has_floating_point_unit() { return true; }

const Customs& customs() {
  static constexpr Customs kWindows{"shellwall",
                                    "set 87=N         (cmd.exe)\n"
                                    "$env:87 = 'N'    (PowerShell)",
                                    "See README.txt.", true};
  return kWindows;
}

void abnormal_end() {
  static constexpr char kAbnormal[] = "Abnormal program termination\r\n";
  write_all(GetStdHandle(STD_ERROR_HANDLE), kAbnormal, sizeof kAbnormal - 1);
  ExitProcess(3);
}

int getch() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  if (GetConsoleMode(input, &saved) == 0) return read_byte(input);
  return read_key_in_own_mode(input, saved);
}

}  // namespace console
