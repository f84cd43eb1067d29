// Every binary32 pattern, or an evenly spaced share of them, widened to double, formatted with
// six decimals and compared with the reference built from glibc's exact conversions.
//
//   format_sweep --all                   all 2^32 patterns
//   format_sweep --stride K [--seed S]   every K-th pattern, from an offset below K drawn from S
//   format_sweep --from A --to B         the patterns A to B, both included (decimal or 0x...)
//   --threads N                          N threads (default: every hardware thread)
//   format_sweep --help                  this usage
//
// The options combine (a stride within a range). Progress goes to stderr every 5 %; the end is
// one line on stdout: patterns checked, mismatches, time. Exit status 0 when every pattern
// matched, 1 on a mismatch (the lowest few patterns are printed with both texts), 2 for a bad
// command line or one that selects no pattern.
#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "fixed6_reference.h"
#include "format.h"

namespace {

constexpr char kUsage[] =
    "usage: format_sweep --all | --stride K [--seed S] | --from A --to B [--stride K] [--threads N]\n"
    "Formats binary32 patterns, widened to double, with six decimals and compares each with the\n"
    "reference from the C library's exact conversions.\n"
    "  --all             all 2^32 patterns\n"
    "  --stride K        every K-th pattern, from an offset below K drawn from --seed S (default 0)\n"
    "  --from A --to B   the patterns A to B, both included (decimal or 0x...)\n"
    "  --threads N       N threads (default: every hardware thread)\n"
    "Exit status: 0 every pattern matched, 1 a mismatch, 2 a bad command line or no pattern.\n";

struct Options {
  bool help = false;
  std::uint64_t from = 0;
  std::uint64_t to = 0xFFFFFFFF;
  std::uint64_t stride = 1;
  std::uint64_t seed = 0;
  std::uint64_t threads = std::max(1u, std::thread::hardware_concurrency());
};

// The patterns checked: from + offset + i * stride for i below count.
struct Plan {
  std::uint64_t first;
  std::uint64_t stride;
  std::uint64_t count;
};

struct Mismatch {
  std::uint32_t pattern;
  std::string expected;
  std::string got;
};

constexpr std::size_t kMismatchesShown = 10;
constexpr std::uint64_t kChunk = 1 << 16;  // patterns a thread takes at a time
constexpr int kProgressSteps = 20;         // a progress line every 5 %
constexpr std::uint64_t kThreadsMax = 1024;

// SplitMix64's finaliser: neighbouring seeds give unrelated offsets.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15u;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

bool parse_number(std::string_view text, std::uint64_t& value) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

// Reads the command line into options; false (with a message) when it is not a valid one.
bool parse_options(int argc, char** argv, Options& options) {
  bool chosen = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      options.help = true;
      return true;
    }
    if (option == "--all") {
      chosen = true;
      continue;
    }
    std::uint64_t* target = option == "--from"      ? &options.from
                            : option == "--to"      ? &options.to
                            : option == "--stride"  ? &options.stride
                            : option == "--seed"    ? &options.seed
                            : option == "--threads" ? &options.threads
                                                    : nullptr;
    if (target == nullptr) {
      std::fprintf(stderr, "format_sweep: unknown option %s\n%s", argv[i], kUsage);
      return false;
    }
    if (i + 1 == argc || !parse_number(argv[i + 1], *target)) {
      std::fprintf(stderr, "format_sweep: %s needs a number\n", argv[i]);
      return false;
    }
    ++i;
    chosen = chosen || (option != "--seed" && option != "--threads");
  }
  if (!chosen)
    std::fprintf(stderr, "format_sweep: say --all, --stride K or --from A --to B (--help: the usage)\n");
  bool valid = options.from <= options.to && options.to <= 0xFFFFFFFF && options.stride > 0 &&
               options.threads > 0 && options.threads <= kThreadsMax;
  if (chosen && !valid)
    std::fprintf(stderr, "format_sweep: the range, stride or threads are out of bounds\n");
  return chosen && valid;
}

Plan plan_of(const Options& options) {
  std::uint64_t offset = options.stride > 1 ? mix(options.seed) % options.stride : 0;
  std::uint64_t first = options.from + offset;
  std::uint64_t count = first <= options.to ? (options.to - first) / options.stride + 1 : 0;
  return {first, options.stride, count};
}

// The formatter's text; a length beyond its bound or a byte written after the text is marked.
std::string formatted(double value) {
  constexpr char kUntouched = '#';
  char out[number::kFixedMax + 8];
  std::memset(out, kUntouched, sizeof out);
  std::size_t length = number::format_fixed6(value, out);
  if (length > number::kFixedMax) return "<length " + std::to_string(length) + ">";
  std::string text(out, length);
  if (std::any_of(out + length, out + sizeof out, [](char c) { return c != kUntouched; })) {
    text += "<wrote past its text>";
  }
  return text;
}

