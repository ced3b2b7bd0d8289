// The save of order-like recordsets of 1k to 4M rows beside its baseline, in one run:
//   Save/N          RowsetWriter::SaveFile (temporary file, fsync, rename), default options
//   Fwrite/N        the same bytes with one fwrite into a file, flushed and fsynced
//   Atomic/N        the same bytes through AtomicFile as a save writes them (temporary file,
//                   written in the save's 64 KiB pieces, fsync, rename): the save without
//                   its formatting
//   SaveThreads/N/T SaveFile formatting on T threads
//   Format/N/T      RowsetWriter::Save into memory on T threads: the formatting alone
// All are timed by the wall clock, as the user waits for them. After the table, a summary
// gives per size the ratio the save is judged by, save time to one fwrite + fsync, and each
// thread count's time against one thread's, to the file and in memory.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ado/xml/RowsetWriter.h"
#include "base/AtomicFile.h"
#include "bench/ado/OrderRowsets.h"
#include "bench/ado/SummaryReporter.h"

namespace {

std::string TempPath() {
    return (std::filesystem::temp_directory_path() /
            ("ado_save_bench_" + std::to_string(::getpid()) + ".xml"))
        .string();
}

// The recordset of `rows` rows, built once for the whole run.
const Rowset& Built(size_t rows) {
    static std::map<size_t, std::unique_ptr<Rowset>> cache;
    std::unique_ptr<Rowset>& rowset = cache[rows];
    if (!rowset) {
        rowset = std::make_unique<Rowset>();
        OrderRowsets::Build(rows, *rowset);
    }
    return *rowset;
}

void SaveWith(benchmark::State& state, const SaveOptions& options) {
    const size_t rows = static_cast<size_t>(state.range(0));
    const Rowset& rowset = Built(rows);
    const std::string path = TempPath();
    for (auto _ : state) {
        const AdoResult r = RowsetWriter::SaveFile(rowset, path, XmlEncoding::Utf8, options);
        if (!r) {
            state.SkipWithError(r.Detail.c_str());
            return;
        }
    }
    std::filesystem::remove(path);
    SetBytes(state, OrderRowsets::Saved(rows).size());
}

SaveOptions OnThreads(int64_t threads) {
    SaveOptions options;
    options.Threads = static_cast<unsigned>(threads);
    return options;
}

void Save(benchmark::State& state) {
    SaveWith(state, SaveOptions());
}

void SaveThreads(benchmark::State& state) {
    SaveWith(state, OnThreads(state.range(1)));
}

void Format(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    const Rowset& rowset = Built(rows);
    const SaveOptions options = OnThreads(state.range(1));
    std::string bytes;
    bytes.reserve(OrderRowsets::Saved(rows).size());
    for (auto _ : state) {
        bytes.clear();
        const AdoResult r = RowsetWriter::Save(rowset, bytes, XmlEncoding::Utf8, options);
        if (!r) {
            state.SkipWithError(r.Detail.c_str());
            return;
        }
    }
    SetBytes(state, bytes.size());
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

void Atomic(benchmark::State& state) {
    const std::string& bytes = OrderRowsets::Saved(static_cast<size_t>(state.range(0)));
    const std::string path = TempPath();
    constexpr size_t kPiece = 64 * 1024;
    for (auto _ : state) {
        AtomicFile file;
        bool ok = file.Open(path);
        for (size_t at = 0; ok && at < bytes.size(); at += kPiece) {
            ok = file.Write(bytes.data() + at, std::min(kPiece, bytes.size() - at));
        }
        if (!ok || !file.Commit()) {
            state.SkipWithError(file.Error().c_str());
            return;
        }
    }
    std::filesystem::remove(path);
    SetBytes(state, bytes.size());
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(100000)->Arg(1000000)->Arg(4000000)->Unit(benchmark::kMillisecond);
}

}  // namespace

void LargeOnThreads(benchmark::internal::Benchmark* b) {
    b->ArgsProduct({{1000000, 4000000}, {1, 2, 4, 8}})->Unit(benchmark::kMillisecond);
}

BENCHMARK(Save)->Apply(Sizes)->UseRealTime();
BENCHMARK(Fwrite)->Apply(Sizes)->UseRealTime();
BENCHMARK(Atomic)->Apply(Sizes)->UseRealTime();
// Their processor time is every thread's, so it tells what the formatting costs whatever the
// machine's load does to the wall clock.
BENCHMARK(SaveThreads)->Apply(LargeOnThreads)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(Format)->Apply(LargeOnThreads)->UseRealTime()->MeasureProcessCPUTime();

namespace {

// The console table, then the save's summary of ratios from the same runs.
class SaveSummary : public SummaryReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::vector<std::string> parts = NameParts(run);
            if (parts.size() < 2) {
                continue;
            }
            Figures& f = bySize_[std::stoul(parts[1])];
            std::string what = parts[0];
            if (parts.size() > 2 && parts[2] != "real_time") {
                what += "/" + parts[2];
            }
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
            std::printf("%8zu rows, %.1f MB", rows, f.mb);
            // A run filtered to some of the benchmarks tells only what it measured.
            if (Get(f.real, "Save") > 0 && Get(f.real, "Fwrite") > 0) {
                std::printf(": save %.2fx fwrite + fsync, %.0f MB/s against %.0f",
                            Ratio(f.real, "Save", "Fwrite"), Speed(f.mb, f.real, "Save"),
                            Speed(f.mb, f.real, "Fwrite"));
            }
            if (Get(f.real, "Atomic") > 0 && Get(f.real, "Fwrite") > 0) {
                std::printf(" (the bytes alone through AtomicFile: %.2fx)",
                            Ratio(f.real, "Atomic", "Fwrite"));
            }
            for (const char* what : {"SaveThreads", "Format"}) {
                const std::string one = std::string(what) + "/1";
                if (Get(f.real, one) == 0) {
                    continue;
                }
                std::printf(";\n    %s on 1, 2, 4, 8 threads: %.0f MB/s, then", what,
                            Speed(f.mb, f.real, one));
                for (const char* threads : {"2", "4", "8"}) {
                    std::printf(" %.2f", Ratio(f.real, std::string(what) + "/" + threads, one));
                }
                std::printf(" of one thread's time");
            }
            std::printf("\n");
        }
    }

  private:
    struct Figures {
        ByName real;
        double mb = 0;
    };
    std::map<size_t, Figures> bySize_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    SaveSummary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
