// The DOS program's code, decoded as 16-bit code, holds only instructions of the 386's integer
// set: no x87 (escape opcodes D8h-DFh, fwait), MMX, SSE or later instruction (cmov, bswap, cpuid,
// the long NOP 0F 1F, ...), so that a 386SX without a 387 runs it. The check itself is tested on
// small samples with one such instruction planted each.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The integer instructions of the 386, as llvm-objdump names them in Intel syntax.
const std::set<std::string> kInstructions386 = {
    "aaa",   "aad",    "aam",    "aas",   "adc",    "add",   "and",   "arpl",  "bound", "bsf",    "bsr",
    "bt",    "btc",    "btr",    "bts",   "call",   "lcall", "cbw",   "cwde",  "cwd",   "cdq",    "clc",
    "cld",   "cli",    "clts",   "cmc",   "cmp",    "cmpsb", "cmpsw", "cmpsd", "daa",   "das",    "dec",
    "div",   "enter",  "hlt",    "idiv",  "imul",   "in",    "inc",   "insb",  "insw",  "insd",   "int",
    "int3",  "into",   "iret",   "iretd", "jmp",    "ljmp",  "jcxz",  "jecxz", "lahf",  "lar",    "lds",
    "les",   "lfs",    "lgs",    "lss",   "lea",    "leave", "lgdt",  "lidt",  "lldt",  "lmsw",   "lodsb",
    "lodsw", "lodsd",  "loop",   "loope", "loopne", "lsl",   "ltr",   "mov",   "movsb", "movsw",  "movsd",
    "movsx", "movzx",  "mul",    "neg",   "nop",    "not",   "or",    "out",   "outsb", "outsw",  "outsd",
    "pop",   "popa",   "popal",  "popaw", "popf",   "popfd", "popfw", "push",  "pusha", "pushal", "pushaw",
    "pushf", "pushfd", "pushfw", "rcl",   "rcr",    "ret",   "retf",  "rol",   "ror",   "sahf",   "sal",
    "sar",   "sbb",    "scasb",  "scasw", "scasd",  "sgdt",  "shl",   "shld",  "shr",   "shrd",   "sidt",
    "sldt",  "smsw",   "stc",    "std",   "sti",    "stosb", "stosw", "stosd", "str",   "sub",    "test",
    "verr",  "verw",   "xchg",   "xlatb", "xor",    "iretw", "retw",  "retl",  "calll", "callw",  "jmpl",
    "jmpw",
};
// Prefixes that the listing prints as words of their own before a mnemonic. check() steps over
// them, so "rep stosb" is looked up as "stosb".
const std::set<std::string> kPrefixes = {"rep",    "repe",   "repne",  "repz",   "repnz", "lock",
                                         "data16", "data32", "addr16", "addr32", "cs",    "ds",
                                         "es",     "fs",     "gs",     "ss"};
// Condition suffixes in the single spelling the disassembler prints for each, "ae" and not "nb" or
// "nc". Joined to "j" and "set" they cover the conditional jumps and byte sets.
const char* const kConditions[] = {"o", "no", "b", "ae", "e", "ne", "be", "a",
                                   "s", "ns", "p", "np", "l", "ge", "le", "g"};

// Decides by the printed name, with operands looked at for nop alone. That test has to stand
// before the set lookup, because "nop" is in the set too and the long form would pass there.
bool is_386(const std::string& mnemonic, const std::string& operands) {
  if (mnemonic == "nop") return operands.empty();  // 90h; 0F 1F is the long NOP of the P6
  if (kInstructions386.count(mnemonic) != 0) return true;
  for (const char* c : kConditions) {
    // "setne" matches as "set" + "ne"; "cmovne" matches neither form and falls through to false.
    if (mnemonic == std::string("j") + c || mnemonic == std::string("set") + c) return true;
  }
  return false;
}

// What one listing gave. The counts mean something only when error is empty, so the tests assert
// on error first.
struct Check {
  std::size_t instructions = 0;
  std::vector<std::string> offending;  // the listing's lines
  std::string error;
};

// The executable sections of an ELF file decoded as 16-bit code.
Check check(const std::string& elf) {
  Check result;
  // The triple forces 16-bit decoding, which the i386 ELF header would not select. Without raw
  // bytes the first word after the address is the mnemonic or a prefix. Standard error joins the
  // pipe so that a failure's message ends up in the error text.
  const std::string command = std::string(LLVM_OBJDUMP) +
                              " --triple=i386-unknown-code16 -d --no-show-raw-insn -M intel '" + elf +
                              "' 2>&1";
  // A null pointer means the pipe or the shell's process could not be made. A missing llvm-objdump
  // shows up later, as a non-zero status from pclose.
  FILE* listing = popen(command.c_str(), "r");
  if (listing == nullptr) {
    result.error = "cannot run " + command;
    return result;
  }
  char buffer[512];
  std::string all;
  while (std::fgets(buffer, sizeof buffer, listing) != nullptr) {
    std::string line = buffer;
    all += line;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // "     100:      \tmov\teax, ebx"
    const std::size_t colon = line.find(":\t");
    const std::size_t colon_space = line.find(": ");
    const std::size_t at = colon != std::string::npos ? colon : colon_space;
    // An instruction line has nothing but blanks and lower-case hex digits before its colon, so
    // the first other character must be that colon. Headings such as "Disassembly of section
    // .text:" and symbol lines fail this and are not counted.
    if (at == std::string::npos || line.find_first_not_of(" 0123456789abcdef") != at) continue;
    std::istringstream words(line.substr(at + 1));
    std::string mnemonic;
    // The loop does its work in the condition. A prefix alone on its line stays in mnemonic when
    // the next read fails, and is then reported, as it is no instruction of the set.
    while (words >> mnemonic && kPrefixes.count(mnemonic) != 0) {
    }
    std::string operands;
    std::getline(words, operands);
    // With no operands the search gives npos and the erase leaves an empty string, which is what
    // is_386() needs to accept a plain nop.
    operands.erase(0, operands.find_first_not_of(" \t"));
    // Bytes the disassembler cannot decode count as well; the text printed for them is in no list,
    // so they land in offending.
    ++result.instructions;
    if (!is_386(mnemonic, operands)) result.offending.push_back(line);
  }
  const int status = pclose(listing);
  // The status is known only after the pipe is read to its end. It covers both a tool that did not
  // start and a file it could not read.
  if (status != 0) result.error = command + " failed:\n" + all;
  return result;
}

