// The wait cursor over the window's long work: shown while the service builds the structures
// or takes the orders, gone before any box shows, and never left behind, errors included.

#include <filesystem>

#include <QApplication>
#include <QCursor>

#include "db/ADODataSet.h"
#include "tests/app/TestRecordsets.h"
#include "tests/app/WindowTest.h"

namespace {

bool Waiting() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

class WaitCursorTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        fake.StrPedidoEncab = OpenRecordset({"Clave", "Cliente"}, {{"P1", "C001"}});
        fake.StrPedidoRenglon = OpenRecordset({"Clave", "Articulo"}, {{"P1", "A1"}});
        fake.OnCall = [this](const std::string& member) {
            if (Waiting()) {
                waitedIn.push_back(member);
            }
        };
        boxes.OnPresent = [this](const MessageBoxSpec&) {
            boxUnderWait = boxUnderWait || Waiting();
        };
        LogIn();
        waitedIn.clear();
    }
    void TearDown() override {
        fake.OnCall = nullptr;
        boxes.OnPresent = nullptr;
        WindowTest::TearDown();
    }
    // Presses the button and says which service members ran under the wait cursor.
    std::vector<std::string> PressAndSeeWaits(TButton* button) {
        waitedIn.clear();
        Press(button);
        EXPECT_FALSE(Waiting()) << "the wait cursor is left behind";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(boxUnderWait) << "a box was shown under the wait cursor";
        return waitedIn;
    }

    std::vector<std::string> waitedIn;
    bool boxUnderWait = false;
};

TEST_F(WaitCursorTest, TheServiceWorksUnderTheWaitCursorAndBoxesDoNot) {
    using Members = std::vector<std::string>;
    EXPECT_EQ(PressAndSeeWaits(form->btnCrearStr), Members{"Str_Pedido"});
    EXPECT_EQ(PressAndSeeWaits(form->btnIngresarPedidos), Members{"Add_Pedidos"});
    EXPECT_TRUE(Boxes().empty());

    // Refusals and errors: the box comes after the cursor is back.
    fake.StrPedidoAnswer = OleVariant::FromI4(1);
    fake.AddPedidosAnswer = OleVariant::FromI4(1);
    EXPECT_EQ(PressAndSeeWaits(form->btnCrearStr), Members{"Str_Pedido"});
    EXPECT_EQ(PressAndSeeWaits(form->btnIngresarPedidos), Members{"Add_Pedidos"});
    fake.Failures["Str_Pedido"] = "sin estructuras";
    fake.Failures["Add_Pedidos"] = "sin servicio";
    fake.StrPedidoEncab = OpenRecordset({"Clave"}, {{"P2"}});
    fake.StrPedidoRenglon = OpenRecordset({"Clave"}, {{"P2"}});
    PressAndSeeWaits(form->btnCrearStr);
    PressAndSeeWaits(form->btnIngresarPedidos);
    EXPECT_EQ(Boxes().size(), 4u);
}

TEST_F(WaitCursorTest, SavingAndLoadingPutTheCursorBackOnEveryRoad) {
    // The result data set is closed after a login: the save stops with its error box.
    std::filesystem::remove(PathOf("PedResult.xml"));
    PressAndSeeWaits(form->btnGrabarXML);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Exists("PedEnc.xml"));
    // A missing file, then a file that is no recordset.
    PressAndSeeWaits(form->btnCargarXML);
    WriteFile("PedResult.xml", "no es un recordset");
    PressAndSeeWaits(form->btnCargarXML);
    EXPECT_EQ(Boxes().size(), 3u);
    // A submission gives a result to save; then a load that works.
    fake.AddPedidosResult = OpenRecordset({"Clave", "Estado"}, {{"P1", "Aceptado"}});
    Press(form->btnIngresarPedidos);
    PressAndSeeWaits(form->btnGrabarXML);
    PressAndSeeWaits(form->btnCargarXML);
    EXPECT_EQ(Boxes().size(), 3u);
    EXPECT_TRUE(form->ADODSResult->Active());
}

}  // namespace
