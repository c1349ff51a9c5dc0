// The best time per iteration of each benchmark over its rounds, for
// benchmarks registered as NAME/round:N: run each peer in every round so
// that the load of a shared machine falls alike on all of them.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class Best : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      double t = r.real_accumulated_time * 1e9 / static_cast<double>(r.iterations);
      std::string name = r.run_name.function_name;
      name = name.substr(0, name.find("/round:"));
      auto it = ns.find(name);
      if (it == ns.end() || t < it->second) ns[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

