// Wall time of the selector's 10-second countdown on the real clock, and the CPU it uses.
//
//   korva-bench-countdown [runs]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/selector.h"
#include "foundation/console.h"
#include "frame/main_program.h"
#include "frontend/headless/headless_host.h"
#include "platform/machine.h"

namespace {
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  std::vector<double> walls, cpus;
  for (int r = 0; r < runs; ++r) {
    headless::HeadlessHost host(platform::WallClock{}, /*realTime=*/true);
    platform::Machine machine(host);
    platform::SetMachine(&machine);
    ResetProgram();
    WaitSeconds(0);
    int16_t column = 25, row = 12, items = 5, limit = 10;
    double cpu0 = CpuSeconds();
    auto t0 = std::chrono::steady_clock::now();
    SelectFromList(column, row, items, limit);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    walls.push_back(wall);
    cpus.push_back(CpuSeconds() - cpu0);
    std::printf("run %d: %.4f s wall, %.4f s CPU, time used %d tenths\n", r + 1, wall, cpus.back(), limit);
    platform::SetMachine(nullptr);
  }
  std::sort(walls.begin(), walls.end());
  std::printf("median wall %.4f s (min %.4f, max %.4f)\n", walls[walls.size() / 2], walls.front(), walls.back());
  return 0;
}
