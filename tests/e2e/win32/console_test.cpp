// The Windows program on a console: started under a real pseudo-terminal through wine, which
// gives it a console over that terminal. The console draws its screen with escape sequences of
// its own (a space may come as "erase, then move right"), so the tests read the screen through a
// small model of the terminal, not the bytes.
//
// On a terminal wine leaves the terminal's signal characters on: Ctrl-Z and Ctrl-\ never reach
// the console there (the suspend of an orphaned group is discarded, the quit ends wine), and a
// Ctrl-C comes as a console event; the keystroke read makes the key 3 of it. The tests of Ctrl-Z
// and Ctrl-\ start on a terminal with the signal characters off.
#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace {

using e2e::by_name;
using e2e::PrintTo;
using e2e::PtyLaunch;
using e2e::PtySession;
using e2e::same_settings;

// The text that a terminal of 24 rows and 80 columns shows after the bytes: lines without their
// trailing blanks, the rows scrolled off the top included. Cursor movements, erasing and
// scrolling are followed; colours, cursor shapes and titles are passed over.
class Screen {
 public:
  explicit Screen(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      char c = bytes[i];
      if (c == '\x1b') {
        i = escape(bytes, i);
      } else if (c == '\r') {
        column_ = 0;
      } else if (c == '\n') {
        line_feed();
      } else if (c == '\b') {
        if (column_ > 0) --column_;
      } else if (static_cast<unsigned char>(c) >= 0x20) {
        put(c);
      }
    }
  }

  std::string text() const {
    std::vector<std::string> all = scrolled_;
    all.insert(all.end(), rows_.begin(), rows_.end());
    while (!all.empty() && trimmed(all.back()).empty()) all.pop_back();
    std::string shown;
    for (std::size_t i = 0; i < all.size(); ++i) shown += (i > 0 ? "\n" : "") + trimmed(all[i]);
    return shown;
  }

 private:
  static constexpr int kRows = 24;
  static constexpr int kColumns = 80;

  static std::string trimmed(const std::string& row) {
    std::size_t end = row.find_last_not_of(' ');
    return end == std::string::npos ? "" : row.substr(0, end + 1);
  }

  void put(char c) {
    if (column_ == kColumns) {
      column_ = 0;
      line_feed();
    }
    rows_[row_][column_++] = c;
  }

  void line_feed() {
    if (row_ + 1 < kRows) {
      ++row_;
      return;
    }
    scrolled_.push_back(rows_.front());
    rows_.erase(rows_.begin());
    rows_.emplace_back(kColumns, ' ');
  }

  // ESC [ parameters final, ESC ] ... BEL or ESC \, or ESC and one character: the index of the
  // sequence's last byte.
  std::size_t escape(std::string_view bytes, std::size_t at) {
    if (at + 1 >= bytes.size()) return at;
    if (bytes[at + 1] == ']') {
      std::size_t end = at + 2;
      while (end < bytes.size() && bytes[end] != '\a' && !(bytes[end] == '\\' && bytes[end - 1] == '\x1b'))
        ++end;
      return end;
    }
    if (bytes[at + 1] != '[') return at + 1;
    std::size_t end = at + 2;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
    if (end < bytes.size()) control(bytes.substr(at + 2, end - at - 2), bytes[end]);
    return end;
  }

  void control(std::string_view parameters, char final) {
    if (!parameters.empty() && parameters[0] == '?') return;  // modes: the cursor shown or hidden
    std::vector<int> numbers{0};
    for (char c : parameters) {
      if (c == ';') numbers.push_back(0);
      if (c >= '0' && c <= '9') numbers.back() = numbers.back() * 10 + (c - '0');
    }
    int count = numbers[0] == 0 ? 1 : numbers[0];
    switch (final) {
      case 'A': row_ = std::max(0, row_ - count); break;
      case 'B': row_ = std::min(kRows - 1, row_ + count); break;
      case 'C': column_ = std::min(kColumns - 1, column_ + count); break;
      case 'D': column_ = std::max(0, column_ - count); break;
      case 'G': column_ = std::min(kColumns - 1, count - 1); break;
      case 'H':
      case 'f':
        row_ = std::min(kRows - 1, count - 1);
        column_ = numbers.size() > 1 && numbers[1] > 0 ? std::min(kColumns - 1, numbers[1] - 1) : 0;
        break;
      case 'K': erase_in_row(numbers[0]); break;
      case 'J':
        if (numbers[0] == 2) {
          for (auto& row : rows_) row.assign(kColumns, ' ');
        } else {
          erase_in_row(0);
          for (int r = row_ + 1; r < kRows; ++r) rows_[r].assign(kColumns, ' ');
        }
        break;
      default: break;  // colours and the like
    }
  }

  void erase_in_row(int how) {
    std::string& row = rows_[row_];
    if (how == 0) row.replace(column_, kColumns - column_, kColumns - column_, ' ');
    if (how == 1) row.replace(0, column_ + 1, column_ + 1, ' ');
    if (how == 2) row.assign(kColumns, ' ');
  }

  std::vector<std::string> rows_ = std::vector<std::string>(kRows, std::string(kColumns, ' '));
  std::vector<std::string> scrolled_;
  int row_ = 0;
  int column_ = 0;
};

