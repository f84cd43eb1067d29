/*
 * The program runs on three unlinked temporary files as its descriptors 0 to 2, so output of any
 * length is taken without a pipe that could fill and block it. The parent writes the input, forks,
 * waits for the end and only then reads both outputs. File offsets are shared across the fork,
 * hence the rewinds before it and before reading. Decoding the shared input list is separate.
 */
#include "reference.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace reference {
namespace {

std::string contents(int fd) {
  std::string all;
  lseek(fd, 0, SEEK_SET);
  char block[65536];
  ssize_t n = 0;
  while ((n = read(fd, block, sizeof block)) > 0) all.append(block, static_cast<std::size_t>(n));
  return all;
}

int temporary() {
  char path[] = "/tmp/shellwall-reference-XXXXXX";
  int fd = mkstemp(path);
  if (fd >= 0) unlink(path);
  return fd;
}

// In the child: descriptor fd as the sink asks (a file: the given one).
void place(int fd, dos::Sink sink, int file) {
  if (sink == dos::Sink::closed) {
    close(fd);
  } else if (sink == dos::Sink::nul) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, fd);
    close(null);
  } else {
    dup2(file, fd);
  }
}

}  // namespace

Outcome run(const Run& r) {
  int in = temporary(), out = temporary(), err = temporary();
  if (write(in, r.input.data(), r.input.size()) != static_cast<ssize_t>(r.input.size())) return {};
  lseek(in, 0, SEEK_SET);

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // The equals sign is part of the comparison: "87=x" is dropped, "870=x" is kept.
    if (std::strncmp(*e, "87=", 3) != 0) env.emplace_back(*e);
  }
  env.insert(env.end(), r.env.begin(), r.env.end());
  std::vector<char*> envp, argv;
  // The pointers lead into env's strings, so env must not change from here until execve.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = SHELLWALL_HOST_PROGRAM;
  argv.push_back(program.data());
  std::vector<std::string> args = r.args;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    place(0, r.in, in);
    place(1, r.out, out);
    place(2, r.err, err);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails; _exit leaves the stdio buffers inherited from the parent
    // unflushed, so their text is not written twice.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome o;
  o.out = contents(out);
  o.err = contents(err);
  // A program killed by signal 11 is reported as 139.
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  close(in);
  close(out);
  close(err);
  return o;
}

Outcome run(const std::string& input, const std::vector<std::string>& env) {
  Run r;
  r.input = input;
  r.env = env;
  return run(r);
}

std::vector<std::string> shared_inputs() {
  std::ifstream list(SHELLWALL_INPUTS);
  std::vector<std::string> inputs;
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::string bytes;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\\' || i + 1 == line.size()) {
        bytes += line[i];
        continue;
      }
      const char next = line[++i];
      switch (next) {
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'x':
          // For "\x1A", i stands on the x: the two digits give byte 26, and i += 2 with the loop's
          // ++i moves past the A.
          bytes += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
          i += 2;
          break;
        default: bytes += next;
      }
    }
    inputs.push_back(bytes);
  }
  return inputs;
}

}  // namespace reference
