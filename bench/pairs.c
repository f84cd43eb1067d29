/* Wall time of two programs, run in interleaved pairs.

   pairs COUNT OUTPUT PROGRAM_A PROGRAM_B

   Runs A and B COUNT times each, alternately (A then B, then B then A, ...), each with the byte
   "1" on a pipe as standard input and standard output truncated into OUTPUT, the way a shell runs
   `printf 1 | program > OUTPUT`. The time of one run is from just before the process is spawned
   to the moment it has been reaped. Prints one line: the median time of A and of B in
   microseconds, and the median of the per-pair ratios A/B. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

static double run_once(const char* program, const char* output) {
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0 || write(in[1], "1", 1) != 1) {
    perror("pairs: pipe");
    exit(1);
  }
  close(in[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char* argv[] = {(char*)program, NULL};
  double start = now_us();
  pid_t pid;
  if (posix_spawn(&pid, program, &actions, NULL, argv, environ) != 0) {
    fprintf(stderr, "pairs: cannot run %s\n", program);
    exit(1);
  }
  int status;
  while (waitpid(pid, &status, 0) < 0) {
  }
  double elapsed = now_us() - start;
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "pairs: %s did not end normally\n", program);
    exit(1);
  }
  return elapsed;
}

static int ascending(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double median(double* values, int count) {
  qsort(values, (size_t)count, sizeof *values, ascending);
  return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

int main(int argc, char** argv) {
  if (argc != 5 || atoi(argv[1]) < 1) {
    fprintf(stderr, "usage: pairs COUNT OUTPUT PROGRAM_A PROGRAM_B\n");
    return 2;
  }
  int count = atoi(argv[1]);
  const char* output = argv[2];
  double* a = malloc(sizeof(double) * (size_t)count);
  double* b = malloc(sizeof(double) * (size_t)count);
  double* ratio = malloc(sizeof(double) * (size_t)count);
  if (a == NULL || b == NULL || ratio == NULL) return 1;
  for (int i = 0; i < count; ++i) {
    if (i % 2 == 0) {
      a[i] = run_once(argv[3], output);
      b[i] = run_once(argv[4], output);
    } else {
      b[i] = run_once(argv[4], output);
      a[i] = run_once(argv[3], output);
    }
    ratio[i] = a[i] / b[i];
  }
  double ma = median(a, count), mb = median(b, count), mr = median(ratio, count);
  printf("%.1f %.1f %.3f\n", ma, mb, mr);
  return 0;
}