std::string shown(const PtySession& session) { return Screen(session.screen()).text(); }

// Reads the program's output until the screen shows text (anywhere), or timeout_ms has passed.
bool wait_until_shown(PtySession& session, std::string_view text, int timeout_ms = 10000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (shown(session).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    session.stays_quiet(20);
  }
  return true;
}

const std::string kPrompt = "Use Standart!(1 - Y):";
const std::string kEntry = "\nEnter Material Parametr's:\nE * 10^5 (mPa):";
const std::string kLastLine = "h2 = 0.008277";

// The four blocks of the standard report as the screen shows them after the first prompt.
std::string report_shown() {
  std::string report = std::string(e2e::kStandardReport).substr(kPrompt.size());
  return report.substr(0, report.size() - 1);  // the cursor's empty line is no text
}

// The system's terminal settings without the signal characters: wine then hands Ctrl-Z and
// Ctrl-\ to the console as keys (and a Ctrl-C fails the console's read instead).
const termios& without_signal_characters() {
  static const termios mode = [] {
    termios m{};
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
      tcgetattr(slave, &m);
      close(slave);
      close(master);
    }
    m.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    return m;
  }();
  return mode;
}

enum class Signals { on, off };

std::unique_ptr<PtySession> start(const std::string& program = {}, Signals signals = Signals::on) {
  PtyLaunch launch;
  launch.program = program;
  if (signals == Signals::off) launch.mode = &without_signal_characters();
  return std::make_unique<PtySession>(launch);
}

void reach_first_key(PtySession& session) {
  ASSERT_TRUE(wait_until_shown(session, kPrompt)) << session.screen();
  EXPECT_TRUE(session.stays_quiet(300)) << "the key was not awaited";
  EXPECT_EQ(shown(session), kPrompt);
}

// The final wait holds until a key arrives; that key ends the run normally, unshown, with the
// terminal as it was before the run.
void expect_final_wait_then_normal_end(PtySession& session) {
  EXPECT_TRUE(session.stays_quiet(300)) << "the final wait did not wait";
  std::string before = shown(session);
  session.send("x");
  e2e::Outcome end = session.wait_exit(10000);
  EXPECT_FALSE(end.timed_out);
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_EQ(shown(session), before) << "the final key was shown, or something followed it";
  EXPECT_TRUE(same_settings(session.settings(), session.initial_settings()));
}

// ---------------------------------------------------------------------------------------------
// The standard run: the prompt before the key, the key unshown, the report, the final wait.

TEST(ConsoleStandardRun, PromptThenReportThenAnyKeyEndsIt) {
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach_first_key(*session));
  session->send("1");
  ASSERT_TRUE(wait_until_shown(*session, kLastLine)) << session->screen();
  EXPECT_EQ(shown(*session), kPrompt + report_shown()) << "the key 1 was shown";
  expect_final_wait_then_normal_end(*session);
}

// ---------------------------------------------------------------------------------------------
// Key codes, through a program that prints what every keystroke read returns.

struct KeyCode {
  const char* name;
  const char* keys;  // what the terminal sends for the key
  int code;
};

