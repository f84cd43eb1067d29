#include "line_editor.h"

#include <cstdint>
#include <vector>

namespace line_editor {
namespace {

constexpr int kEscape = 27;
constexpr int kDelete = 127;

bool is_utf8_continuation(int b) { return b >= 0x80 && b <= 0xBF; }
bool is_parameter_byte(int b) { return b >= 0x30 && b <= 0x3F; }
bool is_final_byte(int b) { return b >= 0x40 && b <= 0x7E; }
bool is_control(int b) { return b < 0x20 || b == kDelete; }
bool is_parameter_or_intermediate(int b) { return b >= 0x20 && b <= 0x3F; }

int utf8_tail_length(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// Whether b can follow the lead byte as the second byte of a UTF-8 character: a continuation
// byte, and none that would make an overlong form, a surrogate or a code point above U+10FFFF.
bool can_follow_lead(int lead, int b) {
  switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return is_utf8_continuation(b);
  }
}

// The code point of a whole, valid UTF-8 character.
char32_t code_point(const unsigned char* bytes, std::size_t length) {
  constexpr unsigned char kLeadBits[] = {0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = bytes[0] & kLeadBits[length - 1];
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (bytes[i] & 0x3Fu);
  return c;
}

// The columns a character takes on a terminal, as wcwidth() gives them in a UTF-8 locale,
// whatever the program's locale: 0 for a combining or format character (general categories Mn,
// Me and Cf but U+00AD, and the conjoining jamo after the first), 2 for an East Asian wide or
// fullwidth one (East Asian Width W and F: ideographs, kana, hangul, most emoji), else 1. From
// Unicode 14.0; a gap of unassigned code points inside a range is part of it, and the ideographs'
// planes are wide throughout.
struct Range {
  char32_t first;
  char32_t last;
};

constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05BF},   {0x05C1, 0x05C2},
    {0x05C4, 0x05C5},   {0x05C7, 0x05C7},   {0x0600, 0x0605},   {0x0610, 0x061A},   {0x061C, 0x061C},
    {0x064B, 0x065F},   {0x0670, 0x0670},   {0x06D6, 0x06DD},   {0x06DF, 0x06E4},   {0x06E7, 0x06E8},
    {0x06EA, 0x06ED},   {0x070F, 0x070F},   {0x0711, 0x0711},   {0x0730, 0x074A},   {0x07A6, 0x07B0},
    {0x07EB, 0x07F3},   {0x07FD, 0x07FD},   {0x0816, 0x0819},   {0x081B, 0x0823},   {0x0825, 0x0827},
    {0x0829, 0x082D},   {0x0859, 0x085B},   {0x0890, 0x089F},   {0x08CA, 0x0902},   {0x093A, 0x093A},
    {0x093C, 0x093C},   {0x0941, 0x0948},   {0x094D, 0x094D},   {0x0951, 0x0957},   {0x0962, 0x0963},
    {0x0981, 0x0981},   {0x09BC, 0x09BC},   {0x09C1, 0x09C4},   {0x09CD, 0x09CD},   {0x09E2, 0x09E3},
    {0x09FE, 0x0A02},   {0x0A3C, 0x0A3C},   {0x0A41, 0x0A51},   {0x0A70, 0x0A71},   {0x0A75, 0x0A75},
    {0x0A81, 0x0A82},   {0x0ABC, 0x0ABC},   {0x0AC1, 0x0AC8},   {0x0ACD, 0x0ACD},   {0x0AE2, 0x0AE3},
    {0x0AFA, 0x0B01},   {0x0B3C, 0x0B3C},   {0x0B3F, 0x0B3F},   {0x0B41, 0x0B44},   {0x0B4D, 0x0B56},
    {0x0B62, 0x0B63},   {0x0B82, 0x0B82},   {0x0BC0, 0x0BC0},   {0x0BCD, 0x0BCD},   {0x0C00, 0x0C00},
    {0x0C04, 0x0C04},   {0x0C3C, 0x0C3C},   {0x0C3E, 0x0C40},   {0x0C46, 0x0C56},   {0x0C62, 0x0C63},
    {0x0C81, 0x0C81},   {0x0CBC, 0x0CBC},   {0x0CBF, 0x0CBF},   {0x0CC6, 0x0CC6},   {0x0CCC, 0x0CCD},
    {0x0CE2, 0x0CE3},   {0x0D00, 0x0D01},   {0x0D3B, 0x0D3C},   {0x0D41, 0x0D44},   {0x0D4D, 0x0D4D},
    {0x0D62, 0x0D63},   {0x0D81, 0x0D81},   {0x0DCA, 0x0DCA},   {0x0DD2, 0x0DD6},   {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},   {0x0EB1, 0x0EB1},   {0x0EB4, 0x0EBC},   {0x0EC8, 0x0ECD},
    {0x0F18, 0x0F19},   {0x0F35, 0x0F35},   {0x0F37, 0x0F37},   {0x0F39, 0x0F39},   {0x0F71, 0x0F7E},
    {0x0F80, 0x0F84},   {0x0F86, 0x0F87},   {0x0F8D, 0x0FBC},   {0x0FC6, 0x0FC6},   {0x102D, 0x1030},
    {0x1032, 0x1037},   {0x1039, 0x103A},   {0x103D, 0x103E},   {0x1058, 0x1059},   {0x105E, 0x1060},
    {0x1071, 0x1074},   {0x1082, 0x1082},   {0x1085, 0x1086},   {0x108D, 0x108D},   {0x109D, 0x109D},
    {0x1160, 0x11FF},   {0x135D, 0x135F},   {0x1712, 0x1714},   {0x1732, 0x1733},   {0x1752, 0x1753},
    {0x1772, 0x1773},   {0x17B4, 0x17B5},   {0x17B7, 0x17BD},   {0x17C6, 0x17C6},   {0x17C9, 0x17D3},
    {0x17DD, 0x17DD},   {0x180B, 0x180F},   {0x1885, 0x1886},   {0x18A9, 0x18A9},   {0x1920, 0x1922},
    {0x1927, 0x1928},   {0x1932, 0x1932},   {0x1939, 0x193B},   {0x1A17, 0x1A18},   {0x1A1B, 0x1A1B},
    {0x1A56, 0x1A56},   {0x1A58, 0x1A60},   {0x1A62, 0x1A62},   {0x1A65, 0x1A6C},   {0x1A73, 0x1A7F},
    {0x1AB0, 0x1B03},   {0x1B34, 0x1B34},   {0x1B36, 0x1B3A},   {0x1B3C, 0x1B3C},   {0x1B42, 0x1B42},
    {0x1B6B, 0x1B73},   {0x1B80, 0x1B81},   {0x1BA2, 0x1BA5},   {0x1BA8, 0x1BA9},   {0x1BAB, 0x1BAD},
    {0x1BE6, 0x1BE6},   {0x1BE8, 0x1BE9},   {0x1BED, 0x1BED},   {0x1BEF, 0x1BF1},   {0x1C2C, 0x1C33},
    {0x1C36, 0x1C37},   {0x1CD0, 0x1CD2},   {0x1CD4, 0x1CE0},   {0x1CE2, 0x1CE8},   {0x1CED, 0x1CED},
    {0x1CF4, 0x1CF4},   {0x1CF8, 0x1CF9},   {0x1DC0, 0x1DFF},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x206F},   {0x20D0, 0x20F0},   {0x2CEF, 0x2CF1},   {0x2D7F, 0x2D7F},   {0x2DE0, 0x2DFF},
    {0x302A, 0x302D},   {0x3099, 0x309A},   {0xA66F, 0xA672},   {0xA674, 0xA67D},   {0xA69E, 0xA69F},
    {0xA6F0, 0xA6F1},   {0xA802, 0xA802},   {0xA806, 0xA806},   {0xA80B, 0xA80B},   {0xA825, 0xA826},
    {0xA82C, 0xA82C},   {0xA8C4, 0xA8C5},   {0xA8E0, 0xA8F1},   {0xA8FF, 0xA8FF},   {0xA926, 0xA92D},
    {0xA947, 0xA951},   {0xA980, 0xA982},   {0xA9B3, 0xA9B3},   {0xA9B6, 0xA9B9},   {0xA9BC, 0xA9BD},
    {0xA9E5, 0xA9E5},   {0xAA29, 0xAA2E},   {0xAA31, 0xAA32},   {0xAA35, 0xAA36},   {0xAA43, 0xAA43},
    {0xAA4C, 0xAA4C},   {0xAA7C, 0xAA7C},   {0xAAB0, 0xAAB0},   {0xAAB2, 0xAAB4},   {0xAAB7, 0xAAB8},
    {0xAABE, 0xAABF},   {0xAAC1, 0xAAC1},   {0xAAEC, 0xAAED},   {0xAAF6, 0xAAF6},   {0xABE5, 0xABE5},
    {0xABE8, 0xABE8},   {0xABED, 0xABED},   {0xD7B0, 0xD7FB},   {0xFB1E, 0xFB1E},   {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x101FD, 0x101FD}, {0x102E0, 0x102E0},
    {0x10376, 0x1037A}, {0x10A01, 0x10A0F}, {0x10A38, 0x10A3F}, {0x10AE5, 0x10AE6}, {0x10D24, 0x10D27},
    {0x10EAB, 0x10EAC}, {0x10F46, 0x10F50}, {0x10F82, 0x10F85}, {0x11001, 0x11001}, {0x11038, 0x11046},
    {0x11070, 0x11070}, {0x11073, 0x11074}, {0x1107F, 0x11081}, {0x110B3, 0x110B6}, {0x110B9, 0x110BA},
    {0x110BD, 0x110BD}, {0x110C2, 0x110CD}, {0x11100, 0x11102}, {0x11127, 0x1112B}, {0x1112D, 0x11134},
    {0x11173, 0x11173}, {0x11180, 0x11181}, {0x111B6, 0x111BE}, {0x111C9, 0x111CC}, {0x111CF, 0x111CF},
    {0x1122F, 0x11231}, {0x11234, 0x11234}, {0x11236, 0x11237}, {0x1123E, 0x1123E}, {0x112DF, 0x112DF},
    {0x112E3, 0x112EA}, {0x11300, 0x11301}, {0x1133B, 0x1133C}, {0x11340, 0x11340}, {0x11366, 0x11374},
    {0x11438, 0x1143F}, {0x11442, 0x11444}, {0x11446, 0x11446}, {0x1145E, 0x1145E}, {0x114B3, 0x114B8},
    {0x114BA, 0x114BA}, {0x114BF, 0x114C0}, {0x114C2, 0x114C3}, {0x115B2, 0x115B5}, {0x115BC, 0x115BD},
    {0x115BF, 0x115C0}, {0x115DC, 0x115DD}, {0x11633, 0x1163A}, {0x1163D, 0x1163D}, {0x1163F, 0x11640},
    {0x116AB, 0x116AB}, {0x116AD, 0x116AD}, {0x116B0, 0x116B5}, {0x116B7, 0x116B7}, {0x1171D, 0x1171F},
    {0x11722, 0x11725}, {0x11727, 0x1172B}, {0x1182F, 0x11837}, {0x11839, 0x1183A}, {0x1193B, 0x1193C},
    {0x1193E, 0x1193E}, {0x11943, 0x11943}, {0x119D4, 0x119DB}, {0x119E0, 0x119E0}, {0x11A01, 0x11A0A},
    {0x11A33, 0x11A38}, {0x11A3B, 0x11A3E}, {0x11A47, 0x11A47}, {0x11A51, 0x11A56}, {0x11A59, 0x11A5B},
    {0x11A8A, 0x11A96}, {0x11A98, 0x11A99}, {0x11C30, 0x11C3D}, {0x11C3F, 0x11C3F}, {0x11C92, 0x11CA7},
    {0x11CAA, 0x11CB0}, {0x11CB2, 0x11CB3}, {0x11CB5, 0x11CB6}, {0x11D31, 0x11D45}, {0x11D47, 0x11D47},
    {0x11D90, 0x11D91}, {0x11D95, 0x11D95}, {0x11D97, 0x11D97}, {0x11EF3, 0x11EF4}, {0x13430, 0x13438},
    {0x16AF0, 0x16AF4}, {0x16B30, 0x16B36}, {0x16F4F, 0x16F4F}, {0x16F8F, 0x16F92}, {0x16FE4, 0x16FE4},
    {0x1BC9D, 0x1BC9E}, {0x1BCA0, 0x1CF46}, {0x1D167, 0x1D169}, {0x1D173, 0x1D182}, {0x1D185, 0x1D18B},
    {0x1D1AA, 0x1D1AD}, {0x1D242, 0x1D244}, {0x1DA00, 0x1DA36}, {0x1DA3B, 0x1DA6C}, {0x1DA75, 0x1DA75},
    {0x1DA84, 0x1DA84}, {0x1DA9B, 0x1DAAF}, {0x1E000, 0x1E02A}, {0x1E130, 0x1E136}, {0x1E2AE, 0x1E2AE},
    {0x1E2EC, 0x1E2EF}, {0x1E8D0, 0x1E8D6}, {0x1E944, 0x1E94A}, {0xE0001, 0xE01EF},
};
constexpr Range kDoubleWidth[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x3029},   {0x302E, 0x303E},   {0x3041, 0x3096},   {0x309B, 0x3247},   {0x3250, 0x4DBF},
    {0x4E00, 0xA4C6},   {0xA960, 0xA97C},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6B},   {0xFF01, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE3}, {0x16FF0, 0x1B2FB},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7F0}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAF6}, {0x20000, 0x3FFFD},
};

