// How long Add_Pedidos takes for 10,000 orders of 5 lines in one call, against the time the
// store itself needs to take the same rows in one transaction: SQLite inserting them
// directly (target: within 1.5x), PostgreSQL receiving them by COPY (target: within 3x). The
// ratio is the cost of everything the service adds: reading the recordsets, the checks, the
// reference look-ups and the answer recordset.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchStores.h"
#include "ado/RecordsetCalls.h"
#include "base/Text.h"
#include "com/Activation.h"
#include "com/AutoCall.h"
#include "components/pedidos/PostgresDb.h"
#include "components/pedidos/ServiceIds.h"
#include "components/pedidos/SqliteOrderStore.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace order_service;
using Clock = std::chrono::steady_clock;

// Each run adds 10,000 × 5 = 50,000 lines, and line i takes kArticles[i-1], so the array needs at
// least kLinesPerOrder entries.
constexpr int kOrders = 10000;
constexpr int kLinesPerOrder = 5;
const char* const kArticles[] = {"A100", "A200", "A300", "B100", "B200"};

// Sums over every iteration, kept at namespace scope so that main can print them after the
// benchmarks have run. For example, three runs totalling 3.6 s in the component and 2.4 s direct
// give a ratio of 1.50x.
struct Totals {
    double component = 0;
    double direct = 0;
    int runs = 0;
};
// One set per store kind, chosen by the benchmark's first argument.
Totals sqliteTotals;
Totals postgresTotals;

// Creates the in-process COM object by its ProgID and logs it in through QvLog as the demo user
// with an empty password. It throws rather than return a service that has not logged in.
OleVariant CreateService() {
    CLSID clsid{};
    IDispatch* object = nullptr;
    if (FAILED(CLSIDFromProgID(kProgId, &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&object)))) {
        throw std::runtime_error("Com_Nd.Pedidos cannot be created");
    }
    OleVariant service = OleVariant::FromDispatch(object);
    object->Release();
    OleVariant login = DispGet(service, "QvLog");
    DispPut(login, "wsNombreEmpresa", "ZEMRA");
    DispPut(login, "wsNombreUsuario", "Supervisor");
    DispCall(login, "Set_wsPassword", {""});
    if (!DispCall(login, "Login", {"", ""}).Raw().boolVal) {
        throw std::runtime_error("the demo login was refused");
    }
    return service;
}

// Header key k links order k to its five lines through IdPedido, and each reference BENCH-k is
// distinct. Line i carries article kArticles[i-1] with quantity i, and every order uses price list
// 2.
void FillOrders(_Recordset* headers, _Recordset* lines) {
    ComPtr<Field> hKey = RecordsetField(headers, "IdPedido");
    ComPtr<Field> hRef = RecordsetField(headers, "Referencia");
    ComPtr<Field> hCustomer = RecordsetField(headers, "Cliente");
    ComPtr<Field> hBook = RecordsetField(headers, "Talonario");
    ComPtr<Field> hList = RecordsetField(headers, "ListaPrecios");
    ComPtr<Field> hNotes = RecordsetField(headers, "Observaciones");
    ComPtr<Field> lKey = RecordsetField(lines, "IdPedido");
    ComPtr<Field> lNumber = RecordsetField(lines, "Renglon");
    ComPtr<Field> lArticle = RecordsetField(lines, "Articulo");
    ComPtr<Field> lQuantity = RecordsetField(lines, "Cantidad");
    // Each header is added and updated before its own lines.
    for (int k = 1; k <= kOrders; ++k) {
        RecordsetAddNew(headers);
        SetFieldValue(hKey.Get(), OleVariant::FromI4(k));
        SetFieldValue(hRef.Get(),
                      OleVariant::FromString(Utf8ToUtf16("BENCH-" + std::to_string(k))));
        SetFieldValue(hCustomer.Get(), OleVariant::FromString(u"C004"));
        SetFieldValue(hBook.Get(), OleVariant::FromI4(1));
        SetFieldValue(hList.Get(), OleVariant::FromI4(2));
        SetFieldValue(hNotes.Get(), OleVariant::FromString(u"Pedido de prueba"));
        RecordsetUpdate(headers);
        for (int i = 1; i <= kLinesPerOrder; ++i) {
            RecordsetAddNew(lines);
            SetFieldValue(lKey.Get(), OleVariant::FromI4(k));
            SetFieldValue(lNumber.Get(), OleVariant::FromI4(i));
            SetFieldValue(lArticle.Get(), OleVariant::FromString(Utf8ToUtf16(kArticles[i - 1])));
            SetFieldValue(lQuantity.Get(), OleVariant::FromR8(i));
            RecordsetUpdate(lines);
        }
    }
}

