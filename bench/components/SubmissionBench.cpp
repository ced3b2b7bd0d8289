// How long Add_Pedidos takes for 10,000 orders of 5 lines in one call, against the time
// SQLite needs to insert the same rows directly into the same schema in one transaction.
// The ratio (target: within 2x) is the cost of everything the service adds: reading the
// recordsets, the checks, the reference look-ups and the answer recordset.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ado/RecordsetCalls.h"
#include "base/Text.h"
#include "com/Activation.h"
#include "com/AutoCall.h"
#include "components/pedidos/OrderStore.h"
#include "components/pedidos/ServiceIds.h"

namespace {

using namespace order_service;
using Clock = std::chrono::steady_clock;

constexpr int kOrders = 10000;
constexpr int kLinesPerOrder = 5;
const char* const kArticles[] = {"A100", "A200", "A300", "B100", "B200"};

struct Totals {
    double component = 0;
    double direct = 0;
    int runs = 0;
} totals;

class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pedidos-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        path_ = pattern;
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

void FreshCopy(const std::string& from, const std::string& to) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(to + suffix);
    }
    std::filesystem::copy_file(from, to);
}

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
void InsertDirectly(OrderStore& store) {
    SqliteDb& db = store.Db();
    SqliteDb::Transaction transaction(db);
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
        int64_t id = db.LastInsertRowId();
        for (int i = 1; i <= kLinesPerOrder; ++i) {
            line.Bind(1, id).Bind(2, int64_t{i}).Bind(3, int64_t{i}).Bind(4, double(i));
            line.Bind(5, int64_t{7650000}).Bind(6, int64_t{7650000} * i).Run();
        }
    }
    transaction.Commit();
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void BM_AddPedidosTenThousandOrders(benchmark::State& state) {
    BenchFolder folder;
    std::string seeded = folder.File("seeded.sqlite");
    {
        ServiceSettings settings;
        settings.StorePath = seeded;
        OrderStore made(settings);
    }
    std::string componentStore = folder.File("component.sqlite");
    std::string directStore = folder.File("direct.sqlite");
    setenv("PEDIDOS_SERVICE_STORE", componentStore.c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.File("config").c_str(), 1);

    FreshCopy(seeded, componentStore);
    ComPtr<_Recordset> headers;
    ComPtr<_Recordset> lines;
    {
        OleVariant service = CreateService();
        DispCall(service, "Str_Pedido", {DispArg::ByRef(headers), DispArg::ByRef(lines)});
    }
    FillOrders(headers.Get(), lines.Get());

    for (auto _ : state) {
        FreshCopy(seeded, directStore);
        double direct = 0;
        {
            ServiceSettings settings;
            settings.StorePath = directStore;
            OrderStore store(settings);
            Clock::time_point start = Clock::now();
            InsertDirectly(store);
            direct = Seconds(start, Clock::now());
        }

        FreshCopy(seeded, componentStore);
        OleVariant service = CreateService();
        ComPtr<_Recordset> result;
        Clock::time_point start = Clock::now();
        OleVariant answer = DispCall(service, "Add_Pedidos",
                                     {DispArg::ByRef(headers), DispArg::ByRef(lines),
                                      DispArg::ByRef(result), true, true, true, true, true});
        double component = Seconds(start, Clock::now());
        if (answer.Raw().lVal != 0 || RecordsetRecordCount(result.Get()) != kOrders) {
            state.SkipWithError("the submission was not processed");
            break;
        }
        RecordsetMoveLast(result.Get());
        if (FieldValue(RecordsetField(result.Get(), "NroPedido").Get()).Raw().lVal != kOrders) {
            state.SkipWithError("not every order was accepted");
            break;
        }
        state.SetIterationTime(component);
        totals.component += component;
        totals.direct += direct;
        ++totals.runs;
    }
    if (totals.runs) {
        state.counters["sqlite_direct_ms"] = 1000 * totals.direct / totals.runs;
        state.counters["ratio"] = totals.component / totals.direct;
    }
}
BENCHMARK(BM_AddPedidosTenThousandOrders)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (FAILED(CoInitialize(nullptr))) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (totals.runs) {
        std::printf(
            "Add_Pedidos, %d orders of %d lines: %.0f ms; SQLite inserting the same rows: "
            "%.0f ms; ratio %.2fx (target: within 2x)\n",
            kOrders, kLinesPerOrder, 1000 * totals.component / totals.runs,
            1000 * totals.direct / totals.runs, totals.component / totals.direct);
    }
    CoUninitialize();
    return 0;
}
