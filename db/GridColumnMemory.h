#pragma once
// What a grid remembers of its columns between bindings and between runs: the widths the
// operator gave them and the order they were dragged into, per grid and per structure (the
// fields' names and types), in the user's configuration folder:
// $XDG_CONFIG_HOME/pedidos/grids.ini, or ~/.config/pedidos/grids.ini when XDG_CONFIG_HOME is
// unset or not an absolute path.
//
// A file that is broken, or a layout that no longer fits the structure (another number of
// fields, a width out of bounds, an order that does not name each field once), is read as no
// layout: the grid then sizes its columns as it always did, in the structure's order. A
// layout written before orders were kept has none, and keeps the structure's order. The file is
// written whole, through a new file that replaces the old one, a short while after the operator's
// last change, and at once when the grid lets go of the structure.

#include <vector>

#include <QString>
#include <QStringList>
#include <QTimer>

struct ColumnLayout {
    // Widths at 96 DPI, in field order.
    std::vector<int> widths;
    // The field shown at each position, left to right; empty for the structure's order.
    std::vector<int> order;
    bool operator==(const ColumnLayout&) const = default;
};

class GridColumnMemory {
  public:
    GridColumnMemory();
    // Writes a pending change.
    ~GridColumnMemory();
    GridColumnMemory(const GridColumnMemory&) = delete;
    GridColumnMemory& operator=(const GridColumnMemory&) = delete;

    // The file the layouts live in; "" when neither XDG_CONFIG_HOME nor HOME names a folder.
    static QString FileName();

    // The layout remembered for `grid` showing `structure` (one "name:type" a field); an
    // empty one when there is none or it does not fit.
    static ColumnLayout Recall(const QString& grid, const QStringList& structure);
    // Remembers a layout a short while from now; a later call in that while replaces it.
    void Remember(const QString& grid, const QStringList& structure, const ColumnLayout& layout);
    // Writes the pending layout now.
    void Flush();

  private:
    QTimer timer_;
    bool pending_ = false;
    QString grid_;
    QStringList structure_;
    ColumnLayout layout_;
};
