#pragma once
// What the load's and the save's benchmarks share: the console table, then a summary of ratios
// taken from the same runs. Each benchmark says which figures it keeps and prints.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class SummaryReporter : public benchmark::ConsoleReporter {
  protected:
    using ByName = std::map<std::string, double>;

    // The parts of a run's name ("What/rows[/threads]/real_time"), or none for a run the
    // summary leaves out. With repetitions the summary takes their median: on a shared machine
    // one slow run moves a mean by a third.
    static std::vector<std::string> NameParts(const Run& run) {
        if ((run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") ||
            (run.run_type == Run::RT_Iteration && run.repetitions > 1) || run.iterations == 0) {
            return {};
        }
        std::string name = run.benchmark_name();
        if (run.run_type == Run::RT_Aggregate) {
            name.resize(name.size() - run.aggregate_name.size() - 1);
        }
        std::vector<std::string> parts;
        for (size_t from = 0;;) {
            const size_t slash = name.find('/', from);
            parts.push_back(name.substr(from, slash - from));
            if (slash == std::string::npos) {
                return parts;
            }
            from = slash + 1;
        }
    }
    static double Get(const ByName& m, const std::string& key) {
        const auto it = m.find(key);
        return it == m.end() ? 0 : it->second;
    }
    static double Ratio(const ByName& m, const std::string& a, const std::string& b) {
        const double below = Get(m, b);
        return below > 0 ? Get(m, a) / below : 0;
    }
    // MB/s from a time per iteration in the run's unit (milliseconds here).
    static double Speed(double mb, const ByName& m, const std::string& a) {
        const double ms = Get(m, a);
        return ms > 0 ? mb / (ms / 1000) : 0;
    }
};

// The bytes a benchmark's iteration handles, for its speed and the summary's MB.
inline void SetBytes(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
