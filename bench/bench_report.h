// The figures the benchmarks stand for: each is a counter of one benchmark, printed after the run
// beside a reference measured in the same run, their ratio and the target.
#pragma once

#include <optional>
#include <string>

namespace tallypay::bench {

struct Figure {
  std::string name;
  std::string benchmark;  // the benchmark run that measures it
  std::string counter;    // its counter ("bytes_per_second" or a user counter)
  // What the figure is held against; reference is the benchmark that measures it (empty: none),
  // referenceCounter its counter (empty: the same as counter).
  std::string referenceName;
  std::string reference;
  std::string referenceCounter;
  std::string unit;
  double scale = 1;  // counter value times scale is shown in unit
  // Targets, in unit, and for the ratio figure / reference.
  std::optional<double> atLeast;
  std::optional<double> atMost;
  std::optional<double> ratioAtLeast;
  std::optional<double> ratioAtMost;
};

// Registers a figure for the summary (from a static initialiser beside its benchmark).
void AddFigure(Figure figure);

}  // namespace tallypay::bench