// The same rows written straight into the same schema: no reading, no checks, no answer.
void InsertDirectly(SqliteOrderStore& store) {
    // Every insert runs in one transaction, so the direct time is the cost of a single commit,
    // like the service's single call.
    SqliteDb& db = store.Db();
    SqliteDb::Transaction transaction(db);
    // Only number, reference and total are bound for each order; every other column is a literal
    // in the SQL.
    SqliteDb::Statement order = db.Prepare(
        "INSERT INTO orders (company_id, number, reference, customer_id, order_date,"
        " voucher_book_id, price_list_id, sale_condition, notes, total, user_id, client_app)"
        " VALUES (1, ?1, ?2, 4, '2024-03-15', 1, 2, NULL, 'Pedido de prueba', ?3, 1, 'bench')");
    SqliteDb::Statement line = db.Prepare(
        "INSERT INTO order_lines (order_id, line_number, article_id, quantity, unit_price,"
        " discount, amount) VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6)");
    for (int k = 1; k <= kOrders; ++k) {
        order.Bind(1, int64_t{k}).Bind(2, "BENCH-" + std::to_string(k)).Bind(3, int64_t{1000});
        order.Run();
        // The row id of the order just inserted links its lines to it.
        int64_t id = db.LastInsertRowId();
        for (int i = 1; i <= kLinesPerOrder; ++i) {
            line.Bind(1, id).Bind(2, int64_t{i}).Bind(3, int64_t{i}).Bind(4, double(i));
            line.Bind(5, int64_t{7650000}).Bind(6, int64_t{7650000} * i).Run();
        }
    }
    transaction.Commit();
}

