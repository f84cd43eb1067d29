#include "fixed_log_exp.h"

#include <array>

namespace fixed {
namespace {

using u128 = wide::UInt128;

// --- log2 -----------------------------------------------------------------------------------------
//
// m = M / 2^52 is brought near 1 by two factors of few bits, c1 from the top five fraction bits and
// c2 from the next bits of what is left, both chosen at or below 1/m's part so that the rest is never
// negative: log2 m = -log2 c1 - log2 c2 + log2(1 + r), 0 <= r < 2^-9. The products are exact.

// c1 = C1 / 2^11, C1 = 2^16 / (32 + i) rounded up: for m from 1 + i/32 up, m c1 >= 1, and below
// 1 + (i + 1)/32 it stays below 1 + 1/32 (1 + 1/(32 + i) with C1's rounding, at most 1/32 at i = 0,
// where C1 is exactly 2^11).
constexpr auto kC1 = [] {
  std::array<std::uint16_t, 32> c{};
  for (unsigned i = 0; i < c.size(); ++i) c[i] = static_cast<std::uint16_t>((65536 + 31 + i) / (32 + i));
  return c;
}();
// c2 = C2 / 2^20, C2 = 2^29 / (512 + j) rounded up, for m c1 = 1 + r1 from 1 + j/512 up:
// (1 + r1) c2 >= 1, and below 1 + (j + 1)/512 it stays below 1 + 2^-9 (1 + 1/(512 + j) with the
// rounding, at most 2^-9 at j = 0, where C2 is exactly 2^20). r1 < 1/32 keeps j below 16.
constexpr auto kC2 = [] {
  std::array<std::uint32_t, 16> c{};
  for (std::uint32_t j = 0; j < c.size(); ++j) c[j] = ((std::uint32_t{1} << 29) + 511 + j) / (512 + j);
  return c;
}();

// -log2 c1 = 11 - log2 C1 and -log2 c2 = 20 - log2 C2, fractions.
constexpr u128 kMinusLog2C1[] = {
    {0x0000000000000000, 0x0000000000000000},  // -log2(2048 / 2^11)
    {0x0B5A8714BD7E6702, 0xD2359E3EC7DD27E6},  // -log2(1986 / 2^11)
    {0x164CE26C067156B4, 0x3E42925A938DAA2D},  // -log2(1928 / 2^11)
    {0x20FD48D947FBC52D, 0x2A946C4732BDC6BA},  // -log2(1873 / 2^11)
    {0x2B635AFB342CCDAE, 0xB73A7B6A36A33290},  // -log2(1821 / 2^11)
    {0x35765953D8E8E4C5, 0x9C322521086CAA21},  // -log2(1772 / 2^11)
    {0x3F63FB60E977EDAA, 0x03DAA12079066D20},  // -log2(1725 / 2^11)
    {0x48EEF19317990D43, 0x956FA5D847E1DDE7},  // -log2(1681 / 2^11)
    {0x524742E381BBE785, 0x402C688B0ACCA283},  // -log2(1639 / 2^11)
    {0x5B675A1D53AFA098, 0xB3D2A45AF3E1F004},  // -log2(1599 / 2^11)
    {0x64496977F877E5D8, 0x299CA6726DB97187},  // -log2(1561 / 2^11)
    {0x6CE770479778451A, 0x7CCA716379BAF1FA},  // -log2(1525 / 2^11)
    {0x757AB13518F5F785, 0x1674F2CF29620C0F},  // -log2(1490 / 2^11)
    {0x7DC041703E2BFB91, 0x4A4471989801EAC8},  // -log2(1457 / 2^11)
    {0x85F3F5F5967D0C26, 0xC4E204AC82170BE3},  // -log2(1425 / 2^11)
    {0x8DCFB4C1C0912F76, 0x8E1BC06DC06222D6},  // -log2(1395 / 2^11)
    {0x9591F28D9CE3D819, 0x8A209C62B89CAB3A},  // -log2(1366 / 2^11)
    {0x9D381F287D26F96B, 0xB45A980C7B136BFD},  // -log2(1338 / 2^11)
    {0xA4BF904D4D843154, 0xFB8727CBDCA6DBA2},  // -log2(1311 / 2^11)
    {0xABDBF5C01C7D79B3, 0x6E606F18F117C18D},  // -log2(1286 / 2^11)
    {0xB31C18381ED46B53, 0x2C95B3A6C57BA5A8},  // -log2(1261 / 2^11)
    {0xBA34EF359C692E4D, 0xE7E6EF7C04987A17},  // -log2(1237 / 2^11)
    {0xC12375353003554E, 0x57458D743D2EE061},  // -log2(1214 / 2^11)
    {0xC7E492644D64237E, 0x3B24CECC60217942},  // -log2(1192 / 2^11)
    {0xCE751F39B35F2CAD, 0x79B00E5ED3E748A5},  // -log2(1171 / 2^11)
    {0xD524159AE54E7549, 0xA3E5B32A7F921AF1},  // -log2(1150 / 2^11)
    {0xDB9EDF345AD0DD83, 0x0EE74EF2149DE233},  // -log2(1130 / 2^11)
    {0xE1E22446EF0FFD17, 0xBABDDD65976237FB},  // -log2(1111 / 2^11)
    {0xE7EA8658C17C39AC, 0xAA5393EB38F816A4},  // -log2(1093 / 2^11)
    {0xEE0C8DC4B519257D, 0x64E4640F69E2EAE2},  // -log2(1075 / 2^11)
    {0xF3EFAFF29C559A77, 0xDA8AD649DA21EAB0},  // -log2(1058 / 2^11)
    {0xF9EB3C1570FDE15F, 0xC8CBC0C9585A7A54},  // -log2(1041 / 2^11)
};
constexpr u128 kMinusLog2C2[] = {
    {0x0000000000000000, 0x0000000000000000},  // -log2(1048576 / 2^20)
    {0x00B87BF1CDC4E3B1, 0xD4C4A05FC7920182},  // -log2(1046532 / 2^20)
    {0x01709AD583352D66, 0xB8689ABCFBAF65E9},  // -log2(1044496 / 2^20)
    {0x02285BF1A7B48204, 0xD35345F6CAB236CE},  // -log2(1042468 / 2^20)
    {0x02DFBE8C3A5C9EFC, 0x46D9F6F75FC0F45A},  // -log2(1040448 / 2^20)
    {0x0396C1EAB31FFAC9, 0xE0B56B26A79F7B48},  // -log2(1038436 / 2^20)
    {0x044D7CAC8973B9DE, 0xC600F95AC39F8EB6},  // -log2(1036431 / 2^20)
    {0x0503D6D2B8D2E091, 0x5150C5C5E770D9A5},  // -log2(1034434 / 2^20)
    {0x05B9CFA1294FDF08, 0x7693796B3629C3BF},  // -log2(1032445 / 2^20)
    {0x066F7DD865D15F01, 0xFDC0A3CA48632A1A},  // -log2(1030463 / 2^20)
    {0x0724C9554058D865, 0x749A9BFC529C3FC6},  // -log2(1028489 / 2^20)
    {0x07D9C8EE5604FCE9, 0xB1665ABB97E8D91A},  // -log2(1026522 / 2^20)
    {0x088E646861AF5255, 0x8614CFE102F532DD},  // -log2(1024563 / 2^20)
    {0x09429B04C587DC6B, 0x1817328F02A783DD},  // -log2(1022612 / 2^20)
    {0x09F683BB412972D1, 0x874BA07EF7CDA10D},  // -log2(1020668 / 2^20)
    {0x0AAA1DEEDADF5BC2, 0x785781D3CB184C04},  // -log2(1018731 / 2^20)
};
// 1/(k ln 2) for k = 1..13, mantissas: log2(1 + r) = r/ln 2 - r^2/(2 ln 2) + ... -+ r^n/(n ln 2) + E,
// |E| < r^(n+1) / ((n+1) ln 2) (an alternating series of falling terms): below 2^-92.8 with the
// fast precision's n = 9, below 2^-129.3 with the wide one's n = 13.
constexpr u128 kLogCoefficients[] = {
    {0xB8AA3B295C17F0BB, 0xBE87FED0691D3E89},  // 1/(1 ln 2)
    {0x5C551D94AE0BF85D, 0xDF43FF68348E9F44},  // 1/(2 ln 2)
    {0x3D8E13B87407FAE9, 0x3F82AA45785F14D8},  // 1/(3 ln 2)
    {0x2E2A8ECA5705FC2E, 0xEFA1FFB41A474FA2},  // 1/(4 ln 2)
    {0x24EED8A1DF37FCF2, 0x594E6629AE9F72E8},  // 1/(5 ln 2)
    {0x1EC709DC3A03FD74, 0x9FC15522BC2F8A6C},  // 1/(6 ln 2)
    {0x1A61762A7ADED93F, 0x645C921DC5DF9B38},  // 1/(7 ln 2)
    {0x171547652B82FE17, 0x77D0FFDA0D23A7D1},  // 1/(8 ln 2)
    {0x1484B13D7C02A8F8, 0x6A80E36C7D7506F3},  // 1/(9 ln 2)
    {0x12776C50EF9BFE79, 0x2CA73314D74FB974},  // 1/(10 ln 2)
    {0x10C9A84994022D28, 0x5723A2CD20D41CF5},  // 1/(11 ln 2)
    {0x0F6384EE1D01FEBA, 0x4FE0AA915E17C536},  // 1/(12 ln 2)
    {0x0E347AB4698BB00E, 0x711E274B1BC72C32},  // 1/(13 ln 2)
};

}  // namespace

u128 mul_high(u128 a, u128 b) {
  u128 cross = u128::product(a.high(), b.low()).high() + u128(u128::product(a.low(), b.high()).high());
  return u128::product(a.high(), b.high()) + cross;
}

// Horner's rule on the mantissas bn = 1/(n ln 2), bk = 1/(k ln 2) - r b(k+1), then r b1. Each step
// is off by at most half a unit (the coefficient) plus 3 (mul_high) plus r times the error before
// it: below 3.51 units of 2^-127, and r b1 below 3.01; with the two tables' half units, the sum is
// within 2^-125.3 + |E| of log2 m: 2^-92.7 (fast), 2^-124.9 (wide). The fraction never reaches 1:
// m < 2 keeps log2 m below 1 - 2^-53.
u128 log2_of_significand(std::uint64_t m, Precision precision) {
  unsigned i = static_cast<unsigned>(m >> 47) - 32;  // the top five fraction bits
  std::uint64_t p1 = m * kC1[i];                     // m c1 = p1 / 2^63, from 2^63 up, below 2^63 + 2^58
  unsigned j = static_cast<unsigned>((p1 - (std::uint64_t{1} << 63)) >> 54);
  u128 p2 = u128::product(p1, kC2[j]);    // m c1 c2 = p2 / 2^83
  u128 r = (p2 - (u128(1) << 83)) << 45;  // r = m c1 c2 - 1, a fraction below 2^-9
  int last = precision == Precision::fast ? 8 : 12;
  u128 b = kLogCoefficients[last];
  for (int k = last - 1; k >= 0; --k) b = kLogCoefficients[k] - mul_high(r, b);
  return kMinusLog2C1[i] + kMinusLog2C2[j] + (mul_high(r, b) << 1);
}

namespace {

// --- exp2 -----------------------------------------------------------------------------------------
//
// f = j/16 + g with g below 1/16: 2^f = 2^(j/16) (1 + (2^g - 1)), and
// 2^g - 1 = g (a1 + g (a2 + ... + g an)) + E with ak = (ln 2)^k / k! and
// 0 <= E < (g ln 2)^(n+1) / (n+1)! (1 + 2^-4): below 2^-91.3 with the fast precision's n = 12,
// below 2^-133.7 with the wide one's n = 17.

// 2^(j/16), mantissas.
constexpr u128 kPowersOfTwo[] = {
    {0x8000000000000000, 0x0000000000000000},  // 2^(0/16)
    {0x85AAC367CC487B14, 0xC5C95B8C2154C1B2},  // 2^(1/16)
    {0x8B95C1E3EA8BD6E6, 0xFBE4628758A53C90},  // 2^(2/16)
    {0x91C3D373AB11C336, 0x0FD6D8E0AE5AC9D8},  // 2^(3/16)
    {0x9837F0518DB8A96F, 0x46AD23182E42F6F6},  // 2^(4/16)
    {0x9EF5326091A111AD, 0xA0911F09EBB9FDD1},  // 2^(5/16)
    {0xA5FED6A9B15138EA, 0x1CBD7F621710701B},  // 2^(6/16)
    {0xAD583EEA42A14AC6, 0x4980A8C8F59A2EC4},  // 2^(7/16)
    {0xB504F333F9DE6484, 0x597D89B3754ABE9F},  // 2^(8/16)
    {0xBD08A39F580C36BE, 0xA8811FB66D0FAF7A},  // 2^(9/16)
    {0xC5672A115506DADD, 0x3E2AD0C964DD9F37},  // 2^(10/16)
    {0xCE248C151F8480E3, 0xE235838F95F2C6ED},  // 2^(11/16)
    {0xD744FCCAD69D6AF4, 0x39A68BB9902D3FDE},  // 2^(12/16)
    {0xE0CCDEEC2A94E111, 0x065895048DD333CA},  // 2^(13/16)
    {0xEAC0C6E7DD24392E, 0xD02D75B3706E54FB},  // 2^(14/16)
    {0xF5257D152486CC2C, 0x7B9D0C7AED980FC3},  // 2^(15/16)
};
// (ln 2)^n / n! for n = 1..17, fractions.
constexpr u128 kExpCoefficients[] = {
    {0xB17217F7D1CF79AB, 0xC9E3B39803F2F6AF},  // (ln 2)^1 / 1!
    {0x3D7F7BFF058B1D50, 0xDE2D60DD92E6BF95},  // (ln 2)^2 / 2!
    {0x0E35846B82505FC5, 0x99D3B15D995E96F7},  // (ln 2)^3 / 3!
    {0x0276556DF749CEE5, 0x39977C16A7DD58A1},  // (ln 2)^4 / 4!
    {0x005761FF9E299CC4, 0x41C5FDA69452FB0D},  // (ln 2)^5 / 5!
    {0x000A184897C363C3, 0xB7A58544C3591A10},  // (ln 2)^6 / 6!
    {0x0000FFE5FE2C4586, 0x34358A8E643EC735},  // (ln 2)^7 / 7!
    {0x0000162C0223A5C8, 0x23FD8FFE606DA77C},  // (ln 2)^8 / 8!
    {0x000001B5253D395E, 0x7C3DA4A70E5A4FF9},  // (ln 2)^9 / 9!
    {0x0000001E4CF5158B, 0x8EC9F6FDA1D952E7},  // (ln 2)^10 / 10!
    {0x00000001E8CAC735, 0x1BB24C0F57995E47},  // (ln 2)^11 / 11!
    {0x000000001C3BD650, 0xFC2985E2B5687E18},  // (ln 2)^12 / 12!
    {0x0000000001816193, 0x166D0F96281AC301},  // (ln 2)^13 / 13!
    {0x0000000000131496, 0x4D5878A973F14362},  // (ln 2)^14 / 14!
    {0x000000000000E1B7, 0x421D82010F33D8AC},  // (ln 2)^15 / 15!
    {0x00000000000009C7, 0x44D73CFC59C91C7F},  // (ln 2)^16 / 16!
    {0x0000000000000066, 0x1112D070969F5587},  // (ln 2)^17 / 17!
};

}  // namespace

// Horner's rule on fractions: each step is off by at most half a unit plus 3 plus g times the error
// before it, below 3.74 units of 2^-128; g b1 = 2^g - 1 below 3.24. Times the mantissa 2^(j/16)
// (within half a unit): below 3 + 2 * 3.24 / 2 + 0.54 < 6.8 units of 2^-127, under 2^-124.2 of a
// value from 1 up. With E the result is within 2^-91.2 (fast) or 2^-124 (wide) of 2^f (every error
// but the table's is from below), and below 2 for the fractions of the power routine
// (f <= 1 - 2^-115 keeps 2^f below 2 - 2^-114).
u128 exp2_of_fraction(u128 f, Precision precision) {
  auto j = static_cast<unsigned>(f.high() >> 60);
  u128 g = f & ((u128(1) << 124) - 1);
  int last = precision == Precision::fast ? 11 : 16;
  u128 b = kExpCoefficients[last];
  for (int n = last - 1; n >= 0; --n) b = kExpCoefficients[n] + mul_high(g, b);
  u128 power = kPowersOfTwo[j];
  return power + mul_high(power, mul_high(g, b));
}

}  // namespace fixed
