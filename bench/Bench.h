// Speeds are stated as ratios to a reference that is measured in the same run, because absolute
// times say more about the machine than about the library.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace vidpack::bench {

enum TBound { AtMost, AtLeast };

// One row of the table that scripts/bench prints. The target bounds Ours / Reference.
struct TComparison {
  std::string What;
  std::string Unit;
  double Ours = 0;
  double Reference = 0;
  TBound Bound = AtMost;
  double Target = 1;
};

// Adds the row to the table and its figures to the benchmark's counters.
void Report(benchmark::State& state, const TComparison& comparison);

// Wall-clock seconds for one call of `work`: the median of several batches of `calls` calls.
double SecondsPerCall(int calls, const std::function<void()>& work);

// The same for several kinds of work measured in turns, batch by batch, so that what the machine
// does meanwhile weighs on each alike: a ratio between them then holds on a busy machine too.
std::vector<double> SecondsPerCallInTurns(int calls,
                                          const std::vector<std::function<void()>>& works);

// Processor time of this process so far, all threads.
double CpuSeconds();

// Registers a benchmark whose body runs once, measures both sides and calls Report.
bool RegisterComparison(const char* name, void (*body)(benchmark::State&));

}  // namespace vidpack::bench

#define VIDPACK_COMPARISON(name)                                                                \
  static void name(benchmark::State& state);                                                    \
  [[maybe_unused]] static const bool k##name = vidpack::bench::RegisterComparison(#name, name); \
  static void name(benchmark::State& state)