// The lists as the program searches them, packed at compile time in 4 bytes a range (half the
// bytes): a range split at the borders of the planes it spans, each piece its first and last code
// point within its plane, a plane's pieces found through the index of its first. The lists
// themselves are not in the program.
constexpr char32_t kPlanes = 17;

struct PlaneRange {
  std::uint16_t first;
  std::uint16_t last;
};

template <std::size_t Pieces>
struct PackedRanges {
  static_assert(Pieces <= 0xFFFF, "a plane's start is a 16-bit index");
  PlaneRange pieces[Pieces];
  std::uint16_t plane_start[kPlanes + 1];  // plane p's pieces: [plane_start[p], plane_start[p + 1])
};

constexpr char32_t plane_end(char32_t c) { return c | 0xFFFF; }

template <std::size_t N>
constexpr std::size_t piece_count(const Range (&ranges)[N]) {
  std::size_t count = 0;
  for (const Range& range : ranges) count += (range.last >> 16) - (range.first >> 16) + 1;
  return count;
}

template <std::size_t Pieces, std::size_t N>
constexpr PackedRanges<Pieces> packed(const Range (&ranges)[N]) {
  PackedRanges<Pieces> out{};
  std::uint16_t count = 0;
  char32_t plane = 0;  // the planes before this one have their start
  for (const Range& range : ranges) {
    for (char32_t first = range.first; first <= range.last; first = plane_end(first) + 1) {
      for (; plane <= first >> 16; ++plane) out.plane_start[plane] = count;
      const char32_t last = range.last < plane_end(first) ? range.last : plane_end(first);
      out.pieces[count++] = {static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last)};
    }
  }
  for (; plane <= kPlanes; ++plane) out.plane_start[plane] = count;
  return out;
}

