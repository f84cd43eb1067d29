// Fuzzes the line editor as the program uses it: a keystroke read, then typed lines, each behind
// a prompt, over a terminal held in memory. The first byte picks the terminal's settings and the
// mode, the second the line's capacity; when the first asks for other keys, a third byte says
// which are remapped or disabled.
//
// Keys mode: the rest of the input is read as a list of keys (characters narrow, wide and
// combining, bytes that are no UTF-8 character, control keys, the sequences of cursor, function
// and Alt keys, a paste's markers, Esc alone, pauses), sent to the editor as the bytes a terminal
// sends for them. A reference model, written apart from the editor, works on the keys themselves
// and says what each read must give: the key's code, or the line, which never holds a byte of a
// key's sequence nor one that is no character, and how often the bell rings. The characters come
// from a few blocks whose width the model knows by itself.
//
// Bytes mode: the rest of the input is sent as it stands, in one burst; with echo off the lines
// must be those that the same bytes give with echo on.
//
// In both, every line must be what the screen shows: the echo, played on a model of a terminal's
// rows (a UTF-8 terminal decoding as such terminals do: a wide character in two cells, which a
// write into either clears, a combining one in the cell of the character before it), must hold
// only whole UTF-8 characters on a UTF-8 terminal, and show the prompt and the line as the
// line's characters are shown (a control character as ^X, a tab to the next stop), and nothing
// after it, on the row where the line was typed (rows before it hold lines that a signal key
// dropped); no erase may go back into the prompt; and no line may be longer than the capacity
// allows. With echo off nothing at all is shown.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "line_editor.h"
#include "scripted_terminal.h"

namespace {

using line_editor::Settings;

constexpr std::size_t kMaxInput = 4096;
constexpr int kReads = 16;  // a keystroke read, then lines
const std::string kPrompt = "E * 10^5 (mPa):";

[[noreturn]] void fail(int read, const char* what) {
  std::fprintf(stderr, "line_editor_fuzz: read %d: %s\n", read, what);
  std::abort();
}

void require(bool condition, int read, const char* what) {
  if (!condition) fail(read, what);
}

bool is_continuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

int utf8_tail_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// A terminal's row: cells of one character each (a UTF-8 character whole on a UTF-8 terminal,
// with the combining characters drawn on it; a wide one in two cells) and a cursor.

// The columns of the characters that keys mode types, by their blocks: the combining diacritical
// marks, the CJK unified ideographs, the hangul syllables and the emoticons.
int block_columns(char32_t c) {
  if (c >= 0x0300 && c <= 0x036F) return 0;
  if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1F600 && c <= 0x1F64F))
    return 2;
  return 1;
}

class Row {
 public:
  // columns: of a character on this terminal.
  Row(bool utf8, int (*columns)(char32_t)) : utf8_(utf8), columns_(columns) {}

  // Plays bytes the way a terminal shows them, a line feed ending the row; false for a byte a
  // line's echo must not hold: a raw control character, or on a UTF-8 terminal bytes that are no
  // whole UTF-8 character, a C1 control, or a combining character with no character to join.
  bool play(const std::string& bytes) {
    for (char ch : bytes) {
      auto c = static_cast<unsigned char>(ch);
      if (tail_ > 0 && !is_continuation(c)) return false;  // a character cut short
      if (c == '\n' || c == '\a') continue;                // the end of the row; the bell
      if (c == '\b') {
        if (cursor_ > 0) --cursor_;
        lowest_ = std::min(lowest_, cursor_);
      } else if (c == '\t') {
        cursor_ = (cursor_ | 7) + 1;
      } else {
        bool shown = c >= 0x20 && c != 0x7F && (!utf8_ || c < 0x80 ? put(c, std::string(1, ch)) : decode(c));
        if (!shown) return false;
      }
    }
    return true;
  }

  // As the row shows it: blanks and cells never written alike, trailing blanks left out.
  std::string text() const {
    std::string shown;
    for (const Cell& cell : cells_) {
      if (cell.kind != Cell::right_half) shown += cell.text.empty() ? " " : cell.text;
    }
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
  }
  std::size_t cursor() const { return cursor_; }
  std::size_t lowest() const { return lowest_; }  // the cursor's leftmost column
  bool amid_a_character() const { return tail_ > 0; }

