/*
 * Serves a data set's fields and rows to a Qt view through a read-only link, asking the data set
 * for each cell's text only when it is read. Without a filter, model rows and data set rows are
 * the same numbers. With one, shown_ lists the data set rows in sight in ascending order, and
 * DataRow and ModelRow translate between the two by index and by binary search. Rebuild,
 * SetFilter, SyncRows, ShowRow and LeaveOut change rows_ or shown_, each inside the matching
 * begin/end notifications. MatchRows records what it matched against so that SyncRows can tell
 * when matching must be done again.
 */
#include "db/DataSetModel.h"

#include <algorithm>

#include "base/Exception.h"
#include "db/ADODataSet.h"
#include "db/DataLink.h"
#include "forms/QtText.h"

const QString DataSetModel::kCurrentMark = QStringLiteral("\u25B6");
const QString DataSetModel::kEditMark = QStringLiteral("I");
const QString DataSetModel::kInsertMark = QStringLiteral("*");

DataSetModel::DataSetModel(const TDataLink& link, QObject* parent)
    : QAbstractTableModel(parent), link_(link) {}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// An open data set with no rows still counts 1, the blank row to type into: RowCount 0 gives 1,
// and RowCount 5 gives 5.
int DataSetModel::DataSetRows() const {
    if (!link_.Active()) {
        return 0;
    }
    try {
        return std::max(1, link_.DataSet()->RowCount());
    } catch (const Exception&) {
        // A recordset that cannot say how many rows it has shows none rather than fail
        // the paint that asked.
        return 0;
    }
}

// Only row 0 of an open set whose recordset is empty is blank, which matches the 1 that
// DataSetRows counts for it.
bool DataSetModel::IsBlankRow(int dataRow) const {
    return link_.Active() && dataRow == 0 && link_.DataSet()->RowCount() == 0;
}

// A negative current row from the data set is clamped to 0, so the blank row is the current one.
int DataSetModel::CurrentDataRow() const {
    if (!link_.Active()) {
        return -1;
    }
    return std::max(0, link_.DataSet()->CurrentRow());
}

bool DataSetModel::IsBooleanColumn(int column) const {
    return column >= 0 && static_cast<size_t>(column) < columns_.size() &&
           columns_[static_cast<size_t>(column)].boolean;
}

std::string DataSetModel::DataText(int dataRow, int column) const {
    try {
        return link_.DataSet()->CellText(dataRow, column);
    } catch (const Exception&) {
        // A row another holder of the recordset removed meanwhile paints blank until the
        // grid hears of the change.
        return {};
    }
}

// A closed data set or a row outside the model gives "" without asking the data set.
QString DataSetModel::CellText(int modelRow, int column) const {
    if (!link_.Active() || modelRow < 0 || modelRow >= rows_) {
        return {};
    }
    return AnsiToQString(DataText(DataRow(modelRow), column));
}

bool DataSetModel::ColumnMayHold(int column, const QString& text) const {
    if (column < 0 || static_cast<size_t>(column) >= columns_.size()) {
        return false;
    }
    const Column& shown = columns_[static_cast<size_t>(column)];
    // Text passes if it is part of "True" or "False" in any case: "ru" and "ALS" pass, and "x"
    // does not.
    if (shown.boolean) {
        return QStringLiteral("True").contains(text, Qt::CaseInsensitive) ||
               QStringLiteral("False").contains(text, Qt::CaseInsensitive);
    }
    // Only integer and number kinds are narrowed; any other kind may hold any text.
    if (shown.kind != TFieldTextKind::Integer && shown.kind != TFieldTextKind::Number) {
        return true;
    }
    // A letter outside these rules the column out, while digits, signs and punctuation never do:
    // "1e5" passes, and "abc" fails at 'b'.
    static const QString kNumberLetters = QStringLiteral("aefin");
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.isLetter() && !kNumberLetters.contains(c.toLower());
    });
}

