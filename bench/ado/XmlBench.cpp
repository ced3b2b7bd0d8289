// Load and save of order-like recordsets beside their baselines, in one run:
//   Load/N        RowsetReader::Load of the saved bytes (a copy, parse, rows, parse freed)
//   Parse*/N      the same bytes through one XML library alone (pugixml as the reader uses
//                 it; expat and libxml2 for comparison)
//   Save/N        RowsetWriter::SaveFile (temporary file, fsync, rename)
//   Fwrite/N      the same bytes with one fwrite into a file, flushed and fsynced
// Load reports bytes of memory held by the loaded rowset per byte of file
// ("memory_per_file_byte", from the allocator) next to its speed.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <pugixml.hpp>
#include <string>

#ifdef ADO_BENCH_EXPAT
#include <expat.h>
#endif
#ifdef ADO_BENCH_LIBXML2
#include <libxml/parser.h>
#endif

#include "ado/xml/RowsetReader.h"
#include "ado/xml/RowsetWriter.h"
#include "bench/ado/OrderRowsets.h"

namespace {

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::string TempPath() {
    return (std::filesystem::temp_directory_path() /
            ("ado_bench_" + std::to_string(::getpid()) + ".xml"))
        .string();
}

void SetBytes(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void Load(benchmark::State& state) {
    const std::string& bytes = OrderRowsets::Saved(static_cast<size_t>(state.range(0)));
    double perByte = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        Rowset rowset;
        const AdoResult r = RowsetReader::Load(bytes, rowset);
        if (!r) {
            state.SkipWithError(r.Detail.c_str());
            return;
        }
        perByte = static_cast<double>(HeapInUse() - before) / static_cast<double>(bytes.size());
        benchmark::DoNotOptimize(rowset.VisibleCount());
    }
    SetBytes(state, bytes.size());
    state.counters["memory_per_file_byte"] = perByte;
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
    b->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(Load)->Apply(Sizes);
BENCHMARK(ParsePugixml)->Apply(Sizes);
#ifdef ADO_BENCH_EXPAT
BENCHMARK(ParseExpat)->Apply(Sizes);
#endif
#ifdef ADO_BENCH_LIBXML2
BENCHMARK(ParseLibxml2)->Apply(Sizes);
#endif
// Both wait for the disk, so they are timed by the wall clock.
BENCHMARK(Save)->Apply(Sizes)->UseRealTime();
BENCHMARK(Fwrite)->Apply(Sizes)->UseRealTime();

BENCHMARK_MAIN();