 private:
  struct Cell {
    enum Kind { narrow, left_half, right_half } kind = narrow;
    std::string text;
  };

  // A UTF-8 byte: the character it completes is put, in its shortest form, up to U+10FFFF, no
  // surrogate.
  bool decode(unsigned char c) {
    if (tail_ == 0) {
      tail_ = utf8_tail_length(c);
      if (tail_ == 0) return false;
      length_ = tail_ + 1;
      code_ = c & (0x7F >> length_);
      bytes_ = std::string(1, static_cast<char>(c));
      return true;
    }
    code_ = (code_ << 6) | (c & 0x3Fu);
    bytes_.push_back(static_cast<char>(c));
    if (--tail_ > 0) return true;
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_ < kLeast[length_] || code_ > 0x10FFFF || (code_ >= 0xD800 && code_ <= 0xDFFF)) return false;
    return code_ >= 0xA0 && put(code_, bytes_);
  }

  // A cell written clears the whole of a wide character that it is half of.
  void clear(std::size_t at) {
    if (cells_.size() <= at + 1) cells_.resize(at + 2);
    if (cells_[at].kind == Cell::left_half) cells_[at + 1] = Cell{};
    if (cells_[at].kind == Cell::right_half && at > 0) cells_[at - 1] = Cell{};
    cells_[at] = Cell{};
  }

  bool put(char32_t c, const std::string& bytes) {
    const int columns = utf8_ ? columns_(c) : 1;
    if (columns == 0) {  // drawn on the character before the cursor
      std::size_t at = cursor_;
      if (at > 0 && at <= cells_.size() && cells_[at - 1].kind == Cell::right_half) --at;
      if (at == 0 || at > cells_.size() || cells_[at - 1].text.empty()) return false;
      cells_[at - 1].text += bytes;
      return true;
    }
    clear(cursor_);
    if (columns == 2) clear(cursor_ + 1);
    cells_[cursor_] = Cell{columns == 2 ? Cell::left_half : Cell::narrow, bytes};
    if (columns == 2) cells_[cursor_ + 1] = Cell{Cell::right_half, ""};
    cursor_ += static_cast<std::size_t>(columns);
    return true;
  }

  bool utf8_;
  int (*columns_)(char32_t);
  int tail_ = 0;  // continuation bytes the character under way still needs
  int length_ = 0;
  char32_t code_ = 0;
  std::string bytes_;
  std::size_t lowest_ = SIZE_MAX;
  std::vector<Cell> cells_;
  std::size_t cursor_ = 0;
};

// How the line's characters are shown: a control character as ^X, other bytes as they are.
std::string shown_form(const std::string& line) {
  std::string shown;
  for (char ch : line) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '\n' || c == '\t' || (c >= 0x20 && c != 0x7F)) {
      shown.push_back(ch);
    } else {
      shown += {'^', static_cast<char>(c ^ 0x40)};
    }
  }
  return shown;
}

// The echo, row by row. The line is on the last row, or on the one before when Enter ended it;
// rows before it hold lines that a signal key dropped. The first row begins behind the prompt.
void check_screen(const std::string& line, const std::string& echo, const Settings& settings,
                  int (*columns)(char32_t), int read) {
  if (!settings.echo) {
    require(echo.empty(), read, "something was shown with echo off");
    return;
  }
  std::vector<std::string> rows(1);
  for (char c : echo) {
    rows.back().push_back(c);
    if (c == '\n') rows.emplace_back();
  }
  const bool entered = !line.empty() && line.back() == '\n';
  require(!entered || (rows.size() >= 2 && rows.back().empty()), read, "the line end is not shown last");
  std::size_t at = rows.size() - (entered ? 2 : 1);
  const std::string before = at == 0 ? kPrompt : "";
  for (std::size_t r = 0; r < at; ++r) {  // the rows of dropped lines hold characters only too
    Row dropped(settings.utf8, columns);
    dropped.play(r == 0 ? kPrompt : "");
    require(dropped.play(rows[r]) && !dropped.amid_a_character(), read,
            "a dropped line holds what is no character");
  }
  Row screen(settings.utf8, columns), expected(settings.utf8, columns);
  screen.play(before);
  expected.play(before);
  require(screen.play(rows[at]) && !screen.amid_a_character(), read,
          "the echo holds a raw control character or what is no character");
  require(screen.lowest() >= before.size(), read, "an erase went back into the prompt");
  require(expected.play(shown_form(line)), read, "the line holds what is no character");
  if (screen.text() != expected.text()) {
    std::fprintf(stderr, "screen:   \"%s\"\nexpected: \"%s\"\n", screen.text().c_str(),
                 expected.text().c_str());
    fail(read, "the screen does not show the line delivered");
  }
  require(screen.cursor() == expected.cursor(), read, "the cursor is not behind the line");
}