class ConsoleKeyCode : public testing::TestWithParam<KeyCode> {};

// The next key read gets the next key typed: nothing of a key is left over and nothing is shown.
// A first key shows that the probe reads keys (one typed before that may be echoed by the console).
TEST_P(ConsoleKeyCode, GivesItsCodeUnshownAndLeavesNothingForTheNextRead) {
  const KeyCode& key = GetParam();
  auto session = start(GETCH_PROBE_BINARY);
  session->send("z");
  ASSERT_TRUE(wait_until_shown(*session, "122")) << session->screen();
  const std::string before = shown(*session) + "\n";
  session->send(key.keys);
  std::string code = std::to_string(key.code);
  ASSERT_TRUE(wait_until_shown(*session, before + code)) << session->screen();
  session->send("z");
  ASSERT_TRUE(wait_until_shown(*session, before + code + "\n122")) << session->screen();
  EXPECT_TRUE(session->stays_quiet(200));
  EXPECT_EQ(shown(*session), before + code + "\n122");
  EXPECT_TRUE(session->running());
}

INSTANTIATE_TEST_SUITE_P(
    Console, ConsoleKeyCode,
    testing::Values(KeyCode{"Letter", "y", 121}, KeyCode{"DigitOne", "1", 49},
                    KeyCode{"CtrlCIsThree", "\x03", 3}, KeyCode{"EnterIs13", "\r", 13},
                    KeyCode{"EscapeIs27", "\x1b", 27}, KeyCode{"BackspaceIs8", "\x7f", 8},
                    KeyCode{"CursorUpIsZero", "\x1b[A", 0}, KeyCode{"CursorLeftIsZero", "\x1b[D", 0},
                    KeyCode{"FunctionKeyF1IsZero", "\x1bOP", 0},
                    KeyCode{"FunctionKeyF5IsZero", "\x1b[15~", 0}, KeyCode{"AltKeyIsZero", "\x1bx", 0}),
    by_name);

// On a terminal without signal characters Ctrl-Z and Ctrl-\ are keys like any other.
TEST(ConsoleKeyCodeWithoutSignalCharacters, CtrlZIs26AndCtrlBackslashIs28) {
  auto session = start(GETCH_PROBE_BINARY, Signals::off);
  session->send("z");
  ASSERT_TRUE(wait_until_shown(*session, "122")) << session->screen();
  const std::string before = shown(*session) + "\n";
  session->send("\x1a");
  ASSERT_TRUE(wait_until_shown(*session, before + "26")) << session->screen();
  session->send("\x1c");
  ASSERT_TRUE(wait_until_shown(*session, before + "26\n28")) << session->screen();
  session->send("z");
  ASSERT_TRUE(wait_until_shown(*session, before + "26\n28\n122")) << session->screen();
  EXPECT_TRUE(session->stays_quiet(200));
  EXPECT_EQ(shown(*session), before + "26\n28\n122");
}

// ---------------------------------------------------------------------------------------------
// The dialogue: typed values echoed and edited by the console, one line at a time.

TEST(ConsoleDialogue, TypedValuesAreShownAndBackspaceEditsThem) {
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach_first_key(*session));
  session->send("y");
  ASSERT_TRUE(wait_until_shown(*session, kPrompt + kEntry)) << session->screen();
  EXPECT_TRUE(session->stays_quiet(300)) << "the first value was not awaited";
  session->send("2.9");
  ASSERT_TRUE(wait_until_shown(*session, "(mPa):2.9")) << session->screen();
  session->send("\x7f");      // Backspace
  session->stays_quiet(300);  // the console redraws the line
  EXPECT_EQ(shown(*session), kPrompt + kEntry + "2.");
  session->send("06 1176\r");
  ASSERT_TRUE(wait_until_shown(*session, "D (m):")) << session->screen();
  EXPECT_TRUE(session->stays_quiet(300)) << "the diameter was not awaited";
  session->send("0.15 0.59\r");
  ASSERT_TRUE(wait_until_shown(*session, kLastLine)) << session->screen();
  EXPECT_EQ(shown(*session),
            kPrompt + kEntry + "2.06 1176\nlim tek (mPa):D (m):0.15 0.59\nL (m):" + report_shown());
  expect_final_wait_then_normal_end(*session);
}

