// The program under a real pseudo-terminal: the keystroke read, the typed values with the
// program's own line editing, keys typed ahead, and the terminal's settings on every way out (a
// key, a fault, a signal, a hang-up).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "harness.h"
#include "pipe_support.h"

namespace {

using e2e::by_name;
using e2e::PrintTo;
using e2e::PtyLaunch;
using e2e::PtySession;
using e2e::same_settings;

const std::string kPrompt = "Use Standart!(1 - Y):";
const std::string kEntry = "\r\nEnter Material Parametr's:\r\nE * 10^5 (mPa):";
const std::string kLastLine = "h2 = 0.008277\r\n";

// The four blocks of the standard report, as the terminal shows them after the first prompt.
std::string report_on_screen() {
  return e2e::on_terminal(std::string(e2e::kStandardReport).substr(kPrompt.size()));
}

termios system_default_mode() {
  termios mode{};
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    tcgetattr(slave, &mode);
    close(slave);
    close(master);
  }
  return mode;
}

// Differs from the system's defaults in fields that the raw read changes or that a reset to
// "sane" settings would change, so that only restoring the saved settings brings them back.
const termios& distinctive_mode() {
  static const termios mode = [] {
    termios m = system_default_mode();
    m.c_cc[VMIN] = 3;
    m.c_cc[VTIME] = 2;
    m.c_cc[VERASE] = 8;
    m.c_iflag |= IXANY | IUTF8;  // the tests type UTF-8
    return m;
  }();
  return mode;
}

// The same on a terminal whose characters are single bytes (Latin-1): without IUTF8.
const termios& latin1_mode() {
  static const termios mode = [] {
    termios m = distinctive_mode();
    m.c_iflag &= ~static_cast<tcflag_t>(IUTF8);
    return m;
  }();
  return mode;
}

// A run ended by SIGQUIT must leave no core file behind.
void no_core_dumps() {
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

// Every session starts on a terminal in distinctive_mode(), unless the launch names another.
std::unique_ptr<PtySession> start(PtyLaunch launch = {}) {
  if (launch.mode == nullptr) launch.mode = &distinctive_mode();
  launch.in_child = [then = launch.in_child] {
    no_core_dumps();
    if (then) then();
  };
  return std::make_unique<PtySession>(launch);
}

std::unique_ptr<PtySession> start_probe(const termios* mode = nullptr) {
  PtyLaunch launch;
  launch.program = GETCH_PROBE_BINARY;
  launch.mode = mode;
  return start(launch);
}

// The state letter of /proc/<pid>/stat: 'T' when stopped.
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= line.size()) return '?';
  return line[name_end + 2];
}

// The first child of a process, or -1.
pid_t child_of(pid_t parent) {
  std::string pid = std::to_string(parent);
  std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
  pid_t child = -1;
  children >> child;
  return child;
}

bool wait_until_stopped(pid_t pid, int timeout_ms = 5000) {
  for (int waited = 0; waited < timeout_ms; waited += 5) {
    if (process_state(pid) == 'T') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The standard-values prompt is up and the keystroke read waits for the key.
void reach_first_key(PtySession& session) {
  ASSERT_TRUE(session.wait_for_raw());
  ASSERT_TRUE(session.wait_for(kPrompt));
}

// Key 1, the report, and the keystroke read of the final wait.
void reach_final_wait(PtySession& session) {
  ASSERT_NO_FATAL_FAILURE(reach_first_key(session));
  session.send("1");
  ASSERT_TRUE(session.wait_for(kLastLine)) << session.screen();
  ASSERT_TRUE(session.wait_for_raw());
}

// A key other than 1, and the first value prompt, waiting for a typed line. The terminal stays
// raw: the program edits the line itself.
void reach_first_value(PtySession& session) {
  ASSERT_NO_FATAL_FAILURE(reach_first_key(session));
  session.send("y");
  ASSERT_TRUE(session.wait_for(kEntry)) << session.screen();
  ASSERT_TRUE(session.wait_for_raw());
}

enum class Waiting { kFirstKey, kValueLine, kFinalWait };

void reach(PtySession& session, Waiting waiting) {
  switch (waiting) {
    case Waiting::kFirstKey: ASSERT_NO_FATAL_FAILURE(reach_first_key(session)); break;
    case Waiting::kValueLine: ASSERT_NO_FATAL_FAILURE(reach_first_value(session)); break;
    case Waiting::kFinalWait: ASSERT_NO_FATAL_FAILURE(reach_final_wait(session)); break;
  }
}

// The final wait holds until a key arrives; that key ends the run normally, with the terminal
// as it was before the run.
void expect_final_wait_then_normal_end(PtySession& session) {
  EXPECT_TRUE(session.wait_for_raw());
  std::string screen = session.screen();
  EXPECT_TRUE(session.stays_quiet(300)) << "the final wait did not wait";
  session.send("x");
  e2e::Outcome end = session.wait_exit();
  EXPECT_FALSE(end.timed_out);
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.out, screen) << "the final key was shown, or something followed it";
  EXPECT_TRUE(same_settings(session.settings(), session.initial_settings()));
}

// At the first value prompt: the four standard values typed on one line, then the report and the
// final wait. typed_before is what the line already shows of earlier typing.
void type_standard_values_to_the_end(PtySession& session, const std::string& typed_before = "") {
  session.send("2.06 1176 0.15 0.59\r");
  ASSERT_TRUE(session.wait_for(kLastLine)) << session.screen();
  EXPECT_EQ(session.screen(), kPrompt + kEntry + typed_before +
                                  "2.06 1176 0.15 0.59\r\nlim tek (mPa):D (m):L (m):" + report_on_screen());
  expect_final_wait_then_normal_end(session);
}

// At the keystroke read of the standard-values prompt: key 1, the report, and the final wait.
void press_1_to_the_end(PtySession& session) {
  session.send("1");
  ASSERT_TRUE(session.wait_for(kLastLine)) << session.screen();
  EXPECT_EQ(session.screen(), kPrompt + report_on_screen());
  expect_final_wait_then_normal_end(session);
}

// ---------------------------------------------------------------------------------------------
// The standard run: the prompt while the key is awaited, the report, the final wait, any key.

struct TypedKey {
  const char* name;
  const char* keys;  // what the terminal sends for it
};

class TerminalStandardRun : public testing::TestWithParam<TypedKey> {};

TEST_P(TerminalStandardRun, PromptThenReportThenAnyKeyEndsItNormallyWithTheTerminalRestored) {
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach_first_key(*session));
  EXPECT_TRUE(session->stays_quiet(200)) << "the key was not awaited";
  EXPECT_EQ(session->screen(), kPrompt);

  session->send("1");
  ASSERT_TRUE(session->wait_for(kLastLine)) << session->screen();
  ASSERT_TRUE(session->wait_for_raw());
  EXPECT_TRUE(session->stays_quiet(300)) << "the final wait did not wait";
  EXPECT_EQ(session->screen(), kPrompt + report_on_screen()) << "the key 1 was echoed";

  session->send(GetParam().keys);
  e2e::Outcome end = session->wait_exit();
  EXPECT_FALSE(end.timed_out);
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(end.out, kPrompt + report_on_screen());
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings()));
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalStandardRun,
                         testing::Values(TypedKey{"PlainLetter", "x"}, TypedKey{"CursorKey", "\x1b[A"},
                                         TypedKey{"InterruptKeyIsAKey", "\x03"},
                                         TypedKey{"SuspendKeyIsAKey", "\x1a"},
                                         TypedKey{"QuitKeyIsAKey", "\x1c"}, TypedKey{"EscapeAlone", "\x1b"}),
                         by_name);