constexpr bool in_pieces(const PlaneRange* pieces, const std::uint16_t* plane_start, char32_t c) {
  const char32_t plane = c >> 16;
  if (plane >= kPlanes) return false;
  const auto at = static_cast<std::uint16_t>(c);
  std::size_t low = plane_start[plane], high = plane_start[plane + 1];  // binary search: pieces ascend
  while (low < high) {
    std::size_t middle = low + (high - low) / 2;
    if (at < pieces[middle].first) {
      high = middle;
    } else if (at > pieces[middle].last) {
      low = middle + 1;
    } else {
      return true;
    }
  }
  return false;
}

template <std::size_t Pieces>
constexpr bool in_ranges(const PackedRanges<Pieces>& packed, char32_t c) {
  return in_pieces(packed.pieces, packed.plane_start, c);
}

constexpr auto kZeroWidthPacked = packed<piece_count(kZeroWidth)>(kZeroWidth);
constexpr auto kDoubleWidthPacked = packed<piece_count(kDoubleWidth)>(kDoubleWidth);

// The packing checked against the lists as they stand, by a plain search of them: both answer
// the same on each side of every point where either one's answer may change (a range's or a
// piece's ends, a plane's border), and so for every code point.
template <std::size_t N>
constexpr bool in_listed(const Range (&ranges)[N], char32_t c) {
  std::size_t low = 0, high = N;  // binary search: ranges ascend and do not overlap
  while (low < high) {
    std::size_t middle = low + (high - low) / 2;
    if (c < ranges[middle].first) {
      high = middle;
    } else if (c > ranges[middle].last) {
      low = middle + 1;
    } else {
      return true;
    }
  }
  return false;
}

