// The keyboard of a terminal that the program reads raw: the keystroke read's decoding of keys and
// the editing of a typed line, as a terminal's canonical mode would do it. Platform-neutral: the
// platform gives a Port (the terminal's bytes, the echo, what a signal key does) and the Settings
// of its terminal; the editor knows nothing else of it.
//
// The port
//   byte(timeout_ms) gives the next byte the terminal sends, 0 to 255, waiting at most timeout_ms
//   (kForever: without a limit); kTimedOut when none came in time, kEnd when the terminal has
//   ended or cannot be read (the read under way then ends; the next read asks the port again).
//   The wait may be a real one (poll on POSIX) or a suspension of the program until the page's
//   terminal hands over data (a browser, where a key's whole sequence or a whole paste arrives in
//   one piece); the editor needs only that a byte already sent is given without waiting.
//   echo() writes bytes to the screen. discard_input() drops what the terminal holds unread.
//   signal_key() is called when a signal key is typed into a line: the platform decides what it
//   does (POSIX sends the signal to the foreground process group); when it returns, editing goes
//   on.
//
// The editor
//   read_key() is the keystroke read: one key, unechoed, 0 to 255, or kEnd. No key is special.
//   A character gives its code: on a UTF-8 terminal (settings.utf8) a multi-byte character gives
//   its lead byte and is consumed whole, its bytes within kSequencePauseMs of each other (a byte
//   that cannot continue it, by RFC 3629, is the next key); otherwise every byte is a character
//   of its own. A key that sends an escape sequence (cursor, function and Alt keys) gives 0 and
//   is consumed whole. The markers of a bracketed paste are no key: they are skipped.
//
//   Keys, by the grammar of ECMA-48, each byte within kSequencePauseMs of the one before:
//     Esc [ parameters (0x30-0x3F) intermediates (0x20-0x2F) final (0x40-0x7E)   CSI
//     Esc [ [ final                                          the Linux console's F1-F5
//     Esc O parameters final                                 SS3 (with xterm's modifiers)
//     Esc and a printable or non-ASCII character             that key with Alt
//     Esc Esc and a key's sequence, or Esc Esc alone         that key (or Esc) with Alt
//     Esc [ 2 0 0 ~ and Esc [ 2 0 1 ~                        a bracketed paste's markers
//   A sequence cut short (a pause, or a byte that cannot continue it) ends there, the byte left
//   for what comes next. Esc alone, nothing following within the pause, gives 27; Esc followed
//   by a control character (other than Esc) is Esc alone, and the control character is then
//   taken as itself: Esc Enter is Esc, then Enter; Esc Ctrl-C is Esc, then Ctrl-C.
//
//   read_line() edits one typed line into line[0, capacity) and returns its length: up to Enter,
//   delivered with a line feed; up to the end-of-input key, without one (0 on an empty line: the
//   end of the input); or what was typed when the terminal ends. The line is echoed (a control
//   character as ^X) when the settings say so, and edited by the erase key (and Delete and
//   Backspace always: the last character as it was typed, a UTF-8 one whole on a UTF-8
//   terminal, else one byte), the kill and the word-erase keys. An erase takes the columns the
//   character took (columns_of(): two for a wide one) and a combining character with the
//   character it joined, as a terminal draws them in one cell. On a UTF-8 terminal, bytes that
//   are no whole UTF-8 character, a C1 control, and a combining character with nothing to join
//   (at the start of the line, after a tab) are refused as characters that do not fit are: the
//   screen would not show what the line holds. A signal key is shown and goes to
//   signal_key(), the line dropped unless the settings keep it; editing goes on on the next row,
//   where a kept line is shown again. The flow-control keys are no input when the settings take
//   them. Esc alone is a character like any other control character (^[). A key's escape
//   sequence and a paste's markers edit nothing: no byte of them reaches the line. The line
//   holds at most capacity - 1 bytes and the line end: a character that does not fit is refused
//   whole, and the bell rings once for a run of refused characters (a long paste), not once for
//   each. Whatever the keys, the line delivered is what the screen shows.
//
//   Both reads take the bytes in the order they came: a byte one read looked at and did not use
//   is the first byte of the next read, and what no read asks for stays with the port.
//
//   note_output() tells the editor what the program itself wrote to the screen, so that it knows
//   the column a line starts at (for the width of an erased tab).
#pragma once

