// The save of order-like recordsets of 1k to 4M rows beside its baseline, in one run:
//   Save/N        RowsetWriter::SaveFile (temporary file, fsync, rename)
//   Fwrite/N      the same bytes with one fwrite into a file, flushed and fsynced
// Both wait for the disk, so both are timed by the wall clock. After the table, a summary
// gives per size the ratio the save is judged by: save time to one fwrite + fsync.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ado/xml/RowsetWriter.h"
#include "bench/ado/OrderRowsets.h"

namespace {

std::string TempPath() {
    return (std::filesystem::temp_directory_path() /
            ("ado_save_bench_" + std::to_string(::getpid()) + ".xml"))
        .string();
}

void SetBytes(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void Save(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    Rowset rowset;
    OrderRowsets::Build(rows, rowset);
    const std::string path = TempPath();
    for (auto _ : state) {
        const AdoResult r = RowsetWriter::SaveFile(rowset, path);
        if (!r) {
            state.SkipWithError(r.Detail.c_str());
            return;
        }
    }
    std::filesystem::remove(path);
    SetBytes(state, OrderRowsets::Saved(rows).size());
}

void Fwrite(benchmark::State& state) {
    const std::string& bytes = OrderRowsets::Saved(static_cast<size_t>(state.range(0)));
    const std::string path = TempPath();
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "wb");
        benchmark::DoNotOptimize(std::fwrite(bytes.data(), 1, bytes.size(), file));
        std::fflush(file);
        ::fsync(::fileno(file));
        std::fclose(file);
    }
    std::filesystem::remove(path);
    SetBytes(state, bytes.size());
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(100000)->Arg(1000000)->Arg(4000000)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(Save)->Apply(Sizes)->UseRealTime();
BENCHMARK(Fwrite)->Apply(Sizes)->UseRealTime();

namespace {

// The console table, then the summary of ratios from the same runs.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the summary takes their median: on a shared machine one slow
            // run moves a mean by a third.
            if ((run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") ||
                (run.run_type == Run::RT_Iteration && run.repetitions > 1)) {
                continue;
            }
            std::string name = run.benchmark_name();
            if (run.run_type == Run::RT_Aggregate) {
                name.resize(name.size() - run.aggregate_name.size() - 1);
            }
            const size_t slash = name.find('/');
            if (slash == std::string::npos || run.iterations == 0) {
                continue;
            }
            Figures& f = bySize_[std::stoul(name.substr(slash + 1))];
            const std::string what = name.substr(0, slash);
            f.real[what] = run.GetAdjustedRealTime();
            const auto mb = run.counters.find("file_MB");
            if (mb != run.counters.end()) {
                f.mb = mb->second;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nSummary (ratios of the runs above, wall clock)\n");
        for (const auto& [rows, f] : bySize_) {
            std::printf("%8zu rows, %.1f MB: save %.2fx fwrite + fsync, %.0f MB/s against %.0f\n",
                        rows, f.mb, Ratio(f.real, "Save", "Fwrite"), Speed(f, "Save"),
                        Speed(f, "Fwrite"));
        }
    }

  private:
    struct Figures {
        std::map<std::string, double> real;
        double mb = 0;
    };
    static double Get(const std::map<std::string, double>& m, const std::string& key) {
        const auto it = m.find(key);
        return it == m.end() ? 0 : it->second;
    }
    static double Ratio(const std::map<std::string, double>& m, const std::string& a,
                        const std::string& b) {
        const double below = Get(m, b);
        return below > 0 ? Get(m, a) / below : 0;
    }
    // MB/s from a time per iteration in the run's unit (milliseconds here).
    static double Speed(const Figures& f, const std::string& a) {
        const double ms = Get(f.real, a);
        return ms > 0 ? f.mb / (ms / 1000) : 0;
    }
    std::map<size_t, Figures> bySize_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