// ---------------------------------------------------------------------------------------------
// Key codes, through a program that prints what every keystroke read returns.

struct KeyCode {
  const char* name;
  const char* keys;
  int code;
};

class TerminalKeyCode : public testing::TestWithParam<KeyCode> {};

// The next key read gets the next key typed: nothing of a sequence is left over, nothing is
// echoed, and no key is taken as a signal or as flow control.
TEST_P(TerminalKeyCode, GivesItsCodeUnechoedAndLeavesNothingForTheNextRead) {
  const KeyCode& key = GetParam();
  auto session = start_probe();
  ASSERT_TRUE(session->wait_for_raw());
  session->send(key.keys);
  std::string first = std::to_string(key.code) + "\r\n";
  ASSERT_TRUE(session->wait_for(first)) << session->screen();
  ASSERT_TRUE(session->wait_for_raw());
  session->send("z");
  ASSERT_TRUE(session->wait_for("122\r\n")) << session->screen();
  EXPECT_EQ(session->screen(), first + "122\r\n");
  EXPECT_TRUE(session->running());
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalKeyCode,
    testing::Values(KeyCode{"Letter", "y", 121}, KeyCode{"DigitOne", "1", 49},
                    KeyCode{"InterruptKeyIsThree", "\x03", 3}, KeyCode{"EnterIsCarriageReturn", "\r", 13},
                    KeyCode{"EscapeAloneAfterThePause", "\x1b", 27}, KeyCode{"SuspendKey", "\x1a", 26},
                    KeyCode{"StopOutputKey", "\x13", 19}, KeyCode{"StartOutputKey", "\x11", 17},
                    KeyCode{"QuitKey", "\x1c", 28}, KeyCode{"EndOfInputKey", "\x04", 4},
                    KeyCode{"LiteralNextKey", "\x16", 22}, KeyCode{"DiscardKey", "\x0f", 15},
                    KeyCode{"EraseKey", "\x7f", 127}, KeyCode{"CursorUp", "\x1b[A", 0},
                    KeyCode{"CursorUpApplicationMode", "\x1bOA", 0},
                    KeyCode{"CtrlCursorUpWithParameters", "\x1b[1;5A", 0},
                    KeyCode{"FunctionKeyF1", "\x1bOP", 0}, KeyCode{"FunctionKeyF5", "\x1b[15~", 0},
                    KeyCode{"LinuxConsoleF1", "\x1b[[A", 0}, KeyCode{"AltKey", "\x1bx", 0},
                    KeyCode{"TwoByteCharacterGivesItsLeadByte", "\xc3\xa9", 0xc3},
                    KeyCode{"ThreeByteCharacterGivesItsLeadByte", "\xe2\x82\xac", 0xe2},
                    KeyCode{"FourByteCharacterGivesItsLeadByte", "\xf0\x9f\x98\x80", 0xf0}),
    by_name);

// Only continuation bytes belong to a character: a key typed at once after a lead byte is a key
// of its own, and an escape sequence after it is still one key.
TEST(TerminalKeyCode, AKeyRightAfterALeadByteIsTheNextKey) {
  auto session = start_probe();
  ASSERT_TRUE(session->wait_for_raw());
  session->send("\xc3z\xc3\x1b[A");
  ASSERT_TRUE(session->wait_for("195\r\n122\r\n195\r\n0\r\n")) << session->screen();
  ASSERT_TRUE(session->wait_for_raw());
  session->send("y");
  ASSERT_TRUE(session->wait_for("121\r\n")) << session->screen();
  EXPECT_EQ(session->screen(), "195\r\n122\r\n195\r\n0\r\n121\r\n");
}

struct KeyCodes {
  const char* name;
  std::string keys;   // sent in one piece
  std::string codes;  // what the keystroke reads give, one code a line
  const termios* mode = nullptr;
};

class TerminalKeys : public testing::TestWithParam<KeyCodes> {};

// Keys by the grammar of their sequences: a key's sequence is one key, whatever its parameters;
// Esc followed by a control character is Esc, and the control character a key of its own; a
// bracketed paste's markers are no keys; on a Latin-1 terminal every byte is a key.
TEST_P(TerminalKeys, GiveTheirCodesAndLeaveNothingBehind) {
  const KeyCodes& c = GetParam();
  auto session = start_probe(c.mode);
  ASSERT_TRUE(session->wait_for_raw());
  session->send(c.keys);
  ASSERT_TRUE(session->wait_for(c.codes)) << session->screen();
  ASSERT_TRUE(session->wait_for_raw());
  session->send("z");
  ASSERT_TRUE(session->wait_for(c.codes + "122\r\n")) << session->screen();
  EXPECT_EQ(session->screen(), c.codes + "122\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalKeys,
    testing::Values(KeyCodes{"EscapeThenEnter", "\x1b\r", "27\r\n13\r\n"},
                    KeyCodes{"EscapeThenInterruptKey", "\x1b\x03", "27\r\n3\r\n"},
                    KeyCodes{"EscapeThenDelete", "\x1b\x7f", "27\r\n127\r\n"},
                    KeyCodes{"AltCursorLeftAsEscapeAndASequence", "\x1b\x1b[D", "0\r\n"},
                    KeyCodes{"CtrlCursorLeftAsSs3WithAModifier", "\x1bO5D", "0\r\n"},
                    KeyCodes{"ShiftF1AsSs3WithAModifier", "\x1bO2P", "0\r\n"},
                    KeyCodes{"SequenceCutShortByAControlCharacter", "\x1b[1;\r", "0\r\n13\r\n"},
                    KeyCodes{"AltAndAUtf8Character", "\x1b\xc3\xa9", "0\r\n"},
                    KeyCodes{"BracketedPasteMarkersAreNoKeys", "\x1b[200~y\x1b[201~", "121\r\n"},
                    KeyCodes{"Latin1TerminalTwoBytesAreTwoKeys", "\xc3\xa9", "195\r\n169\r\n",
                             &latin1_mode()},
                    KeyCodes{"Latin1TerminalAltAndAByte", "\x1b\xe9z", "0\r\n122\r\n", &latin1_mode()}),
    by_name);

// At the final wait a paste's markers are no key: the wait goes on until a key comes.
TEST(TerminalKeys, BracketedPasteMarkersDoNotEndTheFinalWait) {
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach_final_wait(*session));
  session->send("\x1b[200~\x1b[201~");
  expect_final_wait_then_normal_end(*session);
}

// ---------------------------------------------------------------------------------------------
// The dialogue: typed lines, echoed, several values to a line.

TEST(TerminalDialogue, TwoValuesOnALineServeTwoPromptsAndTheThirdWaits) {
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach_first_value(*session));
  EXPECT_TRUE(session->stays_quiet(200)) << "the first value was not awaited";
  session->send("2.06 1176\r");
  ASSERT_TRUE(session->wait_for("D (m):")) << session->screen();
  EXPECT_TRUE(session->stays_quiet(300)) << "the diameter was not awaited";
  std::string typed = kPrompt + kEntry + "2.06 1176\r\nlim tek (mPa):D (m):";
  EXPECT_EQ(session->screen(), typed);

  session->send("0.15 0.59\r");
  ASSERT_TRUE(session->wait_for(kLastLine)) << session->screen();
  EXPECT_EQ(session->screen(), typed + "0.15 0.59\r\nL (m):" + report_on_screen());
  expect_final_wait_then_normal_end(*session);
}

