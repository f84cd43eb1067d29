// Fuzzes the line editor as the program uses it: a keystroke read, then typed lines, each behind
// a prompt, over a terminal held in memory. The first byte picks the terminal's settings and the
// mode, the second the line's capacity.
//
// Keys mode: the rest of the input is read as a list of keys (characters, control keys, the
// sequences of cursor, function and Alt keys, a paste's markers, Esc alone, pauses), sent to the
// editor as the bytes a terminal sends for them. A reference model, written apart from the
// editor, works on the keys themselves and says what each read must give: the key's code, or the
// line, which never holds a byte of a key's sequence, and how often the bell rings.
//
// Bytes mode: the rest of the input is sent as it stands, in one burst.
//
// In both, every line must be what the screen shows: the echo, played on a model of a terminal's
// rows (a UTF-8 terminal decoding as such terminals do), must show the prompt and the line as
// the line's characters are shown (a control character as ^X, a tab to the next stop), and
// nothing after it, on the row where the line was typed (rows before it hold lines that a
// signal key dropped); no erase may go back into the prompt; and no line may be longer than the
// capacity allows.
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
// A terminal's row: cells of one character each (a UTF-8 character whole on a UTF-8 terminal),
// a cursor, and the bells rung.

class Row {
 public:
  explicit Row(bool utf8) : utf8_(utf8) {}

  // Plays bytes the way a terminal shows them, a line feed ending the row; false for a byte a
  // line's echo must not hold.
  bool play(const std::string& bytes) {
    for (char ch : bytes) {
      auto c = static_cast<unsigned char>(ch);
      if (c < 0x20) awaited_ = 0;  // a control character ends a character cut short
      if (c == '\n') continue;     // the end of the row
      if (c == '\a') {
        ++bells_;
      } else if (c == '\b') {
        if (cursor_ > 0) --cursor_;
        lowest_ = std::min(lowest_, cursor_);
      } else if (c == '\t') {
        cursor_ = (cursor_ | 7) + 1;
      } else if (c < 0x20 || c == 0x7F) {
        return false;
      } else {
        put(c);
      }
    }
    return true;
  }

  // As the row shows it: blanks and cells never written alike, trailing blanks left out.
  std::string text() const {
    std::string shown;
    for (const std::string& cell : cells_) shown += cell.empty() ? " " : cell;
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
  }
  std::size_t cursor() const { return cursor_; }
  std::size_t lowest() const { return lowest_; }  // the cursor's leftmost column
  int bells() const { return bells_; }

 private:
  // A UTF-8 terminal decodes: a continuation byte that the character before still awaits is part
  // of it; any other byte begins a character (one that is no valid UTF-8 shows as a character
  // of its own).
  void put(unsigned char c) {
    if (utf8_ && is_continuation(c) && awaited_ > 0 && cursor_ > 0) {
      cells_[cursor_ - 1].push_back(static_cast<char>(c));
      --awaited_;
      return;
    }
    if (cells_.size() <= cursor_) cells_.resize(cursor_ + 1);
    cells_[cursor_++] = std::string(1, static_cast<char>(c));
    awaited_ = utf8_ ? utf8_tail_length(c) : 0;
  }

  bool utf8_;
  int awaited_ = 0;  // continuation bytes the last character still awaits
  std::size_t lowest_ = SIZE_MAX;
  std::vector<std::string> cells_;
  std::size_t cursor_ = 0;
  int bells_ = 0;
};

bool is_ascii(const std::string& line) {
  for (char c : line) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string without_blanks(const std::string& text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ') kept.push_back(c);
  }
  return kept;
}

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
void check_screen(const std::string& line, const std::string& echo, bool utf8, bool whole_keys, int read) {
  std::vector<std::string> rows(1);
  for (char c : echo) {
    rows.back().push_back(c);
    if (c == '\n') rows.emplace_back();
  }
  const bool entered = !line.empty() && line.back() == '\n';
  require(!entered || (rows.size() >= 2 && rows.back().empty()), read, "the line end is not shown last");
  std::size_t at = rows.size() - (entered ? 2 : 1);
  const std::string before = at == 0 ? kPrompt : "";
  Row screen(utf8), expected(utf8);
  screen.play(before);
  expected.play(before);
  require(screen.play(rows[at]), read, "the echo holds a raw control character");
  require(screen.lowest() >= before.size(), read, "an erase went back into the prompt");
  expected.play(shown_form(line));
  // Typed bytes that are no whole UTF-8 characters show as characters of their own, one for each
  // typed key, as they came: replayed at once, the line's bytes may decode otherwise (a lead byte,
  // an erased key, a continuation byte), and a tab after them may end elsewhere. There the
  // characters shown are compared, not where they stand.
  const bool layout = !utf8 || whole_keys || is_ascii(line);
  std::string got = layout ? screen.text() : without_blanks(screen.text());
  std::string want = layout ? expected.text() : without_blanks(expected.text());
  if (got != want) {
    std::fprintf(stderr, "screen:   \"%s\"\nexpected: \"%s\"\n", got.c_str(), want.c_str());
    fail(read, "the screen does not show the line delivered");
  }
  if (layout) require(screen.cursor() == expected.cursor(), read, "the cursor is not behind the line");
}

