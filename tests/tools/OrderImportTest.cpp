// rsxml import-orders: the headers' and the lines' CSV become the three files the window loads,
// typed into the structures the order service hands out; nothing is written unless both import,
// and files that may hold unsent orders are kept unless replacing is asked for.

#include "tools/rsxml/OrderImport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ado/CoRecordset.h"
#include "ado/RecordsetCalls.h"
#include "base/Exception.h"
#include "com/Activation.h"
#include "com/Locale.h"
#include "components/pedidos/OrderStructures.h"
#include "tests/tools/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Each test starts with a fresh temporary folder holding the two saved structures and two
// delimited files, with the user locale overridden.
class OrderImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CoInitialize(nullptr);
        // The locale is set before any import, so "1,5" is read with a decimal comma, giving the
        // 1.5 checked in the first test.
        OverrideUserDefaultLCID(LCID_ES_AR);
        std::string pattern = (fs::temp_directory_path() / "pedidos-orders-XXXXXX").string();
        // mkdtemp fills in the trailing XXXXXX in place, so pattern becomes the created folder; a
        // null return stops the test.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The trailing slash lets Path join names by plain concatenation.
        folder = pattern + "/";
        // The structures as the window writes them after logging in.
        RecordsetSave(order_service::OrderStructures::NewHeaders().Get(), Path("PedEnc_Str.xml"),
                      adPersistXML);
        RecordsetSave(order_service::OrderStructures::NewLines().Get(), Path("PedRen_Str.xml"),
                      adPersistXML);
        // The headers use ';', and order 2 leaves Fecha empty. The lines use tabs, with a blank
        // line between the two rows.
        WriteFile(Path("h.csv"),
                  "IdPedido;Referencia;Cliente;Fecha;Talonario;ListaPrecios\n"
                  "1;HOJA-1;C001;17/12/2026;1;1\n"
                  "2;HOJA-2;C001;;1;1\n");
        WriteFile(Path("l.csv"),
                  "IdPedido\tRenglon\tArticulo\tCantidad\n1\t1\tA100\t3\n\n2\t1\tB200\t1,5\n");
    }
    void TearDown() override {
        OverrideUserDefaultLCID(0);
        CoUninitialize();
        // This removes the folder together with everything the imports wrote into it.
        fs::remove_all(folder);
    }
    std::string Path(const std::string& name) const { return folder + name; }

    // The file opened as "C&argar datos" opens it: its record count.
    LONG Loaded(const std::string& name) {
        ComPtr<_Recordset> rs = CoRecordset::Create();
        RecordsetOpenFile(rs.Get(), Path(name));
        return RecordsetRecordCount(rs.Get());
    }

    std::string folder;
};

TEST_F(OrderImportTest, MakesTheThreeFilesTheWindowLoads) {
    // Nothing blocks this import, since the folder holds only the structures and the two CSV
    // files.
    const OrderImportCounts counts = ImportOrders(folder, Path("h.csv"), Path("l.csv"), false);
    EXPECT_EQ(counts.Headers.Rows, 2);
    EXPECT_EQ(counts.Lines.Rows, 2);
    // The blank line is counted apart and not loaded, so PedRen.xml still gets two lines.
    EXPECT_EQ(counts.Lines.EmptyRows, 1);
    EXPECT_EQ(Loaded("PedEnc.xml"), 2);
    EXPECT_EQ(Loaded("PedRen.xml"), 2);
    // PedResult.xml is written even though it holds no records.
    EXPECT_EQ(Loaded("PedResult.xml"), 0);

    ComPtr<_Recordset> lines = CoRecordset::Create();
    RecordsetOpenFile(lines.Get(), Path("PedRen.xml"));
    // The last line is order 2's, whose Articulo stays text and whose "1,5" became a double.
    RecordsetMoveLast(lines.Get());
    EXPECT_EQ(FieldValue(RecordsetField(lines.Get(), "Articulo").Get()).Raw().vt, VT_BSTR);
    EXPECT_DOUBLE_EQ(FieldValue(RecordsetField(lines.Get(), "Cantidad").Get()).Raw().dblVal, 1.5);

    // Asked to, it replaces what an earlier import made.
    WriteFile(Path("h.csv"),
              "IdPedido;Referencia;Cliente;Talonario;ListaPrecios\n3;OTRA;C001;1;1\n");
    // With true, the files written above are overwritten instead of refused as in the second case
    // below.
    ImportOrders(folder, Path("h.csv"), Path("l.csv"), true);
    EXPECT_EQ(Loaded("PedEnc.xml"), 1);
}

// Each case sets up one obstacle and checks the exact message and that no output appears. It then
// undoes its own setup, so the next case starts from SetUp's folder.
TEST_F(OrderImportTest, RefusesAndWritesNothing) {
    const struct {
        const char* what;
        std::string existing;  // a file there before the import
        std::string removed;   // a file taken away before the import
        std::string error;
    } cases[] = {
        {"no structures yet", "", "PedRen_Str.xml",
         Path("PedRen_Str.xml") +
             ": the order structure is not there yet; start pedidos and log in once (the window "
             "writes the order structures there), then import again"},
        {"files that may hold unsent orders", "PedRen.xml", "",
         folder +
             " already holds PedRen.xml, which may hold orders not yet submitted; load them in "
             "the window and submit them, or give --replace to replace them"},
        {"a refused line", "", "",
         Path("l.csv") +
             ", line 2, column 4 (Cantidad): 'tres' is not a valid floating point value for "
             "field 'Cantidad'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "a refused line") {
            WriteFile(Path("l.csv"), "IdPedido,Renglon,Articulo,Cantidad\n1,1,A100,tres\n");
        }
        if (!c.existing.empty()) {
            WriteFile(Path(c.existing), "typed orders");
        }
        // The structure is read before removal so it can be written back after the case.
        const std::string kept = c.removed.empty() ? "" : ReadFile(Path(c.removed));
        if (!c.removed.empty()) {
            fs::remove(Path(c.removed));
        }
        try {
            ImportOrders(folder, Path("h.csv"), Path("l.csv"), false);
            // Reached only when ImportOrders returns instead of throwing.
            ADD_FAILURE() << "imported";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.error);
        }
        // PedRen.xml is not checked here because the second case puts one there itself.
        EXPECT_FALSE(fs::exists(Path("PedEnc.xml")));
        EXPECT_FALSE(fs::exists(Path("PedResult.xml")));
        if (!c.existing.empty()) {
            // The earlier file must survive the refusal byte for byte.
            EXPECT_EQ(ReadFile(Path(c.existing)), "typed orders");
            fs::remove(Path(c.existing));
        }
        if (!c.removed.empty()) {
            WriteFile(Path(c.removed), kept);
        }
    }
}

}  // namespace
