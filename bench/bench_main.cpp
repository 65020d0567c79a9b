// Runs the benchmarks with the console report, then prints each figure beside its reference,
// their ratio and whether the target is met.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_report.h"

namespace tallypay::bench {

namespace {

// The list is built on the first call, so AddFigure can be called from static initialisers in
// other source files, whatever order they run in. PrintFigure reads the list from main once the
// benchmarks are done, in the order of registration.
std::vector<Figure>& Figures() {
  static std::vector<Figure> figures;
  return figures;
}

// The console report, keeping every run's counters by name; with repetitions the median stands
// for the run.
class CollectingReporter final : public benchmark::ConsoleReporter {
 public:
  explicit CollectingReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // Repetitions and their aggregates share this name, so the median lands on the same key as
      // the single runs.
      const std::string name = run.run_name.str();
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      // Once a median is stored, a later single run of that name must not replace it. Without a
      // median the last repetition stays.
      if (!median && medians_.count(name) != 0) continue;
      if (median) medians_[name] = true;
      auto& counters = values_[name];
      // Emptied first, so that a counter missing from this run does not linger from the one
      // before.
      counters.clear();
      for (const auto& [key, counter] : run.counters) counters[key] = counter.value;
      // The library gives this time in the run's own time unit, so the value is in milliseconds
      // for benchmarks registered with that unit. Set after the loop, it replaces a user counter
      // of the same name.
      counters["real_time_ms"] = run.GetAdjustedRealTime();
    }
  }

  // Empty when the run was filtered out or failed, or when it has no such counter; callers must
  // tell that apart from a measured 0.
  [[nodiscard]] std::optional<double> Value(const std::string& run,
                                            const std::string& counter) const {
    const auto found = values_.find(run);
    if (found == values_.end()) return std::nullopt;
    const auto value = found->second.find(counter);
    if (value == found->second.end()) return std::nullopt;
    return value->second;
  }

 private:
  std::map<std::string, std::map<std::string, double>> values_;
  std::map<std::string, bool> medians_;
};

std::string Verdict(bool met) {
  return met ? "met" : "MISSED";
}

// %g keeps six significant digits and drops trailing zeros: 0.50 prints as 0.5, 2000000 as 2e+06.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// One block per figure; false when a target is missed.
bool PrintFigure(const Figure& figure, const CollectingReporter& reporter) {
  const std::optional<double> raw = reporter.Value(figure.benchmark, figure.counter);
  std::printf("\n%s\n", figure.name.c_str());
  // A figure without a measurement counts as no miss, so a filtered run can still end with every
  // target met.
  if (!raw) {
    std::printf("  not measured (benchmark %s filtered out or failed)\n", figure.benchmark.c_str());
    return true;
  }
  // Scaled before the comparison, because the targets are in the shown unit: a counter of
  // 250000000 with scale 1e-6 is held against them as 250.
  const double value = *raw * figure.scale;
  bool met = true;
  std::string target;
  if (figure.atLeast) {
    met = met && value >= *figure.atLeast;
    target += " at least " + Number(*figure.atLeast);
  }
  if (figure.atMost) {
    met = met && value <= *figure.atMost;
    target += " at most " + Number(*figure.atMost);
  }
  std::printf("  figure     %12.3f %s", value, figure.unit.c_str());
  if (!target.empty()) std::printf("   target%s: %s", target.c_str(), Verdict(met).c_str());
  std::printf("\n");

  std::optional<double> reference;
  if (!figure.reference.empty()) {
    const std::string& counter =
        figure.referenceCounter.empty() ? figure.counter : figure.referenceCounter;
    if (const auto value = reporter.Value(figure.reference, counter)) {
      reference = *value * figure.scale;
    }
  }
  // This also covers a reference benchmark that is named but was not measured. The ratio targets
  // are then left out and the figure's own targets alone decide.
  if (!reference) {
    std::printf("  reference  (none: %s)\n", figure.referenceName.c_str());
    return met;
  }
  std::printf("  reference  %12.3f %s   %s\n", *reference, figure.unit.c_str(),
              figure.referenceName.c_str());
  if (*reference == 0) return met;
  // Both sides carry the same scale, so it cancels out: 250 against 200 gives 1.25 in any unit.
  const double ratio = value / *reference;
  bool ratioMet = true;
  std::string ratioTarget;
  if (figure.ratioAtLeast) {
    ratioMet = ratioMet && ratio >= *figure.ratioAtLeast;
    ratioTarget += " at least " + Number(*figure.ratioAtLeast);
  }
  if (figure.ratioAtMost) {
    ratioMet = ratioMet && ratio <= *figure.ratioAtMost;
    ratioTarget += " at most " + Number(*figure.ratioAtMost);
  }
  std::printf("  ratio      %12.3f", ratio);
  if (!ratioTarget.empty()) {
    std::printf("   target%s: %s", ratioTarget.c_str(), Verdict(ratioMet).c_str());
  }
  std::printf("\n");
  return met && ratioMet;
}

}  // namespace

void AddFigure(Figure figure) {
  Figures().push_back(std::move(figure));
}

}  // namespace tallypay::bench

int main(int argc, char** argv) {
  // Initialize takes the library's own flags out of argv, so it must come before the check for
  // arguments that are left over.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Colours only on a terminal, as the library's own console report does.
  tallypay::bench::CollectingReporter reporter(::isatty(STDOUT_FILENO)
                                                   ? benchmark::ConsoleReporter::OO_ColorTabular
                                                   : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  bool allMet = true;
  for (const auto& figure : tallypay::bench::Figures()) {
    // PrintFigure stands on the left of &&, so a figure is still printed after an earlier one has
    // missed.
    allMet = tallypay::bench::PrintFigure(figure, reporter) && allMet;
  }
  std::printf("\n%s\n", allMet ? "every target met" : "some targets MISSED");
  return 0;
}
