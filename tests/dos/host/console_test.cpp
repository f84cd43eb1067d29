// The console in DOSBox: keys fed through the BIOS keyboard interrupt, the screen read from the
// text page. What the screen must show is the Linux program's text with the echo of the typed
// lines, as an 80 x 25 console shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dosbox.h"
#include "reference.h"

namespace {

using dos::Key;
using dos::kTakeScreen;

// Text as the console shows it from the top left of a cleared screen.
dos::Screen shown(const std::string& text) {
  dos::Screen s;
  s.rows.assign(25, std::string());
  for (char ch : text) {
    if (ch == '\r') {
      s.column = 0;
    } else if (ch == '\n') {
      if (++s.row == 25) {
        s.rows.erase(s.rows.begin());
        s.rows.emplace_back();
        s.row = 24;
      }
    } else {
      std::string& row = s.rows[s.row];
      if (row.size() <= static_cast<std::size_t>(s.column)) row.resize(s.column + 1, ' ');
      row[s.column] = ch;
      if (++s.column == 80) s.column = 0, ++s.row;
    }
  }
  return s;
}

void expect_screen(const dos::Screen& got, const dos::Screen& want) {
  for (int row = 0; row < 25; ++row) EXPECT_EQ(got.rows.at(row), want.rows.at(row)) << "row " << row;
  EXPECT_EQ(got.row, want.row);
  EXPECT_EQ(got.column, want.column);
}

std::vector<Key> keys(std::initializer_list<std::vector<Key>> parts) {
  std::vector<Key> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

constexpr Key kF1 = 0x3B00;        // a function key: 0, then its scan code (';' as a character)
constexpr Key kCursorUp = 0x48E0;  // a key of the extended keyboard: E0h, then its scan code ('H')
constexpr Key kCtrlC = 0x2E03;
const std::vector<Key> kWaitThenKey = {kTakeScreen, 0x2D78};  // the screen at the final wait, then x

// What the console shows of a dialogue whose values are typed as these lines: the Linux
// program's prompts, each followed by the echo of the line it waits for.
const char kPrompts[] = "Use Standart!(1 - Y):\nEnter Material Parametr's:\nE * 10^5 (mPa):";

dos::Run console_run(const std::string& name, const std::vector<Key>& keys) {
  dos::Run r;
  r.name = name;
  r.in = r.out = r.err = dos::Sink::console;
  r.keys = keys;
  r.screens = true;
  r.clear = true;
  return r;
}

TEST(DosConsole, KeysAndScreens) {
  const std::string values = "2.06 500 0.3 0.59";
  // Linux, through a pipe: the four value prompts stand together; on the console the echo of
  // each line follows its prompt.
  const reference::Outcome standard = reference::run("1");
  const reference::Outcome typed = reference::run("y" + values + "\n");
  const std::string prompts = kPrompts;
  const std::string other_prompts = "lim tek (mPa):D (m):L (m):";
  ASSERT_EQ(typed.out.substr(0, prompts.size() + other_prompts.size()), prompts + other_prompts);
  const std::string report = typed.out.substr(prompts.size() + other_prompts.size());
  const std::string one_line = prompts + values + "\r\n" + other_prompts + report;
  const std::string line_each = prompts + "2.06\r\nlim tek (mPa):500\r\nD (m):0.3\r\nL (m):0.59\r\n" + report;
  // Ctrl-Z then Enter ends the input: the console shows the key's glyph, and the prompts follow.
  const reference::Outcome ended = reference::run("y");
  const std::string ended_screen = prompts + "\x1a\r\n" + ended.out.substr(prompts.size());
  const reference::Outcome fault = reference::run("y2.06 37.5 0.15 0.59\n");
  const std::string fault_screen = prompts + "2.06 37.5 0.15 0.59\r\n" + other_prompts +
                                   fault.out.substr(prompts.size() + other_prompts.size()) + fault.err;

  struct ConsoleCase {
    dos::Run run;
    std::string screen;  // at the final wait and at the end
    int status;
  };
  const ConsoleCase cases[] = {
      // Neither key echoed; the report and the cursor at the start of the line after it.
      {console_run("standard run", keys({dos::typed("1"), kWaitThenKey})), standard.out, 0},
      // DOS's own line editing: Backspace takes back the 7.
      {console_run("typed values with a Backspace",
                   keys({dos::typed("y2.07\b6\r500\r0.3\r0.59\r"), kWaitThenKey})),
       line_each, 0},
      // Both codes of the key taken: the scan code is neither typed into the line nor left over.
      {console_run("extended keys at both key reads",
                   keys({{kF1}, dos::typed(values + "\r"), {kTakeScreen, kCursorUp}})),
       one_line, 0},
      {console_run("Ctrl-C is the key 3", keys({{kCtrlC}, dos::typed(values + "\r"), {kTakeScreen, kCtrlC}})),
       one_line, 0},
      // Standard error on the console; the run ends without a final key read.
      // Enter alone: the cursor goes to the next line, the program waits on for the same value.
      {console_run("Enter alone at a prompt", keys({dos::typed("y\r" + values + "\r"), kWaitThenKey})),
       prompts + "\r\n" + values + "\r\n" + other_prompts + report, 0},
      {console_run("Ctrl-Z ends the typed input", keys({dos::typed("y\x1a\r"), kWaitThenKey})), ended_screen,
       0},
      {console_run("a fault on the console", keys({dos::typed("y2.06 37.5 0.15 0.59\r")})), fault_screen, 3},
  };
  std::vector<dos::Run> runs;
  for (const ConsoleCase& c : cases) runs.push_back(c.run);
  const std::vector<dos::Result> results = dos::run_all(runs);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ConsoleCase& c = cases[i];
    SCOPED_TRACE(c.run.name);
    const dos::Result& got = results[i];
    ASSERT_TRUE(got.ran && got.error.empty()) << got.error;
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.termination, 0);
    EXPECT_EQ(got.keys_left, 0);
    EXPECT_EQ(got.overrun, 0) << "the program read more keys than were typed";
    EXPECT_EQ(got.pending, "") << "codes left in the console";
    const dos::Screen want = shown(dos::crlf(c.screen));
    ASSERT_EQ(got.screens.size(), c.status == 0 ? 2u : 1u);
    for (const dos::Screen& s : got.screens) expect_screen(s, want);
  }
}

