// The data files: saving what the three data sets hold, loading the three files back, and
// the state a load leaves when row k fails.

#include <filesystem>

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include "ado/RecordsetCalls.h"
#include "base/Exception.h"
#include "com/Activation.h"
#include "com/UnknownObject.h"
#include "db/ADODataSet.h"
#include "db/DBGrid.h"
#include "forms/Dialogs.h"
#include "tests/app/TestRecordsets.h"
#include "tests/app/WindowTest.h"

namespace {

// Index k of this list matches row k of References() and Shown().
const char* const kDataFiles[] = {"PedEnc.xml", "PedRen.xml", "PedResult.xml"};

class FilesTest : public WindowTest {
  protected:
    // Logs in and submits once, so that the result data set holds `result`, which AddPedidosResult
    // makes the fake store into the third argument. The log and the message boxes are then
    // cleared, so each test sees only its own effects.
    void SetUp() override {
        WindowTest::SetUp();
        fake.StrPedidoEncab = encab;
        fake.StrPedidoRenglon = renglon;
        fake.AddPedidosResult = result;
        LogIn();
        Press(form->btnIngresarPedidos);
        // The tests below rely on the result data set already showing the scripted recordset.
        ASSERT_EQ(form->ADODSResult->Recordset(), result);
        fake.ClearLog();
        boxes.Clear();
    }
    // The fixture's three recordsets are released before the base teardown, so this fixture no
    // longer holds them when the fake goes away.
    void TearDown() override {
        encab = nullptr;
        renglon = nullptr;
        result = nullptr;
        WindowTest::TearDown();
    }

    // The three references and the three data sets' recordsets, in the rows' order.
    std::vector<ComPtr<_Recordset>> References() {
        // These are the form's own references. After a failed load they can differ from what the
        // grids show, which is what the row-by-row checks compare.
        return {TForm1State::Encab(*form), TForm1State::Renglon(*form), TForm1State::Result(*form)};
    }
    std::vector<ComPtr<_Recordset>> Shown() {
        return {form->ADODSEncab->Recordset(), form->ADODSRenglon->Recordset(),
                form->ADODSResult->Recordset()};
    }
    // Writes the three data files from recordsets of their own.
    void WriteDataFiles() {
        // These rows differ from the fixture's recordsets, so a successful load is easy to tell
        // apart from the old contents.
        const std::vector<std::vector<std::string>> fields = {
            {"Clave", "Cliente"}, {"Clave", "Articulo"}, {"Clave", "Estado"}};
        const std::vector<std::vector<std::vector<std::string>>> rows = {
            {{"F1", "C100"}, {"F2", "C200"}}, {{"F1", "A9"}}, {{"F1", "Guardado"}}};
        for (size_t i = 0; i < 3; ++i) {
            RecordsetSave(OpenRecordset(fields[i], rows[i]).Get(), PathOf(kDataFiles[i]),
                          adPersistXML);
        }
    }
    // The error text of opening a file that is no persisted recordset.
    std::string OpenError(const std::string& fileName) {
        // Opens the file the same way the window's load does and returns the exception text. The
        // expected message box text is then built from it. "<opened>" marks a file that did open.
        try {
            OpenFile(PathOf(fileName));
        } catch (const Exception& e) {
            return e.Message;
        }
        return "<opened>";
    }

    ComPtr<_Recordset> encab = OpenRecordset({"Clave", "Cliente"}, {{"P1", "C001"}});
    ComPtr<_Recordset> renglon = OpenRecordset({"Clave", "Articulo"}, {{"P1", "A1"}});
    ComPtr<_Recordset> result = OpenRecordset({"Clave", "Estado"}, {{"P1", "Aceptado"}});
};

TEST_F(FilesTest, SavingWritesTheThreeDataSetsAndLoadingBringsThemBack) {
    Press(form->btnGrabarXML);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Rows(OpenFile(PathOf("PedEnc.xml")).Get()), Rows(encab.Get()));
    EXPECT_EQ(Rows(OpenFile(PathOf("PedRen.xml")).Get()), Rows(renglon.Get()));
    EXPECT_EQ(Rows(OpenFile(PathOf("PedResult.xml")).Get()), Rows(result.Get()));

    // Page 2 is shown before the load, to check that loading does not switch pages.
    form->PageControl1->setCurrentIndex(2);
    Press(form->btnCargarXML);
    EXPECT_TRUE(Boxes().empty());
    const auto loaded = References();
    EXPECT_EQ(Shown(), loaded);
    EXPECT_NE(loaded[0], encab) << "a new recordset, not the one saved";
    EXPECT_EQ(Rows(loaded[0].Get()), Rows(encab.Get()));
    EXPECT_EQ(Rows(loaded[1].Get()), Rows(renglon.Get()));
    EXPECT_EQ(Rows(loaded[2].Get()), Rows(result.Get()));
    EXPECT_EQ(form->PageControl1->currentIndex(), 2) << "the page stays";

