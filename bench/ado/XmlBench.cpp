// Load of order-like recordsets beside its baselines, in one run (the save has SaveBench.cpp):
//   Load/N        RowsetReader::Load of the saved bytes (taken in as they are read, parse,
//                 rows, parse freed)
//   Parse*/N      the same bytes through one XML library alone (pugixml as the reader uses
//                 it; expat and libxml2 for comparison)
//   LoadNuls/N, LoadLetters/N  N rows of one text column, values of NULs and of letters
//   Load1T/N, Load2T/N, Load4T/N, Load8T/N  the same on one, two, four and eight threads
//                 (Load takes as many as the processor has cores)
// Load reports bytes of memory held by the loaded rowset per byte of file
// ("memory_per_file_byte", from the allocator) and the most memory the process held above what
// it held before the load, per byte of file ("peak_per_file_byte", from the kernel's peak
// resident size, reset before each load) and the processor time all the process's threads
// spent on a load ("all_threads_ms": with several threads near one thread's time, the work is
// only shared, so a machine with idle cores gains their count), next to its speed. After the table,
// a summary gives per size the ratios the work is judged by: load time to pugixml's parse of the
// same bytes (the processor's time on one thread, a proxy for instructions a byte; pugixml is not
// run on 4M rows, whose tree would take several gigabytes), the speed on 2, 4 and 8 threads against
// one (the wall clock) and the memory figures. For instructions themselves, run one load under
// callgrind, e.g. valgrind --tool=callgrind --toggle-collect='RowsetReader::Load(*'
// ado_bench --benchmark_filter=Load1T/100000 --benchmark_min_time=1x.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#ifdef ADO_BENCH_EXPAT
#include <expat.h>
#endif
#ifdef ADO_BENCH_LIBXML2
#include <libxml/parser.h>
#endif

#include "ado/xml/ReadLimits.h"
#include "ado/xml/RowsetReader.h"
#include "base/HugePages.h"
#include "base/WorkerPool.h"
#include "bench/ado/OrderRowsets.h"
#include "bench/ado/SummaryReporter.h"

namespace {

// The heap's count and the large row and text blocks, which are mappings of their own.
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + FillableBytesMapped();
}

// The processor time of every thread of the process so far, in milliseconds.
double ProcessMilliseconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The process's resident size now and its peak since the last reset, in bytes.
size_t StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return std::stoul(line.substr(prefix.size())) * 1024;
        }
    }
    return 0;
}

// Makes the kernel's peak resident size start again from the current size.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Outside the timing: the heap trimmed and the peak reset, so that a load's peak is its own.
// The resident size it starts from.
size_t StartFromTheHeapAsItIs(benchmark::State& state) {
    state.PauseTiming();
    malloc_trim(0);
    ResetPeak();
    const size_t resident = StatusBytes("VmRSS");
    state.ResumeTiming();
    return resident;
}

// The peak resident size above `resident`, per byte of a `bytes` long file.
double PeakAbove(size_t resident, size_t bytes) {
    const size_t high = StatusBytes("VmHWM");
    return static_cast<double>(high > resident ? high - resident : 0) / static_cast<double>(bytes);
}

void LoadWith(benchmark::State& state, size_t threads) {
    const std::string& bytes = OrderRowsets::Saved(static_cast<size_t>(state.range(0)));
    double perByte = 0;
    double peak = 0;
    double processor = 0;
    for (auto _ : state) {
        const size_t resident = StartFromTheHeapAsItIs(state);
        const size_t before = HeapInUse();
        const double started = ProcessMilliseconds();
        Rowset rowset;
        ReadOptions options;
        options.Threads = threads;
        if (threads == 1) {
            options.ThreadsFrom = SIZE_MAX;
        }
        const AdoResult r = RowsetReader::Load(bytes, rowset, options);
        if (!r) {
            state.SkipWithError(r.Detail.c_str());
            return;
        }
        processor += ProcessMilliseconds() - started;
        perByte = static_cast<double>(HeapInUse() - before) / static_cast<double>(bytes.size());
        peak = PeakAbove(resident, bytes.size());
        benchmark::DoNotOptimize(rowset.VisibleCount());
    }
    SetBytes(state, bytes.size());
    state.counters["memory_per_file_byte"] = perByte;
    state.counters["peak_per_file_byte"] = peak;
    state.counters["all_threads_ms"] = processor / static_cast<double>(state.iterations());
}

// A file of `rows` rows of one text column, each value 40 bytes of NULs or of letters.
const std::string& OneColumn(size_t rows, bool nuls) {
    static std::map<std::pair<size_t, bool>, std::string> made;
    std::string& bytes = made[{rows, nuls}];
    if (bytes.empty()) {
        bytes =
            "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
            "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
            "\txmlns:rs='urn:schemas-microsoft-com:rowset'\n\txmlns:z='#RowsetSchema'>\n"
            "<s:Schema id='RowsetSchema'>\n<s:ElementType name='row' content='eltOnly'>\n"
            "<s:AttributeType name='Name' rs:number='1' rs:nullable='true'><s:datatype "
            "dt:type='string' dt:maxLength='255'/></s:AttributeType>\n"
            "<s:extends type='rs:rowbase'/>\n</s:ElementType>\n</s:Schema>\n<rs:data>\n";
        const std::string row = "\t<z:row Name='" + std::string(40, nuls ? '\0' : 'n') + "'/>\n";
        for (size_t i = 0; i < rows; ++i) {
            bytes += row;
        }
        bytes += "</rs:data>\n</xml>\n";
    }
    return bytes;
}

