// LAUNCH.COM: runs one DOS program the way a test asks and writes down what became of it, for the
// end-to-end tests in DOSBox. "LAUNCH NAME" reads NAME.CTL, lines of a word and its value:
//
//   program FILE      the program to run (EXEC)
//   tail TEXT         its command tail (the rest of the line, possibly empty)
//   stdin FILE        handle 0 from FILE; "stdin closed" closes it; no line: the console
//   stdout FILE       handle 1 into a new FILE; "stdout closed" closes it; no line: the console
//   stderr FILE       handle 2 likewise
//   set87 VALUE       "87=VALUE" in the program's environment (VALUE may be empty); no line: no "87"
//   fpu 0|1           the BIOS equipment list's coprocessor bit (0040:0010 bit 1) while it runs
//   keys FILE         the keys the console gets, words of scan code and character; FFFFh in the
//                     list makes the program wait there: the screen is taken when it next asks
//   screen FILE       the screens so taken and the one at the end, 4000 bytes and the cursor each
//   clear             a cleared screen, the cursor at the top left, before the program starts
//   timing            the time of every key request, in PIT clocks (1.193182 MHz) from the start
//   stackfill         free memory filled with A5h before the program starts, to measure its stack
//   result FILE       what became of the run (below)
//
// The result file: "exit N" (the status), "type N" (0 normal end, 1 Ctrl-C, 2 critical error,
// 3 resident), "inpos N" (where the program left standard input's file position), "keysleft N",
// "overrun N" (key reads beyond the list, answered by Ctrl-Z and Enter by turns, so that the
// program still ends), "pending HH..." (codes the console still held at the end), "screens N",
// "times T..." and "error TEXT" when the launcher itself failed. With stackfill and keys,
// "stackgap START END": the longest run of A5h left in the program's segment (its SS at a key
// read), between its data and the deepest point of its stack.
#include <cstddef>
#include <cstdint>

using std::size_t;
using std::uint16_t;
using std::uint32_t;
using std::uint8_t;

extern "C" {
int launcher_main();
uint32_t key_hook(uint16_t function);
uint16_t dos_exec(const char* path, const void* parameters);
uint16_t far_peek16(uint16_t segment, uint16_t offset);
void far_poke16(uint16_t segment, uint16_t offset, uint16_t value);
void far_copy(void* to, uint16_t segment, uint16_t offset, uint16_t bytes);
uint16_t code_segment();
void far_fill(uint16_t segment, uint16_t words, uint16_t value);
void dos_free(uint16_t segment);
extern uint16_t hook_ss;
void keyboard_hook();
extern uint32_t previous_keyboard;

// clang may call these for copies and clearing of its own.
void* memcpy(void* to, const void* from, size_t n) {
  auto* t = static_cast<uint8_t*>(to);
  const auto* f = static_cast<const uint8_t*>(from);
  while (n-- > 0) *t++ = *f++;
  return to;
}
void* memset(void* to, int value, size_t n) {
  auto* t = static_cast<uint8_t*>(to);
  while (n-- > 0) *t++ = static_cast<uint8_t>(value);
  return to;
}
}