bool DataSetModel::RowHoldsIn(int dataRow, const QString& text,
                              const std::vector<int>& columns) const {
    // Stops at the first column that holds the text, so later cells of the row are not read.
    for (int c : columns) {
        if (AnsiToQString(DataText(dataRow, c)).contains(text, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

// Searches every column, unlike MatchRows, which first drops the columns ColumnMayHold rules out.
bool DataSetModel::RowHolds(int dataRow, const QString& text) const {
    std::vector<int> columns;
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
        columns.push_back(c);
    }
    return RowHoldsIn(dataRow, text, columns);
}

int DataSetModel::ModelRow(int dataRow) const {
    if (!filtered_) {
        return dataRow >= 0 && dataRow < rows_ ? dataRow : -1;
    }
    // Binary search relies on shown_ being ascending: with {2,5,9}, data row 5 gives 1 and data
    // row 6 gives -1.
    auto it = std::lower_bound(shown_.begin(), shown_.end(), dataRow);
    return it != shown_.end() && *it == dataRow ? static_cast<int>(it - shown_.begin()) : -1;
}

bool DataSetModel::Inserting() const {
    return link_.Active() && link_.DataSet()->State() == dsInsert;
}

// Changes shown_ without notifying the view, so each caller wraps it in a model reset.
void DataSetModel::MatchRows() {
    shown_.clear();
    const int rows = DataSetRows();
    const int current = CurrentDataRow();
    std::vector<int> columns;
    for (int c = 0; c < static_cast<int>(columns_.size()); ++c) {
        // Columns that cannot hold the filter text are never read, which saves one data set call
        // per row for each such column.
        if (ColumnMayHold(c, filter_)) {
            columns.push_back(c);
        }
    }
    for (int r = 0; r < rows; ++r) {
        // The current row is kept even when it does not match, so the cursor always stays among
        // the shown rows.
        if (r == current || RowHoldsIn(r, filter_, columns)) {
            shown_.push_back(r);
        }
    }
    // Recorded so that SyncRows can see a row count or insert state that differs from the last
    // match.
    matchedRows_ = rows;
    matchedInserting_ = Inserting();
}

void DataSetModel::SetFilter(const QString& text) {
    // A reset, since any row may appear or vanish; clearing the filter also frees shown_'s memory.
    beginResetModel();
    filter_ = text;
    filtered_ = !text.isEmpty();
    if (filtered_) {
        MatchRows();
        rows_ = static_cast<int>(shown_.size());
    } else {
        shown_.clear();
        shown_.shrink_to_fit();
        rows_ = DataSetRows();
    }
    endResetModel();
}

int DataSetModel::ShowRow(int dataRow) {
    if (!filtered_) {
        return ModelRow(dataRow);
    }
    // Checked against the data set's rows, because rows_ counts only the shown rows while
    // filtered.
    if (dataRow < 0 || dataRow >= DataSetRows()) {
        return -1;
    }
    auto it = std::lower_bound(shown_.begin(), shown_.end(), dataRow);
    const int at = static_cast<int>(it - shown_.begin());
    // With shown_ {2,9}, data row 5 goes in at 1, giving {2,5,9}, and 1 is returned. A row already
    // shown returns its place without notifying.
    if (it == shown_.end() || *it != dataRow) {
        beginInsertRows(QModelIndex(), at, at);
        shown_.insert(it, dataRow);
        rows_ = static_cast<int>(shown_.size());
        endInsertRows();
    }
    return at;
}

void DataSetModel::LeaveOut(int dataRow) {
    if (!filtered_) {
        return;
    }
    // A row that is not shown is left alone; the removal is told to the view as that single model
    // row.
    auto it = std::lower_bound(shown_.begin(), shown_.end(), dataRow);
    if (it == shown_.end() || *it != dataRow) {
        return;
    }
    const int at = static_cast<int>(it - shown_.begin());
    beginRemoveRows(QModelIndex(), at, at);
    shown_.erase(it);
    rows_ = static_cast<int>(shown_.size());
    endRemoveRows();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !link_.Active()) {
        return {};
    }
    // Numeric columns align right and the others left, both centred vertically.
    if (role == Qt::TextAlignmentRole) {
        size_t column = static_cast<size_t>(index.column());
        bool numeric = column < columns_.size() && columns_[column].numeric;
        return QVariant::fromValue(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
    }
    const bool check = role == Qt::CheckStateRole && IsBooleanColumn(index.column());
    if (role != Qt::DisplayRole && role != Qt::EditRole && !check) {
        return {};
    }
    // The model row goes through DataRow first, so a filtered row reads the right data set row.
    const std::string text = DataText(DataRow(index.row()), index.column());
    if (check) {
        // Empty text, a null value, paints partly checked; any text other than "True" paints
        // unchecked.
        if (text.empty()) {
            return Qt::PartiallyChecked;
        }
        return text == "True" ? Qt::Checked : Qt::Unchecked;
    }
    return AnsiToQString(text);
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (orientation == Qt::Horizontal) {
        if (section < 0 || static_cast<size_t>(section) >= columns_.size()) {
            return {};
        }
        return columns_[static_cast<size_t>(section)].title;
    }
    // Only the current row gets a mark, and the data set's state picks which one.
    if (DataRow(section) != CurrentDataRow()) {
        return QString();
    }
    switch (link_.DataSet()->State()) {
        case dsEdit:
            return kEditMark;
        case dsInsert:
            return kInsertMark;
        default:
            return kCurrentMark;
    }
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    TADODataSet* dataSet = link_.DataSet();
    // A cell is editable only when the data set can be modified and the field of that column can
    // be edited as text; columns past the field count never are.
    if (dataSet && dataSet->CanModify() && index.column() < dataSet->FieldCount() &&
        dataSet->Fields(index.column()).CanEditAsText()) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

// Columns follow the fields in order, and none are kept while closed. A filter survives and is
// matched again against the new columns.
void DataSetModel::Rebuild() {
    beginResetModel();
    columns_.clear();
    if (link_.Active()) {
        TADODataSet* dataSet = link_.DataSet();
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            const TField& field = dataSet->Fields(i);
            columns_.push_back({AnsiToQString(field.FieldName()), field.IsNumeric(),
                                field.TextKind() == TFieldTextKind::Boolean, field.TextKind()});
        }
    }
    if (filtered_) {
        MatchRows();
        rows_ = static_cast<int>(shown_.size());
    } else {
        rows_ = DataSetRows();
    }
    endResetModel();
}

void DataSetModel::SyncRows() {
    if (filtered_) {
        // Rows that came or went moved the rows after them: the shown ones are found anew.
        if (DataSetRows() != matchedRows_ || Inserting() != matchedInserting_) {
            beginResetModel();
            MatchRows();
            rows_ = static_cast<int>(shown_.size());
            endResetModel();
        }
        return;
    }
    int rows = DataSetRows();
    // Rows change at the end: with rows_ 10 and 12 data set rows, rows 10..11 are inserted; with
    // 8, rows 8..9 are removed.
    if (rows > rows_) {
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows(QModelIndex(), rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
}
