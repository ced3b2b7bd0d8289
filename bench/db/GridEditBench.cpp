// What the grid's block work costs: Ctrl+Z after a paste of 10,000 rows of 6 columns (the
// rows appended to an empty recordset, and the rows written over existing ones), and Ctrl+D
// filling 100,000 cells down one column. Each is timed from the key to the grid painted
// again; the program prints the times at the end.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <QApplication>
#include <QClipboard>

#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "base/Text.h"
#include "bench/db/GridOnScreen.h"
#include "db/ADODataSet.h"
#include "db/DBGrid.h"
#include "db/DataSource.h"
#include "forms/Application.h"

namespace {

// Six columns, as the order headers' first columns are typed; `rows` rows already in.
ComPtr<_Recordset> Orders(int rows) {
    ComPtr<_Recordset> rs = CoRecordset::Create();
    RecordsetAppendField(rs.Get(), "IdPedido", adInteger, 4, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Referencia", adVarWChar, 20, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Cliente", adVarWChar, 10, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Fecha", adDBTimeStamp, 16, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Cantidad", adInteger, 4, adFldIsNullable);
    RecordsetAppendField(rs.Get(), "Precio", adCurrency, 8, adFldIsNullable);
    RecordsetOpenFabricated(rs.Get(), adOpenStatic, adLockOptimistic);
    ComPtr<Field> id = RecordsetField(rs.Get(), 0);
    ComPtr<Field> reference = RecordsetField(rs.Get(), 1);
    ComPtr<Field> quantity = RecordsetField(rs.Get(), 4);
    for (int n = 1; n <= rows; ++n) {
        RecordsetAddNew(rs.Get());
        SetFieldValue(id.Get(), OleVariant::FromI4(n));
        SetFieldValue(reference.Get(),
                      OleVariant::FromString(AnsiToUtf16("R" + std::to_string(n))));
        SetFieldValue(quantity.Get(), OleVariant::FromI4(n % 50));
        RecordsetUpdate(rs.Get());
    }
    // As a load gives them: no pending change.
    RecordsetUpdateBatch(rs.Get());
    return rs;
}

// Arg 0: the 10,000 rows are appended to an empty recordset; arg 1: they are written over
// 10,000 rows already there.
void UndoPaste10000x6(benchmark::State& state) {
    const bool over = state.range(0) == 1;
    GridOnScreen screen{"ADODSEncab"};
    QGuiApplication::clipboard()->setText(PastedOrders(10000));
    bool exact = true;
    for (auto _ : state) {
        state.PauseTiming();
        screen.ds.SetRecordset(Orders(over ? 10000 : 0));
        screen.Paint();
        screen.grid.PasteFromClipboard();
        screen.Paint();
        state.ResumeTiming();
        screen.Key(Qt::Key_Z, Qt::ControlModifier);
        screen.Paint();
        state.PauseTiming();
        exact = exact && screen.ds.RecordCount() == (over ? 10000 : 0) &&
                screen.ds.CellText(9999 % std::max(1, screen.ds.RecordCount()), 1) ==
                    (over ? "R10000" : "");
        state.ResumeTiming();
    }
    if (!exact) {
        state.SkipWithError("the undo did not give back the rows before the paste");
    }
}

BENCHMARK(UndoPaste10000x6)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100,000 rows, the first row's quantity filled down the whole column.
void FillDown100000Cells(benchmark::State& state) {
    const int rows = 100001;
    GridOnScreen screen{"ADODSEncab"};
    bool filled = true;
    for (auto _ : state) {
        state.PauseTiming();
        screen.ds.SetRecordset(Orders(rows));
        screen.Paint();
        screen.Key(Qt::Key_Home, Qt::ControlModifier);
        for (int c = 0; c < 4; ++c) {
            screen.Key(Qt::Key_Right);
        }
        screen.Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        state.ResumeTiming();
        screen.Key(Qt::Key_D, Qt::ControlModifier);
        screen.Paint();
        state.PauseTiming();
        filled = filled && screen.ds.CellText(rows - 1, 4) == screen.ds.CellText(0, 4) &&
                 screen.ds.CellText(rows - 2, 4) == screen.ds.CellText(0, 4);
        state.ResumeTiming();
    }
    if (!filled) {
        state.SkipWithError("the fill did not reach the last row");
    }
}

BENCHMARK(FillDown100000Cells)->Unit(benchmark::kMillisecond)->Iterations(3);

class TimesReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                seconds[run.benchmark_name()] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    TApplication app(argc, argv);
    app.Initialize();
    benchmark::Initialize(&argc, argv);
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::pair<const char*, const char*> lines[] = {
        {"UndoPaste10000x6/0/iterations:3", "Undo of a 10,000 x 6 paste of new rows"},
        {"UndoPaste10000x6/1/iterations:3", "Undo of a 10,000 x 6 paste over rows"},
        {"FillDown100000Cells/iterations:3", "Fill down of 100,000 cells"},
    };
    for (const auto& [name, text] : lines) {
        auto found = reporter.seconds.find(name);
        if (found != reporter.seconds.end()) {
            std::printf("%s: %.3f s\n", text, found->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
