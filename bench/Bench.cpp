/*
 * Turns the comparisons that benchmark bodies measure into a printed table with a verdict on each
 * row. Static initializers register the bodies before main starts; main runs the selected ones,
 * Report collects their rows in gRows, and the rows are printed in the order reported once the run
 * is over. The timing helpers return medians, so one slow batch does not shift a figure. A missed
 * target does not change the exit status.
 */
#include "bench/Bench.h"

#include <vidpack/Package.h>

#include <QApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "tests/support/Process.h"

namespace vidpack::bench {
namespace {

std::vector<TComparison> gRows;

void PrintRow(const TComparison& row) {
  const double ratio = row.Ours / row.Reference;
  // Both bounds include the target: 0 against 1 with "at most 0" is met.
  const bool met = row.Bound == AtMost ? ratio <= row.Target : ratio >= row.Target;
  std::printf("| %s | %.4g %s | %.4g %s | %.2f | %s %g | %s |\n", row.What.c_str(), row.Ours,
              row.Unit.c_str(), row.Reference, row.Unit.c_str(), ratio,
              row.Bound == AtMost ? "at most" : "at least", row.Target, met ? "met" : "missed");
}

}  // namespace

void Report(benchmark::State& state, const TComparison& comparison) {
  state.counters["ours"] = comparison.Ours;
  state.counters["reference"] = comparison.Reference;
  gRows.push_back(comparison);
}

double SecondsPerCall(int calls, const std::function<void()>& work) {
  work();  // warms the caches and the pools
  std::array<double, 7> batches{};
  for (double& seconds : batches) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) work();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::ranges::sort(batches);
  // Index 3 of the seven sorted batches is the median; calls must be above zero.
  return batches[batches.size() / 2] / calls;
}

std::vector<double> SecondsPerCallInTurns(int calls,
                                          const std::vector<std::function<void()>>& works) {
  for (const auto& work : works) work();
  constexpr int kTurns = 15;
  std::vector<std::vector<double>> batches(works.size());
  for (int turn = 0; turn < kTurns; ++turn) {
    for (size_t n = 0; n < works.size(); ++n) {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < calls; ++i) works[n]();
      batches[n].push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }
  std::vector<double> seconds;
  // Keeps the order of works, so callers pick results by index. With 15 turns the median is at
  // index 7.
  for (std::vector<double>& taken : batches) {
    std::ranges::sort(taken);
    seconds.push_back(taken[taken.size() / 2] / calls);
  }
  return seconds;
}

bool RegisterComparison(const char* name, void (*body)(benchmark::State&)) {
  const auto once = [body](benchmark::State& state) {
    while (state.KeepRunning()) body(state);
  };
  // One iteration, because the body does its own repeating and a second pass would report its rows
  // twice.
  benchmark::RegisterBenchmark(name, once)->Iterations(1);
  return true;
}

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace vidpack::bench

int main(int argc, char** argv) {
  vidpack::test::IsolateEnvironment();
  // Has to precede QApplication, whose constructor chooses the platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  QApplication app(argc, argv);
  vidpack::TPackage package;
  benchmark::RunSpecifiedBenchmarks();
  for (const auto& row : vidpack::bench::gRows) vidpack::bench::PrintRow(row);
}