TEST(Code386, TheProgramHasOnly386IntegerInstructions) {
  const Check c = check(SHELLWALL_DOS_ELF);
  ASSERT_EQ(c.error, "");
  // An empty or nearly empty listing has nothing offending in it and would pass the check below,
  // hence this floor.
  EXPECT_GT(c.instructions, 1000u) << "too few instructions decoded: the wrong file?";
  std::string listing;
  for (const std::string& line : c.offending) listing += line + "\n";
  EXPECT_TRUE(c.offending.empty()) << c.offending.size() << " instructions a 386 without a 387 lacks:\n"
                                   << listing;
}

// An object file of clang -m16 from these instructions (AT&T syntax), in a folder of the test's.
std::string assembled(const std::string& name, const std::string& code) {
  const std::string dir = ::testing::TempDir();
  const std::string source = dir + "code386-" + name + ".S";
  std::string object = dir + "code386-" + name + ".o";
  // The temporary stream is destroyed at the end of this statement, so the source is flushed and
  // closed before clang reads it. The .code16 line makes the encoding match the mode check()
  // decodes in.
  std::ofstream(source) << ".code16\n.text\n" << code << "\n";
  const std::string command = std::string(CLANG) + " -m16 -c -o '" + object + "' '" + source + "'";
  // An empty name stands for a failed assembly; the callers assert on it before they decode.
  if (std::system(command.c_str()) != 0) return "";
  return object;
}

// The instructions around each planted one: 386 code as clang -m16 emits it.
const char kCode386[] =
    "movzbl (%si), %eax\n movswl %ax, %ecx\n rep stosb\n setne %al\n btl $3, %eax\n"
    "shldl $4, %eax, %edx\n imull $10, %ecx, %eax\n enter $8, $0\n leave\n lret $2\n"
    "calll *%eax\n int $0x21\n lock incl (%bx)\n nop\n movl %cr0, %eax\n retl\n";

TEST(Code386, AcceptsTheInstructionsOfThe386) {
  const std::string object = assembled("clean", kCode386);
  ASSERT_NE(object, "");
  const Check c = check(object);
  ASSERT_EQ(c.error, "");
  // One for each instruction of kCode386: "rep stosb" and "lock incl" count once each, prefix
  // included.
  EXPECT_EQ(c.instructions, 16u);
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(c.offending.empty()) << c.offending.front();
}

TEST(Code386, FindsEachPlantedInstruction) {
  const struct {
    // Used in the file names of assembled() as well as in the trace.
    const char* name;
    const char* code;
  } planted[] = {
      {"x87_load", "fldl (%bx)"},
      {"x87_escape_DC", ".byte 0xdc, 0xc1"},
      {"fwait", "wait"},
      {"x87_control_word", "fnstcw (%bx)"},
      {"mmx", "movd %mm0, %eax"},
      {"sse", "addss %xmm1, %xmm0"},
      {"sse2", "movq %xmm0, (%bx)"},
      {"ldmxcsr", "ldmxcsr (%bx)"},
      {"cmov", "cmovnel %eax, %ebx"},
      {"bswap", "bswapl %eax"},
      {"cpuid", "cpuid"},
      {"cmpxchg", "cmpxchgl %ecx, (%bx)"},
      {"cmpxchg8b", "cmpxchg8b (%bx)"},
      {"xadd", "xaddl %eax, (%bx)"},
      {"rdtsc", "rdtsc"},
      {"long_nop", "nopw (%bx)"},
      {"ud2", "ud2"},
      {"endbr32", "endbr32"},
      {"popcnt", "popcntl %eax, %ecx"},
      {"undecodable", ".byte 0x0f, 0xff"},
  };
  for (const auto& p : planted) {
    SCOPED_TRACE(p.name);
    // The planted instruction follows code that the test above shows to be accepted, so what is
    // found comes from the planted bytes. The retl after it gives the decoder something to read on
    // into.
    const std::string object = assembled(p.name, std::string(kCode386) + p.code + "\nretl\n");
    ASSERT_NE(object, "");
    const Check c = check(object);
    ASSERT_EQ(c.error, "");
    EXPECT_FALSE(c.offending.empty());
  }
}

}  // namespace
