#pragma once
// A block of cell texts as the clipboard carries it to and from spreadsheets: TAB-separated
// text (one line a row, a cell holding a TAB, a line end or a double quote quoted as
// spreadsheets quote it) and an HTML table, so a spreadsheet keeps the cells apart.

#include <vector>

#include <QString>
#include <QStringList>

class QMimeData;

using CellTexts = std::vector<QStringList>;

// One line a row, each ended by LF, cells separated by TAB; a single cell without a line end.
QString CellsToTabText(const CellTexts& rows);
QString CellsToHtml(const CellTexts& rows);
// A new mime data object holding both forms; the caller (the clipboard) takes it.
QMimeData* CellsToMimeData(const CellTexts& rows);

// Whether clipboard text is a block rather than text for one cell: it holds a TAB or a
// line end.
bool IsBlockText(const QString& text);
