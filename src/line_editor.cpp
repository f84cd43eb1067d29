#include "line_editor.h"

namespace line_editor {
namespace {

constexpr int kEscape = 27;
constexpr int kDelete = 127;

bool is_utf8_continuation(int b) { return b >= 0x80 && b <= 0xBF; }
bool is_parameter_byte(int b) { return b >= 0x20 && b <= 0x3F; }
bool is_final_byte(int b) { return b >= 0x40 && b <= 0x7E; }
bool is_left_bracket(int b) { return b == '['; }

int utf8_tail_length(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

int column_after(int at, const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r') {
      at = 0;
    } else if (c == '\t') {
      at = (at | 7) + 1;
    } else if (c == '\b') {
      at -= at > 0 ? 1 : 0;
    } else if (c >= 0x20 && c != kDelete && !is_utf8_continuation(c)) {
      ++at;
    }
  }
  return at;
}

// How a typed byte is shown: a control character as ^X, any other byte as it is.
struct Shown {
  char text[2];
  std::size_t length;
};

Shown shown_form(unsigned char c) {
  if ((c < 0x20 && c != '\t') || c == kDelete) return {{'^', static_cast<char>(c ^ 0x40)}, 2};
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

// Takes the next byte when it follows within the pause and is one that is wanted.
bool Editor::take_if(bool (*wanted)(int)) {
  int b = peek_byte(kSequencePauseMs);
  if (b < 0 || !wanted(b)) return false;
  lookahead_ = kEnd;
  return true;
}

// The continuation bytes of a character; a byte that cannot continue it is the next key.
void Editor::skip_continuations(int lead) {
  for (int tail = utf8_tail_length(lead); tail > 0 && take_if(is_utf8_continuation); --tail) {
  }
}

// After an Esc: what follows at once is a key's escape sequence, or the key pressed with Alt,
// and is consumed. False when nothing follows within the pause: the Esc key alone.
bool Editor::skip_escape_sequence() {
  int next = peek_byte(kSequencePauseMs);
  if (next < 0) return false;
  lookahead_ = kEnd;
  if (next == '[') {
    take_if(is_left_bracket);  // Linux console F1..F5: ESC [ [ A
    while (take_if(is_parameter_byte)) {
    }
    take_if(is_final_byte);
  } else if (next == 'O') {
    take_if(is_final_byte);
  } else {
    skip_continuations(next);
  }
  return true;
}

int Editor::read_key() {
  int c = take_byte(kForever);
  if (c < 0) return kEnd;
  if (c == kEscape) return skip_escape_sequence() ? 0 : kEscape;  // a key without a character: 0
  skip_continuations(c);
  return c;
}

// ---------------------------------------------------------------------------------------------
// The screen.

void Editor::note_output(const char* text, std::size_t length) {
  column_ = column_after(column_, text, length);
}

void Editor::show(const char* text, std::size_t length) {
  if (!settings_.echo) return;
  port_.echo(text, length);
  note_output(text, length);
}

void Editor::show_typed(unsigned char c) {
  Shown form = shown_form(c);
  show(form.text, form.length);
}

// ---------------------------------------------------------------------------------------------
// The typed line.

class LineEdit {
 public:
  LineEdit(Editor& editor, unsigned char* line, std::size_t capacity)
      : editor_(editor),
        keys_(editor.settings_),
        line_(line),
        capacity_(capacity),
        start_column_(editor.column_) {}

  std::size_t edit();

 private:
  bool is_signal_key(int c, SignalKey& key) const;
  bool is_flow_control(int c) const {
    return keys_.flow_control && (is_key(c, keys_.start) || is_key(c, keys_.stop));
  }
  int column_at(std::size_t count) const;
  void erase_character();
  void erase_word();
  void send_signal(int c, SignalKey key);
  void insert(int c);

  Editor& editor_;
  const Settings& keys_;
  unsigned char* line_;
  std::size_t capacity_;
  std::size_t length_ = 0;
  int start_column_;
};

std::size_t LineEdit::edit() {
  for (;;) {
    int c = editor_.take_byte(kForever);
    if (c < 0) return length_;                                     // ended: what was typed, then the end
    if (c == kEscape && editor_.skip_escape_sequence()) continue;  // a cursor or function key edits nothing
    if (c == '\r' || c == '\n') {
      line_[length_++] = '\n';
      editor_.show("\n", 1);
      return length_;
    }
    if (is_key(c, keys_.end_of_input)) return length_;
    if (SignalKey key{}; is_signal_key(c, key)) {
      send_signal(c, key);
    } else if (c == kDelete || c == '\b' || is_key(c, keys_.erase)) {
      erase_character();
    } else if (is_key(c, keys_.kill)) {
      while (length_ > 0) erase_character();
    } else if (is_key(c, keys_.word_erase)) {
      erase_word();
    } else if (!is_flow_control(c)) {
      insert(c);
    }
  }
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

// The column at which the first count bytes of the line end on the screen.
int LineEdit::column_at(std::size_t count) const {
  int at = start_column_;
  for (std::size_t i = 0; i < count; ++i) {
    Shown form = shown_form(line_[i]);
    at = column_after(at, form.text, form.length);
  }
  return at;
}

// The last character, with the bytes of a UTF-8 character, off the line and off the screen.
void LineEdit::erase_character() {
  if (length_ == 0) return;
  std::size_t from = length_ - 1;
  while (from > 0 && is_utf8_continuation(line_[from])) --from;
  const bool tab = line_[from] == '\t';
  for (int width = column_at(length_) - column_at(from); width > 0; --width) {
    if (tab) {
      editor_.show("\b", 1);
    } else {
      editor_.show("\b \b", 3);
    }
  }
  length_ = from;
}

void LineEdit::erase_word() {
  auto blank = [this] { return line_[length_ - 1] == ' ' || line_[length_ - 1] == '\t'; };
  while (length_ > 0 && blank()) erase_character();
  while (length_ > 0 && !blank()) erase_character();
}

// As a terminal does: the key shown, the typed input dropped, then the signal. A stop comes back
// here.
void LineEdit::send_signal(int c, SignalKey key) {
  editor_.show_typed(static_cast<unsigned char>(c));
  if (!keys_.keep_input_on_signal) {
    length_ = 0;
    editor_.lookahead_ = kEnd;
    editor_.port_.discard_input();
  }
  editor_.port_.signal_key(key);
}

// One byte more, while one is left for the line end; the bell when the line is full.
void LineEdit::insert(int c) {
  if (length_ + 1 >= capacity_) {
    editor_.show("\a", 1);
    return;
  }
  line_[length_++] = static_cast<unsigned char>(c);
  editor_.show_typed(static_cast<unsigned char>(c));
}

std::size_t Editor::read_line(unsigned char* line, std::size_t capacity) {
  if (capacity == 0) return 0;
  return LineEdit(*this, line, capacity).edit();
}

}  // namespace line_editor
