/*
 * Keeps a grid's row changes as QUndoStack commands that replay through ReplayRowChange on the
 * bound data set. Record files each change under one shared handle per record, collecting the
 * changes into a single step between BeginStep and EndStep. Each Command replays its entries
 * through ReplayAll, which rolls back a partly replayed step and keeps the error. Step then moves
 * the stack's index back with replaying skipped and rethrows that error.
 */
#include "db/GridUndo.h"

#include <exception>

#include <QUndoCommand>

#include "db/ADODataSet.h"
#include "db/ChangeJournal.h"

namespace {

// A bookmark as a key: the recordset's bookmarks are numbers naming a record for its life.
double KeyOf(const OleVariant& bookmark) {
    // Every bookmark that cannot become a double gets the key -1.
    OleVariant number;
    if (FAILED(VariantChangeType(number.Ptr(), bookmark.Ptr(), 0, VT_R8))) {
        return -1;
    }
    return number.Raw().dblVal;
}

}  // namespace

// One step on the stack. Its changes are already made when it is pushed, so the first redo,
// which QUndoStack runs on a push, does nothing.
class GridUndo::Command : public QUndoCommand {
  public:
    Command(GridUndo& owner, const QString& text, std::vector<Entry> entries)
        : QUndoCommand(text), owner_(owner), entries_(std::move(entries)) {}

    void undo() override { Replay(false); }
    void redo() override {
        if (!done_) {
            done_ = true;
            return;
        }
        Replay(true);
    }

  private:
    void Replay(bool redo) {
        if (!owner_.skipReplay_) {
            owner_.ReplayAll(entries_, redo);
        }
    }

    GridUndo& owner_;
    std::vector<Entry> entries_;
    bool done_ = false;
};

GridUndo::GridUndo() {
    stack_.setUndoLimit(kUndoLimit);
}

GridUndo::~GridUndo() = default;

void GridUndo::Reset(TADODataSet* dataSet) {
    stack_.clear();
    rows_.clear();
    step_.clear();
    stepDepth_ = 0;
    dataSet_ = dataSet;
}

std::shared_ptr<GridUndo::RowRef> GridUndo::RowOf(const OleVariant& bookmark) {
    // One handle per record: every entry naming the same bookmark shares it, so a new bookmark
    // given by a replay reaches them all.
    std::shared_ptr<RowRef>& row = rows_[KeyOf(bookmark)];
    if (!row) {
        row = std::make_shared<RowRef>(RowRef{bookmark});
    }
    return row;
}

void GridUndo::Record(const TRowChange& change) {
    // Changes made by a replay would otherwise be recorded as new steps.
    if (replaying_ || !dataSet_) {
        return;
    }
    Entry entry{change, RowOf(change.bookmark)};
    if (stepDepth_ > 0) {
        step_.push_back(std::move(entry));
        return;
    }
    const QString text = change.kind == TRowChange::Kind::Edited  ? QStringLiteral("Editar fila")
                         : change.kind == TRowChange::Kind::Added ? QStringLiteral("Agregar fila")
                                                                  : QStringLiteral("Eliminar fila");
    std::vector<Entry> entries;
    entries.push_back(std::move(entry));
    Push(text, std::move(entries));
}

void GridUndo::BeginStep(const QString& text) {
    // Only the outermost BeginStep names the step and starts it empty; inner calls only count
    // depth.
    if (stepDepth_++ == 0) {
        stepText_ = text;
        step_.clear();
    }
}

void GridUndo::EndStep() {
    if (stepDepth_ == 0 || --stepDepth_ > 0) {
        return;
    }
    // A step with no changes pushes nothing.
    if (!step_.empty()) {
        Push(stepText_, std::move(step_));
    }
    step_.clear();
}

void GridUndo::DiscardStep() {
    if (stepDepth_ == 0 || --stepDepth_ > 0) {
        return;
    }
    step_.clear();
}

void GridUndo::Push(const QString& text, std::vector<Entry> entries) {
    stack_.push(new Command(*this, text, std::move(entries)));
}

void GridUndo::Replay(Entry& entry, bool redo) {
    const double before = KeyOf(entry.row->bookmark);
    // The handle holds the record's latest bookmark, which may differ from the one first recorded.
    entry.change.bookmark = entry.row->bookmark;
    ReplayRowChange(*dataSet_, entry.change, redo);
    const double after = KeyOf(entry.change.bookmark);
    // Example: a deleted row recorded at bookmark 7 and undone comes back as bookmark 12, and the
    // handle moves from key 7 to key 12.
    if (after != before) {
        entry.row->bookmark = entry.change.bookmark;
        rows_.erase(before);
        rows_[after] = entry.row;
    }
}

void GridUndo::ReplayAll(std::vector<Entry>& entries, bool redo) {
    replaying_ = true;
    // The grid catches up once, not once a row.
    dataSet_->DisableControls();
    size_t done = 0;
    try {
        for (; done < entries.size(); ++done) {
            // Undo walks the entries last first: with 3 entries it replays 2, 1 and then 0.
            Replay(entries[redo ? done : entries.size() - 1 - done], redo);
        }
    } catch (...) {
        // Kept rather than thrown, so the stack's undo or redo returns and Step can set the index
        // back.
        failure_ = std::make_unique<std::exception_ptr>(std::current_exception());
        try {
            // What this step already replayed goes back, the last first.
            while (done > 0) {
                --done;
                // Each entry already replayed goes the other way, the most recent first. If
                // undoing entry 0 of three fails, entry 1 is redone and then entry 2.
                Replay(entries[redo ? done : entries.size() - 1 - done], !redo);
            }
        } catch (...) {
            // The first refusal is the one to report.
        }
    }
    // Reached on every path, because the catch takes every exception.
    dataSet_->EnableControls();
    replaying_ = false;
}

void GridUndo::Undo() {
    Step(false);
}

void GridUndo::Redo() {
    Step(true);
}

void GridUndo::Step(bool redo) {
    if (!dataSet_ || !(redo ? stack_.canRedo() : stack_.canUndo())) {
        return;
    }
    redo ? stack_.redo() : stack_.undo();
    if (failure_) {
        const std::exception_ptr failure = *failure_;
        failure_.reset();
        // The stack moved past the step; it goes back without replaying anything.
        skipReplay_ = true;
        // This opposite move would replay the step back; skipReplay_ makes it move only the index.
        redo ? stack_.undo() : stack_.redo();
        skipReplay_ = false;
        std::rethrow_exception(failure);
    }
}