template <std::size_t Pieces, std::size_t N>
constexpr bool same_around(const PackedRanges<Pieces>& packed, const Range (&ranges)[N], char32_t c) {
  for (char32_t at = c - 1; at != c + 2; ++at) {  // c - 1 wraps at 0: no code point
    if (in_ranges(packed, at) != in_listed(ranges, at)) return false;
  }
  return true;
}

template <std::size_t Pieces, std::size_t N>
constexpr bool packed_as_listed(const PackedRanges<Pieces>& packed, const Range (&ranges)[N]) {
  for (std::size_t i = 1; i < N; ++i) {
    if (ranges[i].first <= ranges[i - 1].last + 1) return false;  // ascending, apart: one way to list them
  }
  for (const Range& range : ranges) {
    if (range.first > range.last || !same_around(packed, ranges, range.first) ||
        !same_around(packed, ranges, range.last)) {
      return false;
    }
  }
  for (char32_t plane = 0; plane < kPlanes; ++plane) {
    const char32_t base = plane << 16;
    if (!same_around(packed, ranges, base)) return false;
    for (std::size_t i = packed.plane_start[plane]; i < packed.plane_start[plane + 1]; ++i) {
      if (!same_around(packed, ranges, base | packed.pieces[i].first) ||
          !same_around(packed, ranges, base | packed.pieces[i].last)) {
        return false;
      }
    }
  }
  return same_around(packed, ranges, kPlanes << 16);
}
static_assert(packed_as_listed(kZeroWidthPacked, kZeroWidth));
static_assert(packed_as_listed(kDoubleWidthPacked, kDoubleWidth));

