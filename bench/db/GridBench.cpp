// What a grid costs over a million rows against ten: binding the recordset and painting the
// grid for the first time, and Ctrl+End to the last row and painting there. The grid reads
// only the rows it paints, so the costs should be close; the program prints the ratios
// (target: within 1.2x of the ten-row case for binding, 2x for Ctrl+End), the grid's own memory
// beyond the recordset per row at a million rows (target: under 16 bytes), and the time of a paste
// of 10,000 rows of 6 columns (target: under 2 s). Over a million rows it also times a find that
// reads every cell (the text is in the last one), the filter that matches every row, and the status
// line's count and sum over a block of a million numbers.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "base/Text.h"
#include "bench/db/GridOnScreen.h"
#include "db/ADODataSet.h"
#include "db/DBGrid.h"
#include "db/DataSource.h"
#include "db/GridFindBar.h"
#include "forms/Application.h"

namespace {

// An order-line recordset of `rows` rows: an integer, a text, a quantity and a price.
ComPtr<_Recordset> MakeLines(int rows) {
    ComPtr<_Recordset> rs = CoRecordset::Create();
    RecordsetAppendField(rs.Get(), "Renglon", adInteger, 4, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Articulo", adVarWChar, 20, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Cantidad", adInteger, 4, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Precio", adCurrency, 8, adFldIsNullable);
    RecordsetOpenFabricated(rs.Get(), adOpenStatic, adLockOptimistic);
    ComPtr<Field> fields[] = {RecordsetField(rs.Get(), 0), RecordsetField(rs.Get(), 1),
                              RecordsetField(rs.Get(), 2), RecordsetField(rs.Get(), 3)};
    for (int n = 1; n <= rows; ++n) {
        RecordsetAddNew(rs.Get());
        SetFieldValue(fields[0].Get(), OleVariant::FromI4(n));
        SetFieldValue(fields[1].Get(),
                      OleVariant::FromString(AnsiToUtf16("Artículo " + std::to_string(n))));
        SetFieldValue(fields[2].Get(), OleVariant::FromI4(n % 50 + 1));
        SetFieldValue(fields[3].Get(), OleVariant::FromR8(n * 0.25));
        RecordsetUpdate(rs.Get());
    }
    return rs;
}

ComPtr<_Recordset>& Lines(int rows) {
    static std::map<int, ComPtr<_Recordset>> made;
    ComPtr<_Recordset>& rs = made[rows];
    if (!rs) {
        rs = MakeLines(rows);
    }
    return rs;
}

void BindAndShow(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    ComPtr<_Recordset> rs = Lines(rows);
    GridOnScreen screen{"ADODSRenglon"};
    for (auto _ : state) {
        screen.ds.SetRecordset(rs);
        screen.Paint();
        state.PauseTiming();
        screen.ds.SetRecordset(nullptr);
        state.ResumeTiming();
    }
}

void CtrlEnd(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    GridOnScreen screen{"ADODSRenglon"};
    screen.ds.SetRecordset(Lines(rows));
    screen.Paint();
    QKeyEvent ctrlEnd(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QKeyEvent ctrlHome(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
    for (auto _ : state) {
        QApplication::sendEvent(&screen.grid, &ctrlEnd);
        screen.Paint();
        state.PauseTiming();
        QApplication::sendEvent(&screen.grid, &ctrlHome);
        screen.Paint();
        state.ResumeTiming();
    }
}

// Ten rows leave part of the grid empty; twenty fill it, so BindAndShow/20 is what a
// screenful of rows costs to paint and 1M rows should cost no more than that.
BENCHMARK(BindAndShow)->Arg(10)->Arg(20)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(CtrlEnd)->Arg(10)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// An empty recordset of six columns, as the order headers' first columns are typed.
ComPtr<_Recordset> EmptyOrders() {
    ComPtr<_Recordset> rs = CoRecordset::Create();
    RecordsetAppendField(rs.Get(), "IdPedido", adInteger, 4, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Referencia", adVarWChar, 20, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Cliente", adVarWChar, 10, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Fecha", adDBTimeStamp, 16, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Cantidad", adInteger, 4, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Precio", adCurrency, 8, adFldIsNullable);
    RecordsetOpenFabricated(rs.Get(), adOpenStatic, adLockOptimistic);
    return rs;
}

void Paste10000Rows(benchmark::State& state) {
    GridOnScreen screen{"ADODSRenglon"};
    QGuiApplication::clipboard()->setText(PastedOrders(10000));
    for (auto _ : state) {
        state.PauseTiming();
        screen.ds.SetRecordset(EmptyOrders());
        screen.Paint();
        state.ResumeTiming();
        screen.grid.PasteFromClipboard();
        screen.Paint();
    }
    if (screen.ds.RecordCount() != 10000) {
        state.SkipWithError("the paste did not add every row");
    }
}

BENCHMARK(Paste10000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

// F3 from the first cell to the only cell holding the text, the last one of a million rows.
void FindOver1MRows(benchmark::State& state) {
    GridOnScreen screen{"ADODSRenglon"};
    screen.ds.SetRecordset(Lines(1000000));
    screen.Paint();
    screen.grid.FindBar()->TextEdit()->setText(QString::fromUtf8("Artículo 1000000"));
    QKeyEvent ctrlHome(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
    for (auto _ : state) {
        state.PauseTiming();
        QApplication::sendEvent(&screen.grid, &ctrlHome);
        state.ResumeTiming();
        screen.grid.FindNext(true);
        screen.Paint();
    }
    if (screen.grid.SelectedRow() != 999999) {
        state.SkipWithError("the find did not reach the last row");
    }
}

// The filter on, over a million rows: every row's cells are read.
void FilterOver1MRows(benchmark::State& state) {
    GridOnScreen screen{"ADODSRenglon"};
    screen.ds.SetRecordset(Lines(1000000));
    screen.Paint();
    screen.grid.FindBar()->TextEdit()->setText(QStringLiteral("999999"));
    for (auto _ : state) {
        screen.grid.FindBar()->FilterBox()->setChecked(true);
        screen.Paint();
        state.PauseTiming();
        screen.grid.FindBar()->FilterBox()->setChecked(false);
        state.ResumeTiming();
    }
}

// Ctrl+A over 250,000 rows of 4 numbers: the status line adds up a million cells.
void SumOf1MCells(benchmark::State& state) {
    GridOnScreen screen{"ADODSRenglon"};
    ComPtr<_Recordset> rs = CoRecordset::Create();
    for (const char* name : {"A", "B", "C", "D"}) {
        RecordsetAppendField(rs.Get(), name, adInteger, 4, adFldIsNullable);
    }
    RecordsetOpenFabricated(rs.Get(), adOpenStatic, adLockOptimistic);
    ComPtr<Field> fields[] = {RecordsetField(rs.Get(), 0), RecordsetField(rs.Get(), 1),
                              RecordsetField(rs.Get(), 2), RecordsetField(rs.Get(), 3)};
    for (int n = 0; n < 250000; ++n) {
        RecordsetAddNew(rs.Get());
        for (ComPtr<Field>& field : fields) {
            SetFieldValue(field.Get(), OleVariant::FromI4(n % 1000));
        }
        RecordsetUpdate(rs.Get());
    }
    screen.ds.SetRecordset(rs);
    screen.Paint();
    QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    for (auto _ : state) {
        QApplication::sendEvent(&screen.grid, &ctrlA);
        state.PauseTiming();
        QApplication::sendEvent(&screen.grid, &home);
        state.ResumeTiming();
    }
    QApplication::sendEvent(&screen.grid, &ctrlA);
    if (!screen.grid.StatusLine()->text().contains(QStringLiteral("Recuento: 1000000"))) {
        state.SkipWithError("the status line did not count every cell");
    }
}

BENCHMARK(FindOver1MRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FilterOver1MRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SumOf1MCells)->Unit(benchmark::kMillisecond)->Iterations(3);

// The heap the grid takes for a million rows, beyond what the recordset already holds:
// binding, first paint and Ctrl+End, measured by the allocator's count of bytes in use.
double GridBytesPerRow() {
    const int rows = 1000000;
    ComPtr<_Recordset> rs = Lines(rows);
    GridOnScreen screen{"ADODSRenglon"};
    screen.Paint();
    const size_t before = mallinfo2().uordblks;
    screen.ds.SetRecordset(rs);
    screen.Paint();
    QKeyEvent ctrlEnd(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(&screen.grid, &ctrlEnd);
    screen.Paint();
    const size_t after = mallinfo2().uordblks;
    return after > before ? static_cast<double>(after - before) / rows : 0.0;
}

// Keeps each run's times per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    struct Times {
        double real = 0;
        double cpu = 0;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                double n = static_cast<double>(run.iterations);
                times[run.benchmark_name()] = {run.real_accumulated_time / n,
                                               run.cpu_accumulated_time / n};
            }
        }
    }
    std::map<std::string, Times> times;
};

// The wall-clock ratio is what a person waits; the processor-time ratio is steadier on a
// machine that is busy with other work.
void PrintRatio(const RatioReporter& reporter, const char* name, const char* target,
                int smallRows = 10) {
    auto small = reporter.times.find(std::string(name) + "/" + std::to_string(smallRows));
    auto large = reporter.times.find(std::string(name) + "/1000000");
    if (small == reporter.times.end() || large == reporter.times.end() || small->second.real <= 0 ||
        small->second.cpu <= 0) {
        return;
    }
    std::printf("%s: 1M rows / %d rows = %.2fx wall clock, %.2fx processor time%s\n", name,
                smallRows, large->second.real / small->second.real,
                large->second.cpu / small->second.cpu, target);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    TApplication app(argc, argv);
    app.Initialize();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio(reporter, "BindAndShow", " (target: within 1.2x)");
    PrintRatio(reporter, "BindAndShow", " (a screenful of rows each)", 20);
    PrintRatio(reporter, "CtrlEnd", " (target: within 2x)");
    auto paste = reporter.times.find("Paste10000Rows/iterations:3");
    if (paste != reporter.times.end()) {
        std::printf("Paste of 10,000 rows x 6 columns: %.3f s (target: under 2 s)\n",
                    paste->second.real);
    }
    std::printf(
        "Grid memory beyond the recordset at 1M rows: %.2f bytes a row (target: under "
        "16)\n",
        GridBytesPerRow());
    benchmark::Shutdown();
    return 0;
}
