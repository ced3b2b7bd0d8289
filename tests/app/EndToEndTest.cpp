// The window against the bundled order service, driven by the keys and the mouse as an
// operator drives it: log in, see the structures and their files, type two orders with their
// lines, submit, read the answer, save, start a new window, load, submit again, log out.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/service.h"
#include "app/uMain.h"
#include "com/Activation.h"
#include "com/LiveObjects.h"
#include "com/VarConv.h"
#include "db/ADODataSet.h"
#include "db/DBGrid.h"
#include "forms/Application.h"
#include "forms/Button.h"
#include "tests/app/TestRecordsets.h"
#include "tests/support/RecordingPresenter.h"

// The window's private state, for the tests to read.
struct TForm1State {
    static OleVariant& Pedidos(TForm1& form) { return form.FPedidos; }
    static const std::string& Directorio(TForm1& form) { return form.FDirectorio; }
};

namespace {

const std::vector<std::string> kHeaderFields = {"IdPedido",  "Referencia",   "Cliente",
                                                "Fecha",     "Talonario",    "ListaPrecios",
                                                "CondVenta", "Observaciones"};
const std::vector<std::string> kLineFields = {"IdPedido", "Renglon", "Articulo",
                                              "Cantidad", "Precio",  "Descuento"};

class EndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override { OpenWindow(); }
    void TearDown() override {
        form.reset();
        EXPECT_EQ(LiveObjects::Count(), liveObjects_) << "automation objects left alive";
    }

    // A new window, as the program opens it.
    void OpenWindow() {
        form = std::make_unique<TForm1>();
        form->FormCreate(form.get());
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Keys go where the focus is, as they do from a keyboard.
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    static void Type(const QString& text) {
        for (QChar c : text) {
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        }
    }
    // Types one row into the focused grid, from its first cell to its last: each text, then
    // Tab. The Tab from the last cell appends the next row and goes to its first cell.
    static void TypeRow(const std::vector<QString>& cells, size_t fieldCount) {
        for (size_t i = 0; i < fieldCount; ++i) {
            if (i < cells.size()) {
                Type(cells[i]);
            }
            Key(Qt::Key_Tab);
        }
    }
    // Clicks a page's tab, then into its grid.
    void OpenPage(int index, TDBGrid* grid) {
        QTabBar* tabs = form->PageControl1->findChild<QTabBar*>();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
        ASSERT_EQ(form->PageControl1->currentIndex(), index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus == grid || grid->isAncestorOf(focus));
    }

    static std::vector<std::string> Column(const TADODataSet& dataSet, const char* field) {
        std::vector<std::string> cells;
        const int index = [&] {
            for (int i = 0; i < dataSet.FieldCount(); ++i) {
                if (dataSet.Fields(i).FieldName() == field) {
                    return i;
                }
            }
            return -1;
        }();
        for (int row = 0; row < dataSet.RecordCount(); ++row) {
            cells.push_back(dataSet.CellText(row, index));
        }
        return cells;
    }
    static std::vector<std::string> FieldsOf(const TADODataSet& dataSet) {
        std::vector<std::string> names;
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            names.push_back(dataSet.Fields(i).FieldName());
        }
        return names;
    }
    std::string PathOf(const char* name) { return TForm1State::Directorio(*form) + name; }

    long liveObjects_ = LiveObjects::Count();
    RecordingPresenter boxes;
    std::unique_ptr<TForm1> form;
};

TEST_F(EndToEndTest, OrdersTypedSubmittedSavedLoadedAndSubmittedAgain) {
    // Enter in the company edit logs in with the window's defaults.
    ASSERT_EQ(QApplication::focusWidget(), form->edtEmpresa);
    Key(Qt::Key_Return);
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(form->edtEmpresa->text(), QStringLiteral("ZEMRA"));
    EXPECT_EQ(form->edtUsuario->text(), QStringLiteral("Supervisor"));
    EXPECT_TRUE(form->btnIngresarPedidos->isEnabled());
    EXPECT_EQ(FieldsOf(*form->ADODSEncab), kHeaderFields);
    EXPECT_EQ(FieldsOf(*form->ADODSRenglon), kLineFields);
    EXPECT_EQ(form->DBGrEncab->model()->columnCount(), 8);
    EXPECT_EQ(FieldNames(OpenFile(PathOf("PedEnc_Str.xml")).Get()), kHeaderFields);
    EXPECT_EQ(FieldNames(OpenFile(PathOf("PedRen_Str.xml")).Get()), kLineFields);

    // Two orders: the second for a disabled customer.
    // The row appended after the last one is left untouched, and dropped by moving up.
    OpenPage(1, form->DBGrEncab);
    TypeRow({"1", "E2E-1", "C001", "", "1", "1"}, kHeaderFields.size());
    TypeRow({"2", "E2E-2", "C003", "", "1", "1"}, kHeaderFields.size());
    Key(Qt::Key_Up);
    EXPECT_EQ(Column(*form->ADODSEncab, "Cliente"), (std::vector<std::string>{"C001", "C003"}));
    OpenPage(2, form->DBGrRenglon);
    TypeRow({"1", "1", "A100", "10"}, kLineFields.size());
    TypeRow({"1", "2", "B200", "1"}, kLineFields.size());
    TypeRow({"2", "1", "A300", "4"}, kLineFields.size());
    Key(Qt::Key_Up);
    EXPECT_EQ(Column(*form->ADODSRenglon, "Articulo"),
              (std::vector<std::string>{"A100", "B200", "A300"}));

    Key(Qt::Key_I, Qt::AltModifier);
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(form->PageControl1->currentIndex(), 3);
    EXPECT_EQ(Column(*form->ADODSResult, "Referencia"),
              (std::vector<std::string>{"E2E-1", "E2E-2"}));
    EXPECT_EQ(Column(*form->ADODSResult, "Estado"),
              (std::vector<std::string>{"Aceptado", "Rechazado"}));
    const std::string firstNumber = Column(*form->ADODSResult, "NroPedido")[0];
    EXPECT_FALSE(firstNumber.empty());
    EXPECT_NE(Column(*form->ADODSResult, "Mensaje")[1].find("C003"), std::string::npos);

    Key(Qt::Key_G, Qt::AltModifier);
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(Rows(OpenFile(PathOf("PedRen.xml")).Get()).size(), 3u);

    // Escape closes the window and logs out; a new window logs in and loads the files.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    OpenWindow();
    Key(Qt::Key_Return);
    Key(Qt::Key_A, Qt::AltModifier);
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(Column(*form->ADODSEncab, "Referencia"),
              (std::vector<std::string>{"E2E-1", "E2E-2"}));
    EXPECT_EQ(Column(*form->ADODSResult, "Estado"),
              (std::vector<std::string>{"Aceptado", "Rechazado"}));

    // Without the disabled-customer check the second order goes in; the first one was in.
    form->PageControl1->setCurrentIndex(0);
    form->ckbClieInhab->setFocus();
    Key(Qt::Key_Space);
    EXPECT_FALSE(form->ckbClieInhab->isChecked());
    Key(Qt::Key_I, Qt::AltModifier);
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(Column(*form->ADODSResult, "Estado"),
              (std::vector<std::string>{"Ya ingresado", "Aceptado"}));
    EXPECT_EQ(Column(*form->ADODSResult, "NroPedido")[0], firstNumber);

    // The logout ends the service's login.
    Key(Qt::Key_D, Qt::AltModifier);
    EXPECT_FALSE(form->btnIngresarPedidos->isEnabled());
    const OleVariant pedidos = TForm1State::Pedidos(*form);
    EXPECT_FALSE(VarToBoolean(service::wbIsLogged(service::QvLog(pedidos))));
}

