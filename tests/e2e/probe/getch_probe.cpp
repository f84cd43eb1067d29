// Reads keys with console::getch() until it reports the end of input, and prints each code in
// decimal on its own line, so that the end-to-end tests can see what a key gives.
#include <cstdio>

#include "console.h"
#include "keystroke.h"

int main() {
  for (;;) {
    int code = console::getch();
    char line[16];
    int length = std::snprintf(line, sizeof line, "%d\n", code);
    console::write_all(1, line, static_cast<std::size_t>(length));
    if (code == console::kNoKey) return 0;
  }
}
