#pragma once
// The recovery copy: while the window's data sets hold posted rows that nothing has kept, a
// copy of them sits in the program's folder, so that a crash or a kill loses at most the row
// being typed. It never holds up typing: the rows posted in a moment are copied together a
// short while after the first of them, on the window's thread and as a snapshot of the
// rows in memory (ado/RecordsetSnapshot.h), and a thread of its own writes the snapshot's
// files, each replaced whole (the recordset's own atomic save). A newer copy waiting for
// the writer replaces an older one that has not started.
//
// A failed write is told on the program's error output and leaves the previous copy as it
// was; the next posted row tries again.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QTimer>

#include "ado/Recordset.h"
#include "com/ComPtr.h"

class RecoveryCopy {
  public:
    // One file of the copy: its full name, and the snapshot to write there; nil removes the
    // file instead (a data set that is closed has nothing to copy).
    struct Piece {
        std::string FileName;
        ComPtr<_Recordset> Snapshot;
    };
    // Takes the snapshots, on the window's thread. May raise; the copy is then skipped.
    using TakeSnapshots = std::function<std::vector<Piece>()>;

    RecoveryCopy(TakeSnapshots take, std::chrono::milliseconds delay);
    // Lets the writer finish the copy it is writing and stops it; the files stay, as after a
    // kill, for the next run to offer.
    ~RecoveryCopy();
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;

    // Rows were posted: a copy is taken once the delay has passed since the first posted row
    // that no copy holds yet.
    void RowsPosted();
    // Takes the copy now when one is due, and returns once the writer has written it.
    void Flush();
    // Forgets a copy that is due and removes `fileNames`, returning once they are gone.
    void Remove(const std::vector<std::string>& fileNames);

  private:
    void Take();
    void Queue(std::vector<Piece> pieces);
    void WaitIdle();
    void Write();

    TakeSnapshots take_;
    QTimer timer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::vector<Piece>> job_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread writer_;
};
