// The window against the bundled order service with orders pasted from spreadsheet text:
// two orders and their lines pasted into the grids are submitted and both accepted; and a
// grid that was never shown exposes every row and cell to accessibility tools.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/uMain.h"
#include "com/LiveObjects.h"
#include "db/ADODataSet.h"
#include "db/DBGrid.h"
#include "forms/Button.h"
#include "tests/support/RecordingPresenter.h"

namespace {

// Builds its own window instead of using WindowTest, and logs in through the keyboard against the
// bundled service.
class PasteEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        form = std::make_unique<TForm1>();
        // FormCreate runs explicitly after construction, before the window is shown.
        form->FormCreate(form.get());
        form->show();
        QApplication::setActiveWindow(form.get());
        // The window must be active before key clicks, because Key sends them to the focus widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form->edtEmpresa, Qt::Key_Return);  // logs in with the defaults
        ASSERT_EQ(boxes.Texts(), std::vector<std::string>{});
        // No box and an enabled work button show the login went through.
        ASSERT_TRUE(form->btnIngresarPedidos->isEnabled());
    }
    void TearDown() override {
        // The window goes first so any automation objects it holds are released before the count
        // is compared.
        form.reset();
        EXPECT_EQ(LiveObjects::Count(), liveObjects_) << "automation objects left alive";
    }

    // Sends the key to whichever widget has focus, as a user's keystroke would.
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // Clicks a page's tab, then the first cell of its grid, and pastes `text` there.
    void PasteOnPage(int index, TDBGrid* grid, const QString& text) {
        QTabBar* tabs = form->PageControl1->findChild<QTabBar*>();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
        // A click at (5, 5) in the viewport lands in the grid's first cell, so the paste starts
        // there.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QGuiApplication::clipboard()->setText(text);
        Key(Qt::Key_V, Qt::ControlModifier);
    }
    static std::vector<std::string> Column(const TADODataSet& dataSet, const char* field) {
        std::vector<std::string> cells;
        // Reads the named field's column cell by cell, for rows 0 to RecordCount() - 1.
        const int index = dataSet.FieldByName(field).Index();
        for (int row = 0; row < dataSet.RecordCount(); ++row) {
            cells.push_back(dataSet.CellText(row, index));
        }
        return cells;
    }

    // The member initializer runs when the fixture is built, before SetUp, so this is the baseline
    // before any window exists.
    long liveObjects_ = LiveObjects::Count();
    RecordingPresenter boxes;
    std::unique_ptr<TForm1> form;
};

TEST_F(PasteEndToEndTest, TwoOrdersPastedWithTheirLinesAreSubmittedAndAccepted) {
    // Fields are separated by tabs and rows by line breaks, \r\n here and \n below. A quoted field
    // keeps its spaces.
    PasteOnPage(1, form->DBGrEncab,
                "1\tPEGA-1\tC001\t\t1\t1\t\t\"Entregar por la tarde\"\r\n"
                "2\tPEGA-2\tC001\t\t1\t1\t\t\r\n");
    PasteOnPage(2, form->DBGrRenglon, "1\t1\tA100\t10\n1\t2\tB200\t1\n2\t1\tA200\t4\n");
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(Column(*form->ADODSEncab, "Referencia"),
              (std::vector<std::string>{"PEGA-1", "PEGA-2"}));
    EXPECT_EQ(Column(*form->ADODSRenglon, "Articulo"),
              (std::vector<std::string>{"A100", "B200", "A200"}));

    Key(Qt::Key_I, Qt::AltModifier);
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(form->PageControl1->currentIndex(), 3);
    EXPECT_EQ(Column(*form->ADODSResult, "Referencia"),
              (std::vector<std::string>{"PEGA-1", "PEGA-2"}));
    EXPECT_EQ(Column(*form->ADODSResult, "Estado"),
              (std::vector<std::string>{"Aceptado", "Aceptado"}));
}

TEST_F(PasteEndToEndTest, AGridNeverShownExposesEveryRowToAccessibility) {
    QAccessible::setActive(true);
    QString lines;
    // Row n holds "A<n>" and n * 3; for n = 18 that is "A18" and 54.
    for (int n = 1; n <= 40; ++n) {
        lines += QStringLiteral("7\t%1\tA%1\t%2\n").arg(n).arg(n * 3);
    }
    QGuiApplication::clipboard()->setText(lines);
    TDBGrid* grid = form->DBGrRenglon;
    // The lines page is not current, so the grid is hidden when the paste is made.
    ASSERT_FALSE(grid->isVisible());
    grid->PasteFromClipboard();
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{});

    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(access, nullptr);
    QAccessibleTableInterface* table = access->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 40);
    EXPECT_EQ(table->columnCount(), 6);
    for (int row : {0, 17, 39}) {
        QAccessibleInterface* cell = table->cellAt(row, 2);
        ASSERT_NE(cell, nullptr) << row;
        EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("A%1").arg(row + 1));
        EXPECT_EQ(table->cellAt(row, 3)->text(QAccessible::Name), QString::number((row + 1) * 3));
    }
    EXPECT_FALSE(grid->isVisible());
    QAccessible::setActive(false);
}

}  // namespace