// ---------------------------------------------------------------------------------------------
// Keys, and the bytes a terminal sends for them.

struct Key {
  enum Kind { character, control, sequence, marker, pause } kind;
  std::string bytes;  // of the character, or the control character
};

class KeyMaker {
 public:
  KeyMaker(const std::uint8_t* data, std::size_t size, bool utf8) : data_(data), size_(size), utf8_(utf8) {}

  bool more() const { return at_ < size_; }

  void make(std::vector<Key>& keys) {
    switch (next() % 12) {
      case 0:
      case 1:
      case 2:
      case 3: keys.push_back({Key::character, std::string(1, printable())}); break;
      case 4: keys.push_back({Key::control, std::string(1, control())}); break;
      case 5: keys.push_back({Key::character, character()}); break;
      case 6: keys.push_back(control_sequence()); break;
      case 7: keys.push_back({Key::sequence, ss3()}); break;
      case 8: keys.push_back({Key::sequence, alt()}); break;
      case 9: keys.push_back({Key::marker, next() % 2 == 0 ? "\x1b[200~" : "\x1b[201~"}); break;
      case 10:  // Esc alone: a pause, or a control character, after it
        keys.push_back({Key::character, "\x1b"});
        if (next() % 2 == 0) {
          keys.push_back({Key::pause, ""});
        } else {
          keys.push_back({Key::control, std::string(1, control())});
        }
        break;
      default: keys.push_back({Key::pause, ""}); break;
    }
  }

 private:
  unsigned char next() { return at_ < size_ ? data_[at_++] : 0; }
  char printable() { return static_cast<char>(0x20 + next() % 95); }
  char control() {
    static const char kControls[] = "\r\n\x04\x7f\b\x15\x17\x03\x1c\x1a\x11\x13\x01\t\x1f";
    return kControls[next() % (sizeof kControls - 1)];
  }

  // A UTF-8 character of two, three or four bytes; on a Latin-1 terminal a byte 0x80-0xFF.
  std::string character() {
    unsigned char b = next();
    if (!utf8_) return std::string(1, static_cast<char>(0x80 | b));
    auto tail = [this] { return static_cast<char>(0x80 | (next() & 0x3F)); };
    switch (b % 3) {
      case 0: return {static_cast<char>(0xC2 + b % 30), tail()};
      case 1: return {static_cast<char>(0xE1 + b % 12), tail(), tail()};
      default: return {static_cast<char>(0xF1 + b % 3), tail(), tail(), tail()};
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
      case 1: return "\x1b" + character();
      default: return "\x1b" + control_sequence().bytes;
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool utf8_;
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

  // The line, and the bells rung while it was typed.
  std::string read_line(int& bells) {
    std::vector<std::string> line;
    bool refusing = false;
    bells = 0;
    while (at_ < keys_.size()) {
      const Key& key = keys_[at_++];
      if (key.kind == Key::pause) refusing = false;
      if (key.kind != Key::character && key.kind != Key::control) continue;
      if (key.kind == Key::control) {
        Effect effect = edit(key.bytes[0], line);
        if (effect == Effect::line_end) return joined(line);
        if (effect == Effect::edited) {
          refusing = false;
          continue;
        }
      }
      if (size_of(line) + key.bytes.size() >= capacity_) {
        if (!refusing) ++bells;
        refusing = true;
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

Settings settings_of(std::uint8_t b) {
  Settings settings;
  settings.utf8 = (b & 1) != 0;
  settings.signal_keys = (b & 2) != 0;
  settings.flow_control = (b & 4) != 0;
  settings.keep_input_on_signal = (b & 8) != 0;
  return settings;
}

std::size_t capacity_of(std::uint8_t b) { return b < 0x80 ? 2 + b % 64 : 512; }

// One line read by the editor, its echo checked against what it delivered.
std::string read_line(line_editor::Editor& editor, ScriptedTerminal& terminal, std::size_t capacity,
                      bool whole_keys, int read, int& bells) {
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
  check_screen(line, echo, editor.settings().utf8, whole_keys, read);
  Row screen(editor.settings().utf8);
  screen.play(echo);
  bells = screen.bells();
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
    std::string line = read_line(editor, terminal, capacity, true, read, bells);
    require(line == reference.read_line(expected_bells), read, "the line differs from the reference's");
    require(bells == expected_bells, read, "the bell did not ring once for each run of refused keys");
  }
}

void run_bytes(const std::uint8_t* data, std::size_t size, const Settings& settings, std::size_t capacity) {
  ScriptedTerminal terminal({std::string(reinterpret_cast<const char*>(data), size)});
  line_editor::Editor editor(terminal, settings);
  if (editor.read_key() == line_editor::kEnd) return;
  for (int read = 1; read < kReads; ++read) {
    int bells = 0;
    if (read_line(editor, terminal, capacity, false, read, bells).empty()) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > kMaxInput) return -1;
  Settings settings = settings_of(data[0]);
  std::size_t capacity = capacity_of(data[1]);
  if ((data[0] & 0x10) != 0) {
    run_bytes(data + 2, size - 2, settings, capacity);
  } else {
    run_keys(data + 2, size - 2, settings, capacity);
  }
  return 0;
}