TEST(TerminalDialogue, EnterAloneKeepsWaitingAndEndOfInputKeepsTheStandardValues) {
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach_first_value(*session));
  session->send("\r");
  ASSERT_TRUE(session->wait_for(kEntry + "\r\n"));
  EXPECT_TRUE(session->stays_quiet(300)) << "Enter alone ended the wait for the value";
  session->send("2.06\r");
  ASSERT_TRUE(session->wait_for("lim tek (mPa):")) << session->screen();
  EXPECT_TRUE(session->stays_quiet(200)) << "the yield limit was not awaited";

  session->send("\x04");  // the end-of-input key
  ASSERT_TRUE(session->wait_for(kLastLine)) << session->screen();
  EXPECT_EQ(session->screen(),
            kPrompt + kEntry + "\r\n2.06\r\nlim tek (mPa):D (m):L (m):" + report_on_screen());
  expect_final_wait_then_normal_end(*session);
}

class TerminalKeyToTheDialogue : public testing::TestWithParam<TypedKey> {};

// Every key but 1 asks for the values, and nothing of the key reaches the first value: the
// first prompt waits for a line.
TEST_P(TerminalKeyToTheDialogue, AsksForTheValuesAndLeavesNothingInTheFirstLine) {
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach_first_key(*session));
  session->send(GetParam().keys);
  ASSERT_TRUE(session->wait_for(kEntry)) << session->screen();
  EXPECT_TRUE(session->stays_quiet(300)) << "the first value was not awaited";
  type_standard_values_to_the_end(*session);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalKeyToTheDialogue,
                         testing::Values(TypedKey{"CursorKey", "\x1b[A"}, TypedKey{"FunctionKey", "\x1b[15~"},
                                         TypedKey{"EscapeAlone", "\x1b"}, TypedKey{"InterruptKey", "\x03"},
                                         TypedKey{"Enter", "\r"}, TypedKey{"TwoByteCharacter", "\xc3\xa9"}),
                         by_name);

// ---------------------------------------------------------------------------------------------
// Keys typed ahead: every key reaches the next read, whichever it is, and a line typed ahead is
// echoed behind the prompt of the read that takes it.

// What the terminal shows after the four value prompts of a run given these values: the report,
// and a fault's report on standard error, as the same run through pipes writes them. (For values
// whose run writes to standard error between report lines, the order would be lost.)
struct PipeRun {
  std::string after_prompts;
  int exit_code;
};

PipeRun through_pipes(const std::string& values) {
  e2e::Outcome run = e2e::run("y" + values + "\n");
  const std::string prompts = e2e::pipes::kDialoguePrompts;
  EXPECT_EQ(run.out.substr(0, prompts.size()), prompts);
  return {e2e::on_terminal(run.out.substr(prompts.size())) + e2e::on_terminal(run.err), run.exit_code};
}

struct Typeahead {
  const char* name;
  std::string burst;   // sent in one piece while the first key is awaited
  std::string shown;   // what follows the first value prompt on the screen, up to the report
  std::string values;  // what the run takes, as typed through a pipe
};

const Typeahead kTypeaheads[] = {
    {"PasteOfTheKeyAndAValueLine", "y2.06 37.5 0.15 0.59\r",
     "2.06 37.5 0.15 0.59\r\nlim tek (mPa):D (m):L (m):", "2.06 37.5 0.15 0.59"},
    {"PasteEndingInALineFeed", "y2.06 37.5 0.15 0.59\n",
     "2.06 37.5 0.15 0.59\r\nlim tek (mPa):D (m):L (m):", "2.06 37.5 0.15 0.59"},
    {"CursorKeyAndAValueLine", "\x1b[A2.06 1176 0.15 0.59\r",
     "2.06 1176 0.15 0.59\r\nlim tek (mPa):D (m):L (m):", "2.06 1176 0.15 0.59"},
    {"TwoLinesEachBehindItsPrompt", "y2.06 1176\r0.15 0.59\r",
     "2.06 1176\r\nlim tek (mPa):D (m):0.15 0.59\r\nL (m):", "2.06 1176 0.15 0.59"},
    // The paste's end marker is left unread for the final wait, which must not take it.
    {"BracketedPasteOfTheKeyAndAValueLine", "\x1b[200~y2.06 1176 0.15 0.59\r\x1b[201~",
     "2.06 1176 0.15 0.59\r\nlim tek (mPa):D (m):L (m):", "2.06 1176 0.15 0.59"},
    {"TwoByteCharacterAndAValueLine",
     "\xc3\xa9"
     "2.1\r",
     "2.1\r\nlim tek (mPa):", "2.1"},
};

class TerminalTypeahead : public testing::TestWithParam<Typeahead> {};

TEST_P(TerminalTypeahead, ReachesTheValuePromptsAsTypedText) {
  const Typeahead& c = GetParam();
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach_first_key(*session));
  session->send(c.burst);
  PipeRun expected = through_pipes(c.values);
  std::string screen = kPrompt + kEntry + c.shown;
  if (c.values.find(' ') == std::string::npos) {
    // One value: the other prompts wait for theirs; the end of input gives the standard values.
    ASSERT_TRUE(session->wait_for(screen)) << session->screen();
    EXPECT_TRUE(session->stays_quiet(300)) << "the yield limit was not awaited";
    session->send("\x04");
    screen += "D (m):L (m):";
  }
  screen += expected.after_prompts;
  if (expected.exit_code == 3) {
    e2e::Outcome end = session->wait_exit();
    EXPECT_FALSE(end.timed_out);
    EXPECT_EQ(end.exit_code, 3);
    EXPECT_EQ(end.out, screen);
    EXPECT_TRUE(same_settings(session->settings(), session->initial_settings()));
    return;
  }
  ASSERT_TRUE(session->wait_for(screen)) << session->screen();
  EXPECT_EQ(session->screen(), screen);
  expect_final_wait_then_normal_end(*session);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalTypeahead, testing::ValuesIn(kTypeaheads), by_name);

// A key right after a lead byte is no part of its character: it is the first key of the value,
// and the final wait still waits.
TEST(TerminalTypeahead, AKeyRightAfterALeadByteIsTheFirstKeyOfTheValue) {
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach_first_key(*session));
  session->send(
      "\xc3"
      "5");
  ASSERT_TRUE(session->wait_for(kEntry + "5")) << session->screen();
  EXPECT_TRUE(session->stays_quiet(300)) << "the rest of the line was not awaited";
  session->send(" 1176 0.15 0.59\r");
  std::string screen = kPrompt + kEntry + "5 1176 0.15 0.59\r\nlim tek (mPa):D (m):L (m):" +
                       through_pipes("5 1176 0.15 0.59").after_prompts;
  ASSERT_TRUE(session->wait_for(screen)) << session->screen();
  EXPECT_EQ(session->screen(), screen);
  expect_final_wait_then_normal_end(*session);
}

TEST(TerminalTypeahead, AKeyTypedRightAfterTheKeyOneEndsTheFinalWait) {
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach_first_key(*session));
  session->send("1x");
  e2e::Outcome end = session->wait_exit();
  EXPECT_FALSE(end.timed_out);
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(end.out, kPrompt + report_on_screen());
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings()));
}

// ---------------------------------------------------------------------------------------------
// Editing a value line: each of these lines, once edited, gives the standard report.

struct Editing {
  const char* name;
  std::string typed;  // sent in one piece at the first value prompt, Enter included
  std::string shown;  // what follows the prompt on the screen, up to the line end
};

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

const std::string kRubOut = "\b \b";