namespace {

// ---- DOS calls ---------------------------------------------------------------------------------

struct Regs {
  uint16_t ax, bx, cx, dx;
  bool carry;
};

Regs int21(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r{};
  bool carry = false;
  asm volatile("int $0x21"
               : "=a"(r.ax), "=b"(r.bx), "=c"(r.cx), "=d"(r.dx), "=@ccc"(carry)
               : "a"(ax), "b"(bx), "c"(cx), "d"(dx)
               : "memory", "si", "di");
  r.carry = carry;
  return r;
}

uint16_t near(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

constexpr int kNoHandle = -1;

int open_file(const char* path, uint16_t mode) {
  Regs r = int21(static_cast<uint16_t>(0x3D00 | mode), 0, 0, near(path));
  return r.carry ? kNoHandle : r.ax;
}
int create_file(const char* path) {
  Regs r = int21(0x3C00, 0, 0, near(path));
  return r.carry ? kNoHandle : r.ax;
}
void close_handle(int handle) { int21(0x3E00, static_cast<uint16_t>(handle)); }
int read_handle(int handle, void* to, uint16_t bytes) {
  Regs r = int21(0x3F00, static_cast<uint16_t>(handle), bytes, near(to));
  return r.carry ? -1 : r.ax;
}
void write_handle(int handle, const void* from, uint16_t bytes) {
  int21(0x4000, static_cast<uint16_t>(handle), bytes, near(from));
}
int duplicate(int handle) {
  Regs r = int21(0x4500, static_cast<uint16_t>(handle));
  return r.carry ? kNoHandle : r.ax;
}
void force_duplicate(int from, int onto) {
  int21(0x4600, static_cast<uint16_t>(from), static_cast<uint16_t>(onto));
}
uint32_t position(int handle) {
  Regs r = int21(0x4201, static_cast<uint16_t>(handle), 0, 0);
  return r.carry ? 0xFFFFFFFFu : (static_cast<uint32_t>(r.dx) << 16 | r.ax);
}

// ---- text --------------------------------------------------------------------------------------

size_t length_of(const char* s) {
  size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

bool same(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// What the launcher writes into the result file, gathered here first.
class Text {
 public:
  void add(const char* s) {
    while (*s != '\0' && used_ < sizeof text_) text_[used_++] = *s++;
  }
  void add(uint32_t value) {
    char digits[11];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0 && used_ < sizeof text_) text_[used_++] = digits[--n];
  }
  void hex(uint8_t byte) {
    const char* digits = "0123456789ABCDEF";
    char two[3] = {digits[byte >> 4], digits[byte & 15], '\0'};
    add(two);
  }
  void line(const char* word, uint32_t value) {
    add(word);
    add(" ");
    add(value);
    add("\r\n");
  }
  const char* data() const { return text_; }
  uint16_t size() const { return static_cast<uint16_t>(used_); }

 private:
  char text_[1024];
  size_t used_ = 0;
};

// ---- the control file --------------------------------------------------------------------------

struct Control {
  const char* program = nullptr;
  const char* tail = "";
  const char* in = nullptr;  // nullptr: the console
  const char* out = nullptr;
  const char* err = nullptr;
  const char* set87 = nullptr;  // nullptr: no "87" in the environment
  int fpu = -1;                 // -1: the equipment list as it is
  const char* keys = nullptr;
  const char* screen = nullptr;
  bool clear = false;
  bool timing = false;
  bool stackfill = false;
  const char* result = nullptr;
};

char control_text[2048];

// Splits the text into lines and each line into its word and value, in place.
void parse(char* text, Control& c) {
  char* p = text;
  while (*p != '\0') {
    char* line = p;
    while (*p != '\0' && *p != '\r' && *p != '\n') ++p;
    if (*p != '\0') *p++ = '\0';
    while (*p == '\r' || *p == '\n') *p++ = '\0';
    char* value = line;
    while (*value != '\0' && *value != ' ') ++value;
    if (*value == ' ') *value++ = '\0';
    if (same(line, "program")) c.program = value;
    if (same(line, "tail")) c.tail = value;
    if (same(line, "stdin")) c.in = value;
    if (same(line, "stdout")) c.out = value;
    if (same(line, "stderr")) c.err = value;
    if (same(line, "set87")) c.set87 = value;
    if (same(line, "fpu")) c.fpu = value[0] == '1' ? 1 : 0;
    if (same(line, "keys")) c.keys = value;
    if (same(line, "screen")) c.screen = value;
    if (same(line, "clear")) c.clear = true;
    if (same(line, "timing")) c.timing = true;
    if (same(line, "stackfill")) c.stackfill = true;
    if (same(line, "result")) c.result = value;
  }
}

// ---- the keyboard --------------------------------------------------------------------------------

constexpr uint16_t kWait = 0xFFFF;
constexpr int kMostKeys = 512;
constexpr int kMostScreens = 4;
constexpr int kMostTimes = 16;
constexpr uint16_t kScreenBytes = 4000;

struct Screen {
  uint8_t cells[kScreenBytes];  // character and attribute, 80 x 25
  uint8_t column, row;
};

uint16_t keys[kMostKeys];
int key_count;
int key_next;
int overrun;
Screen screens[kMostScreens];
int screen_count;
bool timing;
uint32_t start_time;
uint32_t times[kMostTimes];
int time_count;

void take_screen() {
  if (screen_count == kMostScreens) return;
  Screen& s = screens[screen_count++];
  far_copy(s.cells, 0xB800, 0, kScreenBytes);
  uint16_t cursor = far_peek16(0x40, 0x50);
  s.column = static_cast<uint8_t>(cursor & 0xFF);
  s.row = static_cast<uint8_t>(cursor >> 8);
}

// The timer's channel 0 counts down from 65536 in mode 2, once a BIOS tick (0040:006C).
uint32_t now() {
  uint16_t ticks = 0;
  uint16_t count = 0;
  for (;;) {
    ticks = far_peek16(0x40, 0x6C);
    uint8_t low = 0;
    uint8_t high = 0;
    asm volatile("outb %%al, $0x43\n\tinb $0x40, %%al\n\tmovb %%al, %0\n\tinb $0x40, %%al\n\tmovb %%al, %1"
                 : "=r"(low), "=r"(high)
                 : "a"(uint16_t{0})
                 : "memory");
    count = static_cast<uint16_t>(high << 8 | low);
    if (far_peek16(0x40, 0x6C) == ticks) break;
  }
  return (static_cast<uint32_t>(ticks) << 16) + static_cast<uint16_t>(0 - count);
}

void program_timer(uint8_t mode) {
  asm volatile("cli\n\toutb %%al, $0x43\n\txorb %%al, %%al\n\toutb %%al, $0x40\n\toutb %%al, $0x40\n\tsti"
               :
               : "a"(static_cast<uint16_t>(0x30 | mode << 1))
               : "memory");
}

void note_time() {
  if (timing && time_count < kMostTimes) times[time_count++] = now() - start_time;
}

// A key with the code E0h, a key of the extended keyboard, is 0 to the old read functions.
uint16_t as_function_gives_it(uint16_t key, uint16_t function) {
  if (function < 0x10 && (key & 0xFF) == 0xE0) return key & 0xFF00;
  return key;
}

}  // namespace

extern "C" uint32_t key_hook(uint16_t function) {
  const bool read = function == 0x00 || function == 0x10;
  if (!read) {
    if (key_next < key_count && keys[key_next] != kWait) {
      return 0x10000u | as_function_gives_it(keys[key_next], function);
    }
    return 0;
  }
  while (key_next < key_count && keys[key_next] == kWait) {
    take_screen();
    ++key_next;
  }
  note_time();
  uint16_t key = 0;
  if (key_next < key_count) {
    key = keys[key_next++];
  } else {
    key = (overrun++ % 2 == 0) ? 0x2C1A : 0x1C0D;  // Ctrl-Z, Enter
  }
  return 0x10000u | as_function_gives_it(key, function);
}

namespace {

// ---- the program's surroundings ----------------------------------------------------------------

alignas(16) char environment[2048];
char tail_block[130];
uint8_t blank_fcb[37];

struct ExecParameters {
  uint16_t environment;
  uint16_t tail_offset, tail_segment;
  uint16_t fcb1_offset, fcb1_segment;
  uint16_t fcb2_offset, fcb2_segment;
};

// The launcher's environment without "87", then "87=VALUE" when asked, then the empty string.
uint16_t build_environment(const char* set87) {
  const uint16_t from = *reinterpret_cast<volatile uint16_t*>(0x2C);
  size_t at = 0;
  uint16_t offset = 0;
  char entry[256];
  for (;;) {
    size_t n = 0;
    char ch = 0;
    do {
      ch = static_cast<char>(far_peek16(from, offset++) & 0xFF);
      if (n < sizeof entry) entry[n++] = ch;
    } while (ch != '\0');
    if (n == 1) break;
    const bool is_87 = entry[0] == '8' && entry[1] == '7' && entry[2] == '=';
    if (!is_87 && at + n < sizeof environment - 300) {
      memcpy(environment + at, entry, n);
      at += n;
    }
  }
  if (set87 != nullptr) {
    memcpy(environment + at, "87=", 3);
    at += 3;
    const size_t n = length_of(set87) + 1;
    memcpy(environment + at, set87, n);
    at += n;
  }
  environment[at] = '\0';
  return static_cast<uint16_t>(code_segment() + (near(environment) >> 4));
}

void build_tail(const char* tail) {
  size_t n = length_of(tail);
  if (n > 126) n = 126;
  tail_block[0] = static_cast<char>(n);
  memcpy(tail_block + 1, tail, n);
  tail_block[n + 1] = '\r';
}

bool closed(const char* file) { return file != nullptr && same(file, "closed"); }

// Handle onto the file as the control file asks: read from it or written anew. The handles to be
// closed are closed last, when nothing opened afterwards can take their numbers.
bool redirect(int handle, const char* file, bool reading) {
  if (file == nullptr || closed(file)) return true;
  const int opened = reading ? open_file(file, 0) : create_file(file);
  if (opened == kNoHandle) return false;
  force_duplicate(opened, handle);
  close_handle(opened);
  return true;
}

bool load_keys(const char* file) {
  const int handle = open_file(file, 0);
  if (handle == kNoHandle) return false;
  const int bytes = read_handle(handle, keys, sizeof keys);
  close_handle(handle);
  if (bytes < 0) return false;
  key_count = bytes / 2;
  return true;
}

void write_file(const char* file, const void* data, uint16_t bytes) {
  const int handle = create_file(file);
  if (handle == kNoHandle) return;
  write_handle(handle, data, bytes);
  close_handle(handle);
}

void clear_screen() {
  asm volatile("int $0x10" : : "a"(uint16_t{0x0003}) : "memory", "bx", "cx", "dx", "si", "di");
}

// Whatever the console still holds, taken without waiting (AH=06h, DL=FFh).
void take_pending(Text& result) {
  result.add("pending ");
  for (int i = 0; i < 16; ++i) {
    uint16_t ax = 0;
    bool none = false;
    asm volatile("int $0x21"
                 : "=a"(ax), "=@ccz"(none)
                 : "a"(uint16_t{0x0600}), "d"(uint16_t{0x00FF})
                 : "memory");
    if (none) break;
    result.hex(static_cast<uint8_t>(ax & 0xFF));
  }
  result.add("\r\n");
}

constexpr uint16_t kFill = 0xA5A5;

// The first 128 KiB of the largest free block, where EXEC puts the program's environment and then
// the program, filled; the block is given back at once.
void fill_free_memory() {
  const Regs largest = int21(0x48FF, 0xFFFF);
  const Regs block = int21(0x4800, largest.bx);
  if (block.carry) return;
  const uint16_t paragraphs = largest.bx < 0x2000 ? largest.bx : 0x2000;
  for (uint16_t done = 0; done < paragraphs; done += 0x800) {
    const uint16_t now = paragraphs - done < 0x800 ? paragraphs - done : 0x800;
    far_fill(static_cast<uint16_t>(block.ax + done), static_cast<uint16_t>(now * 8), kFill);
  }
  dos_free(block.ax);
}

// The longest run of the fill in the segment, in words: between the program's data and its stack.
void note_stack_gap(uint16_t segment, Text& result) {
  uint32_t best_start = 0, best_end = 0, start = 0;
  bool in_run = false;
  for (uint32_t at = 0x100; at < 0x10000; at += 2) {
    const bool filled = far_peek16(segment, static_cast<uint16_t>(at)) == kFill;
    if (filled && !in_run) start = at;
    in_run = filled;
    if (filled && at + 2 - start > best_end - best_start) best_start = start, best_end = at + 2;
  }
  result.add("stackgap ");
  result.add(best_start);
  result.add(" ");
  result.add(best_end);
  result.add("\r\n");
}

void finish(const Control& c, Text& result) {
  if (c.result != nullptr) write_file(c.result, result.data(), result.size());
}

}  // namespace

int launcher_main() {
  Text result;
  Control c;
  // The command tail (PSP:80h) names the case.
  const auto* psp_tail = reinterpret_cast<const volatile char*>(0x80);
  char name[80];
  size_t n = 0;
  for (int i = 1; i <= psp_tail[0] && n < 70; ++i) {
    if (psp_tail[i] != ' ') name[n++] = psp_tail[i];
  }
  memcpy(name + n, ".CTL", 5);
  const int control = open_file(name, 0);
  if (control == kNoHandle) {
    write_handle(2, "LAUNCH: no control file\r\n", 25);
    return 1;
  }
  const int bytes = read_handle(control, control_text, sizeof control_text - 1);
  close_handle(control);
  control_text[bytes < 0 ? 0 : bytes] = '\0';
  parse(control_text, c);
  if (c.program == nullptr) {
    result.add("error no program\r\n");
    finish(c, result);
    return 1;
  }
  if (c.keys != nullptr && !load_keys(c.keys)) {
    result.add("error no keys\r\n");
    finish(c, result);
    return 1;
  }

  // The launcher's own handles 0 to 2 are kept, to be put back afterwards; a copy of the input
  // shares its file position with the program's handle 0.
  const int saved[3] = {duplicate(0), duplicate(1), duplicate(2)};
  if (!redirect(0, c.in, true) || !redirect(1, c.out, false) || !redirect(2, c.err, false)) {
    for (int h = 0; h < 3; ++h) force_duplicate(saved[h], h);
    result.add("error cannot open a redirection\r\n");
    finish(c, result);
    return 1;
  }
  const int input_copy = c.in != nullptr && !closed(c.in) ? duplicate(0) : kNoHandle;
  const char* const files[3] = {c.in, c.out, c.err};
  for (int h = 0; h < 3; ++h) {
    if (!closed(files[h])) continue;
    close_handle(h);
    if (!int21(0x4400, static_cast<uint16_t>(h)).carry) {  // IOCTL finds no handle that is closed
      for (int k = 0; k < 3; ++k) force_duplicate(saved[k], k);
      result.line("error a handle to be closed is open:", static_cast<uint32_t>(h));
      finish(c, result);
      return 1;
    }
  }

  ExecParameters parameters{};
  parameters.environment = build_environment(c.set87);
  build_tail(c.tail);
  const uint16_t segment = code_segment();
  parameters.tail_offset = near(tail_block);
  parameters.tail_segment = segment;
  memset(blank_fcb, 0, sizeof blank_fcb);
  parameters.fcb1_offset = parameters.fcb2_offset = near(blank_fcb);
  parameters.fcb1_segment = parameters.fcb2_segment = segment;

  const uint16_t equipment = far_peek16(0x40, 0x10);
  if (c.fpu >= 0) far_poke16(0x40, 0x10, static_cast<uint16_t>((equipment & ~2u) | (c.fpu == 1 ? 2u : 0u)));
  if (c.clear) clear_screen();
  previous_keyboard = static_cast<uint32_t>(far_peek16(0, 0x16 * 4 + 2)) << 16 | far_peek16(0, 0x16 * 4);
  const bool hooked = c.keys != nullptr;
  if (hooked) {
    asm volatile("cli" ::: "memory");
    far_poke16(0, 0x16 * 4, near(reinterpret_cast<const void*>(&keyboard_hook)));
    far_poke16(0, 0x16 * 4 + 2, segment);
    asm volatile("sti" ::: "memory");
  }
  if (c.stackfill) fill_free_memory();
  timing = c.timing;
  if (timing) {
    program_timer(2);
    start_time = now();
  }

  const uint16_t error = dos_exec(c.program, &parameters);

  if (timing) {
    note_time();
    program_timer(3);
  }
  if (c.screen != nullptr) take_screen();
  const Regs status = int21(0x4D00);
  for (int h = 0; h < 3; ++h) {
    force_duplicate(saved[h], h);
    close_handle(saved[h]);
  }
  if (c.in == nullptr) take_pending(result);
  if (hooked) {
    asm volatile("cli" ::: "memory");
    far_poke16(0, 0x16 * 4, static_cast<uint16_t>(previous_keyboard & 0xFFFF));
    far_poke16(0, 0x16 * 4 + 2, static_cast<uint16_t>(previous_keyboard >> 16));
    asm volatile("sti" ::: "memory");
  }
  far_poke16(0x40, 0x10, equipment);

  if (error != 0) {
    result.line("error exec", error);
  } else {
    result.line("exit", status.ax & 0xFF);
    result.line("type", status.ax >> 8);
  }
  if (input_copy != kNoHandle) {
    result.line("inpos", position(input_copy));
    close_handle(input_copy);
  }
  result.line("keysleft", static_cast<uint32_t>(key_count - key_next));
  result.line("overrun", static_cast<uint32_t>(overrun));
  result.line("screens", static_cast<uint32_t>(screen_count));
  if (timing) {
    result.add("times");
    for (int i = 0; i < time_count; ++i) {
      result.add(" ");
      result.add(times[i]);
    }
    result.add("\r\n");
  }
  if (c.stackfill && hooked && hook_ss != 0) note_stack_gap(hook_ss, result);
  if (c.screen != nullptr) {
    write_file(c.screen, screens, static_cast<uint16_t>(screen_count * sizeof(Screen)));
  }
  finish(c, result);
  return 0;
}