// The mismatches of every thread: their count and the lowest few patterns.
class Mismatches {
 public:
  void add(std::uint32_t pattern, std::string expected, std::string got) {
    std::lock_guard lock(mutex_);
    ++count_;
    auto place =
        std::find_if(lowest_.begin(), lowest_.end(), [&](const Mismatch& m) { return m.pattern > pattern; });
    lowest_.insert(place, {pattern, std::move(expected), std::move(got)});
    if (lowest_.size() > kMismatchesShown) lowest_.pop_back();
  }
  std::uint64_t count() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  void print() {
    std::lock_guard lock(mutex_);
    for (const Mismatch& m : lowest_) {
      std::printf("mismatch 0x%08X (%a): expected \"%s\", got \"%s\"\n", m.pattern,
                  static_cast<double>(std::bit_cast<float>(m.pattern)), m.expected.c_str(), m.got.c_str());
    }
  }

 private:
  std::mutex mutex_;
  std::uint64_t count_ = 0;
  std::vector<Mismatch> lowest_;
};

// One thread's work: chunks of the plan until none is left.
void check_chunks(const Plan& plan, std::atomic<std::uint64_t>& next_index, std::atomic<std::uint64_t>& done,
                  Mismatches& mismatches) {
  for (;;) {
    std::uint64_t begin = next_index.fetch_add(kChunk);
    if (begin >= plan.count) return;
    std::uint64_t end = std::min(begin + kChunk, plan.count);
    for (std::uint64_t i = begin; i < end; ++i) {
      auto pattern = static_cast<std::uint32_t>(plan.first + i * plan.stride);
      double value = std::bit_cast<float>(pattern);  // widened exactly
      std::string expected = reference::fixed6(value);
      std::string got = formatted(value);
      if (got != expected) mismatches.add(pattern, std::move(expected), std::move(got));
    }
    done.fetch_add(end - begin);
  }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Threads still at work; the last to finish wakes the progress report at once.
class Running {
 public:
  explicit Running(unsigned threads) : threads_(threads) {}
  void finished() {
    std::lock_guard lock(mutex_);
    if (--threads_ == 0) all_finished_.notify_all();
  }
  bool wait_for(std::chrono::milliseconds time) {  // true once every thread has finished
    std::unique_lock lock(mutex_);
    return all_finished_.wait_for(lock, time, [&] { return threads_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_finished_;
  unsigned threads_;
};

// Waits for the threads to finish, with a line on stderr at every 5 % of the plan.
void report_progress(const Plan& plan, const std::atomic<std::uint64_t>& done, Running& running,
                     Mismatches& mismatches, std::chrono::steady_clock::time_point start) {
  int step = 1;
  while (!running.wait_for(std::chrono::milliseconds(200))) {
    std::uint64_t checked = done.load();
    if (checked == plan.count || checked * kProgressSteps < plan.count * step) continue;
    step = static_cast<int>(checked * kProgressSteps / plan.count) + 1;
    std::fprintf(stderr, "format_sweep: %3d%% (%llu patterns, %llu mismatches, %.0f s)\n",
                 static_cast<int>(checked * 100 / plan.count), static_cast<unsigned long long>(checked),
                 static_cast<unsigned long long>(mismatches.count()), seconds_since(start));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) return 2;
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  Plan plan = plan_of(options);
  if (plan.count == 0) {
    std::fprintf(stderr, "format_sweep: no pattern of the range lies at this stride and offset\n");
    return 2;
  }
  auto start = std::chrono::steady_clock::now();

  std::atomic<std::uint64_t> next_index{0}, done{0};
  auto thread_count = static_cast<unsigned>(options.threads);
  Running running(thread_count);
  Mismatches mismatches;
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < thread_count; ++t) {
    threads.emplace_back([&] {
      check_chunks(plan, next_index, done, mismatches);
      running.finished();
    });
  }
  report_progress(plan, done, running, mismatches, start);
  for (std::thread& thread : threads) thread.join();

  mismatches.print();
  std::uint64_t last = plan.first + (plan.count - 1) * plan.stride;
  std::printf(
      "format_sweep: %llu patterns checked (0x%08llX to 0x%08llX, stride %llu), %llu mismatches, "
      "%.1f s on %u threads\n",
      static_cast<unsigned long long>(plan.count), static_cast<unsigned long long>(plan.first),
      static_cast<unsigned long long>(last), static_cast<unsigned long long>(plan.stride),
      static_cast<unsigned long long>(mismatches.count()), seconds_since(start), thread_count);
  return mismatches.count() == 0 ? 0 : 1;
}
