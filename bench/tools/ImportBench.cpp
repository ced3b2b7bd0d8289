// rsxml import of 1k, 100k and 1M order lines from CSV (the line structure the order service
// hands out: key, line number, article, quantity, unit price, discount), beside its baseline in
// the same run: splitting the same text into cells with the delimited-text reader alone. And the
// refusal of one 100 MB cell, in the article (text) column and in the line number (integer)
// column, beside splitting that file alone: a refusal should take no longer. Run from an
// optimised build: build/release/bin/tools_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "base/DelimitedText.h"
#include "base/Exception.h"
#include "com/Activation.h"
#include "com/Locale.h"
#include "tools/rsxml/DelimitedImport.h"

namespace fs = std::filesystem;

namespace {

// A folder for the run's files, removed at the end.
class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "pedidos-import-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

// The structure file, written once.
const std::string& Structure() {
    static const std::string file = [] {
        const std::string name = Folder().Path("PedRen_Str.xml");
        ComPtr<_Recordset> rs = CoRecordset::Create();
        const LONG nullable = adFldIsNullable | adFldMayBeNull;
        RecordsetAppendField(rs.Get(), "IdPedido", adInteger, 4, nullable);
        RecordsetAppendField(rs.Get(), "Renglon", adInteger, 4, nullable);
        RecordsetAppendField(rs.Get(), "Articulo", adVarWChar, 20, nullable);
        RecordsetAppendField(rs.Get(), "Cantidad", adDouble, 8, nullable);
        RecordsetAppendField(rs.Get(), "Precio", adCurrency, 8, nullable);
        RecordsetAppendField(rs.Get(), "Descuento", adDouble, 8, nullable);
        RecordsetOpenFabricated(rs.Get(), adOpenStatic, adLockOptimistic);
        RecordsetSave(rs.Get(), name, adPersistXML);
        return name;
    }();
    return file;
}

// The CSV text of `rows` order lines, cached per row count.
const std::string& Csv(size_t rows) {
    static std::map<size_t, std::string> cache;
    std::string& text = cache[rows];
    if (text.empty()) {
        text = "IdPedido,Renglon,Articulo,Cantidad,Precio,Descuento\r\n";
        for (size_t i = 0; i < rows; ++i) {
            text += std::to_string(i / 5 + 1) + ',' + std::to_string(i % 5 + 1) + ",A" +
                    std::to_string(100 + i % 900) + ',' + std::to_string(1 + i % 12) + ".5," +
                    std::to_string(10 + i % 1000) + '.' + std::to_string(10 + i % 90) + ",0." +
                    std::to_string(i % 10) + "\r\n";
        }
    }
    return text;
}

const std::string& CsvFile(size_t rows) {
    static std::map<size_t, std::string> cache;
    std::string& name = cache[rows];
    if (name.empty()) {
        name = Folder().Path("lines_" + std::to_string(rows) + ".csv");
        std::ofstream(name, std::ios::binary) << Csv(rows);
    }
    return name;
}

void BM_Import(benchmark::State& state) {
    const auto rows = static_cast<size_t>(state.range(0));
    const std::string& csv = CsvFile(rows);
    const std::string out = Folder().Path("PedRen.xml");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ImportDelimited(Structure(), csv, out));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows));
}

// The text split into cells and nothing else: what any import of it must take at least.
size_t CountCells(const std::string& text) {
    std::vector<std::string> cells;
    DelimitedReader reader(text, DetectSeparator(text));
    size_t count = 0;
    while (reader.Next(cells)) {
        count += cells.size();
    }
    return count;
}

void BM_ReadCellsOnly(benchmark::State& state) {
    const std::string& text = Csv(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CountCells(text));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A file whose second row holds one 100 MB cell in `column` (2: Renglon, 3: Articulo).
const std::string& HugeCellCsv(int column) {
    static std::map<int, std::string> cache;
    std::string& text = cache[column];
    if (text.empty()) {
        const std::string huge(100 << 20, column == 2 ? '9' : 'A');
        text =
            "IdPedido,Renglon,Articulo\r\n1," + (column == 2 ? huge + ",A1" : "1," + huge) + "\r\n";
    }
    return text;
}

void BM_RefuseHugeCell(benchmark::State& state) {
    const int column = static_cast<int>(state.range(0));
    const std::string name = Folder().Path("huge_" + std::to_string(column) + ".csv");
    std::ofstream(name, std::ios::binary) << HugeCellCsv(column);
    const std::string out = Folder().Path("PedRen.xml");
    for (auto _ : state) {
        try {
            ImportDelimited(Structure(), name, out);
            state.SkipWithError("the huge cell was imported");
        } catch (const Exception& e) {
            benchmark::DoNotOptimize(e.Message.size());
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(HugeCellCsv(column).size()));
}

void BM_ReadHugeCellOnly(benchmark::State& state) {
    const std::string& text = HugeCellCsv(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CountCells(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_Import)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCellsOnly)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseHugeCell)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHugeCellOnly)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    CoInitialize(nullptr);
    OverrideUserDefaultLCID(LCID_EN_US);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CoUninitialize();
    return 0;
}