// How a typed byte is shown: a control character as ^X, any other byte as it is.
struct Shown {
  char text[2];
  std::size_t length;
};

Shown shown_form(unsigned char c) {
  if (c != '\t' && is_control(c)) return {{'^', static_cast<char>(c ^ 0x40)}, 2};
  return {{static_cast<char>(c), 0}, 1};
}

bool is_key(int c, int key) { return key != kDisabled && c == key; }

// The columns a typed character (one key's bytes) takes when shown: two for a control character
// (^X; a tab is no such), a combining character's none; -1 for bytes the screen cannot show as
// a character: on a UTF-8 terminal bytes that are no whole UTF-8 character, or a C1 control.
int typed_columns(const unsigned char* text, std::size_t length, bool utf8) {
  if (length == 1 && text[0] == '\t') return 1;  // its width is where it stops
  if (length == 1 && is_control(text[0])) return 2;
  if (!utf8 || text[0] < 0x80) return 1;
  int tail = utf8_tail_length(text[0]);
  if (tail == 0 || length != 1 + static_cast<std::size_t>(tail)) return -1;
  char32_t c = code_point(text, length);
  return c < 0xA0 ? -1 : columns_of(c);
}

}  // namespace

int columns_of(char32_t c) {
  if (c < 0x300) return 1;
  if (in_ranges(kZeroWidthPacked, c)) return 0;
  return in_ranges(kDoubleWidthPacked, c) ? 2 : 1;
}

// ---------------------------------------------------------------------------------------------
// Bytes of the terminal.

int Editor::peek_byte(int timeout_ms) {
  if (lookahead_ < 0) {
    int b = port_.byte(timeout_ms);
    if (b < 0) return b;
    lookahead_ = b;
  }
  return lookahead_;
}