// ---------------------------------------------------------------------------------------------
// Keys, and the bytes a terminal sends for them.

struct Key {
  enum Kind { character, control, sequence, marker, pause } kind;
  std::string bytes;  // of the character, or the control character
  int columns = 1;    // of a character; 0: a combining one; -1: bytes that are no character
};

class KeyMaker {
 public:
  KeyMaker(const std::uint8_t* data, std::size_t size, bool utf8) : data_(data), size_(size), utf8_(utf8) {}

  bool more() const { return at_ < size_; }

  void make(std::vector<Key>& keys) {
    switch (next() % 13) {
      case 0:
      case 1:
      case 2:
      case 3: push(keys, {Key::character, std::string(1, printable())}); break;
      case 4: push(keys, {Key::control, std::string(1, control()), 2}); break;
      case 5: push(keys, character()); break;
      case 6: push(keys, control_sequence()); break;
      case 7: push(keys, {Key::sequence, ss3()}); break;
      case 8: push(keys, {Key::sequence, alt()}); break;
      case 9: push(keys, {Key::marker, next() % 2 == 0 ? "\x1b[200~" : "\x1b[201~"}); break;
      case 10:  // Esc alone: a pause, or a control character, after it
        push(keys, {Key::character, "\x1b", 2});
        if (next() % 2 == 0) {
          push(keys, {Key::pause, ""});
        } else {
          push(keys, {Key::control, std::string(1, control()), 2});
        }
        break;
      case 11: utf8_ ? no_character(keys) : push(keys, character()); break;
      default: push(keys, {Key::pause, ""}); break;
    }
  }

 private:
  unsigned char next() { return at_ < size_ ? data_[at_++] : 0; }
  char printable() { return static_cast<char>(0x20 + next() % 95); }
  char control() {
    static const char kControls[] = "\r\n\x04\x7f\b\x15\x17\x03\x1c\x1a\x11\x13\x01\t\x1f";
    return kControls[next() % (sizeof kControls - 1)];
  }

  // A key after a lead byte cut short that could continue it would be part of it: a pause first.
  void push(std::vector<Key>& keys, Key key) {
    if (cut_short_ && key.kind != Key::pause && is_continuation(static_cast<unsigned char>(key.bytes[0]))) {
      keys.push_back({Key::pause, ""});
    }
    cut_short_ = key.columns < 0 && utf8_tail_length(static_cast<unsigned char>(key.bytes[0])) > 0 &&
                 key.bytes.size() <
                     2 + static_cast<std::size_t>(utf8_tail_length(static_cast<unsigned char>(key.bytes[0])));
    keys.push_back(std::move(key));
  }