const Editing kEditings[] = {
    // What the value reads leave unread stays in the stream's buffer; the final wait reads the
    // terminal and waits for a fresh key.
    {"SurplusValuesAreNotTakenForTheFinalKey", "2.06 1176 0.15 0.59 7 8\r", "2.06 1176 0.15 0.59 7 8"},
    {"NoNumberIsNotTakenForTheFinalKey", "abc\r", "abc"},
    {"DeleteErasesACharacter",
     "2.x\x7f"
     "06 1176 0.15 0.59\r",
     "2.x" + kRubOut + "06 1176 0.15 0.59"},
    {"TheTerminalsEraseCharacter", "2.x\b06 1176 0.15 0.59\r", "2.x" + kRubOut + "06 1176 0.15 0.59"},
    {"EraseAtTheStartOfTheLineDoesNothing",
     "\x7f\x7f"
     "2.06 1176 0.15 0.59\r",
     "2.06 1176 0.15 0.59"},
    {"EraseTakesAWholeUtf8Character",
     "2.\xc3\xa9\x7f"
     "06 1176 0.15 0.59\r",
     "2.\xc3\xa9" + kRubOut + "06 1176 0.15 0.59"},
    {"AControlCharacterIsShownAndErasedAsTwoColumns",
     "2.\x01\x7f"
     "06 1176 0.15 0.59\r",
     "2.^A" + repeated(kRubOut, 2) + "06 1176 0.15 0.59"},
    // The prompt ends in column 15, "2.06" in 19; the tab goes on to 24.
    {"EraseOfATabGoesBackToWhereItBegan", "2.06\t\x7f 1176 0.15 0.59\r",
     "2.06\t" + std::string(5, '\b') + " 1176 0.15 0.59"},
    {"KillErasesTheLine",
     "9.99 55\x15"
     "2.06 1176 0.15 0.59\r",
     "9.99 55" + repeated(kRubOut, 7) + "2.06 1176 0.15 0.59"},
    {"WordEraseTakesTheLastWord",
     "2.06 55 \x17"
     "1176 0.15 0.59\r",
     "2.06 55 " + repeated(kRubOut, 3) + "1176 0.15 0.59"},
    {"CursorKeysEditNothing",
     "2.0\x1b[D\x1b[C"
     "6 1176 0.15 0.59\r",
     "2.06 1176 0.15 0.59"},
    // No byte of a key's sequence reaches the line, whatever its parameters and prefixes.
    {"AltCursorLeftAsEscapeAndASequenceEditsNothing",
     "2\x1b\x1b[D"
     ".06 1176 0.15 0.59\r",
     "2.06 1176 0.15 0.59"},
    {"Ss3WithAModifierEditsNothing", "2.06\x1bO5D 1176 0.15 0.59\r", "2.06 1176 0.15 0.59"},
    {"ShiftF1EditsNothing",
     "2.0\x1bO2P"
     "6 1176 0.15 0.59\r",
     "2.06 1176 0.15 0.59"},
    {"AltAndALetterEditsNothing",
     "2.0\x1bx"
     "6 1176 0.15 0.59\r",
     "2.06 1176 0.15 0.59"},
    // Esc followed by a control character is Esc, a character of the line, and then that key.
    {"EscapeThenEnterEndsTheLine", "2.06 1176 0.15 0.59\x1b\r", "2.06 1176 0.15 0.59^["},
    {"EscapeThenDeleteErasesTheEscape", "2.06x\x1b\x7f\x7f 1176 0.15 0.59\r",
     "2.06x^[" + repeated(kRubOut, 3) + " 1176 0.15 0.59"},
    {"FlowControlKeysAreNoInput",
     "2.0\x13\x11"
     "6 1176 0.15 0.59\r",
     "2.06 1176 0.15 0.59"},
    // Wide characters take two columns, a combining character goes with the one it joined: the
    // erase takes what the screen shows.
    {"EraseTakesBothColumnsOfAWideCharacter",
     "2.\xe4\xb8\xad\x7f"
     "06 1176 0.15 0.59\r",
     "2.\xe4\xb8\xad" + repeated(kRubOut, 2) + "06 1176 0.15 0.59"},
    {"WordEraseTakesWideCharacters",
     "2.06 \xe4\xb8\xad\xf0\x9f\x98\x80\x17"
     "1176 0.15 0.59\r",
     "2.06 \xe4\xb8\xad\xf0\x9f\x98\x80" + repeated(kRubOut, 4) + "1176 0.15 0.59"},
    {"ACombiningMarkIsErasedWithItsBase",
     "2.06\xcc\x81\x7f"
     "6 1176 0.15 0.59\r",
     "2.06\xcc\x81" + kRubOut + "6 1176 0.15 0.59"},
    // Bytes that are no UTF-8 character are refused, with one bell: they never reach the value.
    {"InvalidUtf8IsRefused",
     "2.0\xff\x80"
     "6 1176 0.15 0.59\r",
     "2.0\a6 1176 0.15 0.59"},
    {"ALeadByteBeforeANonContinuationIsRefused",
     "2.0\xc3"
     "6 1176 0.15 0.59\r",
     "2.0\a6 1176 0.15 0.59"},
    // As the terminal's own line editing: what was typed is handed on without a line end, and
    // the number goes on in the next line.
    {"EndOfInputKeyInTheLineHandsOnWhatWasTyped",
     "2.0\x04"
     "6 1176 0.15 0.59\r",
     "2.06 1176 0.15 0.59"},
};

class TerminalLineEditing : public testing::TestWithParam<Editing> {};

TEST_P(TerminalLineEditing, ShowsTheEditAndDeliversTheEditedLine) {
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach_first_value(*session));
  session->send(GetParam().typed);
  ASSERT_TRUE(session->wait_for(kLastLine)) << session->screen();
  EXPECT_EQ(session->screen(),
            kPrompt + kEntry + GetParam().shown + "\r\nlim tek (mPa):D (m):L (m):" + report_on_screen());
  expect_final_wait_then_normal_end(*session);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalLineEditing, testing::ValuesIn(kEditings), by_name);

// The stream's block holds a whole line: 511 bytes and the line end. What does not fit is refused,
// a character whole, with one bell for a run of refused keys.
struct FullLine {
  const char* name;
  std::string line;      // what fits
  std::string overflow;  // what is refused
};

const FullLine kFullLines[] = {
    {"ThreeMoreKeysRingOnce", "2.06" + std::string(507, ' '), "xyz"},
    {"AUtf8CharacterThatDoesNotFitIsRefusedWhole", "2.06" + std::string(506, ' '), "\xc3\xa9"},
    {"ALongPasteRingsOnce", "2.06" + std::string(507, ' '), std::string(10000, '7')},
};

class TerminalFullLine : public testing::TestWithParam<FullLine> {};

TEST_P(TerminalFullLine, RingsTheBellOnceAndTakesOnlyEnter) {
  const FullLine& c = GetParam();
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach_first_value(*session));
  session->send(c.line + c.overflow + "\r");
  ASSERT_TRUE(session->wait_for("lim tek (mPa):", 10000)) << session->screen();
  std::string screen = kPrompt + kEntry + c.line + "\a\r\nlim tek (mPa):";
  EXPECT_EQ(session->screen(), screen);
  EXPECT_TRUE(session->stays_quiet(300)) << "the yield limit was not awaited";
  session->send("1176 0.15 0.59\r");
  ASSERT_TRUE(session->wait_for(kLastLine)) << session->screen();
  EXPECT_EQ(session->screen(), screen + "1176 0.15 0.59\r\nD (m):L (m):" + report_on_screen());
  expect_final_wait_then_normal_end(*session);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalFullLine, testing::ValuesIn(kFullLines), by_name);