    // A later submission passes the loaded recordsets, the result included.
    fake.AddPedidosResult.reset();
    // With AddPedidosResult reset, the fake leaves the third argument alone, so the recorded
    // Result is exactly what the window passed.
    Press(form->btnIngresarPedidos);
    // The submission made in SetUp is the first of these two calls.
    ASSERT_EQ(fake.AddPedidosCalls.size(), 2u);
    // Compared through IUnknown, the interface that identifies a COM object.
    EXPECT_EQ(fake.AddPedidosCalls[1].Result, ComPtr<IUnknown>::QueryFrom(loaded[2]));
}

TEST_F(FilesTest, SavingTwiceReplacesTheFilesBothTimes) {
    Press(form->btnGrabarXML);
    // A second row is added to the recordset the result data set shows. The file must then hold
    // two rows, which proves the second save rewrote it.
    RecordsetAddNew(result.Get());
    SetFieldValue(RecordsetField(result.Get(), 0).Get(), OleVariant::FromString(u"P2"));
    RecordsetUpdate(result.Get());
    Press(form->btnGrabarXML);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Rows(OpenFile(PathOf("PedResult.xml")).Get()).size(), 2u);
}

TEST_F(FilesTest, SavingStopsAtTheFirstClosedDataSet) {
    // The structure creation empties the result grid.
    Press(form->btnCrearStr);
    // A file with known text shows whether the failed save touched it.
    WriteFile("PedResult.xml", "earlier result");
    Press(form->btnGrabarXML);
    EXPECT_EQ(Boxes(), Log{"ADODSResult: Cannot perform this operation on a closed dataset."});
    // The save runs in row order, so the files before the closed data set are still written.
    EXPECT_EQ(Rows(OpenFile(PathOf("PedEnc.xml")).Get()), Rows(encab.Get()));
    EXPECT_EQ(Rows(OpenFile(PathOf("PedRen.xml")).Get()), Rows(renglon.Get()));
    EXPECT_EQ(ReadFile("PedResult.xml"), "earlier result");

    // Without a result file, a later load refuses.
    std::filesystem::remove(PathOf("PedResult.xml"));
    // With the result file gone, the load refuses with the not-found message.
    boxes.Clear();
    Press(form->btnCargarXML);
    EXPECT_EQ(Boxes(), Log{"No se puede Cargar - Archivos XML no encontrados"});

    boxes.Clear();
    WriteFile("PedEnc.xml", "earlier headers");
    // With the first data set closed, the save stops before writing any file.
    form->ADODSEncab->SetRecordset(nullptr);
    Press(form->btnGrabarXML);
    EXPECT_EQ(Boxes(), Log{"ADODSEncab: Cannot perform this operation on a closed dataset."});
    EXPECT_EQ(ReadFile("PedEnc.xml"), "earlier headers");
}

TEST_F(FilesTest, AMissingFileLoadsNothing) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"no files", [] {}},
        {"no PedEnc.xml", [&] { std::filesystem::remove(PathOf("PedEnc.xml")); }},
        {"no PedRen.xml", [&] { std::filesystem::remove(PathOf("PedRen.xml")); }},
        {"no PedResult.xml", [&] { std::filesystem::remove(PathOf("PedResult.xml")); }},
        {"a folder named PedEnc.xml",
         [&] {
             std::filesystem::remove(PathOf("PedEnc.xml"));
             std::filesystem::create_directory(PathOf("PedEnc.xml"));
         }},
    };
    // The first case runs with no files at all. Every later case writes the three files again and
    // then removes or replaces one of them.
    bool first = true;
    for (const auto& [name, prepare] : cases) {
        if (!first) {
            WriteDataFiles();
        }
        first = false;
        prepare();
        // Captured before the press, to check that a refused load changes neither the references
        // nor the grids.
        const auto references = References();
        const auto shown = Shown();
        boxes.Clear();
        Press(form->btnCargarXML);
        EXPECT_EQ(Boxes(), Log{"No se puede Cargar - Archivos XML no encontrados"}) << name;
        EXPECT_EQ(References(), references) << name;
        EXPECT_EQ(Shown(), shown) << name;
        std::error_code error;
        // Removes PedEnc.xml, or the empty folder of that name, without throwing; the next case
        // writes it again anyway.
        std::filesystem::remove(PathOf("PedEnc.xml"), error);
    }
}

