// Reads keys with console::getch() until it reports the end of input, and prints each code in
// decimal on its own line, so that the end-to-end tests can see what a key gives.
#include <cstdio>

#include "console.h"
#include "streams.h"

int main() {
  streams::start();
  for (;;) {
    int code = console::getch();
    char line[16];
    int length = std::snprintf(line, sizeof line, "%d\n", code);
    streams::write_out(line, static_cast<std::size_t>(length));
    if (code == console::kNoKey) return streams::finish();
  }
}
