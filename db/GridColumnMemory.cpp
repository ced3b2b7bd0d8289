#include "db/GridColumnMemory.h"

#include <algorithm>
#include <cstdlib>

#include <QCryptographicHash>
#include <QDir>
#include <QSettings>

namespace {

// The operator's change is written once the dragging has stopped for this long.
constexpr int kWriteDelayMs = 400;
// Widths a column may come back with; others are taken for a damaged file.
constexpr int kNarrowest = 4;
constexpr int kWidest = 4000;

// One group per grid and structure: the structure's digest keeps the key short and the
// fields themselves are kept beside it, so a collision reads as no layout.
QString GroupOf(const QString& grid, const QStringList& structure) {
    const QByteArray digest =
        QCryptographicHash::hash(structure.join(QChar('\n')).toUtf8(), QCryptographicHash::Sha1);
    return grid + QChar('-') + QString::fromLatin1(digest.toHex().left(16));
}

QStringList ToStrings(const std::vector<int>& numbers) {
    QStringList list;
    for (int n : numbers) {
        list << QString::number(n);
    }
    return list;
}

// The numbers of a list, or nothing when one is not a number.
bool ToNumbers(const QStringList& list, std::vector<int>& numbers) {
    numbers.clear();
    for (const QString& item : list) {
        bool ok = false;
        const int n = item.trimmed().toInt(&ok);
        if (!ok) {
            return false;
        }
        numbers.push_back(n);
    }
    return true;
}

// Whether `order` names each of `count` fields once (or is empty: the structure's order).
bool IsOrderOf(const std::vector<int>& order, size_t count) {
    if (order.empty()) {
        return true;
    }
    std::vector<bool> seen(count, false);
    if (order.size() != count) {
        return false;
    }
    for (int field : order) {
        if (field < 0 || static_cast<size_t>(field) >= count || seen[static_cast<size_t>(field)]) {
            return false;
        }
        seen[static_cast<size_t>(field)] = true;
    }
    return true;
}

}  // namespace

GridColumnMemory::GridColumnMemory() {
    timer_.setSingleShot(true);
    timer_.setInterval(kWriteDelayMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Flush(); });
}

GridColumnMemory::~GridColumnMemory() {
    Flush();
}

QString GridColumnMemory::FileName() {
    QString base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        base = QString::fromLocal8Bit(xdg);
    } else if (home != nullptr && home[0] == '/') {
        base = QDir(QString::fromLocal8Bit(home)).filePath(QStringLiteral(".config"));
    } else {
        return {};
    }
    return QDir(base).filePath(QStringLiteral("pedidos/grids.ini"));
}

ColumnLayout GridColumnMemory::Recall(const QString& grid, const QStringList& structure) {
    const QString file = FileName();
    if (file.isEmpty() || grid.isEmpty() || structure.isEmpty() || !QFile::exists(file)) {
        return {};
    }
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        return {};
    }
    settings.beginGroup(GroupOf(grid, structure));
    ColumnLayout layout;
    const size_t count = static_cast<size_t>(structure.size());
    if (settings.value(QStringLiteral("fields")).toStringList() != structure ||
        !ToNumbers(settings.value(QStringLiteral("widths")).toStringList(), layout.widths) ||
        layout.widths.size() != count ||
        std::any_of(layout.widths.begin(), layout.widths.end(),
                    [](int w) { return w < kNarrowest || w > kWidest; }) ||
        !ToNumbers(settings.value(QStringLiteral("order")).toStringList(), layout.order) ||
        !IsOrderOf(layout.order, count)) {
        return {};
    }
    return layout;
}

void GridColumnMemory::Remember(const QString& grid, const QStringList& structure,
                                const ColumnLayout& layout) {
    if (pending_ && (grid != grid_ || structure != structure_)) {
        Flush();
    }
    grid_ = grid;
    structure_ = structure;
    layout_ = layout;
    pending_ = true;
    timer_.start();
}

void GridColumnMemory::Flush() {
    timer_.stop();
    if (!pending_) {
        return;
    }
    pending_ = false;
    const QString file = FileName();
    if (file.isEmpty() || grid_.isEmpty() || structure_.isEmpty()) {
        return;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        // A damaged file is written anew rather than patched.
        settings.clear();
    }
    settings.beginGroup(GroupOf(grid_, structure_));
    settings.setValue(QStringLiteral("fields"), structure_);
    settings.setValue(QStringLiteral("widths"), ToStrings(layout_.widths));
    settings.setValue(QStringLiteral("order"), ToStrings(layout_.order));
    settings.endGroup();
    settings.sync();
}
