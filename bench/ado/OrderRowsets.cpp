/*
 * Builds an order-like recordset column by column straight into its row store, from a fixed-seed
 * generator, so every run gets the same rows. Saved then serializes that recordset once per row
 * count and keeps the bytes for the rest of the process. Build has to finish before the save can
 * read the rowset. Any failed append or save aborts through Must.
 */
#include "bench/ado/OrderRowsets.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

#include "ado/model/DateParts.h"
#include "ado/xml/RowsetWriter.h"

namespace {

// Adjacent literals are split where a hex escape would otherwise swallow the letters after it.
const char* const kCustomers[] = {
    "Caf\xC3\xA9 & Hijos S.A.",
    "Panader\xC3\xAD"
    "a <La Espiga>",
    "O'Brien \"Irish\" Pub",
    "M\xC3\xBCller GmbH",
    "\xED\x95\x9C\xEA\xB5\xAD \xEC\x83\x81\xEC\x82\xAC",
    "Distribuidora Norte",
    "Ferreter\xC3\xAD"
    "a Ca\xC3\xB1"
    "ada",
    "Comercial \xE2\x82\xAC"
    "uro",
};

const char* const kNotes[] = {
    "Entregar en horario de ma\xC3\xB1"
    "ana",
    "Llamar antes & dejar con 'porter\xC3\xAD"
    "a'",
    "Factura <A> a nombre de la sucursal",
    "Sin observaciones",
    "Pago contra entrega, 30 d\xC3\xAD"
    "as \"netos\"",
};

// A benchmark over a rowset that failed to build would time nothing: stop with the reason.
void Must(const AdoResult& result) {
    if (!result.Ok()) {
        std::fprintf(stderr, "benchmark data: %s %s\n", result.Description.c_str(),
                     result.Detail.c_str());
        std::abort();
    }
}

}  // namespace

void OrderRowsets::Build(size_t rows, Rowset& out) {
    // Resetting first lets a reused Rowset start with no fields or rows.
    out = Rowset();
    Must(out.AppendField("Id", adInteger, 0, adFldUnspecified));
    Must(out.AppendField("Customer", adInteger, 0, adFldUnspecified));
    Must(out.AppendField("Voucher", adVarWChar, 20, adFldUnspecified));
    Must(out.AppendField("CustomerName", adVarWChar, 60, adFldIsNullable));
    Must(out.AppendField("OrderDate", adDate, 0, adFldUnspecified));
    Must(out.AppendField("DeliveryAt", adDBTimeStamp, 0, adFldIsNullable));
    Must(out.AppendField("Amount", adCurrency, 0, adFldUnspecified));
    Must(out.AppendField("Discount", adDouble, 0, adFldIsNullable));
    Must(out.AppendField("Paid", adBoolean, 0, adFldUnspecified));
    Must(out.AppendField("Lines", adSmallInt, 0, adFldUnspecified));
    Must(out.AppendField("Notes", adVarWChar, 200, adFldIsNullable));
    // Fixed seed: the same row count always yields the same rows, so results compare across runs.
    std::mt19937 random(12345);
    std::string text;
    RowStore& store = out.Current();
    for (size_t i = 0; i < rows; ++i) {
        // Columns are filled by their index in the AppendField order above, so 0 is Id and 10 is
        // Notes; a nullable column left unset stays null.
        const RowId row = out.AppendStoredRow(RowStatus::Unchanged);
        store.Put(row, 0, static_cast<int32_t>(i + 1));
        store.Put(row, 1, static_cast<int32_t>(random() % 5000 + 1));
        // For example, row 0 gets "PED-100000000", 13 characters, within the column's width of 20.
        text = "PED-" + std::to_string(100000000 + i);
        store.PutText(row, 2, text);
        // Roughly one name in ten, one delivery in four, one discount in three and one note in two
        // are left null.
        if (random() % 10 != 0) {
            store.PutText(row, 3, kCustomers[random() % std::size(kCustomers)]);
        }
        store.Put(row, 4, static_cast<DATE>(45000 + random() % 1000));
        if (random() % 4 != 0) {
            DbTimestamp ts{2024,
                           static_cast<uint16_t>(random() % 12 + 1),
                           static_cast<uint16_t>(random() % 28 + 1),
                           10,
                           30,
                           0,
                           0};
            store.Put(row, 5, ts);
        }
        store.Put(row, 6, CY{static_cast<int64_t>(random() % 100000000)});
        if (random() % 3 != 0) {
            // random() % 1000 gives 0 to 999, so the discount runs from 0 to 0.2997.
            store.Put(row, 7, static_cast<double>(random() % 1000) / 1000.0 * 0.3);
        }
        store.Put(row, 8, static_cast<VARIANT_BOOL>(random() % 2 ? VARIANT_TRUE : VARIANT_FALSE));
        store.Put(row, 9, static_cast<int16_t>(random() % 40 + 1));
        if (random() % 2 == 0) {
            store.PutText(row, 10, kNotes[random() % std::size(kNotes)]);
        }
    }
}

const std::string& OrderRowsets::Saved(size_t rows) {
    // Map nodes never move, so a returned reference stays valid while other sizes are added.
    static std::map<size_t, std::string> cache;
    auto it = cache.find(rows);
    if (it == cache.end()) {
        Rowset rowset;
        Build(rows, rowset);
        std::string bytes;
        Must(RowsetWriter::Save(rowset, bytes));
        it = cache.emplace(rows, std::move(bytes)).first;
    }
    return it->second;
}