// ---------------------------------------------------------------------------------------------
// A Latin-1 terminal (no IUTF8): every byte is a character, as the terminal's own line editing
// takes it, so the value read is what the screen shows.

struct Latin1Typing {
  const char* name;
  std::string first_key;  // at the standard-values prompt, in one piece
  std::string typed;      // then at the first value prompt
  std::string shown;      // what follows the prompt on the screen, up to the line end
  std::string values;     // what the run takes, as typed through a pipe
};

const Latin1Typing kLatin1Typings[] = {
    {"EraseAfterAByteOf80ToBFTakesThatByteAlone", "y", "3.5\xb0\x7f 1176 0.15 0.59\r",
     "3.5\xb0" + kRubOut + " 1176 0.15 0.59", "3.5 1176 0.15 0.59"},
    {"AKeyOfC0ToFFLeavesTheNextByteToTheLine", "\xc3\xa9",
     "\x7f"
     "2.06 1176 0.15 0.59\r",
     "\xa9" + kRubOut + "2.06 1176 0.15 0.59", "2.06 1176 0.15 0.59"},
};

class TerminalLatin1 : public testing::TestWithParam<Latin1Typing> {};

TEST_P(TerminalLatin1, ReadsWhatTheScreenShows) {
  const Latin1Typing& c = GetParam();
  PtyLaunch launch;
  launch.mode = &latin1_mode();
  auto session = start(launch);
  ASSERT_NO_FATAL_FAILURE(reach_first_key(*session));
  session->send(c.first_key);
  ASSERT_TRUE(session->wait_for(kEntry)) << session->screen();
  ASSERT_TRUE(session->wait_for_raw());
  session->send(c.typed);
  std::string screen =
      kPrompt + kEntry + c.shown + "\r\nlim tek (mPa):D (m):L (m):" + through_pipes(c.values).after_prompts;
  ASSERT_TRUE(session->wait_for(screen)) << session->screen();
  EXPECT_EQ(session->screen(), screen);
  expect_final_wait_then_normal_end(*session);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalLatin1, testing::ValuesIn(kLatin1Typings), by_name);

// ---------------------------------------------------------------------------------------------
// Signals while the terminal is raw: every signal whose default action ends the process, at the
// first key, while a value is typed and at the final wait.

struct SignalCase {
  const char* name;
  int signo;
};

std::vector<SignalCase> ending_signals() {
  std::vector<SignalCase> all = {
      {"HangUp", SIGHUP},         {"Interrupt", SIGINT},
      {"Quit", SIGQUIT},          {"IllegalInstruction", SIGILL},
      {"Trap", SIGTRAP},          {"Abort", SIGABRT},
      {"BusError", SIGBUS},       {"ArithmeticError", SIGFPE},
      {"User1", SIGUSR1},         {"SegmentationFault", SIGSEGV},
      {"User2", SIGUSR2},         {"BrokenPipe", SIGPIPE},
      {"Alarm", SIGALRM},         {"Terminate", SIGTERM},
      {"StackFault", SIGSTKFLT},  {"CpuTimeLimit", SIGXCPU},
      {"FileSizeLimit", SIGXFSZ}, {"VirtualAlarm", SIGVTALRM},
      {"Profiling", SIGPROF},     {"Poll", SIGPOLL},
      {"Power", SIGPWR},          {"BadSystemCall", SIGSYS},
  };
  all.push_back({"RealTimeFirst", SIGRTMIN});
  all.push_back({"RealTimeSecond", SIGRTMIN + 1});
  all.push_back({"RealTimeLast", SIGRTMAX});
  return all;
}

const char* waiting_name(Waiting waiting) {
  switch (waiting) {
    case Waiting::kFirstKey: return "AtFirstKey";
    case Waiting::kValueLine: return "AtValueLine";
    case Waiting::kFinalWait: return "AtFinalWait";
  }
  return "";
}

void PrintTo(Waiting waiting, std::ostream* os) { *os << waiting_name(waiting); }

class TerminalSignal : public testing::TestWithParam<std::tuple<SignalCase, Waiting>> {};

TEST_P(TerminalSignal, RestoresTheTerminalThenDiesByThatSignal) {
  const auto& [signal_case, waiting] = GetParam();
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach(*session, waiting));
  if (kill(session->pid(), signal_case.signo) != 0) {
    // An emulator (a cross build) keeps the last real-time signals for itself.
    if (errno == EINVAL) GTEST_SKIP() << "this signal cannot be sent here";
    FAIL() << std::strerror(errno);
  }
  e2e::Outcome end = session->wait_exit();
  EXPECT_FALSE(end.timed_out);
  EXPECT_EQ(end.signal, signal_case.signo) << "exit status " << end.exit_code;
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings()));
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalSignal,
                         testing::Combine(testing::ValuesIn(ending_signals()),
                                          testing::Values(Waiting::kFirstKey, Waiting::kValueLine,
                                                          Waiting::kFinalWait)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  waiting_name(std::get<1>(info.param));
                         });

struct IgnoredSignal {
  const char* name;
  int signo;
};

class TerminalIgnoredSignal : public testing::TestWithParam<IgnoredSignal> {};

// A signal that the parent ignored stays ignored: the run goes on, raw, to its normal end.
TEST_P(TerminalIgnoredSignal, LeavesTheRunGoingOn) {
  const IgnoredSignal& c = GetParam();
  PtyLaunch launch;
  launch.in_child = [signo = c.signo] { signal(signo, SIG_IGN); };
  auto session = start(launch);
  ASSERT_NO_FATAL_FAILURE(reach_first_value(*session));
  ASSERT_EQ(kill(session->pid(), c.signo), 0);
  EXPECT_TRUE(session->stays_quiet(200));
  EXPECT_TRUE(session->wait_for_raw());
  type_standard_values_to_the_end(*session);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalIgnoredSignal,
                         testing::Values(IgnoredSignal{"UserSignalIgnoredByTheParent", SIGUSR1},
                                         IgnoredSignal{"AlarmIgnoredByTheParent", SIGALRM},
                                         IgnoredSignal{"TerminateIgnoredByTheParent", SIGTERM},
                                         IgnoredSignal{"BrokenPipeIgnoredByTheParent", SIGPIPE}),
                         by_name);

