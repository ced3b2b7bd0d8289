#pragma once
// Which of the window's data sets hold rows that nothing has kept since they changed: a row
// posted or deleted, or a row being typed, after the data set was last saved by "&Grabar
// datos", loaded, bound to new structures or passed to a submission the service accepted.
// The window asks before a close loses such rows, and keeps a recovery copy while there
// are any.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TADODataSet;
class TDataSource;

class UnsavedChanges {
  public:
    UnsavedChanges();
    ~UnsavedChanges();
    UnsavedChanges(const UnsavedChanges&) = delete;
    UnsavedChanges& operator=(const UnsavedChanges&) = delete;

    // Follows the data set of `source` from now on, counting what it holds now as kept.
    void Watch(TDataSource* source);

    // Runs on the window's thread each time a watched data set has posted or deleted rows,
    // and each time what is kept changed (MarkKept, MarkAllKept, MarkRecovered).
    std::function<void()> OnChanged;

    // What `dataSet` holds now is kept (saved, loaded, freshly bound, accepted).
    void MarkKept(const TADODataSet* dataSet);
    void MarkAllKept();
    // What `dataSet` holds now came from a recovery copy: none of it is kept.
    void MarkRecovered(const TADODataSet* dataSet);

    // True when an open data set holds rows changed since they were kept, or a row being
    // typed whose text differs from what it showed. Text typed in a cell editor is handed to
    // its row first, as leaving the grid does; text the field refuses counts as a change.
    bool Pending();
    // The same, for the posted rows only: what a recovery copy would hold.
    bool PostedPending() const;

  private:
    class Watcher;
    struct Entry {
        std::unique_ptr<Watcher> watcher;
        uint64_t keptAt = 0;
        bool recovered = false;
    };
    void Changed() const;
    const TADODataSet* DataSetOf(const Entry& entry) const;
    std::vector<Entry> entries_;
};
