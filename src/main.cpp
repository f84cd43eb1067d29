// shellwall: the wall thickness of a thin-walled cylindrical shell under the pressure of water at
// the depths 0, 200, 1000 and 6000 m, from the strength of the material (h1) and from the
// stability of the shell (h2).

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "arith.h"
#include "console.h"
#include "format.h"
#include "reader.h"
#include "streams.h"
#include "wall.h"

namespace {

// printf to standard output: the text is formed whole, then delivered in one piece.
void print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void print(const char* fmt, ...) {
  char text[2 * number::kFixedMax + 64];
  std::va_list args;
  va_start(args, fmt);
  std::size_t length = number::vformat(text, sizeof text, fmt, args);
  va_end(args);
  streams::write_out(text, length);
}

// put(): words, 16-bit integers ("%i") and doubles ("%f", six decimals) one after another, the
// line formed whole and then delivered in one piece, as print() delivers its text: the report's
// lines, without a format to walk. Its buffer holds the longest text the pieces can give.
template <class Piece>
constexpr std::size_t kRoom = 0;
template <std::size_t N>
constexpr std::size_t kRoom<char[N]> = N - 1;
template <>
constexpr std::size_t kRoom<std::int16_t> = number::kIntMax;
template <>
constexpr std::size_t kRoom<double> = number::kFixedMax;

template <std::size_t N>
std::size_t piece(char* out, const char (&word)[N]) {
  std::memcpy(out, word, N - 1);
  return N - 1;
}
std::size_t piece(char* out, std::int16_t value) { return number::format_int(value, out); }
std::size_t piece(char* out, double value) { return number::format_fixed6(value, out); }

template <class... Pieces>
void put(const Pieces&... pieces) {
  static_assert(((kRoom<Pieces> > 0) && ...), "a word, a 16-bit integer or a double");
  char text[(kRoom<Pieces> + ...)];
  std::size_t length = 0;
  ((length += piece(text + length, pieces)), ...);
  streams::write_out(text, length);
}

// The usage: what the program does, then the platform's own words (console::customs()).
void print_usage() {
  const console::Customs& platform = console::customs();
  print("Usage: %s [%s--help | --version]\n", platform.program, platform.slash_help ? "/? | " : "");
  // Every line fits an 80-column screen: at most 79 columns, the cursor never wraps on its own.
  streams::write_out(
      "Computes the wall thickness of a thin-walled cylindrical shell under the\n"
      "pressure of water at the depths 0, 200, 1000 and 6000 m: h1 from the\n"
      "strength of the material, h2 from the stability of the shell. Press 1 at\n"
      "the first prompt for the standard material and shell, any other key to\n"
      "type the modulus of elasticity, yield limit, diameter and length.\n"
      "Set the environment variable 87 to N to imitate the software arithmetic\n"
      "instead of the floating-point unit:\n");
  for (const char* line = platform.set_87; *line != '\0';) {  // each line indented
    std::size_t length = std::strcspn(line, "\n");
    streams::write_out("  ");
    streams::write_out(line, length);
    streams::write_out("\n");
    line += line[length] == '\n' ? length + 1 : length;
  }
  print("%s\n", platform.more);
}

// "<program>: <complaint> '<argument>'", then where to look.
int refuse(const char* complaint, const char* argument = nullptr) {
  const char* program = console::customs().program;
  streams::write_err(program);
  streams::write_err(": ");
  streams::write_err(complaint);
  if (argument != nullptr) {
    streams::write_err(" '");
    streams::write_err(argument);
    streams::write_err("'");
  }
  streams::write_err("\nTry '");
  streams::write_err(program);
  streams::write_err(" --help' for more information.\n");
  return 2;
}

bool asks_for_usage(const char* argument) {
  return std::strcmp(argument, "--help") == 0 ||
         (console::customs().slash_help && std::strcmp(argument, "/?") == 0);
}

// The run takes no arguments; these few are for the person at the shell.
int command_line(int argc, char** argv) {
  if (argc > 2) return refuse("too many arguments");
  const char* argument = argv[1];
  if (asks_for_usage(argument)) {
    print_usage();
    return streams::finish();
  }
  if (std::strcmp(argument, "--version") == 0) {
    static constexpr char kVersion[] = "shellwall " SHELLWALL_VERSION "\n";
    streams::write_out(kVersion, sizeof kVersion - 1);
    return streams::finish();
  }
  return refuse("unknown argument", argument);
}

}  // namespace

int main(int argc, char** argv) {
  streams::start();
  if (argc > 1) return command_line(argc, argv);
  fp::start_up();

  const std::int16_t H[4] = {0, 200, 1000, 6000};
  float e = 2.06f;    // modulus of elasticity, 10^5 MPa
  float d = 1176.0f;  // yield limit, MPa
  float D = 0.15f;    // diameter, m
  float L = 0.59f;    // length, m
  const float N = 1.25f;
  const float n = 0.9f;

  streams::write_out("Use Standart!(1 - Y):");
  auto key = static_cast<std::int16_t>(console::getch());
  if (key != '1') {
    streams::write_out("\nEnter Material Parametr's:\n");
    streams::write_out("E * 10^5 (mPa):");
    number::scan_float(&e);
    streams::write_out("lim tek (mPa):");
    number::scan_float(&d);
    streams::write_out("D (m):");
    number::scan_float(&D);
    streams::write_out("L (m):");
    number::scan_float(&L);
  }

  const float E = wall::modulus(e);
  for (std::int16_t i = 0; i < 4; ++i) {
    const float q = wall::pressure(H[i]);
    const float h1 = wall::strength_thickness(q, N, D, d);
    // These two lines go out before h2 is computed: a power routine's message then falls between h1 and h2.
    put("\nH = ", H[i], ", q = ", fp::widen(q), " mPa");
    put("\nh1 = ", fp::widen(h1));
    const float h2 = wall::stability_thickness(D, h1, q, N, L, n, E);
    put("\nh2 = ", fp::widen(h2), "\n");
  }

  console::getch();
  return streams::finish();
}