// Under a job-control shell the program's process group has a parent in the session (the
// shell); a group without one is orphaned, and the system discards stop signals sent to it.
// This puts a second member into the program's group, a child of a helper in a group of its
// own, and returns once it has joined. Both helpers end when the session does.
void run_as_a_shell_job() {
  pid_t group = getpid();
  int joined[2];
  if (pipe(joined) != 0) _exit(125);
  if (fork() == 0) {
    setpgid(0, 0);
    int quiet = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) dup2(quiet, fd);  // hold no descriptor of the terminal
    pid_t member = fork();
    if (member == 0) {
      setpgid(0, group);
      char byte = 1;
      if (write(joined[1], &byte, 1) != 1) _exit(125);
      alarm(120);  // a bound, should the session's hang-up never come
      for (;;) pause();
    }
    while (waitpid(member, nullptr, 0) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  close(joined[1]);
  char byte = 0;
  while (read(joined[0], &byte, 1) < 0 && errno == EINTR) {
  }
  close(joined[0]);
}

// The helpers of run_as_a_shell_job() outlive the program; this process adopts and reaps them,
// as nothing else may (the system's first process need not reap at all).
class ReapsShellJobHelpers {
 public:
  ReapsShellJobHelpers() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~ReapsShellJobHelpers() {
    for (int waited = 0; waited < 5000; waited += 5) {
      pid_t reaped = waitpid(-1, nullptr, WNOHANG);
      if (reaped < 0 && errno == ECHILD) break;
      if (reaped <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
  ReapsShellJobHelpers(const ReapsShellJobHelpers&) = delete;
  ReapsShellJobHelpers& operator=(const ReapsShellJobHelpers&) = delete;
};

// The stop signals: the suspend key's, and those of a background job's read or write of the
// terminal, which may be sent as well.
class TerminalStopSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(TerminalStopSignal, StopsWithTheTerminalRestoredAndResumesTheRawReadOnContinue) {
  ReapsShellJobHelpers helpers;  // declared first: ends after the session
  PtyLaunch launch;
  launch.in_child = run_as_a_shell_job;
  auto session = start(launch);
  ASSERT_NO_FATAL_FAILURE(reach_first_key(*session));

  ASSERT_EQ(kill(session->pid(), GetParam().signo), 0);
  ASSERT_TRUE(wait_until_stopped(session->pid())) << "state " << process_state(session->pid());
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings()));

  ASSERT_EQ(kill(session->pid(), SIGCONT), 0);
  ASSERT_TRUE(session->wait_for_raw());
  EXPECT_TRUE(session->stays_quiet(300)) << "the read did not resume";
  press_1_to_the_end(*session);
}

TEST_P(TerminalStopSignal, InAnOrphanedGroupItIsDiscardedAndTheRawReadGoesOn) {
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach_first_key(*session));
  ASSERT_EQ(kill(session->pid(), GetParam().signo), 0);
  EXPECT_TRUE(session->stays_quiet(300));
  EXPECT_NE(process_state(session->pid()), 'T');
  ASSERT_TRUE(session->wait_for_raw());
  session->send("1");
  ASSERT_TRUE(session->wait_for(kLastLine)) << session->screen();
  expect_final_wait_then_normal_end(*session);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalStopSignal,
                         testing::Values(SignalCase{"Suspend", SIGTSTP},
                                         SignalCase{"BackgroundRead", SIGTTIN},
                                         SignalCase{"BackgroundWrite", SIGTTOU}),
                         by_name);

// A broken pipe while the program writes is a failed write: with standard output onto a pipe
// whose reader has gone, the run ends with status 1, quietly, and the terminal restored.
TEST(TerminalBrokenPipe, AWriteToAReaderThatHasGoneEndsTheRunWithStatusOne) {
  PtyLaunch launch;
  launch.in_child = [] {
    int ends[2];
    if (pipe(ends) != 0) _exit(125);
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    close(ends[1]);
  };
  auto session = start(launch);
  ASSERT_TRUE(session->wait_for_raw());
  session->send("1x");
  e2e::Outcome end = session->wait_exit();
  EXPECT_FALSE(end.timed_out);
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.exit_code, 1);
  EXPECT_EQ(end.out, "") << "the cause was written for a reader that has gone";
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings()));
}

// ---------------------------------------------------------------------------------------------
// Job control under a real shell: the program stopped by the suspend key, continued in the
// background (bg), then ended (kill %1) or brought back (fg). In the background it leaves the
// shell's terminal as the shell has it; in the foreground again it reads raw.

class TerminalShellJob : public testing::Test {
 protected:
  void SetUp() override {
#ifdef SHELLWALL_EMULATOR
    GTEST_SKIP() << "the shell would have to start the program through the emulator";
#endif
  }

  // The shell reads its commands in the terminal's canonical mode, or with its own line editor
  // (readline), which keeps the terminal without echo while it waits for a command.
  void start_shell(bool line_editor = false) {
    PtyLaunch launch;
    launch.program = "/bin/bash";
    launch.args = {"--norc", "--noprofile", "-i"};
    if (!line_editor) launch.args.insert(launch.args.begin() + 2, "--noediting");
    launch.env = {"PS1=$ ", "HISTFILE=/dev/null", "INPUTRC=/dev/null"};
    shell_ = start(launch);
    ASSERT_TRUE(shell_->wait_for("$ ")) << shell_->screen();
  }

  // Types a command line and waits for what it shows after it.
  void command(const std::string& line, const std::string& then = "$ ") {
    std::size_t from = shell_->screen().size();
    shell_->send(line + "\r");
    ASSERT_TRUE(shell_->wait_for(then, 5000, from)) << shell_->screen();
  }

  // The program at its first value, "9.99" typed, then the suspend key: the job is stopped.
  void stop_the_program_while_typing() {
    ASSERT_NO_FATAL_FAILURE(start_shell());
    ASSERT_NO_FATAL_FAILURE(command(SHELLWALL_BINARY, kPrompt));
    ASSERT_TRUE(shell_->wait_for_raw());
    shell_->send("y");
    ASSERT_TRUE(shell_->wait_for(kEntry)) << shell_->screen();
    std::size_t from = shell_->screen().size();
    shell_->send("9.99\x1a");
    ASSERT_TRUE(shell_->wait_for("$ ", 5000, from)) << shell_->screen();
    program_ = child_of_the_shell();
    ASSERT_GT(program_, 0);
    ASSERT_EQ(process_state(program_), 'T');
    shells_mode_ = shell_->settings();
  }