// DOSBox's line input edits with Backspace alone (README.TXT, "Typing values: MS-DOS and
// DOSBox"): Ctrl-C neither ends the program nor is refused, Esc does not start the line again,
// and a function or cursor key puts a NUL into the line. Each goes into the line as a character,
// echoed as its glyph, and the number before it is all that is read: the run goes on, with that
// value and the standard ones, exactly as the Linux program does given the same bytes.
TEST(DosConsole, DosBoxTakesEditingKeysIntoTheLine) {
  constexpr Key kEscape = 0x011B;
  constexpr Key kCursorLeft = 0x4B00;
  struct LineCase {
    const char* name;
    std::string before;  // typed at the first value prompt,
    Key key;             // then this key,
    char stored;         // which DOSBox puts into the line as this character,
    std::string after;   // then these, and Enter
  };
  const LineCase cases[] = {
      {"Ctrl-C inside a value", "2.0", kCtrlC, '\x03', "6 500 0.3 0.59"},
      {"Esc after a value", "9.99", kEscape, '\x1b', "2.06 500 0.3 0.59"},
      {"F1 inside a value", "2", kF1, '\0', ".06 500 0.3 0.59"},
      {"a cursor key inside a value", "2.07", kCursorLeft, '\0', "6 500"},
  };
  const std::string prompts = kPrompts;
  const std::string other_prompts = "lim tek (mPa):D (m):L (m):";
  std::vector<dos::Run> runs;
  for (const LineCase& c : cases) {
    runs.push_back(console_run(
        c.name, keys({dos::typed("y" + c.before), {c.key}, dos::typed(c.after + "\r"), kWaitThenKey})));
  }
  const std::vector<dos::Result> results = dos::run_all(runs);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const LineCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const dos::Result& got = results[i];
    ASSERT_TRUE(got.ran && got.error.empty()) << got.error;
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.termination, 0) << "the run did not end normally";
    EXPECT_EQ(got.keys_left, 0);
    EXPECT_EQ(got.overrun, 0);
    const std::string line = c.before + c.stored + c.after;
    const reference::Outcome from_linux = reference::run("y" + line + "\n");
    // The same report as from the value typed before the key, the input ending there.
    ASSERT_EQ(from_linux.out, reference::run("y" + c.before).out);
    const std::string report = from_linux.out.substr(prompts.size() + other_prompts.size());
    std::string screen = prompts;
    screen.append(line).append("\n").append(other_prompts).append(report);
    const dos::Screen want = shown(dos::crlf(screen));
    ASSERT_EQ(got.screens.size(), 2u);
    for (const dos::Screen& s : got.screens) expect_screen(s, want);
  }
}

}  // namespace
