/*
 * Passes snapshots from the window's thread to a writer thread through one slot, job_, guarded by
 * mutex_ and signalled by changed_. The single-shot timer calls Take, and Queue places its pieces
 * in the slot, replacing any job still waiting there. Write empties the slot, marks busy_, writes
 * outside the lock, then clears busy_ and notifies. WaitIdle returns once the slot is empty and
 * busy_ is false.
 */
#include "app/RecoveryCopy.h"

#include <cstdio>
#include <utility>

#include "ado/RecordsetCalls.h"
#include "base/Exception.h"
#include "base/Files.h"
#include "com/Activation.h"

RecoveryCopy::RecoveryCopy(TakeSnapshots take, std::chrono::milliseconds delay)
    : take_(std::move(take)) {
    timer_.setSingleShot(true);
    timer_.setInterval(delay);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Take(); });
    writer_ = std::thread([this] { Write(); });
}

RecoveryCopy::~RecoveryCopy() {
    timer_.stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The writer finishes the job in hand and then stops. A job still waiting in the slot at
        // that moment is not written.
        stop_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

void RecoveryCopy::RowsPosted() {
    // Not restarted by later rows: a steady typist still gets a copy every delay.
    if (!timer_.isActive()) {
        timer_.start();
    }
}

void RecoveryCopy::Flush() {
    if (timer_.isActive()) {
        timer_.stop();
        // A copy is taken here only when one is due, so a Flush with nothing posted just waits for
        // the writer.
        Take();
    }
    WaitIdle();
}

void RecoveryCopy::Remove(const std::vector<std::string>& fileNames) {
    // Stopping the timer keeps a due copy from rewriting the files after they are removed. A
    // waiting copy is replaced by the removal.
    timer_.stop();
    std::vector<Piece> pieces;
    for (const std::string& name : fileNames) {
        pieces.push_back({name, nullptr});
    }
    Queue(std::move(pieces));
    WaitIdle();
}

void RecoveryCopy::Take() {
    std::vector<Piece> pieces;
    try {
        pieces = take_();
    } catch (const Exception& e) {
        std::fprintf(stderr, "pedidos: no se pudo copiar los pedidos para recuperarlos (%s)\n",
                     e.Message.c_str());
        return;
    }
    Queue(std::move(pieces));
}

void RecoveryCopy::Queue(std::vector<Piece> pieces) {
    std::vector<Piece> replaced;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (job_) {
            // The replaced job's snapshots are destroyed when this function returns, after the
            // lock is released.
            replaced = std::move(*job_);  // released here, outside the lock
        }
        job_ = std::move(pieces);
    }
    changed_.notify_all();
}

void RecoveryCopy::WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !job_ && !busy_; });
}

void RecoveryCopy::Write() {
    // The writer thread initializes COM because the recordset saves made from it are COM calls.
    CoInitialize(nullptr);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return job_.has_value() || stop_; });
        // A wake-up without a job can only come from stop_.
        if (!job_) {
            break;
        }
        std::vector<Piece> pieces = std::move(*job_);
        job_.reset();
        busy_ = true;
        lock.unlock();
        for (Piece& piece : pieces) {
            try {
                if (piece.Snapshot) {
                    RecordsetSave(piece.Snapshot.Get(), piece.FileName, adPersistXML);
                } else if (FileExists(piece.FileName)) {
                    DeleteFile(piece.FileName);
                }
            } catch (const Exception& e) {
                std::fprintf(stderr, "pedidos: no se pudo escribir %s (%s)\n",
                             piece.FileName.c_str(), e.Message.c_str());
            }
            // Releasing the snapshot here keeps it from outliving the write in the writer's local
            // vector.
            piece.Snapshot = nullptr;  // the snapshot is the writer's alone: it goes here
        }
        lock.lock();
        busy_ = false;
        changed_.notify_all();
        if (stop_) {
            break;
        }
    }
    lock.unlock();
    CoUninitialize();
}
