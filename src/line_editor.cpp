#include "line_editor.h"

#include <vector>

namespace line_editor {
namespace {

constexpr int kEscape = 27;
constexpr int kDelete = 127;

bool is_utf8_continuation(int b) { return b >= 0x80 && b <= 0xBF; }
bool is_parameter_byte(int b) { return b >= 0x30 && b <= 0x3F; }
bool is_final_byte(int b) { return b >= 0x40 && b <= 0x7E; }
bool is_control(int b) { return b < 0x20 || b == kDelete; }
bool is_parameter_or_intermediate(int b) { return b >= 0x20 && b <= 0x3F; }

int utf8_tail_length(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// How a typed byte is shown: a control character as ^X, any other byte as it is.
struct Shown {
  char text[2];
  std::size_t length;
};

Shown shown_form(unsigned char c) {
  if (c != '\t' && is_control(c)) return {{'^', static_cast<char>(c ^ 0x40)}, 2};
  return {{static_cast<char>(c), 0}, 1};
}

bool is_key(int c, int key) { return key != kDisabled && c == key; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bytes of the terminal.

int Editor::peek_byte(int timeout_ms) {
  if (lookahead_ < 0) {
    int b = port_.byte(timeout_ms);
    if (b < 0) return b;
    lookahead_ = b;
  }
  return lookahead_;
}

int Editor::take_byte(int timeout_ms) {
  int b = peek_byte(timeout_ms);
  lookahead_ = kEnd;
  return b;
}

// The next byte when it follows within the pause and is one that is wanted, taken; else kEnd,
// and the byte stays for what comes next.
int Editor::take_if(bool (*wanted)(int)) {
  int b = peek_byte(kSequencePauseMs);
  if (b < 0 || !wanted(b)) return kEnd;
  lookahead_ = kEnd;
  return b;
}

bool Editor::is_continuation(int b) const { return settings_.utf8 && is_utf8_continuation(b); }

// ---------------------------------------------------------------------------------------------
// Keys.

Editor::Key Editor::next_key(int timeout_ms) {
  int c = take_byte(timeout_ms);
  if (c == kTimedOut) return {Key::timed_out, {}, 0};
  if (c < 0) return {Key::end, {}, 0};
  if (c == kEscape) return after_escape();
  Key key{Key::character, {static_cast<unsigned char>(c)}, 1};
  take_character_tail(key);
  return key;
}

// On a UTF-8 terminal, the continuation bytes of the character that key holds the first byte of;
// a byte that cannot continue it is the next key.
void Editor::take_character_tail(Key& key) {
  if (!settings_.utf8) return;
  for (int tail = utf8_tail_length(key.text[0]); tail > 0; --tail) {
    int b = take_if(is_utf8_continuation);
    if (b < 0) return;
    key.text[key.length++] = static_cast<unsigned char>(b);
  }
}

// What follows an Esc within the pause decides what the Esc was.
Editor::Key Editor::after_escape() {
  const Key sequence{Key::sequence, {}, 0};
  bool alt = false;  // Esc Esc: Alt and the key that the second Esc begins
  int next = peek_byte(kSequencePauseMs);
  for (; next == kEscape; next = peek_byte(kSequencePauseMs)) {
    lookahead_ = kEnd;
    alt = true;
  }
  if (next < 0 || is_control(next)) {  // a control character is a key of its own
    return alt ? sequence : Key{Key::escape, {kEscape}, 1};
  }
  lookahead_ = kEnd;
  if (next == '[') {
    Key key = control_sequence();
    return alt ? sequence : key;
  }
  if (next == 'O') {
    while (take_if(is_parameter_byte) >= 0) {
    }
    take_if(is_final_byte);
    return sequence;
  }
  Key with_alt{Key::character, {static_cast<unsigned char>(next)}, 1};
  take_character_tail(with_alt);
  return sequence;
}

// After Esc [: the parameters and intermediates, then the final byte; or the Linux console's
// function key (Esc [ [ A). ECMA-48 puts the parameters first; a sequence that mixes them is
// taken whole all the same. The bracketed paste's markers are told by their parameters.
Editor::Key Editor::control_sequence() {
  const Key sequence{Key::sequence, {}, 0};
  if (take_if([](int b) { return b == '['; }) >= 0) {
    take_if(is_final_byte);
    return sequence;
  }
  char parameters[3] = {};
  std::size_t count = 0;
  bool intermediates = false;
  for (int b; (b = take_if(is_parameter_or_intermediate)) >= 0;) {
    if (is_parameter_byte(b) && !intermediates && count < sizeof parameters) {
      parameters[count] = static_cast<char>(b);
    }
    intermediates = intermediates || !is_parameter_byte(b);
    ++count;
  }
  const bool marker = take_if(is_final_byte) == '~' && !intermediates && count == 3 && parameters[0] == '2' &&
                      parameters[1] == '0' && (parameters[2] == '0' || parameters[2] == '1');
  return marker ? Key{Key::paste_marker, {}, 0} : sequence;
}

int Editor::read_key() {
  for (;;) {
    Key key = next_key(kForever);
    switch (key.kind) {
      case Key::character: return key.text[0];
      case Key::escape: return kEscape;
      case Key::sequence: return 0;  // a key without a character
      case Key::paste_marker: continue;
      case Key::timed_out:
      case Key::end: return kEnd;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The screen.

int Editor::column_after(int at, const char* text, std::size_t length) const {
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r') {
      at = 0;
    } else if (c == '\t') {
      at = (at | 7) + 1;
    } else if (c == '\b') {
      at -= at > 0 ? 1 : 0;
    } else if (!is_control(c) && !is_continuation(c)) {
      ++at;
    }
  }
  return at;
}

void Editor::note_output(const char* text, std::size_t length) {
  column_ = column_after(column_, text, length);
}

void Editor::show(const char* text, std::size_t length) {
  if (!settings_.echo) return;
  port_.echo(text, length);
  note_output(text, length);
  awaited_ = 0;  // a control character ends a character cut short
}

void Editor::show_typed(unsigned char c) {
  Shown form = shown_form(c);
  show(form.text, form.length);
}

// A typed character takes one column, whatever its bytes (a terminal shows a byte that is no
// valid UTF-8 as a character of its own); a control character two, as ^X; a tab goes on to the
// next tab stop.
void Editor::show_character(const unsigned char* bytes, std::size_t length) {
  if (length == 1 && is_control(bytes[0])) {
    show_typed(bytes[0]);
    return;
  }
  if (!settings_.echo) return;
  port_.echo(reinterpret_cast<const char*>(bytes), length);
  ++column_;
  int awaited = settings_.utf8 ? utf8_tail_length(bytes[0]) - static_cast<int>(length - 1) : 0;
  awaited_ = awaited > 0 ? awaited : 0;
}

// On a UTF-8 terminal a character cut short (its continuation bytes did not follow at once) is
// still awaited by the terminal: a continuation byte typed next, with nothing shown between, is
// part of it on the screen and so in the line. True when c is such a byte, now shown.
bool Editor::continues_the_character(unsigned char c) {
  if (!settings_.echo || awaited_ == 0 || !is_utf8_continuation(c)) return false;
  port_.echo(reinterpret_cast<const char*>(&c), 1);
  --awaited_;
  return true;
}

// ---------------------------------------------------------------------------------------------
// The typed line.

class LineEdit {
 public:
  LineEdit(Editor& editor, unsigned char* line, std::size_t capacity)
      : editor_(editor), keys_(editor.settings_), line_(line), capacity_(capacity) {}

  std::size_t edit();

 private:
  using Key = Editor::Key;

  enum class Done { nothing, edit, line };
  Done control_key(int c);
  bool is_signal_key(int c, SignalKey& key) const;
  bool is_flow_control(int c) const {
    return keys_.flow_control && (is_key(c, keys_.start) || is_key(c, keys_.stop));
  }
  void erase_character();
  void erase_word();
  void send_signal(int c, SignalKey key);
  void show_again();
  void show_typed(std::size_t offset, std::size_t length);
  void insert(const Key& key);

  Editor& editor_;
  const Settings& keys_;
  unsigned char* line_;
  std::size_t capacity_;
  std::size_t length_ = 0;
  bool refusing_ = false;  // the last key was refused: a run of them rings the bell once

  // The line's characters as they were typed, each where it begins in the line and on the
  // screen, so that an erase takes what was typed as one character, from where it was shown.
  struct Typed {
    std::size_t offset;
    int column;
    bool tab;
  };
  std::vector<Typed> typed_;
};

std::size_t LineEdit::edit() {
  for (;;) {
    Key key = editor_.next_key(refusing_ ? kSequencePauseMs : kForever);
    switch (key.kind) {
      case Key::end: return length_;                     // ended: what was typed, then the end
      case Key::timed_out: refusing_ = false; continue;  // a pause ends a run of refused keys
      case Key::sequence:
      case Key::paste_marker: continue;  // a cursor or function key edits nothing
      case Key::escape:
      case Key::character: break;
    }
    Done done = key.length == 1 && key.text[0] != kEscape ? control_key(key.text[0]) : Done::nothing;
    if (done == Done::line) return length_;
    if (done == Done::edit) {
      refusing_ = false;
    } else {
      insert(key);
    }
  }
}

// What a key that edits did: the line is complete, or it edited it; nothing: not such a key.
LineEdit::Done LineEdit::control_key(int c) {
  if (c == '\r' || c == '\n') {
    line_[length_++] = '\n';
    editor_.show("\n", 1);
    return Done::line;
  }
  if (is_key(c, keys_.end_of_input)) return Done::line;
  if (SignalKey key{}; is_signal_key(c, key)) {
    send_signal(c, key);
  } else if (c == kDelete || c == '\b' || is_key(c, keys_.erase)) {
    erase_character();
  } else if (is_key(c, keys_.kill)) {
    while (length_ > 0) erase_character();
  } else if (is_key(c, keys_.word_erase)) {
    erase_word();
  } else if (!is_flow_control(c)) {
    return Done::nothing;
  }
  return Done::edit;
}

bool LineEdit::is_signal_key(int c, SignalKey& key) const {
  if (!keys_.signal_keys) return false;
  if (is_key(c, keys_.interrupt)) {
    key = SignalKey::interrupt;
  } else if (is_key(c, keys_.quit)) {
    key = SignalKey::quit;
  } else if (is_key(c, keys_.suspend)) {
    key = SignalKey::suspend;
  } else {
    return false;
  }
  return true;
}

// The last character off the line, and off the screen: the columns it took, or for a tab the
// cursor back to where it began.
void LineEdit::erase_character() {
  if (typed_.empty()) return;
  Typed last = typed_.back();
  typed_.pop_back();
  for (int width = editor_.column_ - last.column; width > 0; --width) {
    if (last.tab) {
      editor_.show("\b", 1);
    } else {
      editor_.show("\b \b", 3);
    }
  }
  length_ = last.offset;
}

void LineEdit::erase_word() {
  auto blank = [this] { return line_[length_ - 1] == ' ' || line_[length_ - 1] == '\t'; };
  while (length_ > 0 && blank()) erase_character();
  while (length_ > 0 && !blank()) erase_character();
}

// As a terminal does: the key shown, the typed input dropped (unless the settings keep it), then
// the signal. A stop (or a signal that is ignored) comes back here. Editing goes on on the next
// row, where a kept line is shown again, so that the screen shows what the read takes.
void LineEdit::send_signal(int c, SignalKey key) {
  editor_.show_typed(static_cast<unsigned char>(c));
  editor_.show("\n", 1);
  if (!keys_.keep_input_on_signal) {
    length_ = 0;
    typed_.clear();
    editor_.lookahead_ = kEnd;
    editor_.port_.discard_input();
  }
  editor_.port_.signal_key(key);
  show_again();
}

// The line's characters shown again from the cursor on.
void LineEdit::show_again() {
  std::vector<Typed> before;
  before.swap(typed_);
  for (std::size_t i = 0; i < before.size(); ++i) {
    std::size_t end = i + 1 < before.size() ? before[i + 1].offset : length_;
    show_typed(before[i].offset, end - before[i].offset);
  }
}

// The character at line_[offset] shown and noted where it stands: on a UTF-8 terminal a lone
// continuation byte right behind a character cut short is part of it on the screen.
void LineEdit::show_typed(std::size_t offset, std::size_t length) {
  if (length == 1 && !typed_.empty() && editor_.continues_the_character(line_[offset])) return;
  typed_.push_back({offset, editor_.column_, length == 1 && line_[offset] == '\t'});
  editor_.show_character(line_ + offset, length);
}

// A character whole, while there is room for it and the line end; otherwise it is refused, and
// the first of a run of refused characters rings the bell.
void LineEdit::insert(const Key& key) {
  if (length_ + key.length >= capacity_) {
    if (!refusing_) editor_.show("\a", 1);
    refusing_ = true;
    return;
  }
  refusing_ = false;
  std::size_t offset = length_;
  for (std::size_t i = 0; i < key.length; ++i) line_[length_++] = key.text[i];
  show_typed(offset, key.length);
}

std::size_t Editor::read_line(unsigned char* line, std::size_t capacity) {
  if (capacity == 0) return 0;
  return LineEdit(*this, line, capacity).edit();
}

}  // namespace line_editor
