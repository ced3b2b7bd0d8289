#pragma once
// GridUndo: the undo and redo of one grid, on Qt's undo stack. Every row change its data set
// tells (RowChange.h) is a step of its own: a posted edit, a posted new row, a deleted row;
// the changes between BeginStep and EndStep (a paste, a fill, a block deleted) are one step.
// Undo takes a step's changes back, the last first, by the records' bookmarks; Redo makes
// them again. A record that comes back as a new one (a deleted row undone, an added row
// redone) gets a new bookmark, and every step that names it follows it there.
//
// The stack is cleared whenever the data set closes, opens or is bound again, since its
// bookmarks then name other records. Taking a step back that the recordset refuses takes
// back what that step had already undone, leaves the stack where it was and raises the
// recordset's error.

#include <memory>
#include <unordered_map>
#include <vector>

#include <QString>
#include <QUndoStack>

#include "db/RowChange.h"

class TADODataSet;

class GridUndo {
  public:
    // The steps kept: at least this many can be undone.
    static constexpr int kUndoLimit = 1000;

    // Holds a step open over work that may end in a refusal or an error: unless kept, the
    // step is dropped when the scope ends (the work took its own changes back).
    class Scope {
      public:
        Scope(GridUndo& undo, const QString& text) : undo_(undo) { undo_.BeginStep(text); }
        ~Scope() {
            if (!kept_) {
                undo_.DiscardStep();
            }
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        void Keep() {
            kept_ = true;
            undo_.EndStep();
        }

      private:
        GridUndo& undo_;
        bool kept_ = false;
    };

    GridUndo();
    ~GridUndo();
    GridUndo(const GridUndo&) = delete;
    GridUndo& operator=(const GridUndo&) = delete;

    // Forgets every step; later changes are of `dataSet` (nullptr: none).
    void Reset(TADODataSet* dataSet);
    // A row change heard from the data set; ignored while a step is being undone or redone.
    void Record(const TRowChange& change);

    // The changes until EndStep are one step, named `text`. Steps do not nest: an inner
    // BeginStep joins the outer one.
    void BeginStep(const QString& text);
    void EndStep();
    // Ends the step without keeping it (its changes were taken back).
    void DiscardStep();

    bool CanUndo() const { return stack_.canUndo(); }
    bool CanRedo() const { return stack_.canRedo(); }
    int Count() const { return stack_.count(); }
    // The data set must be browsing. Errors of the recordset propagate (see above).
    void Undo();
    void Redo();

  private:
    class Command;
    struct RowRef {
        OleVariant bookmark;
    };
    struct Entry {
        TRowChange change;
        std::shared_ptr<RowRef> row;
    };

    std::shared_ptr<RowRef> RowOf(const OleVariant& bookmark);
    // Replays one entry and moves its record's handle to the bookmark it now has.
    void Replay(Entry& entry, bool redo);
    // Replays `entries` in the order of `redo`; on a refusal, the ones replayed go back and
    // the error is kept for Undo / Redo to raise.
    void ReplayAll(std::vector<Entry>& entries, bool redo);
    void Push(const QString& text, std::vector<Entry> entries);
    // Undoes (or redoes) the step at the stack's index; a refusal puts the index back.
    void Step(bool redo);

    QUndoStack stack_;
    TADODataSet* dataSet_ = nullptr;
    std::unordered_map<double, std::shared_ptr<RowRef>> rows_;
    bool replaying_ = false;
    int stepDepth_ = 0;
    QString stepText_;
    std::vector<Entry> step_;
    // Set while the stack's index is put back after a refused replay.
    bool skipReplay_ = false;
    std::unique_ptr<std::exception_ptr> failure_;
};
