// The recovery copy: written off the typing path after rows are posted, removed by a clean
// close and by saving, and offered after the first login of the run after a kill.

#include <functional>

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include "db/ADODataSet.h"
#include "db/DBGrid.h"
#include "forms/Application.h"
#include "tests/app/TestRecordsets.h"
#include "tests/app/WindowTest.h"

namespace {

const char* const kOffer =
    "La sesión anterior terminó sin cerrar la ventana y dejó pedidos sin grabar. "
    "¿Recuperarlos?";
const char* const kQuestion = "Hay cambios sin grabar. ¿Grabarlos antes de salir?";

using Rowsv = std::vector<std::vector<std::string>>;

class RecoveryCopyTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        FreshStructures();
        LogIn();
    }

    // The service's next structures: new, empty ones.
    void FreshStructures() {
        fake.StrPedidoEncab = OpenRecordset({"Cliente"});
        fake.StrPedidoRenglon = OpenRecordset({"Articulo"});
    }

    // Waits, event by event, until the copy holds `rows` of headers (the writer is another
    // thread); false when it never does.
    bool CopyHolds(const Rowsv& rows) {
        return QTest::qWaitFor([&] {
            return Exists("PedEnc.rec.xml") &&
                   Rows(OpenFile(PathOf("PedEnc.rec.xml")).Get()) == rows;
        });
    }

    bool NoCopy() {
        return QTest::qWaitFor([&] {
            return !Exists("PedEnc.rec.xml") && !Exists("PedRen.rec.xml") &&
                   !Exists("PedResult.rec.xml");
        });
    }

    // The program killed and started again: the window goes without a close, and a new one
    // is created over the same folder, its service handing out new structures.
    void KillAndStartAgain() {
        form.reset();
        FreshStructures();
        boxes.Clear();
        form = std::make_unique<TForm1>();
        form->FormCreate(form.get());
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
};

TEST_F(RecoveryCopyTest, PostedRowsAreCopiedAndNothingElseIsWritten) {
    PostHeaderRow("C001");
    EXPECT_FALSE(Exists("PedEnc.rec.xml")) << "the copy waits for the rows posted together";
    ASSERT_TRUE(CopyHolds({{"C001"}}));
    PostHeaderRow("C002");
    ASSERT_TRUE(CopyHolds({{"C001"}, {"C002"}}));
    EXPECT_TRUE(Exists("PedRen.rec.xml"));
    EXPECT_FALSE(Exists("PedResult.rec.xml")) << "the closed result data set has no copy";
    EXPECT_FALSE(Exists("PedEnc.xml")) << "the data files are the operator's to save";
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(RecoveryCopyTest, SavingOrACleanCloseRemovesTheCopyACancelledCloseKeepsIt) {
    const std::pair<const char*, std::function<void()>> ends[] = {
        {"Grabar datos", [&] { Press(form->btnGrabarXML); }},
        {"a close answered No",
         [&] {
             boxes.Answer(mrNo);
             form->Close();
         }},
        {"a close answered Sí",
         [&] {
             boxes.Answer(mrYes);
             form->Close();
         }},
    };
    for (const auto& [name, end] : ends) {
        PostHeaderRow("C001");
        ASSERT_TRUE(CopyHolds({{"C001"}})) << name;
        boxes.Answer(mrCancel);
        form->Close();
        ASSERT_TRUE(form->isVisible()) << name;
        EXPECT_TRUE(Exists("PedEnc.rec.xml")) << name << ": Cancelar keeps the copy";

        end();
        EXPECT_TRUE(NoCopy()) << name;
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        FreshStructures();
        LogIn();
    }
}

TEST_F(RecoveryCopyTest, AfterAKillTheFirstLoginOffersTheCopyAndSiLoadsIt) {
    PostHeaderRow("C001");
    PostHeaderRow("C002");
    ASSERT_TRUE(CopyHolds({{"C001"}, {"C002"}}));
    KillAndStartAgain();
    EXPECT_TRUE(Exists("PedEnc.rec.xml")) << "a run that never closed leaves its copy";

    form->close();  // closing before any login keeps the copy for the login to offer
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_TRUE(Exists("PedEnc.rec.xml"));
    form->show();

    boxes.Answer(mrYes);
    Press(form->btnLogueo);
    ASSERT_EQ(boxes.Shown().size(), 1u) << "one box, before anything else";
    const MessageBoxSpec& box = boxes.Shown()[0];
    EXPECT_EQ(box.Caption, ApplicationTitle());
    EXPECT_EQ(box.Text, kOffer);
    EXPECT_EQ(box.Buttons, (std::vector<MessageButton>{{"&Sí", mrYes}, {"&No", mrNo}}));
    EXPECT_EQ(box.EscapeResult, mrNo);
    EXPECT_EQ(form->ADODSEncab->RecordCount(), 2);
    EXPECT_EQ(Rows(form->ADODSEncab->Recordset().Get()), (Rowsv{{"C001"}, {"C002"}}));
    EXPECT_TRUE(form->ADODSEncab->CanModify()) << "the recovered rows can be edited";

    // The recovered rows are unsaved rows; logging in again offers nothing more.
    boxes.Clear();
    boxes.Answer(mrCancel);
    form->Close();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kQuestion});
    boxes.Clear();
    Press(form->btnLogueo);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(RecoveryCopyTest, NoAtTheOfferRemovesTheCopyAndKeepsTheFreshStructures) {
    PostHeaderRow("C001");
    ASSERT_TRUE(CopyHolds({{"C001"}}));
    KillAndStartAgain();
    boxes.Answer(mrNo);
    Press(form->btnLogueo);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kOffer});
    EXPECT_TRUE(NoCopy());
    EXPECT_EQ(form->ADODSEncab->RecordCount(), 0);

    boxes.Clear();
    form->Close();
    EXPECT_TRUE(boxes.Shown().empty()) << "nothing unsaved";
    EXPECT_FALSE(form->isVisible());
}

}  // namespace
