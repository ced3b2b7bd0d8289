/*
 * Turns a block of cell texts into the clipboard's two forms. TabCell quotes a single cell when it
 * needs quoting, CellsToTabText joins cells with TAB and rows with LF, CellsToHtml builds a table,
 * and CellsToMimeData puts both forms on one new object. IsBlockText tells a pasted block from
 * text meant for one cell.
 */
#include "db/GridClipboard.h"

#include <QMimeData>

namespace {

QString TabCell(const QString& text) {
    if (!text.contains(u'\t') && !text.contains(u'\n') && !text.contains(u'\r') &&
        !text.contains(u'"')) {
        return text;
    }
    QString quoted = text;
    // Inner quotes are doubled and the whole cell wrapped, so a"b becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

}  // namespace

QString CellsToTabText(const CellTexts& rows) {
    if (rows.size() == 1 && rows[0].size() == 1) {
        // One cell is text for one cell, which a line end would make a block.
        return TabCell(rows[0][0]);
    }
    QString out;
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0) {
                out += u'\t';
            }
            out += TabCell(row[c]);
        }
        out += u'\n';
    }
    return out;
}

QString CellsToHtml(const CellTexts& rows) {
    QString out = QStringLiteral("<table>");
    for (const QStringList& row : rows) {
        out += QStringLiteral("<tr>");
        for (const QString& cell : row) {
            QString escaped = cell.toHtmlEscaped();
            // Escaped first, then each line end becomes <br> so the text stays inside its cell.
            escaped.replace(u'\n', QStringLiteral("<br>"));
            out += QStringLiteral("<td>") + escaped + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>");
    }
    out += QStringLiteral("</table>");
    return out;
}

QMimeData* CellsToMimeData(const CellTexts& rows) {
    auto* data = new QMimeData;
    data->setText(CellsToTabText(rows));
    data->setHtml(CellsToHtml(rows));
    return data;
}

bool IsBlockText(const QString& text) {
    return text.contains(u'\t') || text.contains(u'\n') || text.contains(u'\r');
}