struct TypedKey {
  const char* name;
  const char* keys;
};

class ConsoleKeyToTheDialogue : public testing::TestWithParam<TypedKey> {};

// Every key but 1 asks for the values, and nothing of the key reaches the first value's line.
TEST_P(ConsoleKeyToTheDialogue, AsksForTheValuesAndLeavesNothingInTheFirstLine) {
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach_first_key(*session));
  session->send(GetParam().keys);
  ASSERT_TRUE(wait_until_shown(*session, kPrompt + kEntry)) << session->screen();
  EXPECT_TRUE(session->stays_quiet(300)) << "the first value was not awaited";
  EXPECT_EQ(shown(*session), kPrompt + kEntry);
  session->send("2.06 1176 0.15 0.59\r");
  ASSERT_TRUE(wait_until_shown(*session, kLastLine)) << session->screen();
  EXPECT_EQ(shown(*session),
            kPrompt + kEntry + "2.06 1176 0.15 0.59\nlim tek (mPa):D (m):L (m):" + report_shown());
  expect_final_wait_then_normal_end(*session);
}

INSTANTIATE_TEST_SUITE_P(Console, ConsoleKeyToTheDialogue,
                         testing::Values(TypedKey{"CtrlC", "\x03"}, TypedKey{"CursorKey", "\x1b[A"},
                                         TypedKey{"FunctionKey", "\x1b[15~"}, TypedKey{"Escape", "\x1b"},
                                         TypedKey{"Enter", "\r"}),
                         by_name);

// Ctrl-Z, then Enter, at the start of a line ends the input: the values not yet read keep their
// standard values, and their prompts follow at once.
TEST(ConsoleDialogue, CtrlZThenEnterEndsTheInput) {
  auto session = start({}, Signals::off);
  ASSERT_NO_FATAL_FAILURE(reach_first_key(*session));
  session->send("y");
  ASSERT_TRUE(wait_until_shown(*session, kPrompt + kEntry)) << session->screen();
  session->send("2.5\r");
  ASSERT_TRUE(wait_until_shown(*session, "lim tek (mPa):")) << session->screen();
  EXPECT_TRUE(session->stays_quiet(300)) << "the yield limit was not awaited";
  session->send("\x1a\r");
  ASSERT_TRUE(wait_until_shown(*session, "h2 = 0.007660")) << session->screen();
  // e = 2.5, the standard d, D and L.
  const std::string report =
      "\nH = 0, q = 0.000000 mPa\nh1 = 0.000000\nh2 = 0.000000\n"
      "\nH = 200, q = 2.000000 mPa\nh1 = 0.000160\nh2 = 0.001929\n"
      "\nH = 1000, q = 10.000000 mPa\nh1 = 0.000801\nh2 = 0.003681\n"
      "\nH = 6000, q = 60.000000 mPa\nh1 = 0.004941\nh2 = 0.007660";
  EXPECT_EQ(shown(*session), kPrompt + kEntry + "2.5\nlim tek (mPa):^Z\nD (m):L (m):" + report);
  expect_final_wait_then_normal_end(*session);
}

// Ctrl-C while a value is typed ends the program as the console's default does: nothing more is
// shown, and the terminal is as it was.
TEST(ConsoleDialogue, CtrlCWhileAValueIsTypedEndsTheProgram) {
  auto session = start();
  ASSERT_NO_FATAL_FAILURE(reach_first_key(*session));
  session->send("y");
  ASSERT_TRUE(wait_until_shown(*session, kPrompt + kEntry)) << session->screen();
  session->send("2.0");
  ASSERT_TRUE(wait_until_shown(*session, "(mPa):2.0")) << session->screen();
  session->send("\x03");
  e2e::Outcome end = session->wait_exit(10000);
  EXPECT_FALSE(end.timed_out);
  EXPECT_EQ(shown(*session), kPrompt + kEntry + "2.0");
  EXPECT_TRUE(same_settings(session->settings(), session->initial_settings()));
}

}  // namespace