// Values of NULs against values of letters in files of the same size, on one thread.
void LoadOneColumn(benchmark::State& state, bool nuls) {
    const std::string& bytes = OneColumn(static_cast<size_t>(state.range(0)), nuls);
    double peak = 0;
    for (auto _ : state) {
        const size_t resident = StartFromTheHeapAsItIs(state);
        Rowset rowset;
        ReadOptions options;
        options.ThreadsFrom = SIZE_MAX;
        const AdoResult r = RowsetReader::Load(bytes, rowset, options);
        if (!r || rowset.Current().Text(0, 0).size() != 40) {
            state.SkipWithError(r ? "the value did not load whole" : r.Detail.c_str());
            return;
        }
        peak = PeakAbove(resident, bytes.size());
    }
    SetBytes(state, bytes.size());
    state.counters["peak_per_file_byte"] = peak;
}

void LoadNuls(benchmark::State& state) {
    LoadOneColumn(state, true);
}

void LoadLetters(benchmark::State& state) {
    LoadOneColumn(state, false);
}

void Load(benchmark::State& state) {
    LoadWith(state, ReadOptions().Threads);
}

void ParsePugixml(benchmark::State& state) {
    const std::string& bytes = OrderRowsets::Saved(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document document;
        const auto r = document.load_buffer(bytes.data(), bytes.size(), pugi::parse_minimal,
                                            pugi::encoding_utf8);
        benchmark::DoNotOptimize(r.status);
    }
    SetBytes(state, bytes.size());
}

#ifdef ADO_BENCH_EXPAT
void ParseExpat(benchmark::State& state) {
    const std::string& bytes = OrderRowsets::Saved(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate("UTF-8");
        long elements = 0;
        XML_SetUserData(parser, &elements);
        XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char**) {
            ++*static_cast<long*>(data);
        });
        const auto status =
            XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(elements);
        XML_ParserFree(parser);
    }
    SetBytes(state, bytes.size());
}
#endif

#ifdef ADO_BENCH_LIBXML2
void ParseLibxml2(benchmark::State& state) {
    const std::string& bytes = OrderRowsets::Saved(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        xmlDocPtr document = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                           "UTF-8", XML_PARSE_NONET | XML_PARSE_HUGE);
        benchmark::DoNotOptimize(document);
        xmlFreeDoc(document);
    }
    SetBytes(state, bytes.size());
}
#endif

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

void LoadSizes(benchmark::internal::Benchmark* b) {
    Sizes(b);
    b->Arg(4000000);
}

constexpr size_t kThreadCounts[] = {1, 2, 4, 8};

}  // namespace

// Loads are timed by the wall clock, as the user waits for them.
BENCHMARK(Load)->Apply(LoadSizes)->UseRealTime();
BENCHMARK(LoadNuls)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadLetters)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ParsePugixml)->Apply(Sizes);
#ifdef ADO_BENCH_EXPAT
BENCHMARK(ParseExpat)->Apply(Sizes);
#endif
#ifdef ADO_BENCH_LIBXML2
BENCHMARK(ParseLibxml2)->Apply(Sizes);
#endif

namespace {

// The console table, then the load's summary of ratios from the same runs.
class LoadSummary : public SummaryReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::vector<std::string> parts = NameParts(run);
            if (parts.size() < 2) {
                continue;
            }
            Figures& f = bySize_[std::stoul(parts[1])];
            const std::string& what = parts[0];
            f.cpu[what] = run.GetAdjustedCPUTime();
            f.real[what] = run.GetAdjustedRealTime();
            for (const auto& [counter, value] : run.counters) {
                f.counters[what + "." + counter] = value;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nSummary (ratios of the runs above)\n");
        for (const auto& [rows, f] : bySize_) {
            const double mb = Get(f.counters, "Load1T.file_MB");
            std::printf(
                "%8zu rows, %.1f MB: load %.2fx pugixml's parse (processor time, one thread)", rows,
                mb, Ratio(f.cpu, "Load1T", "ParsePugixml"));
            std::printf("; speed against one thread (wall):");
            for (const size_t threads : kThreadCounts) {
                const std::string name = "Load" + std::to_string(threads) + "T";
                std::printf(" %zu: %.2fx", threads, Ratio(f.real, "Load1T", name));
            }
            std::printf("; %.0f MB/s on %zu threads, %.0f on one, pugixml %.0f",
                        Speed(mb, f.real, "Load"),
                        std::min(WorkerPool::Cores(), ReadLimits::kMaxThreads),
                        Speed(mb, f.real, "Load1T"), Speed(mb, f.real, "ParsePugixml"));
            std::printf(
                "; rows hold %.2f and the load peaks at %.2f bytes a file byte (%.2f on one "
                "thread)\n",
                Get(f.counters, "Load.memory_per_file_byte"),
                Get(f.counters, "Load.peak_per_file_byte"),
                Get(f.counters, "Load1T.peak_per_file_byte"));
            if (Get(f.real, "LoadLetters") > 0) {
                std::printf(
                    "%8zu rows of NULs take %.2fx the time and %.2fx the peak memory of "
                    "letters (%.1f MB, one thread)\n",
                    rows, Ratio(f.real, "LoadNuls", "LoadLetters"),
                    Ratio(f.counters, "LoadNuls.peak_per_file_byte",
                          "LoadLetters.peak_per_file_byte"),
                    Get(f.counters, "LoadNuls.file_MB"));
            }
        }
    }

  private:
    struct Figures {
        ByName cpu;
        ByName real;
        ByName counters;
    };
    std::map<size_t, Figures> bySize_;
};

}  // namespace

int main(int argc, char** argv) {
    for (const size_t threads : kThreadCounts) {
        benchmark::RegisterBenchmark(("Load" + std::to_string(threads) + "T").c_str(), LoadWith,
                                     threads)
            ->Apply(LoadSizes)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    LoadSummary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
