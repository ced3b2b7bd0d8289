// The right button's menu and the tooltips: the menu holds the grid's actions (its own and
// any added to it), each with its key after a tab, on the cells and on the titles; a right
// click outside the block moves to the cell first; a cell whose text is cut off shows it
// whole in a tooltip.

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QTimer>
#include <QToolTip>

#include "DbTestSupport.h"
#include "GridTestSupport.h"
#include "db/GridFindBar.h"

namespace {

class GridMenu : public ::testing::Test, public GridFixture {
  protected:
    // The texts of the menu the right button opens at `at` of `widget`, and the enabled ones
    // marked with a "+", read while it is open; the menu is then closed.
    QStringList RightClick(QWidget* widget, const QPoint& at) {
        QStringList seen;
        QTimer::singleShot(0, [&seen] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            for (QAction* action : menu->actions()) {
                seen << (action->isEnabled() ? "+" : "") + action->text();
            }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
        return seen;
    }
    QPoint CellCenter(int row, int column) const {
        return window.grid->visualRect(window.grid->model()->index(row, column)).center();
    }
    QAction* Action(const QString& text) const {
        for (QAction* action : window.grid->actions()) {
            if (action->text().startsWith(text)) {
                return action;
            }
        }
        return nullptr;
    }
    QString ToolTipAt(int row, int column) {
        // QToolTip::hideText only fades the tip out later; the tip's label goes at once.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "qtooltip_label") {
                widget->hide();
            }
        }
        const QPoint at = CellCenter(row, column);
        QHelpEvent help(QEvent::ToolTip, at, window.grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(window.grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

const QStringList kOwnActions = {
    "Buscar\tCtrl+F",
    "Buscar siguiente\tF3",
    "Buscar anterior\tMayús+F3",
    "Copiar\tCtrl+C",
    "Pegar\tCtrl+V",
    "Seleccionar todo\tCtrl+A",
    "Insertar fila\tInsert",
    "Eliminar fila\tCtrl+Supr",
    "Deshacer\tCtrl+Z",
    "Rehacer\tCtrl+Y",
    "Rellenar hacia abajo\tCtrl+D",
    "Rellenar hacia la derecha\tCtrl+R",
};

TEST_F(GridMenu, TheRightButtonShowsTheGridsActionsWithTheirKeys) {
    Show(MakeLines(3));
    // An action another part of the program adds to the grid shows up as well.
    auto* added = new QAction("Otra cosa\tCtrl+K", window.grid);
    window.grid->addAction(added);
    QStringList expected;
    for (const QString& text : kOwnActions) {
        // The find keys need a text to find.
        // The find keys need a text to find; undo and redo, a step to take.
        const bool off =
            text.startsWith("Buscar ") || text.startsWith("Deshacer") || text.startsWith("Rehacer");
        expected << (off ? "" : "+") + text;
    }
    expected << "+Otra cosa\tCtrl+K";
    EXPECT_EQ(RightClick(window.grid->viewport(), CellCenter(0, 0)), expected);
    EXPECT_EQ(RightClick(window.grid->horizontalHeader()->viewport(), QPoint(10, 5)), expected)
        << "on the titles";
}

TEST_F(GridMenu, ARecordsetTakingNoChangesLeavesOnlyWhatReads) {
    Show(MakeLines(3, adLockReadOnly));
    const QStringList seen = RightClick(window.grid->viewport(), CellCenter(0, 0));
    EXPECT_TRUE(seen.contains("+Copiar\tCtrl+C"));
    EXPECT_TRUE(seen.contains("Pegar\tCtrl+V"));
    EXPECT_TRUE(seen.contains("Insertar fila\tInsert"));
    EXPECT_TRUE(seen.contains("Eliminar fila\tCtrl+Supr"));
}

TEST_F(GridMenu, ARightClickOutsideTheBlockMovesToTheCellAndInsideKeepsTheBlock) {
    Show(MakeLines(5));
    Key(Qt::Key_Down, Qt::ShiftModifier);
    RightClick(window.grid->viewport(), CellCenter(1, 0));
    EXPECT_EQ(window.grid->SelectedBlock(), CellBlock::Span(0, 0, 1, 0)) << "inside: kept";
    EXPECT_EQ(CurrentRow(), 0);
    RightClick(window.grid->viewport(), CellCenter(3, 2));
    EXPECT_EQ(CurrentRow(), 3);
    EXPECT_EQ(CurrentColumn(), 2);
    EXPECT_TRUE(window.grid->SelectedBlock().SingleCell());
}

TEST_F(GridMenu, TheActionsDoWhatTheirKeysDo) {
    Show(MakeLines(3));
    Action("Copiar")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1");
    Action("Insertar fila")->trigger();
    EXPECT_EQ(ds.State(), dsInsert);
    ds.Cancel();
    Action("Buscar\t")->trigger();
    EXPECT_TRUE(window.grid->FindBar()->isVisible());
    Action("Eliminar fila")->trigger();
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Delete record?"}));
    EXPECT_EQ(ds.RecordCount(), 2);
}

TEST_F(GridMenu, ACutOffCellShowsItsWholeTextInATooltip) {
    const std::string whole = "El pedido supera el limite de credito del cliente";
    Show(MakeRecordset({{"Pedido", adInteger, 4}, {"Mensaje", adVarWChar, 80}},
                       {{"1", whole}, {"2", "Ok"}}));
    window.grid->horizontalHeader()->resizeSection(1, 60);
    EXPECT_EQ(ToolTipAt(0, 1), QString::fromStdString(whole));
    EXPECT_EQ(ToolTipAt(1, 1), "") << "a text that fits shows none";
    EXPECT_EQ(ToolTipAt(0, 0), "");
    window.grid->horizontalHeader()->resizeSection(1, 400);
    EXPECT_EQ(ToolTipAt(0, 1), "") << "no longer cut off";
}

}  // namespace
