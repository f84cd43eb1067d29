// Runs DOS programs in DOSBox for the tests: many runs in one start of DOSBox (a start costs about
// 0.7 s), each through LAUNCH.COM, which redirects the standard handles, feeds the console's keys,
// sets the machine's coprocessor bit and the variable "87", and writes down the status and the
// screens. DOSBox runs headless (SDL's dummy drivers) in a folder of its own, mounted as C:, where
// each run's files are named after it (R001.CTL, R001.OUT, ...).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dos {

// Where a standard handle of the program goes.
enum class Sink { file, console, closed, nul };

// A key as the BIOS gives it: the scan code in the high byte, the character in the low one.
using Key = std::uint16_t;
// In a list of keys: the program asks for the next key after the screen has been taken.
constexpr Key kTakeScreen = 0xFFFF;
// The keys of the characters of text, each with its scan code of the US keyboard.
std::vector<Key> typed(const std::string& text);

struct Run {
  std::string name;  // for the messages
  std::string program = "SHELLWAL.COM";
  std::string tail;                  // the command tail
  std::optional<std::string> input;  // standard input from a file holding these bytes
  Sink in = Sink::file;              // used when there is no input: console, closed or nul
  Sink out = Sink::file;
  Sink err = Sink::file;
  std::optional<std::string> set87;      // "87=" and this in the program's environment
  std::optional<bool> coprocessor;       // the BIOS equipment list's bit while the program runs
  std::optional<std::vector<Key>> keys;  // the console's keys; none: the BIOS keyboard
  bool screens = false;                  // take the screen at each kTakeScreen and at the end
  bool clear = false;                    // a cleared screen before the program starts
  bool timing = false;                   // the time of each key request
};

struct Screen {
  std::vector<std::string> rows;  // 25 rows of 80 characters, trailing spaces removed
  int row = 0, column = 0;        // the cursor
};

struct Result {
  bool ran = false;   // LAUNCH.COM wrote a result
  std::string error;  // why not, or what went wrong in the launcher
  std::string out, err;
  int status = -1;
  int termination = -1;              // 0: a normal end (1 Ctrl-C, 2 critical error, 3 resident)
  long input_position = -1;          // standard input's file position at the end
  int keys_left = 0;                 // keys of the list the program never asked for
  int overrun = 0;                   // key reads beyond the list
  std::string pending;               // codes the console still held at the end, in hex
  std::vector<Screen> screens;       // at each kTakeScreen, then at the end
  std::vector<std::uint32_t> times;  // PIT clocks from the start to each key request and the end
};

struct Box {
  std::string dosbox = DOSBOX_PROGRAM;
  std::string cycles = "max";
  int run_timeout_s = 60;                   // a run that takes longer is taken to hang
  std::vector<std::string> extra_programs;  // copied beside SHELLWAL.COM and LAUNCH.COM
};

// Runs them all in one start of DOSBox; one result each, in order. A run without a result within
// the run timeout is taken to hang: DOSBox is ended, that run gets its error, and the runs after
// it go on in a new start. When DOSBox starts but runs nothing, every remaining run gets an
// error with DOSBox's own output.
std::vector<Result> run_all(const std::vector<Run>& runs, const Box& box = {});

// What the DOS program's text streams make of text written with line feeds: CR LF each.
std::string crlf(const std::string& text);

}  // namespace dos
