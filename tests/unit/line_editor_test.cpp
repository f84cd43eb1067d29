// The line editor over a terminal held in memory: the keys it decodes, the lines it edits and
// shows, the line's limit, the signal keys, and the bytes one read leaves to the next.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "line_editor.h"
#include "scripted_terminal.h"

namespace {

using line_editor::Editor;
using line_editor::Settings;
using line_editor::SignalKey;

void latin1(Settings& s) { s.utf8 = false; }

template <typename Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr auto by_name = [](const auto& info) { return std::string(info.param.name); };

// ---------------------------------------------------------------------------------------------
// The keystroke read: the codes of the keys, to the end of the input.

struct KeyCase {
  const char* name;
  std::vector<std::string> bursts;
  std::vector<int> codes;
  void (*adjust)(Settings&) = nullptr;
};

std::vector<int> codes_read(const KeyCase& c) {
  ScriptedTerminal terminal(c.bursts);
  Settings settings;
  if (c.adjust != nullptr) c.adjust(settings);
  Editor editor(terminal, settings);
  std::vector<int> codes;
  for (int code = editor.read_key(); code != line_editor::kEnd; code = editor.read_key()) {
    codes.push_back(code);
    if (codes.size() > 64) break;
  }
  EXPECT_EQ(terminal.shown(), "") << "the keystroke read echoed";
  return codes;
}

class KeyDecoding : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoding, GivesTheCodesOfTheKeys) { EXPECT_EQ(codes_read(GetParam()), GetParam().codes); }