TEST_F(EndToEndTest, AWrongPasswordIsRefused) {
    form->edtPassword->setFocus();
    Type("no es la clave");
    Key(Qt::Key_Return);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"No se pudo loguear al sistema."});
    EXPECT_FALSE(form->btnIngresarPedidos->isEnabled());
    EXPECT_EQ(form->edtPassword->text(), QStringLiteral("no es la clave"));
}

// Orders from a spreadsheet: rsxml import turns CSV files into the data files, which the
// window loads and the service takes.
TEST_F(EndToEndTest, OrdersImportedFromASpreadsheetAreLoadedAndSubmitted) {
    Key(Qt::Key_Return);
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{});
    const auto import = [&](const char* structure, const std::string& csv, const char* out) {
        const std::string csvFile = PathOf("import.csv");
        std::ofstream(csvFile, std::ios::binary) << csv;
        const std::string command = std::string(PEDIDOS_BIN_DIR) +
                                    "/rsxml import --locale 0x2C0A '" + PathOf(structure) + "' '" +
                                    csvFile + "' '" + PathOf(out) + "' 2>/dev/null";
        return std::system(command.c_str());
    };
    // Spanish (Argentina) dates and a header in its own order and case; the result file is an
    // empty recordset, as no submission has answered yet.
    ASSERT_EQ(import("PedEnc_Str.xml",
                     "\xEF\xBB\xBFreferencia;IdPedido;Cliente;Fecha;Talonario;ListaPrecios\r\n"
                     "HOJA-1;1;C001;17/12/2026;1;1\r\n"
                     "\"HOJA-2; segunda\";2;C001;;1;1\r\n",
                     "PedEnc.xml"),
              0);
    ASSERT_EQ(import("PedRen_Str.xml",
                     "IdPedido\tRenglon\tArticulo\tCantidad\n1\t1\tA100\t3\n2\t1\tB200\t1\n",
                     "PedRen.xml"),
              0);
    ASSERT_EQ(import("PedEnc_Str.xml", "IdPedido\n", "PedResult.xml"), 0);

    Key(Qt::Key_A, Qt::AltModifier);
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(Column(*form->ADODSEncab, "Referencia"),
              (std::vector<std::string>{"HOJA-1", "HOJA-2; segunda"}));
    EXPECT_EQ(Column(*form->ADODSRenglon, "Articulo"), (std::vector<std::string>{"A100", "B200"}));
    EXPECT_EQ(form->ADODSResult->RecordCount(), 0);

    Key(Qt::Key_I, Qt::AltModifier);
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(Column(*form->ADODSResult, "Referencia"),
              (std::vector<std::string>{"HOJA-1", "HOJA-2; segunda"}));
    EXPECT_EQ(Column(*form->ADODSResult, "Estado"),
              (std::vector<std::string>{"Aceptado", "Aceptado"}));
}

// The program's own road, last because it ends the apartment as the program's end does: the
// main window runs until it closes, and the program then returns 0.
TEST(ProgramTest, TheMainWindowRunsUntilItClosesAndRunReturnsZero) {
    bool loggedIn = false;
    bool closed = false;
    Application->CreateForm(Form1);
    QTimer::singleShot(0, [&] {
        QTest::keyClick(Form1->edtEmpresa, Qt::Key_Return);
        loggedIn = Form1->btnIngresarPedidos->isEnabled();
        QTest::keyClick(Form1->edtEmpresa, Qt::Key_Escape);
        closed = true;
    });
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_TRUE(loggedIn);
    EXPECT_TRUE(closed);
    CoInitialize(nullptr);
}

}  // namespace
