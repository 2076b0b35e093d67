// Times reading a map file of 20,000, 40,000, 80,000 and 160,000 lines (one NAME=NUMBER a line,
// every name another), as convert --map @FILE reads it before fitting it to a table. The time a
// line should stay the same as the file grows.
//
//   tabvert_map_file_bench [repetitions]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/map_argument.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string MapFile(int lines) {
  std::string contents;
  for (int i = 0; i < lines; ++i)
    contents += "FIELD" + std::to_string(i) + "=" + std::to_string(i % 22) + "\n";
  return contents;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::printf("median of %d runs\n", repetitions);
  for (const int lines : {20'000, 40'000, 80'000, 160'000}) {
    const std::string contents = MapFile(lines);
    std::vector<double> seconds;
    for (int run = 0; run < repetitions; ++run) {
      const Clock::time_point start = Clock::now();
      const tabvert::cli::ParsedMap parsed = tabvert::cli::ParseMapLines(contents, "BENCH.MAP");
      seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      if (!parsed || parsed->named.size() != static_cast<std::size_t>(lines)) {
        std::fprintf(stderr, "tabvert_map_file_bench: the map did not parse whole\n");
        return 1;
      }
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("%7d lines  %8.2f ms  (%.0f ns per line)\n", lines, median * 1e3,
                median * 1e9 / lines);
  }
  return 0;
}