#include <cstddef>

namespace line_editor {

constexpr int kEnd = -1;
constexpr int kTimedOut = -2;
constexpr int kForever = -1;
constexpr int kDisabled = -1;  // a key setting that no key matches

// A lone Esc is told from the start of a key's escape sequence by this pause.
constexpr int kSequencePauseMs = 50;

enum class SignalKey { interrupt, quit, suspend };

// The terminal's settings that the editor follows. The defaults are a UTF-8 terminal's usual keys
// without flow control, as a terminal in a web page has them.
struct Settings {
  int erase = 127;       // Delete and Backspace erase as well
  int kill = 21;         // Ctrl-U
  int word_erase = 23;   // Ctrl-W
  int end_of_input = 4;  // Ctrl-D
  int interrupt = 3;     // Ctrl-C
  int quit = 28;         // Ctrl-Backslash
  int suspend = 26;      // Ctrl-Z
  int start = 17;        // Ctrl-Q
  int stop = 19;         // Ctrl-S
  bool echo = true;
  bool signal_keys = true;            // the interrupt, quit and suspend keys are signal keys
  bool flow_control = false;          // the start and stop keys are no input
  bool keep_input_on_signal = false;  // a signal key leaves the line and the unread input
  bool utf8 = true;                   // a character is a UTF-8 sequence, else one byte
};

class Port {
 public:
  virtual int byte(int timeout_ms) = 0;
  virtual void echo(const char* text, std::size_t length) = 0;
  virtual void discard_input() = 0;
  virtual void signal_key(SignalKey key) = 0;

 protected:
  Port() = default;
  Port(const Port&) = default;
  Port& operator=(const Port&) = default;
  ~Port() = default;
};

class Editor {
 public:
  explicit Editor(Port& port, const Settings& settings = {}) : port_(port), settings_(settings) {}

  void set_settings(const Settings& settings) { settings_ = settings; }
  const Settings& settings() const { return settings_; }

  int read_key();
  std::size_t read_line(unsigned char* line, std::size_t capacity);
  void note_output(const char* text, std::size_t length);

 private:
  friend class LineEdit;

  // One key as it came: a character (its bytes), Esc alone, a key's escape sequence or a paste's
  // marker; or none (kTimedOut, kEnd).
  struct Key {
    enum Kind { character, escape, sequence, paste_marker, timed_out, end } kind;
    unsigned char text[4];
    std::size_t length;
  };

  Key next_key(int timeout_ms);
  void take_character_tail(Key& key);
  Key after_escape();
  Key control_sequence();
  int peek_byte(int timeout_ms);
  int take_byte(int timeout_ms);
  int take_if(bool (*wanted)(int));
  bool is_continuation(int b) const;
  int column_after(int at, const char* text, std::size_t length) const;
  void show(const char* text, std::size_t length);
  void show_typed(unsigned char c);
  void show_character(const unsigned char* bytes, std::size_t length, int columns);

  Port& port_;
  Settings settings_;
  int lookahead_ = kEnd;  // a byte looked at and not used: the next read begins with it
  int column_ = 0;        // of the cursor, as far as the program's output and the echo tell
};

// The columns a character takes on a terminal: 0 for a combining or other zero-width character,
// 2 for an East Asian wide or fullwidth one (ideographs, kana, hangul, most emoji), else 1; as a
// UTF-8 locale's wcwidth() gives them, whatever the program's locale.
int columns_of(char32_t c);

}  // namespace line_editor