TEST_F(FilesTest, AFileThatDoesNotOpenStopsTheLoadAtItsRow) {
    // For each k, file k is broken and the others are valid. For example, with k = 1, row 0 gets a
    // new reference and its grid shows it. Row 1 gets a new but closed recordset while its grid
    // keeps the old one. Row 2 is untouched.
    for (int k = 0; k < 3; ++k) {
        WriteDataFiles();
        WriteFile(kDataFiles[k], "<xml>not a persisted recordset</xml>");
        // Derived from the broken file itself, so the expected text follows whatever the library
        // reports.
        const std::string error = OpenError(kDataFiles[k]);
        const auto references = References();
        const auto shown = Shown();
        boxes.Clear();
        Press(form->btnCargarXML);

        ASSERT_EQ(boxes.Shown().size(), 1u) << k;
        const MessageBoxSpec& box = boxes.Shown()[0];
        EXPECT_EQ(box.Text, "Error al cargar los datos (" + error + ")") << k;
        EXPECT_EQ(box.Caption, "Warning");
        EXPECT_EQ(box.Icon, MessageIcon::Warning);
        EXPECT_EQ(box.Buttons.size(), 1u);
        const auto now = References();
        for (int row = 0; row < 3; ++row) {
            if (row < k) {
                EXPECT_NE(now[row], references[row]) << k << ": row " << row << " loaded";
                EXPECT_EQ(Shown()[row], now[row]) << k << ": row " << row << " shown";
            } else if (row == k) {
                EXPECT_NE(now[row], references[row]) << k << ": a new recordset";
                EXPECT_EQ(RecordsetState(now[row].Get()), adStateClosed) << k;
                EXPECT_EQ(Shown()[row], shown[row]) << k << ": the grid keeps what it showed";
            } else {
                EXPECT_EQ(now[row], references[row]) << k << ": row " << row << " untouched";
                EXPECT_EQ(Shown()[row], shown[row]) << k;
            }
        }
    }
}

TEST_F(FilesTest, SavingAfterAFailedLoadWritesWhatTheGridsStillShow) {
    WriteDataFiles();
    // With the second file broken, row 1's reference is closed while its grid still shows
    // `renglon`, and the save writes what the grid shows.
    WriteFile("PedRen.xml", "broken");
    Press(form->btnCargarXML);
    boxes.Clear();
    Press(form->btnGrabarXML);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Rows(OpenFile(PathOf("PedRen.xml")).Get()), Rows(renglon.Get()));

    // The closed line recordset now ends a submission at its record count.
    Press(form->btnIngresarPedidos);
    EXPECT_EQ(Boxes(), Log{"Operation is not allowed when the object is closed."});
}

// The recordset class, for the first `works` creations only; later ones fail.
class FailingRecordsetClass : public UnknownObject<IClassFactory> {
  public:
    FailingRecordsetClass(ComPtr<IClassFactory> real, int works)
        : real_(std::move(real)), works_(works) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        // The count is decremented on every request, so works = 2 lets two creations through and
        // works = 0 fails the very first one.
        if (works_-- > 0) {
            return real_->CreateInstance(outer, riid, object);
        }
        *object = nullptr;
        return E_OUTOFMEMORY;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

  private:
    ComPtr<IClassFactory> real_;
    int works_;
};

TEST_F(FilesTest, ARecordsetThatCannotBeCreatedStopsTheLoadAtItsRow) {
    ComPtr<IClassFactory> real;
    // The real recordset factory is fetched before being replaced, so the wrapper can pass the
    // first k creations on to it.
    ASSERT_EQ(CoGetClassObject(CLSID_Recordset, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(real.ReleaseAndGetAddressOf())),
              S_OK);
    for (int k = 0; k < 3; ++k) {
        WriteDataFiles();
        const auto references = References();
        const auto shown = Shown();
        auto failing = MakeObject<FailingRecordsetClass>(real, k);
        DWORD cookie = 0;
        // Until the cookie is revoked right after the press, every recordset creation in the
        // process goes through the wrapper.
        ASSERT_EQ(CoRegisterClassObject(CLSID_Recordset, failing.Get(), CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie),
                  S_OK);
        boxes.Clear();
        Press(form->btnCargarXML);
        CoRevokeClassObject(cookie);

        // The expected text is E_OUTOFMEMORY's system text plus a class identifier, wrapped in the
        // window's load error.
        EXPECT_EQ(Boxes(), Log{"Error al cargar los datos (Not enough memory resources are "
                               "available to complete this operation, ClassID: "
                               "{00000535-0000-0010-8000-00AA006D2EA4})"})
            << k;
        // Unlike a file that does not open, the failing row gets no new reference at all.
        for (int row = 0; row < 3; ++row) {
            if (row < k) {
                EXPECT_NE(References()[row], references[row]) << k << ": row " << row;
                EXPECT_EQ(Shown()[row], References()[row]) << k << ": row " << row;
            } else {
                EXPECT_EQ(References()[row], references[row]) << k << ": row " << row;
                EXPECT_EQ(Shown()[row], shown[row]) << k << ": row " << row;
            }
        }
    }
}

TEST_F(FilesTest, ACellStillBeingTypedIsPostedAndSaved) {
    form->PageControl1->setCurrentWidget(form->tabEncab);
    form->DBGrEncab->setFocus();
    // Right moves to the second column, so the saved row must read {"P1", "C777"}.
    QTest::keyClick(form->DBGrEncab, Qt::Key_Right);
    TypeKeys("C777");
    ASSERT_TRUE(form->DBGrEncab->EditorMode());
    // Alt+G goes to the open cell editor, and the typed text must be posted before the save writes
    // the file.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Rows(OpenFile(PathOf("PedEnc.xml")).Get()),
              (std::vector<std::vector<std::string>>{{"P1", "C777"}}));
}

}  // namespace
