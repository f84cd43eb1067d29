// The Linux program, whose bytes the DOS program must give: run with standard input from a file
// holding the given bytes (or closed, or /dev/null), its output and error read whole. The
// environment is passed as a block without "87" (a shell would drop a name beginning with a digit),
// then the extra entries.
#pragma once

#include <string>
#include <vector>

#include "dosbox.h"

namespace reference {

struct Run {
  std::string input;
  std::vector<std::string> env;                                                  // extra NAME=value entries
  std::vector<std::string> args;                                                 // after the program's name
  dos::Sink in = dos::Sink::file, out = dos::Sink::file, err = dos::Sink::file;  // console: a file
};

struct Outcome {
  std::string out, err;
  int status = -1;
};

Outcome run(const Run& run);
Outcome run(const std::string& input, const std::vector<std::string>& env = {});

// The inputs of tests/e2e/inputs.txt, in printf's notation there, decoded.
std::vector<std::string> shared_inputs();

}  // namespace reference
