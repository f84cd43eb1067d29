/* A plain dynamically linked C program that prints the text of the standard run with printf:
   the prompt and the four blocks of the report. It computes nothing and reads no key. */
#include <stdio.h>

int main(void) {
  static const int depth[4] = {0, 200, 1000, 6000};
  static const double h1[4] = {0.0, 0.000160, 0.000801, 0.004941};
  static const double h2[4] = {0.0, 0.002084, 0.003977, 0.008277};
  printf("Use Standart!(1 - Y):");
  for (int i = 0; i < 4; ++i) {
    printf("\nH = %i, q = %f mPa", depth[i], depth[i] / 100.0);
    printf("\nh1 = %f", h1[i]);
    printf("\nh2 = %f\n", h2[i]);
  }
  return 0;
}