  // In the background the program runs on, waiting for the terminal, which stays the shell's.
  void expect_running_in_the_background() {
    for (int waited = 0; waited < 300; waited += 10) {
      ASSERT_NE(process_state(program_), 'T') << "stopped again in the background: " << shell_->screen();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(same_settings(shell_->settings(), shells_mode_));
  }

  pid_t child_of_the_shell() const { return child_of(shell_->pid()); }

  std::unique_ptr<PtySession> shell_;
  pid_t program_ = -1;
  termios shells_mode_{};
};

TEST_F(TerminalShellJob, ContinuedInTheBackgroundItRunsOnAndKillEndsIt) {
  ASSERT_NO_FATAL_FAILURE(stop_the_program_while_typing());
  ASSERT_NO_FATAL_FAILURE(command("bg"));
  ASSERT_NO_FATAL_FAILURE(expect_running_in_the_background());
  // Ended by the signal, which it raised again with the terminal as the shell has it.
  ASSERT_NO_FATAL_FAILURE(command("kill %1; wait %1; echo status=$?", "status=143"));
  EXPECT_TRUE(same_settings(shell_->settings(), shells_mode_));
  shell_->send("exit\r");
  EXPECT_FALSE(shell_->wait_exit().timed_out);
}

TEST_F(TerminalShellJob, BroughtBackWithFgItReadsRawAgain) {
  ASSERT_NO_FATAL_FAILURE(stop_the_program_while_typing());
  ASSERT_NO_FATAL_FAILURE(command("bg"));
  ASSERT_NO_FATAL_FAILURE(expect_running_in_the_background());
  ASSERT_NO_FATAL_FAILURE(command("fg", "\r\n"));
  ASSERT_TRUE(shell_->wait_for_raw()) << shell_->screen();
  std::size_t from = shell_->screen().size();
  shell_->send("2.06 1176 0.15 0.59\r");
  ASSERT_TRUE(
      shell_->wait_for("2.06 1176 0.15 0.59\r\nlim tek (mPa):D (m):L (m):" + report_on_screen(), 5000, from))
      << shell_->screen();
  ASSERT_TRUE(shell_->wait_for_raw());
  EXPECT_TRUE(shell_->stays_quiet(300)) << "the final wait did not wait";
  shell_->send("x");
  ASSERT_TRUE(shell_->wait_for("$ ", 5000, shell_->screen().size())) << shell_->screen();
  EXPECT_TRUE(same_settings(shell_->settings(), shells_mode_));
  shell_->send("exit\r");
  EXPECT_FALSE(shell_->wait_exit().timed_out);
}

// Started in the background, under a shell whose own line editor has the terminal without echo
// then, the program takes the terminal's settings when it is first in the foreground: the typed
// line is echoed.
TEST_F(TerminalShellJob, StartedInTheBackgroundItTakesTheSettingsInTheForeground) {
  ASSERT_NO_FATAL_FAILURE(start_shell(true));
  ASSERT_NO_FATAL_FAILURE(command(std::string(SHELLWALL_BINARY) + " &", kPrompt));
  program_ = child_of_the_shell();
  ASSERT_GT(program_, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_NE(process_state(program_), 'T') << "stopped in the background: " << shell_->screen();
  ASSERT_NO_FATAL_FAILURE(command("fg", std::string(SHELLWALL_BINARY) + "\r\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the terminal handed over
  std::size_t from = shell_->screen().size();
  shell_->send("y");
  ASSERT_TRUE(shell_->wait_for(kEntry, 5000, from)) << shell_->screen();
  shell_->send("2.06 1176 0.15 0.59\r");
  ASSERT_TRUE(shell_->wait_for(
      kEntry + "2.06 1176 0.15 0.59\r\nlim tek (mPa):D (m):L (m):" + report_on_screen(), 5000, from))
      << shell_->screen();
  shell_->send("x");
  ASSERT_TRUE(shell_->wait_for("$ ", 5000, shell_->screen().size())) << shell_->screen();
  shell_->send("exit\r");
  EXPECT_FALSE(shell_->wait_exit().timed_out);
}

// Started in the background of a shell that then exits, the program's group is orphaned: no
// shell can bring it to the foreground again. It ends as at a hang-up, by SIGHUP, and leaves the
// terminal to the shell that has it. (The shell that exits is not the session's leader, so that
// the terminal stays the session's.)
TEST_F(TerminalShellJob, OrphanedInTheBackgroundItEndsAsAtAHangUp) {
  ReapsShellJobHelpers helpers;  // the orphan becomes this process's child
  ASSERT_NO_FATAL_FAILURE(start_shell());
  ASSERT_NO_FATAL_FAILURE(command("/bin/bash --norc --noprofile --noediting -i"));
  pid_t inner_shell = child_of_the_shell();
  ASSERT_GT(inner_shell, 0);
  std::size_t from = shell_->screen().size();
  shell_->send(std::string(SHELLWALL_BINARY) + " &\r");
  // The program's prompt and the shell's, in either order.
  ASSERT_TRUE(shell_->wait_for(kPrompt, 5000, from) && shell_->wait_for("$ ", 5000, from))
      << shell_->screen();
  program_ = child_of(inner_shell);
  ASSERT_GT(program_, 0);
  shells_mode_ = shell_->settings();
  from = shell_->screen().size();
  shell_->send("exit\r");
  for (int waited = 0; process_state(inner_shell) != '?' && waited < 5000; waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(process_state(inner_shell), '?') << "the shell did not exit: " << shell_->screen();

  int status = 0;
  pid_t ended = 0;
  for (int waited = 0; ended == 0 && waited < 5000; waited += 10) {
    ended = waitpid(program_, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) kill(program_, SIGKILL);
  ASSERT_EQ(ended, program_) << "still waiting for a foreground it cannot get";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "status " << status;
  ASSERT_TRUE(shell_->wait_for("$ ", 5000, from)) << "no prompt of the first shell: " << shell_->screen();
  EXPECT_TRUE(same_settings(shell_->settings(), shells_mode_));
  shell_->send("exit\r");
  EXPECT_FALSE(shell_->wait_exit().timed_out);
}

// ---------------------------------------------------------------------------------------------
// The signal keys typed into a value line take their usual effect: the signal, ending the
// program with the terminal restored.

struct TypedSignal {
  const char* name;
  const char* key;
  int signo;
  const char* shown;
};

class TerminalKeyWhileTypingAValue : public testing::TestWithParam<TypedSignal> {};

TEST_P(TerminalKeyWhileTypingAValue, EndsTheProgramByItsSignal) {
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach_first_value(*session));
  session->send("2.0");
  ASSERT_TRUE(session->wait_for(kEntry + "2.0"));
  session->send(GetParam().key);
  e2e::Outcome end = session->wait_exit();
  EXPECT_FALSE(end.timed_out);
  EXPECT_EQ(end.signal, GetParam().signo) << "exit status " << end.exit_code;
  // The key is shown; an emulator (a cross build) may add its own message about the signal.
  const std::string shown = kPrompt + kEntry + "2.0" + GetParam().shown;
  EXPECT_EQ(end.out.substr(0, shown.size()), shown);
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings()));
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalKeyWhileTypingAValue,
                         testing::Values(TypedSignal{"InterruptKey", "\x03", SIGINT, "^C\r\n"},
                                         TypedSignal{"QuitKey", "\x1c", SIGQUIT, "^\\\r\n"},
                                         TypedSignal{"EscapeThenInterruptKey", "\x1b\x03", SIGINT,
                                                     "^[^C\r\n"}),
                         by_name);

// The suspend key stops the program's group with the terminal restored, and drops the line typed
// so far, as the terminal's own line editing does; continued, the line starts afresh on the next
// row, so that the screen shows what the read takes.
TEST(TerminalKeyWhileTypingAValue, SuspendKeyStopsAndTheLineStartsAfresh) {
  ReapsShellJobHelpers helpers;  // declared first: ends after the session
  PtyLaunch launch;
  launch.in_child = run_as_a_shell_job;
  auto session = start(launch);
  ASSERT_NO_FATAL_FAILURE(reach_first_value(*session));
  session->send("9.99\x1a");
  ASSERT_TRUE(wait_until_stopped(session->pid())) << "state " << process_state(session->pid());
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings()));

  ASSERT_EQ(kill(-session->pid(), SIGCONT), 0);  // the whole group, as a shell's fg
  ASSERT_TRUE(session->wait_for_raw());
  type_standard_values_to_the_end(*session, "9.99^Z\r\n");
}

// ---------------------------------------------------------------------------------------------
// The terminal hangs up: the program ends, without hanging and without a busy loop.

struct HangUpCase {
  const char* name;
  Waiting waiting;
  bool hang_up_signal_ignored;  // as under nohup: the program sees only the end of input
};

class TerminalHangUp : public testing::TestWithParam<HangUpCase> {};

double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

TEST_P(TerminalHangUp, EndsTheProgramPromptlyWithoutSpinning) {
  const HangUpCase& c = GetParam();
  double cpu_before = children_cpu_seconds();
  PtyLaunch launch;
  if (c.hang_up_signal_ignored) launch.in_child = [] { signal(SIGHUP, SIG_IGN); };
  auto session = start(launch);
  ASSERT_NO_FATAL_FAILURE(reach(*session, c.waiting));
  session->hang_up();
  e2e::Outcome end = session->wait_exit(3000);
  EXPECT_FALSE(end.timed_out) << "still running after the hang-up";
  // A report written after the hang-up is lost, and the status says so.
  int status = c.waiting == Waiting::kFinalWait ? 0 : 1;
  if (c.hang_up_signal_ignored) {
    EXPECT_EQ(end.exit_code, status) << "signal " << end.signal;
  } else {
    EXPECT_TRUE(end.signal == SIGHUP || end.exit_code == status)
        << "signal " << end.signal << ", exit status " << end.exit_code;
  }
  // A bound that only a busy loop reaches; the whole run needs a few milliseconds.
  EXPECT_LT(children_cpu_seconds() - cpu_before, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalHangUp,
                         testing::Values(HangUpCase{"AtFirstKey", Waiting::kFirstKey, false},
                                         HangUpCase{"AtValueLine", Waiting::kValueLine, false},
                                         HangUpCase{"AtFinalWait", Waiting::kFinalWait, false},
                                         HangUpCase{"AtFirstKeyUnderNohup", Waiting::kFirstKey, true},
                                         HangUpCase{"AtValueLineUnderNohup", Waiting::kValueLine, true},
                                         HangUpCase{"AtFinalWaitUnderNohup", Waiting::kFinalWait, true}),
                         by_name);

// ---------------------------------------------------------------------------------------------
// A terminal that is not the program's controlling terminal (setsid, or another terminal on
// standard input) has no job control: it is the program's, raw from the first read, until it
// hangs up.

// As setsid -w does: the program in a session of its own, the terminal on its standard input but
// not its controlling terminal; this process waits for it and ends as it did.
void run_in_a_session_of_its_own() {
  pid_t program = fork();
  if (program < 0) _exit(125);
  if (program == 0) {
    if (setsid() < 0) _exit(125);
    return;
  }
  int status = 0;
  while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    kill(getpid(), WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
}

std::unique_ptr<PtySession> start_in_a_session_of_its_own() {
  PtyLaunch launch;
  launch.in_child = run_in_a_session_of_its_own;
  return start(launch);
}

class TerminalWithoutJobControl : public testing::Test {
 protected:
  ReapsShellJobHelpers helpers_;  // the program outlives its waiter at a hang-up
};

TEST_F(TerminalWithoutJobControl, TheKeysAreAwaitedAndTheTerminalRestored) {
  auto session = start_in_a_session_of_its_own();
  ASSERT_NO_FATAL_FAILURE(reach_first_key(*session));
  EXPECT_TRUE(session->stays_quiet(300)) << "the key was not awaited: " << session->screen();
  press_1_to_the_end(*session);
}

TEST_F(TerminalWithoutJobControl, AValueLineIsEchoedAndEdited) {
  auto session = start_in_a_session_of_its_own();
  ASSERT_NO_FATAL_FAILURE(reach_first_value(*session));
  session->send("9\x7f");
  ASSERT_TRUE(session->wait_for(kEntry + "9" + kRubOut)) << session->screen();
  type_standard_values_to_the_end(*session, "9" + kRubOut);
}

TEST_F(TerminalWithoutJobControl, AHangUpEndsTheProgram) {
  auto session = start_in_a_session_of_its_own();
  ASSERT_NO_FATAL_FAILURE(reach_first_value(*session));
  pid_t program = child_of(session->pid());
  ASSERT_GT(program, 0);
  session->hang_up();
  bool ended = false;
  for (int waited = 0; !ended && waited < 3000; waited += 10) {
    ended = waitpid(program, nullptr, WNOHANG) == program || process_state(program) == '?';
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(ended) << "still running after the hang-up";
  if (!ended) kill(program, SIGKILL);
}

// ---------------------------------------------------------------------------------------------
// In a real terminal emulator (tmux, UTF-8, 80 by 25): whatever the keys, the value the program
// takes is the line the screen shows. A run through pipes of the text on the screen gives the
// report that the terminal shows.

// tmux with these arguments, on a server of this process's own; what it writes, or nothing when
// it fails. The output goes through a file: the server that a command starts keeps it open.
std::string tmux(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"tmux", "-u",       "-L", "shellwall-e2e-" + std::to_string(getpid()),
                                  "-f",   "/dev/null"};
  all.insert(all.end(), args.begin(), args.end());
  char path[] = "/tmp/shellwall-tmux-XXXXXX";
  int out = mkstemp(path);
  if (out < 0) return "";
  unlink(path);
  pid_t child = fork();
  if (child == 0) {
    dup2(out, STDOUT_FILENO);
    int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, STDIN_FILENO);
    dup2(quiet, STDERR_FILENO);
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp("tmux", argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  std::string text;
  char chunk[4096];
  for (off_t at = 0;;) {
    ssize_t got = pread(out, chunk, sizeof chunk, at);
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    at += got;
  }
  close(out);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    std::string line = text.substr(from, end - from);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

struct EmulatorTyping {
  const char* name;
  std::string typed;  // at the first value prompt, Enter included
};

const EmulatorTyping kEmulatorTypings[] = {
    {"EraseOfAWideCharacter",
     "2.\xe4\xb8\xad\x7f"
     "06 1176 0.15 0.59\r"},
    {"WordEraseOfWideCharacters",
     "2.06 \xe4\xb8\xad\xf0\x9f\x98\x80\x17"
     "500 0.3 0.59\r"},
    {"EraseOfACombiningMark",
     "2.06\xcc\x81\x7f"
     "6 1176 0.15 0.59\r"},
    {"KillOfWideAndCombiningCharacters",
     "\xe4\xb8\xad"
     "e\xcc\x81\x15"
     "2.06 1176 0.15 0.59\r"},
    {"AWideCharacterKept", "2.06\xe4\xb8\xad 1176\r"},
    {"InvalidUtf8", "2.0\xff\x80 500 0.3 0.59\r"},
    {"ALeadByteBeforeANonContinuation",
     "2.0\xc3"
     "6 1176 0.15 0.59\r"},
};

class TerminalEmulator : public testing::TestWithParam<EmulatorTyping> {
 protected:
  void SetUp() override {
#ifdef SHELLWALL_EMULATOR
    GTEST_SKIP() << "tmux would have to start the program through the emulator";
#endif
    if (tmux({"-V"}).empty()) GTEST_SKIP() << "tmux is not installed";
  }
  void TearDown() override { tmux({"kill-server"}); }
};

TEST_P(TerminalEmulator, TheValueIsTheLineTheScreenShows) {
  tmux({"new-session", "-d", "-x", "80", "-y", "25", "-s", "run", SHELLWALL_BINARY});
  auto screen = [] { return lines_of(tmux({"capture-pane", "-p", "-t", "run"})); };
  auto shows = [&screen](const std::string& text, std::size_t count = 1) {
    for (int waited = 0; waited < 5000; waited += 20) {
      std::size_t found = 0;
      for (const std::string& line : screen()) found += line.find(text) != std::string::npos ? 1 : 0;
      if (found >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  ASSERT_TRUE(shows(kPrompt));
  tmux({"send-keys", "-t", "run", "y"});
  ASSERT_TRUE(shows("E * 10^5 (mPa):"));
  tmux({"send-keys", "-t", "run", "-l", GetParam().typed});
  ASSERT_TRUE(shows("h2 = ", 4)) << testing::PrintToString(screen());
  std::vector<std::string> shown = screen();

  const std::string first_prompt = "E * 10^5 (mPa):";
  ASSERT_GE(shown.size(), 3u);
  ASSERT_EQ(shown[2].substr(0, first_prompt.size()), first_prompt);
  const std::string line = shown[2].substr(first_prompt.size());
  std::string out = e2e::run("y" + line + "\n").out;
  std::size_t prompt_end = out.find(first_prompt);
  ASSERT_NE(prompt_end, std::string::npos);
  out.insert(prompt_end + first_prompt.size(), line + "\n");
  EXPECT_EQ(shown, lines_of(out)) << "the line on the screen is \"" << line << "\"";
  tmux({"send-keys", "-t", "run", "x"});
}

INSTANTIATE_TEST_SUITE_P(Terminal, TerminalEmulator, testing::ValuesIn(kEmulatorTypings), by_name);

}  // namespace