int Editor::take_byte(int timeout_ms) {
  int b = peek_byte(timeout_ms);
  lookahead_ = kEnd;
  return b;
}

// The next byte when it follows within the pause and is one that is wanted, taken; else kEnd,
// and the byte stays for what comes next.
int Editor::take_if(bool (*wanted)(int)) {
  int b = peek_byte(kSequencePauseMs);
  if (b < 0 || !wanted(b)) return kEnd;
  lookahead_ = kEnd;
  return b;
}

bool Editor::is_continuation(int b) const { return settings_.utf8 && is_utf8_continuation(b); }

// ---------------------------------------------------------------------------------------------
// Keys.

Editor::Key Editor::next_key(int timeout_ms) {
  int c = take_byte(timeout_ms);
  if (c == kTimedOut) return {Key::timed_out, {}, 0};
  if (c < 0) return {Key::end, {}, 0};
  if (c == kEscape) return after_escape();
  Key key{Key::character, {static_cast<unsigned char>(c)}, 1};
  take_character_tail(key);
  return key;
}

// On a UTF-8 terminal, the bytes of the character that key holds the lead byte of, each within
// the pause; a byte that cannot continue it (see can_follow_lead) is the next key.
void Editor::take_character_tail(Key& key) {
  if (!settings_.utf8) return;
  const int lead = key.text[0];
  for (int tail = utf8_tail_length(lead); tail > 0; --tail) {
    int b = peek_byte(kSequencePauseMs);
    bool continues = key.length == 1 ? can_follow_lead(lead, b) : is_utf8_continuation(b);
    if (b < 0 || !continues) return;
    lookahead_ = kEnd;
    key.text[key.length++] = static_cast<unsigned char>(b);
  }
}

// What follows an Esc within the pause decides what the Esc was.
Editor::Key Editor::after_escape() {
  const Key sequence{Key::sequence, {}, 0};
  bool alt = false;  // Esc Esc: Alt and the key that the second Esc begins
  int next = peek_byte(kSequencePauseMs);
  for (; next == kEscape; next = peek_byte(kSequencePauseMs)) {
    lookahead_ = kEnd;
    alt = true;
  }
  if (next < 0 || is_control(next)) {  // a control character is a key of its own
    return alt ? sequence : Key{Key::escape, {kEscape}, 1};
  }
  lookahead_ = kEnd;
  if (next == '[') {
    Key key = control_sequence();
    return alt ? sequence : key;
  }
  if (next == 'O') {
    while (take_if(is_parameter_byte) >= 0) {
    }
    take_if(is_final_byte);
    return sequence;
  }
  Key with_alt{Key::character, {static_cast<unsigned char>(next)}, 1};
  take_character_tail(with_alt);
  return sequence;
}

// After Esc [: the parameters and intermediates, then the final byte; or the Linux console's
// function key (Esc [ [ A). ECMA-48 puts the parameters first; a sequence that mixes them is
// taken whole all the same. The bracketed paste's markers are told by their parameters.
Editor::Key Editor::control_sequence() {
  const Key sequence{Key::sequence, {}, 0};
  if (take_if([](int b) { return b == '['; }) >= 0) {
    take_if(is_final_byte);
    return sequence;
  }
  char parameters[3] = {};
  std::size_t count = 0;
  bool intermediates = false;
  for (int b; (b = take_if(is_parameter_or_intermediate)) >= 0;) {
    if (is_parameter_byte(b) && !intermediates && count < sizeof parameters) {
      parameters[count] = static_cast<char>(b);
    }
    intermediates = intermediates || !is_parameter_byte(b);
    ++count;
  }
  const bool marker = take_if(is_final_byte) == '~' && !intermediates && count == 3 && parameters[0] == '2' &&
                      parameters[1] == '0' && (parameters[2] == '0' || parameters[2] == '1');
  return marker ? Key{Key::paste_marker, {}, 0} : sequence;
}

