// The recovery copy's cost at 100,000 rows. A posted row costs the typing path only the post
// and the note that a copy is due (PostRow); the copy itself is taken at most once per
// delay, by a snapshot of the rows in memory on the window's thread (Snapshot), and written
// by the copy's own thread (WriteSnapshot), which the typing never waits for. The program
// prints the figures beside their targets: a posted row under 1 ms on the typing path, the
// snapshot under 50 ms (it must not be felt between two keys).
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <QApplication>

#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "ado/RecordsetSnapshot.h"
#include "app/RecoveryCopy.h"
#include "app/UnsavedChanges.h"
#include "base/Text.h"
#include "db/ADODataSet.h"
#include "db/DataSource.h"
#include "forms/Application.h"

namespace {

constexpr int kRows = 100000;

// Order lines as an operator leaves them: typed into a structure, so every row is a pending
// insert, as the copy writes them.
ComPtr<_Recordset> MakeLines(int rows) {
    ComPtr<_Recordset> rs = CoRecordset::Create();
    RecordsetAppendField(rs.Get(), "Pedido", adInteger, 4, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Renglon", adInteger, 4, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Articulo", adVarWChar, 20, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Descripcion", adVarWChar, 60, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Cantidad", adInteger, 4, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Precio", adCurrency, 8, adFldIsNullable);
    RecordsetOpenFabricated(rs.Get(), adOpenStatic, adLockOptimistic);
    ComPtr<Field> fields[6];
    for (int i = 0; i < 6; ++i) {
        fields[i] = RecordsetField(rs.Get(), i);
    }
    for (int n = 1; n <= rows; ++n) {
        RecordsetAddNew(rs.Get());
        SetFieldValue(fields[0].Get(), OleVariant::FromI4(n / 3 + 1));
        SetFieldValue(fields[1].Get(), OleVariant::FromI4(n % 3 + 1));
        SetFieldValue(fields[2].Get(),
                      OleVariant::FromString(AnsiToUtf16("ART" + std::to_string(n % 997))));
        SetFieldValue(
            fields[3].Get(),
            OleVariant::FromString(AnsiToUtf16("Artículo de prueba número " + std::to_string(n))));
        SetFieldValue(fields[4].Get(), OleVariant::FromI4(n % 50 + 1));
        SetFieldValue(fields[5].Get(), OleVariant::FromR8(n * 0.25));
        RecordsetUpdate(rs.Get());
    }
    return rs;
}

ComPtr<_Recordset>& Lines() {
    static ComPtr<_Recordset> made = MakeLines(kRows);
    return made;
}

std::string BenchFolder() {
    static const std::string folder = [] {
        std::string path = std::filesystem::temp_directory_path().string() + "/pedidos-bench-" +
                           std::to_string(getpid());
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// The typing path: a row of the large recordset changed and posted through its data set,
// with the window's watcher and recovery copy listening, as in the window.
void PostRow(benchmark::State& state) {
    TADODataSet ds("ADODSRenglon");
    TDataSource source;
    source.SetDataSet(&ds);
    ds.SetRecordset(Lines());
    const std::string file = BenchFolder() + "/PedRen.rec.xml";
    RecoveryCopy copy(
        [&] {
            return std::vector<RecoveryCopy::Piece>{
                {file, RecordsetSnapshot(ds.Recordset().Get())}};
        },
        std::chrono::milliseconds(500));
    UnsavedChanges unsaved;
    unsaved.Watch(&source);
    unsaved.OnChanged = [&] { copy.RowsPosted(); };
    int row = 0;
    for (auto _ : state) {
        ds.MoveTo(row);
        ds.Edit();
        ds.Fields(4).SetValue(OleVariant::FromI4(row % 90 + 1));
        ds.Post();
        row = (row + 7919) % kRows;
    }
    copy.Remove({file});
}
BENCHMARK(PostRow)->Unit(benchmark::kMicrosecond);

// The window's thread, once a copy is due: the snapshot of the rows in memory.
void Snapshot(benchmark::State& state) {
    for (auto _ : state) {
        ComPtr<_Recordset> snapshot = RecordsetSnapshot(Lines().Get());
        benchmark::DoNotOptimize(snapshot.Get());
    }
}
BENCHMARK(Snapshot)->Unit(benchmark::kMillisecond);

// The copy's own thread: writing the snapshot's file, replaced whole.
void WriteSnapshot(benchmark::State& state) {
    ComPtr<_Recordset> snapshot = RecordsetSnapshot(Lines().Get());
    const std::string file = BenchFolder() + "/PedRen.rec.xml";
    for (auto _ : state) {
        RecordsetSave(snapshot.Get(), file, adPersistXML);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(WriteSnapshot)->Unit(benchmark::kMillisecond);

class FigureReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    TApplication app(argc, argv);
    app.Initialize();
    benchmark::Initialize(&argc, argv);
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto print = [&](const char* name, const char* what, const char* unit, const char* target) {
        auto found = reporter.times.find(name);
        if (found != reporter.times.end()) {
            std::printf("%s at 100,000 rows: %.3f %s (target: %s)\n", what, found->second, unit,
                        target);
        }
    };
    print("PostRow", "A posted row on the typing path", "us", "under 1000 us");
    print("Snapshot", "The snapshot for a copy, on the window's thread", "ms", "under 50 ms");
    print("WriteSnapshot", "Writing the copy, on its own thread", "ms", "off the typing path");
    std::filesystem::remove_all(BenchFolder());
    benchmark::Shutdown();
    return 0;
}