  static std::string utf8(char32_t c) {
    if (c < 0x800) return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    if (c < 0x10000) {
      return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    }
    return {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
  }

  // A character from a block of known width: Latin and IPA, combining marks, ideographs, hangul
  // or emoticons; on a Latin-1 terminal a byte 0x80-0xFF.
  Key character() {
    unsigned char b = next();
    if (!utf8_) return {Key::character, std::string(1, static_cast<char>(0x80 | b))};
    unsigned offset = next() | (static_cast<unsigned>(next()) << 8);
    struct Block {
      char32_t first;
      unsigned count;
    };
    static constexpr Block kBlocks[] = {
        {0x00A0, 0x260}, {0x0300, 0x70}, {0x4E00, 0x5200}, {0xAC00, 0x2BA4}, {0x1F600, 0x50}};
    const Block& block = kBlocks[b % 5];
    char32_t c = block.first + offset % block.count;
    return {Key::character, utf8(c), block_columns(c)};
  }

  // Bytes that are no UTF-8 character, each a key as the editor takes them: a byte that begins
  // none, a lone continuation byte, a lead byte cut short (by the next key), an overlong form, a
  // surrogate, a code point above U+10FFFF (the lead, then each byte that cannot follow it), or
  // a C1 control (a whole character that no screen shows as one).
  void no_character(std::vector<Key>& keys) {
    unsigned char b = next();
    auto byte = [](int c) { return std::string(1, static_cast<char>(c)); };
    switch (b % 6) {
      case 0: {
        static const unsigned char kNever[] = {0xC0, 0xC1, 0xF5, 0xF8, 0xFE, 0xFF};
        push(keys, {Key::character, byte(kNever[next() % sizeof kNever]), -1});
        break;
      }
      case 1: push(keys, {Key::character, byte(0x80 | (next() & 0x3F)), -1}); break;
      case 2: {
        std::string whole = character().bytes;
        if (whole.size() < 2) whole = utf8(0x4E00);
        push(keys, {Key::character, whole.substr(0, 1 + next() % (whole.size() - 1)), -1});
        break;
      }
      case 3:
      case 4: {
        static const unsigned char kForms[][4] = {{0xE0, 0x80, 0x80},       {0xE0, 0x9F, 0xBF},
                                                  {0xED, 0xA0, 0x80},       {0xED, 0xBF, 0xBF},
                                                  {0xF0, 0x8F, 0xBF, 0xBF}, {0xF4, 0x90, 0x80, 0x80}};
        const unsigned char* form = kForms[next() % 6];
        push(keys, {Key::character, byte(form[0]), -1});
        for (int i = 1; i < 4 && form[i] != 0; ++i) keys.push_back({Key::character, byte(form[i]), -1});
        cut_short_ = false;
        break;
      }
      default: push(keys, {Key::character, utf8(0x80 + next() % 0x20), -1}); break;
    }
  }

  Key control_sequence() {
    std::string bytes = "\x1b[";
    unsigned char shape = next();
    if (shape % 8 == 0) return {Key::sequence, bytes + "[" + static_cast<char>('A' + next() % 5)};
    std::string parameters;
    for (int n = shape % 5; n > 0; --n) parameters.push_back(static_cast<char>(0x30 + next() % 16));
    std::string intermediates;
    for (int n = (shape / 5) % 3; n > 0; --n) intermediates.push_back(static_cast<char>(0x20 + next() % 16));
    char final_byte = static_cast<char>(0x40 + next() % 63);
    if (final_byte == '[' && parameters.empty() && intermediates.empty())
      final_byte = '@';  // Esc [ [: the console's
    bool marker = intermediates.empty() && final_byte == '~' && (parameters == "200" || parameters == "201");
    return {marker ? Key::marker : Key::sequence, bytes + parameters + intermediates + final_byte};
  }

  std::string ss3() {
    std::string bytes = "\x1bO";
    for (int n = next() % 3; n > 0; --n) bytes.push_back(static_cast<char>(0x30 + next() % 10));
    return bytes + static_cast<char>(0x40 + next() % 63);
  }

  // Alt and a character (not '[' or 'O', which begin sequences), or Alt and a key's sequence.
  std::string alt() {
    switch (next() % 3) {
      case 0: {
        char c = printable();
        return std::string("\x1b") + (c == '[' || c == 'O' ? 'x' : c);
      }
      case 1: return "\x1b" + character().bytes;
      default: return "\x1b" + control_sequence().bytes;
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool utf8_;
  bool cut_short_ = false;  // the last key is a lead byte cut short
};

// The bursts the keys arrive in: a pause between two bursts.
std::vector<std::string> bursts_of(const std::vector<Key>& keys) {
  std::vector<std::string> bursts(1);
  for (const Key& key : keys) {
    if (key.kind == Key::pause) {
      bursts.emplace_back();
    } else {
      bursts.back() += key.bytes;
    }
  }
  return bursts;
}

// ---------------------------------------------------------------------------------------------
// The reference: what each read gives, worked out on the keys.

class Reference {
 public:
  Reference(std::vector<Key> keys, const Settings& settings, std::size_t capacity)
      : keys_(std::move(keys)), settings_(settings), capacity_(capacity) {}

  bool exhausted() const { return at_ == keys_.size(); }

  int read_key() {
    while (at_ < keys_.size()) {
      const Key& key = keys_[at_++];
      switch (key.kind) {
        case Key::pause:
        case Key::marker: continue;
        case Key::sequence: return 0;
        case Key::character:
        case Key::control: return static_cast<unsigned char>(key.bytes[0]);
      }
    }
    return line_editor::kEnd;
  }

  // The line, and the bells rung while it was typed (none with echo off). The line is a list of
  // characters, each with the combining characters that joined it.
  std::string read_line(int& bells) {
    std::vector<std::string> line;
    bool refusing = false;
    bells = 0;
    while (at_ < keys_.size()) {
      const Key& key = keys_[at_++];
      if (key.kind == Key::pause) refusing = false;
      if (key.kind != Key::character && key.kind != Key::control) continue;
      if (key.bytes.size() == 1 && key.bytes[0] != '\x1b') {  // any single byte may be an editing key
        Effect effect = edit(key.bytes[0], line);
        if (effect == Effect::line_end) return joined(line);
        if (effect == Effect::edited) {
          refusing = false;
          continue;
        }
      }
      const bool combining = key.kind == Key::character && key.columns == 0;
      if (size_of(line) + key.bytes.size() >= capacity_ || key.columns < 0 ||
          (combining && (line.empty() || line.back() == "\t"))) {
        if (!refusing && settings_.echo) ++bells;
        refusing = true;
      } else if (combining) {
        line.back() += key.bytes;
        refusing = false;
      } else {
        line.push_back(key.bytes);
        refusing = false;
      }
    }
    return joined(line);
  }

 private:
  enum class Effect { none, edited, line_end };

  Effect edit(char c, std::vector<std::string>& line) {
    auto is = [](char c, int key) {
      return key != line_editor::kDisabled && static_cast<unsigned char>(c) == key;
    };
    if (c == '\r' || c == '\n') {
      line.emplace_back("\n");
      return Effect::line_end;
    }
    if (is(c, settings_.end_of_input)) return Effect::line_end;
    if (settings_.signal_keys &&
        (is(c, settings_.interrupt) || is(c, settings_.quit) || is(c, settings_.suspend))) {
      if (!settings_.keep_input_on_signal) {
        line.clear();
        while (at_ < keys_.size() && keys_[at_].kind != Key::pause) ++at_;  // what had arrived
      }
    } else if (c == 0x7F || c == '\b' || is(c, settings_.erase)) {
      if (!line.empty()) line.pop_back();
    } else if (is(c, settings_.kill)) {
      line.clear();
    } else if (is(c, settings_.word_erase)) {
      auto blank = [&line] { return line.back() == " " || line.back() == "\t"; };
      while (!line.empty() && blank()) line.pop_back();
      while (!line.empty() && !blank()) line.pop_back();
    } else if (!(settings_.flow_control && (is(c, settings_.start) || is(c, settings_.stop)))) {
      return Effect::none;
    }
    return Effect::edited;
  }

  static std::size_t size_of(const std::vector<std::string>& line) {
    std::size_t size = 0;
    for (const std::string& c : line) size += c.size();
    return size;
  }
  static std::string joined(const std::vector<std::string>& line) {
    std::string all;
    for (const std::string& c : line) all += c;
    return all;
  }

  std::vector<Key> keys_;
  std::size_t at_ = 0;
  Settings settings_;
  std::size_t capacity_;
};

// ---------------------------------------------------------------------------------------------
// The run.

constexpr std::uint8_t kBytesMode = 0x10;
constexpr std::uint8_t kRemappedKeys = 0x40;
constexpr std::uint8_t kDisabledKeys = 0x80;

// The first byte's settings; keys, the third byte, when it asks for other keys: remapped to other
// control characters or to printable ones ('#' to erase and '@' to kill, as on old terminals),
// or disabled.
Settings settings_of(std::uint8_t b, std::uint8_t keys) {
  Settings settings;
  settings.utf8 = (b & 1) != 0;
  settings.signal_keys = (b & 2) != 0;
  settings.flow_control = (b & 4) != 0;
  settings.keep_input_on_signal = (b & 8) != 0;
  settings.echo = (b & 0x20) == 0;
  if ((b & kRemappedKeys) != 0) {
    settings.erase = (keys & 1) != 0 ? int{'#'} : int{'\b'};
    settings.kill = (keys & 2) != 0 ? int{'@'} : 0x01;
    settings.word_erase = (keys & 4) != 0 ? 0x1F : 0x15;
    settings.interrupt = (keys & 8) != 0 ? 0x7F : 0x03;
    settings.end_of_input = (keys & 16) != 0 ? 0x1A : 0x04;
  }
  if ((b & kDisabledKeys) != 0) {
    constexpr int kOff = line_editor::kDisabled;
    if ((keys & 32) != 0) settings.kill = settings.word_erase = kOff;
    if ((keys & 64) != 0) settings.end_of_input = settings.erase = kOff;
    if ((keys & 128) != 0)
      settings.interrupt = settings.quit = settings.suspend = settings.start = settings.stop = kOff;
  }
  return settings;
}

std::size_t capacity_of(std::uint8_t b) { return b < 0x80 ? 2 + b % 64 : 512; }

// One line read by the editor, its echo checked against what it delivered.
std::string read_line(line_editor::Editor& editor, ScriptedTerminal& terminal, std::size_t capacity,
                      int (*columns)(char32_t), int read, int& bells) {
  editor.note_output("\n", 1);
  editor.note_output(kPrompt.data(), kPrompt.size());
  std::size_t echoed = terminal.shown().size();
  std::vector<unsigned char> buffer(capacity + 1, 0xEE);
  std::size_t length = editor.read_line(buffer.data(), capacity);
  require(length < capacity || (length == capacity && buffer[length - 1] == '\n'), read,
          "the line is too long");
  require(buffer[capacity] == 0xEE, read, "a byte was written beyond the capacity");
  std::string line(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
  std::string echo = terminal.shown().substr(echoed);
  check_screen(line, echo, editor.settings(), columns, read);
  // A bell is the one raw BEL an echo may hold (a typed ^G shows as two characters); a row played
  // without the prompt would put the tab stops elsewhere and stop at the first mark it cannot join.
  bells = static_cast<int>(std::count(echo.begin(), echo.end(), '\a'));
  return line;
}

void run_keys(const std::uint8_t* data, std::size_t size, const Settings& settings, std::size_t capacity) {
  std::vector<Key> keys;
  KeyMaker maker(data, size, settings.utf8);
  while (maker.more()) maker.make(keys);
  ScriptedTerminal terminal(bursts_of(keys));
  line_editor::Editor editor(terminal, settings);
  Reference reference(keys, settings, capacity);
  require(editor.read_key() == reference.read_key(), 0, "the key's code differs from the reference's");
  for (int read = 1; read < kReads && !reference.exhausted(); ++read) {
    int bells = 0, expected_bells = 0;
    std::string line = read_line(editor, terminal, capacity, block_columns, read, bells);
    require(line == reference.read_line(expected_bells), read, "the line differs from the reference's");
    require(bells == expected_bells, read, "the bell did not ring once for each run of refused keys");
  }
}

// The lines the bytes give: after a keystroke read, up to the end of the input.
std::vector<std::string> lines_of(const std::string& bytes, const Settings& settings, std::size_t capacity) {
  ScriptedTerminal terminal({bytes});
  line_editor::Editor editor(terminal, settings);
  std::vector<std::string> lines;
  if (editor.read_key() == line_editor::kEnd) return lines;
  for (int read = 1; read < kReads; ++read) {
    int bells = 0;
    lines.push_back(read_line(editor, terminal, capacity, line_editor::columns_of, read, bells));
    if (lines.back().empty()) break;
  }
  return lines;
}

void run_bytes(const std::uint8_t* data, std::size_t size, const Settings& settings, std::size_t capacity) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines = lines_of(bytes, settings, capacity);
  if (settings.echo) return;
  Settings echoing = settings;
  echoing.echo = true;
  require(lines == lines_of(bytes, echoing, capacity), 0, "echo off changed a line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > kMaxInput) return -1;
  const std::size_t header = (data[0] & (kRemappedKeys | kDisabledKeys)) != 0 ? 3 : 2;
  if (size < header) return -1;
  Settings settings = settings_of(data[0], header == 3 ? data[2] : 0);
  std::size_t capacity = capacity_of(data[1]);
  if ((data[0] & kBytesMode) != 0) {
    run_bytes(data + header, size - header, settings, capacity);
  } else {
    run_keys(data + header, size - header, settings, capacity);
  }
  return 0;
}