int Editor::read_key() {
  for (;;) {
    Key key = next_key(kForever);
    switch (key.kind) {
      case Key::character: return key.text[0];
      case Key::escape: return kEscape;
      case Key::sequence: return 0;  // a key without a character
      case Key::paste_marker: continue;
      case Key::timed_out:
      case Key::end: return kEnd;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The screen.

int Editor::column_after(int at, const char* text, std::size_t length) const {
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r') {
      at = 0;
    } else if (c == '\t') {
      at = (at | 7) + 1;
    } else if (c == '\b') {
      at -= at > 0 ? 1 : 0;
    } else if (!is_control(c) && !is_continuation(c)) {
      ++at;
    }
  }
  return at;
}

void Editor::note_output(const char* text, std::size_t length) {
  column_ = column_after(column_, text, length);
}

void Editor::show(const char* text, std::size_t length) {
  if (!settings_.echo) return;
  port_.echo(text, length);
  note_output(text, length);
}

void Editor::show_typed(unsigned char c) {
  Shown form = shown_form(c);
  show(form.text, form.length);
}

// A typed character and the combining characters after it: the first takes the given columns
// (a control character is shown as ^X, a tab goes on to the next tab stop), the others none.
void Editor::show_character(const unsigned char* bytes, std::size_t length, int columns) {
  if (!settings_.echo) return;
  std::size_t shown = 0;
  if (is_control(bytes[0])) {
    show_typed(bytes[0]);
    shown = 1;
  } else {
    column_ += columns;
  }
  if (shown < length) port_.echo(reinterpret_cast<const char*>(bytes + shown), length - shown);
}

// ---------------------------------------------------------------------------------------------
// The typed line.

class LineEdit {
 public:
  LineEdit(Editor& editor, unsigned char* line, std::size_t capacity)
      : editor_(editor), keys_(editor.settings_), line_(line), capacity_(capacity) {}

  std::size_t edit();

 private:
  using Key = Editor::Key;

  enum class Done { nothing, edit, line };
  Done control_key(int c);
  bool is_signal_key(int c, SignalKey& key) const;
  bool is_flow_control(int c) const {
    return keys_.flow_control && (is_key(c, keys_.start) || is_key(c, keys_.stop));
  }
  void erase_character();
  void erase_word();
  void send_signal(int c, SignalKey key);
  void show_again();
  void show_typed(std::size_t offset, std::size_t length, int columns);
  void insert(const Key& key);
  void refuse();

  Editor& editor_;
  const Settings& keys_;
  unsigned char* line_;
  std::size_t capacity_;
  std::size_t length_ = 0;
  bool refusing_ = false;  // the last key was refused: a run of them rings the bell once

  // The line's characters as they were typed, each where it begins in the line and on the
  // screen and the columns it takes, so that an erase takes what was typed as one character
  // (with the combining characters that followed it), from where it was shown.
  struct Typed {
    std::size_t offset;
    int column;
    int columns;
    bool tab;
  };
  std::vector<Typed> typed_;
};

std::size_t LineEdit::edit() {
  for (;;) {
    Key key = editor_.next_key(refusing_ ? kSequencePauseMs : kForever);
    switch (key.kind) {
      case Key::end: return length_;                     // ended: what was typed, then the end
      case Key::timed_out: refusing_ = false; continue;  // a pause ends a run of refused keys
      case Key::sequence:
      case Key::paste_marker: continue;  // a cursor or function key edits nothing
      case Key::escape:
      case Key::character: break;
    }
    Done done = key.length == 1 && key.text[0] != kEscape ? control_key(key.text[0]) : Done::nothing;
    if (done == Done::line) return length_;
    if (done == Done::edit) {
      refusing_ = false;
    } else {
      insert(key);
    }
  }
}

// What a key that edits did: the line is complete, or it edited it; nothing: not such a key.
LineEdit::Done LineEdit::control_key(int c) {
  if (c == '\r' || c == '\n') {
    line_[length_++] = '\n';
    editor_.show("\n", 1);
    return Done::line;
  }
  if (is_key(c, keys_.end_of_input)) return Done::line;
  if (SignalKey key{}; is_signal_key(c, key)) {
    send_signal(c, key);
  } else if (c == kDelete || c == '\b' || is_key(c, keys_.erase)) {
    erase_character();
  } else if (is_key(c, keys_.kill)) {
    while (length_ > 0) erase_character();
  } else if (is_key(c, keys_.word_erase)) {
    erase_word();
  } else if (!is_flow_control(c)) {
    return Done::nothing;
  }
  return Done::edit;
}

bool LineEdit::is_signal_key(int c, SignalKey& key) const {
  if (!keys_.signal_keys) return false;
  if (is_key(c, keys_.interrupt)) {
    key = SignalKey::interrupt;
  } else if (is_key(c, keys_.quit)) {
    key = SignalKey::quit;
  } else if (is_key(c, keys_.suspend)) {
    key = SignalKey::suspend;
  } else {
    return false;
  }
  return true;
}

// The last character off the line, and off the screen: the columns it took, or for a tab the
// cursor back to where it began.
void LineEdit::erase_character() {
  if (typed_.empty()) return;
  Typed last = typed_.back();
  typed_.pop_back();
  for (int width = editor_.column_ - last.column; width > 0; --width) {
    if (last.tab) {
      editor_.show("\b", 1);
    } else {
      editor_.show("\b \b", 3);
    }
  }
  length_ = last.offset;
}

void LineEdit::erase_word() {
  auto blank = [this] { return line_[length_ - 1] == ' ' || line_[length_ - 1] == '\t'; };
  while (length_ > 0 && blank()) erase_character();
  while (length_ > 0 && !blank()) erase_character();
}

// As a terminal does: the key shown, the typed input dropped (unless the settings keep it), then
// the signal. A stop (or a signal that is ignored) comes back here. Editing goes on on the next
// row, where a kept line is shown again, so that the screen shows what the read takes.
void LineEdit::send_signal(int c, SignalKey key) {
  editor_.show_typed(static_cast<unsigned char>(c));
  editor_.show("\n", 1);
  if (!keys_.keep_input_on_signal) {
    length_ = 0;
    typed_.clear();
    editor_.lookahead_ = kEnd;
    editor_.port_.discard_input();
  }
  editor_.port_.signal_key(key);
  show_again();
}

// The line's characters shown again from the cursor on.
void LineEdit::show_again() {
  std::vector<Typed> before;
  before.swap(typed_);
  for (std::size_t i = 0; i < before.size(); ++i) {
    std::size_t end = i + 1 < before.size() ? before[i + 1].offset : length_;
    show_typed(before[i].offset, end - before[i].offset, before[i].columns);
  }
}

// The character at line_[offset] (and the combining characters after it) shown and noted where
// it stands.
void LineEdit::show_typed(std::size_t offset, std::size_t length, int columns) {
  typed_.push_back({offset, editor_.column_, columns, length == 1 && line_[offset] == '\t'});
  editor_.show_character(line_ + offset, length, columns);
}

// A character whole, while there is room for it and the line end, and when the screen shows it as
// the line holds it. A combining character joins the character before it, on the screen and so in
// the line: an erase takes both. Refused: a character that does not fit, bytes that are no
// character (on a UTF-8 terminal: no whole UTF-8 character, or a C1 control), and a combining
// character with nothing to join (at the start of the line, or after a tab).
void LineEdit::insert(const Key& key) {
  const int columns = typed_columns(key.text, key.length, keys_.utf8);
  const bool combining = columns == 0;
  if (length_ + key.length >= capacity_ || columns < 0 ||
      (combining && (typed_.empty() || typed_.back().tab))) {
    refuse();
    return;
  }
  refusing_ = false;
  std::size_t offset = length_;
  for (std::size_t i = 0; i < key.length; ++i) line_[length_++] = key.text[i];
  if (combining) {
    editor_.show_character(key.text, key.length, 0);
  } else {
    show_typed(offset, key.length, columns);
  }
}

// The first of a run of refused keys rings the bell.
void LineEdit::refuse() {
  if (!refusing_) editor_.show("\a", 1);
  refusing_ = true;
}

std::size_t Editor::read_line(unsigned char* line, std::size_t capacity) {
  if (capacity == 0) return 0;
  return LineEdit(*this, line, capacity).edit();
}

}  // namespace line_editor
