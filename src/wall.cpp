/*
 * Evaluates the formulas as a chain of small fp calls. Apart from pressure, which divides
 * integers, each function loads its arguments into fp::ext, computes there and rounds to float
 * only on return. The call order fixes the roundings, so regrouping a product can change the last
 * bit.
 */
#include "wall.h"

#include "arith.h"
#include "power.h"

namespace wall {

using fp::ext;
using fp::load;

float modulus(float e) {
  const float ten = 10.0f;
  const float five = 5.0f;
  ext scale = fp::pow(static_cast<double>(ten), static_cast<double>(five));
  return fp::store_float(fp::mul(scale, load(e)));
}

float pressure(std::int16_t H) {
  const std::int16_t metres_per_MPa = 100;
  // Truncates towards zero: H = 250 gives 2 and H = -250 gives -2, the remainder lost before the
  // float is made.
  auto t = static_cast<std::int16_t>(H / metres_per_MPa);
  return static_cast<float>(t);
}

float strength_thickness(float q, float N, float D, float d) {
  const float two = 2.0f;
  ext twice_d = fp::mul(load(two), load(d));
  ext qN = fp::mul(load(q), load(N));
  // With q = 3, N = 2, D = 10, d = 5 this is 10 - 6 = 4, and the result 60 / 4 = 15.
  ext denominator = fp::sub(twice_d, qN);
  ext numerator = fp::mul(fp::mul(load(q), load(N)), load(D));
  return fp::store_float(fp::div(numerator, denominator));
}

float stability_thickness(float D, float h1, float q, float N, float L, float n, float E) {
  const float half = 0.5f;
  const float inner_exponent = 1.5f;
  const double coefficient = 1.09;
  const double outer_exponent = 0.4;
  ext mean_radius = fp::mul(fp::add(load(D), load(h1)), load(half));
  ext inner = fp::pow(fp::store_double(mean_radius), static_cast<double>(inner_exponent));
  ext pressure_term = fp::mul(fp::mul(fp::mul(load(q), load(coefficient)), load(N)), load(L));
  ext numerator = fp::mul(inner, pressure_term);
  ext divisor = fp::mul(fp::mul(load(n), load(n)), load(E));
  double outer_base = fp::store_double(fp::div(numerator, divisor));
  return fp::store_float(fp::pow(outer_base, outer_exponent));
}

}  // namespace wall
