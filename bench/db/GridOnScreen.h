#pragma once
// What the grid benchmarks share: a grid on a data set painted as a shown window paints it,
// and a spreadsheet's text of order headers to paste into it.

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QString>

#include "db/ADODataSet.h"
#include "db/DBGrid.h"
#include "db/DataSource.h"

struct GridOnScreen {
    TADODataSet ds;
    TDataSource source;
    TDBGrid grid;
    QImage image{680, 280, QImage::Format_ARGB32};

    explicit GridOnScreen(const char* dataSetName) : ds(dataSetName) {
        source.SetDataSet(&ds);
        grid.SetDataSource(&source);
        grid.resize(image.size());
    }
    void Paint() {
        QPainter painter(&image);
        grid.render(&painter);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&grid, &press);
    }
};

// `rows` order headers as a spreadsheet copies them: number, reference, customer, date,
// quantity and price, a row a line.
inline QString PastedOrders(int rows) {
    QString text;
    for (int n = 1; n <= rows; ++n) {
        text += QStringLiteral("%1\tREF-%1\tC%2\t3/%3/2026\t%4\t%5.25\r\n")
                    .arg(n)
                    .arg(n % 900 + 100)
                    .arg(n % 28 + 1)
                    .arg(n % 50 + 1)
                    .arg(n % 1000);
    }
    return text;
}