// The same rows as COPY takes them, in one transaction: the fastest way into PostgreSQL.
void CopyDirectly(PostgresDb& db) {
    // Builds COPY's text format: columns separated by tabs, rows ended by newlines, and \N for
    // NULL. This building falls inside the time DirectSeconds measures.
    std::string orders;
    std::string lines;
    for (int k = 1; k <= kOrders; ++k) {
        std::string n = std::to_string(k);
        // The order id is given explicitly as k, and BENCH-k fills both reference and
        // reference_key.
        orders += n + "\t1\t" + n + "\tBENCH-" + n + "\tBENCH-" + n +
                  "\t4\t2024-03-15\t1\t2\t\\N\tPedido de prueba\t1000\t1\tbench\n";
        for (int i = 1; i <= kLinesPerOrder; ++i) {
            std::string line = std::to_string(i);
            // order_id is the same n that the orders text gave as id, so the lines reference
            // orders without any look-up.
            lines += n + "\t" + line + "\t" + line + "\t" + line + "\t7650000\t0\t" +
                     std::to_string(int64_t{7650000} * i) + "\n";
        }
    }
    // Both COPYs share one transaction, so orders and lines commit together.
    PostgresDb::Transaction transaction(db);
    db.Copy(
        "COPY orders (id, company_id, number, reference, reference_key, customer_id, order_date,"
        " voucher_book_id, price_list_id, sale_condition, notes, total, user_id, client_app)"
        " FROM STDIN",
        orders);
    db.Copy(
        "COPY order_lines (order_id, line_number, article_id, quantity, unit_price, discount,"
        " amount) FROM STDIN",
        lines);
    transaction.Commit();
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The store's own fastest way in for the same rows, timed: into a fresh copy of its own.
double DirectSeconds(BenchStores& stores, BenchStores::Kind kind) {
    // Every call makes a fresh copy of its own, so the direct rows never meet rows from another
    // run.
    ServiceSettings settings;
    settings.StorePath = stores.FreshCopy();
    if (kind == BenchStores::Sqlite) {
        // Opening the store happens before the clock starts, so only the inserts are timed.
        SqliteOrderStore store(settings);
        Clock::time_point start = Clock::now();
        InsertDirectly(store);
        return Seconds(start, Clock::now());
    }
    // Connects to the copy just made through DirectAccess rather than through FreshCopy's operator
    // login.
    PostgresDb db(stores.DirectAccess());
    Clock::time_point start = Clock::now();
    CopyDirectly(db);
    return Seconds(start, Clock::now());
}

// The recordsets are shaped by Str_Pedido and filled once, outside the loop. Each iteration times
// the direct load and then Add_Pedidos, each on its own fresh copy, and only the Add_Pedidos time
// is reported as the iteration time.
void BM_AddPedidosTenThousandOrders(benchmark::State& state) {
    BenchStores& stores = BenchStores::Of(static_cast<BenchStores::Kind>(state.range(0)));
    // Chosen by the same argument that picks the store kind.
    Totals& totals = state.range(0) == BenchStores::Sqlite ? sqliteTotals : postgresTotals;
    TempFolder config;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    // This first copy serves only the service that shapes the recordsets.
    setenv("PEDIDOS_SERVICE_STORE", stores.FreshCopy().c_str(), 1);

    ComPtr<_Recordset> headers;
    ComPtr<_Recordset> lines;
    {
        OleVariant service = CreateService();
        DispCall(service, "Str_Pedido", {DispArg::ByRef(headers), DispArg::ByRef(lines)});
    }
    FillOrders(headers.Get(), lines.Get());

    for (auto _ : state) {
        double direct = DirectSeconds(stores, static_cast<BenchStores::Kind>(state.range(0)));

        // The environment is set before the service is created, and this FreshCopy call drops the
        // copy the direct load used.
        setenv("PEDIDOS_SERVICE_STORE", stores.FreshCopy().c_str(), 1);
        OleVariant service = CreateService();
        ComPtr<_Recordset> result;
        Clock::time_point start = Clock::now();
        // Headers, lines and result are passed by reference, followed by the five flags as shown.
        OleVariant answer = DispCall(service, "Add_Pedidos",
                                     {DispArg::ByRef(headers), DispArg::ByRef(lines),
                                      DispArg::ByRef(result), true, true, true, true, true});
        double component = Seconds(start, Clock::now());
        // Success means a return value of 0 and one result row for each order.
        if (answer.Raw().lVal != 0 || RecordsetRecordCount(result.Get()) != kOrders) {
            state.SkipWithError("the submission was not processed");
            break;
        }
        // The check reads a NroPedido of 10000 on the last result row as every order accepted.
        RecordsetMoveLast(result.Get());
        if (FieldValue(RecordsetField(result.Get(), "NroPedido").Get()).Raw().lVal != kOrders) {
            state.SkipWithError("not every order was accepted");
            break;
        }
        // Manual time makes the reported figure the Add_Pedidos call alone, excluding the direct
        // load and the copies.
        state.SetIterationTime(component);
        totals.component += component;
        totals.direct += direct;
        ++totals.runs;
    }
    state.SetLabel(stores.Name());
    // The ratio is taken from the sums, not as an average of per-run ratios.
    if (totals.runs) {
        state.counters["direct_ms"] = 1000 * totals.direct / totals.runs;
        state.counters["ratio"] = totals.component / totals.direct;
    }
}
BENCHMARK(BM_AddPedidosTenThousandOrders)
    ->ArgName("store")
    ->Arg(BenchStores::Sqlite)
    ->Arg(BenchStores::Postgres)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Prints nothing for a kind that completed no run, for example one left out by a filter or stopped
// at its first iteration.
void PrintTotals(const Totals& totals, const char* direct, const char* target) {
    if (totals.runs) {
        std::printf(
            "Add_Pedidos, %d orders of %d lines: %.0f ms; %s: %.0f ms; ratio %.2fx (target: %s)\n",
            kOrders, kLinesPerOrder, 1000 * totals.component / totals.runs, direct,
            1000 * totals.direct / totals.runs, totals.component / totals.direct, target);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // COM must be initialised before any benchmark runs, since CreateService calls
    // CoCreateInstance, and it is uninitialised last.
    if (FAILED(CoInitialize(nullptr))) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Printed after Shutdown, from the totals of every completed iteration.
    PrintTotals(sqliteTotals, "SQLite inserting the same rows", "within 1.5x");
    PrintTotals(postgresTotals, "PostgreSQL taking the same rows by COPY", "within 3x");
    CoUninitialize();
    return 0;
}