const KeyCase kKeyCases[] = {
    {"PlainKeysOneByOne", {"y1\r\x03"}, {'y', '1', 13, 3}},
    {"EscapeAloneBeforeAPause", {"\x1b", "x"}, {27, 'x'}},
    {"EscapeAtTheEnd", {"\x1b"}, {27}},
    // Esc and a control character: Esc, then the control character as itself.
    {"EscapeThenEnter", {"\x1b\r"}, {27, 13}},
    {"EscapeThenInterrupt", {"\x1b\x03"}, {27, 3}},
    {"EscapeThenDelete", {"\x1b\x7f"}, {27, 127}},
    {"EscapeThenNul", {std::string("\x1b\0", 2)}, {27, 0}},
    // CSI: parameters 0x30-0x3F, intermediates 0x20-0x2F, a final byte 0x40-0x7E.
    {"CursorKey", {"\x1b[Ax"}, {0, 'x'}},
    {"CsiWithParameters", {"\x1b[1;5Dx"}, {0, 'x'}},
    {"CsiWithPrivateParameters", {"\x1b[?25;<>=hx"}, {0, 'x'}},
    {"CsiWithAnIntermediate", {"\x1b[2 qx"}, {0, 'x'}},
    {"FunctionKeyWithTilde", {"\x1b[15~x"}, {0, 'x'}},
    {"LinuxConsoleFunctionKey", {"\x1b[[Ax"}, {0, 'x'}},
    {"CsiCutShortByAPause", {"\x1b[1", "5x"}, {0, '5', 'x'}},
    {"CsiCutShortByAControlCharacter", {"\x1b[1;\r"}, {0, 13}},
    {"AltAndLeftBracketAlone", {"\x1b["}, {0}},
    // SS3, with xterm's modifier parameters.
    {"Ss3CursorKey", {"\x1bOAx"}, {0, 'x'}},
    {"Ss3WithAModifier", {"\x1bO5Dx"}, {0, 'x'}},
    {"Ss3ShiftF1", {"\x1bO2Px"}, {0, 'x'}},
    {"AltAndCapitalOAlone", {"\x1bO", "x"}, {0, 'x'}},
    // Alt: Esc and a character, or Esc Esc and a key's sequence.
    {"AltAndALetter", {"\x1bxy"}, {0, 'y'}},
    {"AltAndASpace", {"\x1b y"}, {0, 'y'}},
    {"AltAndAUtf8Character", {"\x1b\xc3\xa9y"}, {0, 'y'}},
    {"AltAndACursorKey", {"\x1b\x1b[Dx"}, {0, 'x'}},
    {"AltAndAnSs3Key", {"\x1b\x1bOPx"}, {0, 'x'}},
    {"AltAndEscape", {"\x1b\x1b", "x"}, {0, 'x'}},
    {"AltAndEscapeThenEnter", {"\x1b\x1b\r"}, {0, 13}},
    // A bracketed paste's markers are no keys; other parameters are.
    {"PasteMarkersSkipped", {"\x1b[200~ab\x1b[201~", "c"}, {'a', 'b', 'c'}},
    {"OnlyMarkersThenTheEnd", {"\x1b[200~\x1b[201~"}, {}},
    {"NotAMarker", {"\x1b[202~\x1b[2000~\x1b[20~x"}, {0, 0, 0, 'x'}},
    // UTF-8: a character gives its lead byte and is consumed whole.
    {"Utf8Characters", {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80x"}, {0xc3, 0xe2, 0xf0, 'x'}},
    {"Utf8LeadThenANonContinuation", {"\xc3z\xe2\x82y"}, {0xc3, 'z', 0xe2, 'y'}},
    {"Utf8InvalidLeadStandsAlone", {"\xc0\x80\xff"}, {0xc0, 0x80, 0xff}},
    // The second byte's range leaves out overlong forms, surrogates and code points above U+10FFFF.
    {"Utf8OverlongFormIsNoCharacter",
     {"\xe0\x9f\xbf\xf0\x8f\xbf\xbf"},
     {0xe0, 0x9f, 0xbf, 0xf0, 0x8f, 0xbf, 0xbf}},
    {"Utf8SurrogateIsNoCharacter", {"\xed\xa0\x80x"}, {0xed, 0xa0, 0x80, 'x'}},
    {"Utf8AboveTheLastCodePoint", {"\xf4\x90\x80\x80"}, {0xf4, 0x90, 0x80, 0x80}},
    {"Utf8EdgesOfTheRanges",
     {"\xe0\xa0\x80\xed\x9f\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
     {0xe0, 0xed, 0xf0, 0xf4}},
    {"Utf8CharacterCutByAPause", {"\xc3", "\xa9"}, {0xc3, 0xa9}},
    // Latin-1: every byte is a key.
    {"Latin1EveryByteAKey", {"\xc3\xa9\xb0"}, {0xc3, 0xa9, 0xb0}, latin1},
    {"Latin1AltAndAByte", {"\x1b\xe9z"}, {0, 'z'}, latin1},
};

INSTANTIATE_TEST_SUITE_P(LineEditor, KeyDecoding, testing::ValuesIn(kKeyCases), by_name);

// ---------------------------------------------------------------------------------------------
// Typed lines: what is delivered and what is shown. The prompt before the line ends in column 15,
// so that a tab's width shows.

struct LineCase {
  const char* name;
  std::vector<std::string> bursts;
  std::string line;   // delivered
  std::string shown;  // the echo
  void (*adjust)(Settings&) = nullptr;
};

const std::string kRubOut = "\b \b";

std::string rub_outs(int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += kRubOut;
  return all;
}

struct Edited {
  std::string line;
  std::string shown;
  std::vector<SignalKey> signals;
};

Edited edit_line(const std::vector<std::string>& bursts, void (*adjust)(Settings&),
                 std::size_t capacity = 512) {
  ScriptedTerminal terminal(bursts);
  Settings settings;
  if (adjust != nullptr) adjust(settings);
  Editor editor(terminal, settings);
  const char prompt[] = "E * 10^5 (mPa):";
  editor.note_output(prompt, sizeof prompt - 1);
  std::vector<unsigned char> line(capacity);
  std::size_t length = editor.read_line(line.data(), line.size());
  EXPECT_LE(length, capacity);
  return {std::string(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(length)), terminal.shown(),
          terminal.signals()};
}

class LineEditing : public testing::TestWithParam<LineCase> {};

TEST_P(LineEditing, DeliversTheLineTheScreenShows) {
  const LineCase& c = GetParam();
  Edited edited = edit_line(c.bursts, c.adjust);
  EXPECT_EQ(edited.line, c.line);
  EXPECT_EQ(edited.shown, c.shown);
}

const LineCase kLineCases[] = {
    {"EnterEndsTheLine", {"2.06 1\r"}, "2.06 1\n", "2.06 1\n"},
    {"LineFeedEndsItToo", {"7\n8"}, "7\n", "7\n"},
    {"EndOfInputKeyHandsOnWhatWasTyped", {"2.0\x04"}, "2.0", "2.0"},
    {"EndOfInputKeyOnAnEmptyLine", {"\x04"}, "", ""},
    {"TheEndOfTheTerminal", {"2.0"}, "2.0", "2.0"},
    {"EraseKeys", {"2.x\x7fy\b0\r"}, "2.0\n", "2.x" + kRubOut + "y" + kRubOut + "0\n"},
    {"EraseOnAnEmptyLine",
     {"\x7f\x7f"
      "5\r"},
     "5\n",
     "5\n"},
    {"EraseTakesAUtf8CharacterWhole", {"2\xe2\x82\xac\x7f\r"}, "2\n", "2\xe2\x82\xac" + kRubOut + "\n"},
    // Bytes that are no UTF-8 character are refused, one bell for a run of them, so that a later
    // erase takes what the screen shows.
    {"AStrayContinuationByteIsRefused", {"a\x80\x7f\r"}, "\n", "a\a" + kRubOut + "\n"},
    {"BytesThatBeginNoCharacterAreRefused",
     {"1\xff\xc0\xf5\xfe"
      "2\r"},
     "12\n",
     "1\a2\n"},
    {"ALeadByteBeforeANonContinuationIsRefused",
     {"1\xc3"
      "2\xe4\xb8 \r"},
     "12 \n",
     "1\a2\a \n"},
    {"ACharacterCutShortAndItsTailAreRefused", {"1\xe2\x1b[D\x82\xac\x7f\r"}, "\n", "1\a" + kRubOut + "\n"},
    {"ACharacterCutByAPauseIsRefused", {"1\xe4", "\xb8\xad", "\r"}, "1\n", "1\a\a\n"},
    {"OverlongSurrogateAndTooLargeFormsAreRefused",
     {"1\xe0\x80\x80\xed\xa0\x80\xf4\x90\x80\x80\xc1\xbf"
      "2\r"},
     "12\n",
     "1\a2\n"},
    {"AC1ControlIsRefused",
     {"1\xc2\x9b"
      "2\r"},
     "12\n",
     "1\a2\n"},
    {"EchoOffRefusesWithoutABell",
     {"1\xff"
      "2\r"},
     "12\n",
     "",
     [](Settings& s) { s.echo = false; }},
    {"Latin1TakesEveryByte", {"\xff\x80\xc3\r"}, "\xff\x80\xc3\n", "\xff\x80\xc3\n", latin1},
    // Wide characters take two columns, and an erase takes both; a combining character joins the
    // character before it, and goes with it.
    {"EraseTakesBothColumnsOfAWideCharacter",
     {"2\xe4\xb8\xad\x7f\r"},
     "2\n",
     "2\xe4\xb8\xad" + rub_outs(2) + "\n"},
    {"AnEmojiTakesTwoColumns", {"\xf0\x9f\x98\x80\x7f\r"}, "\n", "\xf0\x9f\x98\x80" + rub_outs(2) + "\n"},
    {"FullwidthFormsTakeTwoColumns", {"\xef\xbc\x95\x7f\r"}, "\n", "\xef\xbc\x95" + rub_outs(2) + "\n"},
    {"WordEraseTakesWideCharacters",
     {"1 \xe4\xb8\xad\xe6\x96\x87\x17\r"},
     "1 \n",
     "1 \xe4\xb8\xad\xe6\x96\x87" + rub_outs(4) + "\n"},
    {"ACombiningMarkIsErasedWithItsBase", {"5\xcc\x81\x7f\r"}, "\n", "5\xcc\x81" + kRubOut + "\n"},
    {"MarksOnAWideCharacter",
     {"1\xe4\xb8\xad\xcc\x81\xe2\x83\x9d\x7f\r"},
     "1\n",
     "1\xe4\xb8\xad\xcc\x81\xe2\x83\x9d" + rub_outs(2) + "\n"},
    {"AZeroWidthJoinerJoinsTheCharacterBefore",
     {"\xf0\x9f\x91\xa8\xe2\x80\x8d\x7f\r"},
     "\n",
     "\xf0\x9f\x91\xa8\xe2\x80\x8d" + rub_outs(2) + "\n"},
    {"KillTakesEveryColumn",
     {"a\xe4\xb8\xad\xcc\x81\x15\r"},
     "\n",
     "a\xe4\xb8\xad\xcc\x81" + rub_outs(3) + "\n"},
    {"AMarkAtTheStartOfTheLineIsRefused",
     {"\xcc\x81"
      "5\r"},
     "5\n",
     "\a5\n"},
    {"AMarkAfterATabIsRefused", {"\t\xcc\x81\r"}, "\t\n", "\t\a\n"},
    {"AMarkOnAControlCharacterGoesWithIt", {"\x01\xcc\x81\x7f\r"}, "\n", "^A\xcc\x81" + rub_outs(2) + "\n"},
    // The prompt ends in column 15: the wide character takes 15 and 16, the tab goes on to 24.
    {"ATabStopsAfterTheWideCharactersColumns",
     {"\xe4\xb8\xad\t\x7f\r"},
     "\xe4\xb8\xad\n",
     "\xe4\xb8\xad\t" + std::string(7, '\b') + "\n"},
    {"Latin1EraseTakesOneByte", {"3.5\xb0\x7f\r"}, "3.5\n", "3.5\xb0" + kRubOut + "\n", latin1},
    {"Latin1ContinuationBytesAreColumns",
     {"\xc3\xa9\x7f\x7f\r"},
     "\n",
     "\xc3\xa9" + rub_outs(2) + "\n",
     latin1},
    {"ControlCharacterShownAndErasedAsTwoColumns", {"\x01\x7f\r"}, "\n", "^A" + rub_outs(2) + "\n"},
    {"TabErasedBackToWhereItBegan", {"2\t\x7f\r"}, "2\n", "2\t" + std::string(8, '\b') + "\n"},
    {"KillErasesTheLine",
     {"9.9 5\x15"
      "1\r"},
     "1\n",
     "9.9 5" + rub_outs(5) + "1\n"},
    {"WordEraseTakesTheLastWordAndTheBlanksAfterIt", {"1 22  \x17\r"}, "1 \n", "1 22  " + rub_outs(4) + "\n"},
    {"OtherEraseKey", {"ab#\r"}, "a\n", "ab" + kRubOut + "\n", [](Settings& s) { s.erase = '#'; }},
    {"DisabledKillKeyIsACharacter",
     {"a\x15\r"},
     "a\x15\n",
     "a^U\n",
     [](Settings& s) { s.kill = line_editor::kDisabled; }},
    {"EchoOff",
     {"2.x\x7f"
      "0\r"},
     "2.0\n",
     "",
     [](Settings& s) { s.echo = false; }},
    // Keys' sequences and a paste's markers edit nothing.
    {"SequencesEditNothing", {"2\x1b[D\x1b[1;5C\x1bOA\x1bO5D\x1b\x1b[D\x1bx\x1b[[A.0\r"}, "2.0\n", "2.0\n"},
    {"PasteMarkersEditNothing", {"\x1b[200~1 2\x1b[201~\r"}, "1 2\n", "1 2\n"},
    {"SequenceCutByAPauseLeavesTheRestAsText", {"1\x1b[", "5\r"}, "15\n", "15\n"},
    // Esc alone is a character; before a control character that character is itself.
    {"EscapeAloneIsAControlCharacter", {"1\x1b", "\r"}, "1\x1b\n", "1^[\n"},
    {"EscapeThenEnter", {"1\x1b\r"}, "1\x1b\n", "1^[\n"},
    {"EscapeThenDelete", {"1\x1b\x7f\r"}, "1\n", "1^[" + rub_outs(2) + "\n"},
    // Flow control, as the terminal's IXON says.
    {"FlowControlKeysAreNoInput",
     {"1\x13\x11"
      "2\r"},
     "12\n",
     "12\n",
     [](Settings& s) { s.flow_control = true; }},
    {"WithoutFlowControlTheyAreCharacters", {"1\x13\r"}, "1\x13\n", "1^S\n"},
    {"SignalKeysOffAreCharacters",
     {"1\x03\r"},
     "1\x03\n",
     "1^C\n",
     [](Settings& s) { s.signal_keys = false; }},
};

INSTANTIATE_TEST_SUITE_P(LineEditor, LineEditing, testing::ValuesIn(kLineCases), by_name);

// ---------------------------------------------------------------------------------------------
// The limit: capacity - 1 bytes and the line end. A character that does not fit is refused
// whole; a run of refused keys rings the bell once, and a pause ends the run.

struct LimitCase {
  const char* name;
  std::vector<std::string> bursts;
  std::string line;
  std::string shown;
};

class LineLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(LineLimit, RefusesWholeCharactersWithABellARun) {
  const LimitCase& c = GetParam();
  Edited edited = edit_line(c.bursts, nullptr, 6);  // five bytes and the line end
  EXPECT_EQ(edited.line, c.line);
  EXPECT_EQ(edited.shown, c.shown);
}

const LimitCase kLimitCases[] = {
    {"ARunRingsOnce", {"123456789\r"}, "12345\n", "12345\a\n"},
    {"ALongRunRingsOnce", {"1234" + std::string(10000, '5') + "\r"}, "12345\n", "12345\a\n"},
    {"EachRunAfterAPauseRingsAgain", {"123456", "7", "8\r"}, "12345\n", "12345\a\a\a\n"},
    {"AnEditEndsTheRun",
     {"123456\x7f"
      "67\r"},
     "12346\n",
     "12345\a" + kRubOut + "6\a\n"},
    {"ACharacterThatDoesNotFitIsRefusedWhole", {"123\xe2\x82\xac\r"}, "123\n", "123\a\n"},
    {"AFittingCharacterAfterARefusedOne", {"1234\xc3\xa9z\r"}, "1234z\n", "1234\az\n"},
    {"AControlCharacterTakesOneByte", {"1234\x01\x02\r"}, "1234\x01\n", "1234^A\a\n"},
};

INSTANTIATE_TEST_SUITE_P(LineEditor, LineLimit, testing::ValuesIn(kLimitCases), by_name);

// ---------------------------------------------------------------------------------------------
// The signal keys: the key shown, the line and the unread input dropped, the port told.

TEST(LineEditorSignalKeys, DropTheLineAndTheUnreadInputThenEditingGoesOn) {
  Edited edited = edit_line({"9.9\x03"
                             "dropped",
                             "1\x1c"
                             "dropped",
                             "\x1a", "2\r"},
                            nullptr);
  EXPECT_EQ(edited.line, "2\n");
  EXPECT_EQ(edited.shown, "9.9^C\n1^\\\n^Z\n2\n");
  EXPECT_EQ(edited.signals,
            (std::vector<SignalKey>{SignalKey::interrupt, SignalKey::quit, SignalKey::suspend}));
}

TEST(LineEditorSignalKeys, AKeptLineIsShownAgainAsWideAsBefore) {
  Edited edited = edit_line({"\xe4\xb8\xad"
                             "e\xcc\x81\x03\x7f\x7f"
                             "1\r"},
                            [](Settings& s) { s.keep_input_on_signal = true; });
  EXPECT_EQ(edited.line, "1\n");
  EXPECT_EQ(edited.shown,
            "\xe4\xb8\xad"
            "e\xcc\x81^C\n\xe4\xb8\xad"
            "e\xcc\x81" +
                kRubOut + rub_outs(2) + "1\n");
}

TEST(LineEditorSignalKeys, KeepTheLineWhenTheSettingsSaySo) {
  Edited edited = edit_line({"9.9\x03"
                             "1\r"},
                            [](Settings& s) { s.keep_input_on_signal = true; });
  EXPECT_EQ(edited.line, "9.91\n");
  EXPECT_EQ(edited.shown, "9.9^C\n9.91\n");
  EXPECT_EQ(edited.signals, std::vector<SignalKey>{SignalKey::interrupt});
}

// ---------------------------------------------------------------------------------------------
// The columns of a character, by each rule of the width table and at the edges of its ranges.

struct WidthCase {
  char32_t c;
  int columns;
};

TEST(LineEditorColumns, OfEachKindOfCharacter) {
  const WidthCase cases[] = {
      {U'A', 1},    {0x00E9, 1},  {0x00AD, 1},   {0x02FF, 1},   // below the combining marks
      {0x0300, 0},  {0x036F, 0},  {0x0370, 1},   {0x0483, 0},   // combining (Mn, Me)
      {0x0600, 0},  {0x200B, 0},  {0x200D, 0},   {0xFEFF, 0},   // format characters (Cf)
      {0xFE00, 0},  {0xFE0F, 0},  {0xE0100, 0},  {0xE01EF, 0},  // variation selectors
      {0x1100, 2},  {0x115F, 2},  {0x1160, 0},   {0x11FF, 0},   // jamo: leading wide, others none
      {0x2E80, 2},  {0x3000, 2},  {0x303E, 2},   {0x303F, 1},   // CJK punctuation
      {0x3041, 2},  {0x4E00, 2},  {0x9FFF, 2},   {0xA4C6, 2},   // kana, ideographs, Yi
      {0xAC00, 2},  {0xD7A3, 2},  {0xD7B0, 0},   {0xD7FB, 0},   // hangul
      {0xF900, 2},  {0xFF01, 2},  {0xFF60, 2},   {0xFF61, 1},   // compatibility, fullwidth forms
      {0xFFE0, 2},  {0xFFE6, 2},  {0xFFE8, 1},   {0x231A, 2},   // fullwidth signs, watch
      {0x1F300, 2}, {0x1F600, 2}, {0x1F64F, 2},  {0x1F321, 1},  // emoji, and a text-style one
      {0x1F1E6, 1}, {0x1F90C, 2}, {0x1FAF6, 2},  {0x2764, 1},   // regional indicator, heart
      {0x20000, 2}, {0x2FFFD, 2}, {0x30000, 2},  {0x3FFFD, 2},  // the ideographs' planes
      {0xE000, 1},  {0xF0000, 1}, {0x10FFFF, 1}, {0x40000, 1},  // private use, beyond
  };
  for (const WidthCase& c : cases) {
    EXPECT_EQ(line_editor::columns_of(c.c), c.columns) << std::hex << "U+" << static_cast<unsigned>(c.c);
  }
}

// ---------------------------------------------------------------------------------------------
// One read leaves what it did not use to the next, whichever it is.

TEST(LineEditorReads, TakeTheBytesInTheOrderTheyCame) {
  ScriptedTerminal terminal(
      {"\xc3z1 2\r\x1b\r"
       "3\r"});
  Editor editor(terminal);
  unsigned char line[512];
  EXPECT_EQ(editor.read_key(), 0xc3);  // the lead byte; z is no continuation
  std::size_t length = editor.read_line(line, sizeof line);
  EXPECT_EQ(std::string(line, line + length), "z1 2\n");
  EXPECT_EQ(editor.read_key(), 27);  // Esc, and the Enter after it is the next read's
  length = editor.read_line(line, sizeof line);
  EXPECT_EQ(std::string(line, line + length), "\n");
  length = editor.read_line(line, sizeof line);
  EXPECT_EQ(std::string(line, line + length), "3\n");
  EXPECT_EQ(editor.read_key(), line_editor::kEnd);
}

}  // namespace
