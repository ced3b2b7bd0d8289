// The later runs of a large data section (see LaterRun in RowReader.h).

#include <algorithm>
#include <new>

#include "ado/xml/RowReader.h"
#include "base/WorkerPool.h"

namespace row_reader {

size_t RowReader::ScanPlainRows(std::string_view content, size_t pos, const RowsetLayout& layout,
                                size_t& rows) {
    ScannedTag tag;
    // Counted here and told once: `rows` lies beside what the first thread reads for every
    // row, and a write to it each row would take that memory from the first thread's cache.
    size_t count = 0;
    const auto told = [&](size_t at) {
        rows = count;
        return at;
    };
    if (input_.CanRefill()) {
        // Should the first thread give up before it meets this run, what this one gave back
        // is read again for it.
        OpenRegion(pos);
    }
    Reach(content);
    while (true) {
        if (!SkipSpaceAhead(pos, content)) {
            return told(pos);
        }
        ReleaseBefore(pos);
        const size_t quickStart = pos;
        if (AdoResult quick; pos < content.size() && content[pos] == '<' &&
                             QuickRow(content, pos, layout, RowStatus::Unchanged, quick)) {
            if (!quick) {
                // Back to the row's start: the first thread reads it and reports it.
                return told(quickStart);
            }
            ++count;
            continue;
        }
        if (pos >= content.size() || content[pos] != '<' ||
            !TagScanner::Scan(content, pos, tag, attributes_, expected_) ||
            tag.Type != ScannedTag::Kind::Empty || !IsRowName(tag.Name, layout)) {
            return told(pos);
        }
        const RowId row = layout.Target->AppendStoredRow(RowStatus::Unchanged);
        if (!StoreRow(attributes_, tag.Name.data(), layout, row, RowMode::Full, 0)) {
            return told(pos);
        }
        ++count;
        pos = tag.End;
    }
}

std::unique_ptr<LaterRun> RowReader::FindRun(std::string_view content, size_t at,
                                             const RowsetLayout& layout) {
    ScannedTag tag;
    size_t start = std::string_view::npos;
    XmlInput::Cursor cursor;
    if (input_.Lazy()) {
        // Text read as the readers get to it: the run's starts here.
        cursor = input_.OpenCursor(at, input_.Text().size());
        if (!input_.Fill(cursor, at + 2 * input_.Window())) {
            return nullptr;
        }
        content = content.substr(0, std::min(content.size(), input_.FilledEnd(cursor)));
    }
    for (int tries = 0; tries < 64 && start == std::string_view::npos; ++tries) {
        const size_t line = content.find('\n', at);
        if (line == std::string_view::npos) {
            return nullptr;
        }
        at = TagScanner::SkipSpace(content, line + 1);
        if (at < content.size() && content[at] == '<' &&
            TagScanner::Scan(content, at, tag, attributes_, expected_) &&
            tag.Type == ScannedTag::Kind::Empty && IsRowName(tag.Name, layout)) {
            start = at;
        }
    }
    if (start == std::string_view::npos) {
        return nullptr;
    }
    auto run = std::make_unique<LaterRun>(input_, ns_);
    for (const FieldDef& field : layout.Target->Fields()) {
        run->rows.AddField(field);
    }
    run->layout.Target = &run->rows;
    run->layout.ElementName = layout.ElementName;
    run->layout.AttributeNames = layout.AttributeNames;
    run->layout.ColumnByName = layout.ColumnByName;
    run->layout.Children.resize(layout.Children.size());
    run->reader.cursor_ = cursor;
    run->start = start;
    run->stop = start;
    run->reader.SetExpected(run->layout);
    return run;
}

bool RowReader::Launch(LaterRun& run, size_t end) {
    RowReader& reader = run.reader;
    reader.contentEnd_ = end;
    reader.sectionEnd_ = end;
    reader.cursor_.Limit = std::min(reader.cursor_.Limit, end);
    LaterRun* const at = &run;
    run.launched = WorkerPool::Shared().Post([at] {
        try {
            at->stop = at->reader.ScanPlainRows({}, at->start, at->layout, at->count);
        } catch (const std::bad_alloc&) {
            // The first thread reads the section alone (and reports the memory if it must):
            // this one may have given back text before the row it failed in.
            at->failed = true;
        }
        at->finished.count_down();
    });
    return run.launched;
}

void RowReader::StartLaterRuns(std::string_view content, size_t from, const RowsetLayout& layout,
                               size_t count) {
    for (const auto& child : layout.Children) {
        if (child) {
            // Chapters' child rows come through the parser, one element at a time.
            return;
        }
    }
    // Each run is found from a guess at its share's start, and handed to its thread once the
    // next one's start, where it ends, is known: the threads start while the later runs are
    // still being found.
    const size_t share = (content.size() - from) / count;
    std::unique_ptr<LaterRun> found;
    for (size_t k = 1; k < count; ++k) {
        const size_t at = from + k * share;
        if (found && at <= found->start) {
            continue;
        }
        std::unique_ptr<LaterRun> run = FindRun(content, at, layout);
        if (!run) {
            // The run before it, if any, reads its share too.
            continue;
        }
        if (found) {
            if (!Launch(*found, run->start)) {
                return;
            }
            runs_.push_back(std::move(found));
        }
        found = std::move(run);
    }
    if (found && Launch(*found, content.size())) {
        runs_.push_back(std::move(found));
    }
}

bool RowReader::MeetLaterRuns(size_t& pos, std::string_view& content, const RowsetLayout& layout,
                              RowStatus status) {
    while (nextRun_ < runs_.size() && pos >= runs_[nextRun_]->start) {
        LaterRun& run = *runs_[nextRun_++];
        run.finished.wait();
        if (pos != run.start || run.failed || run.reader.lazyFailed_) {
            gaveUpBeforeLaterRuns_ = true;
            return false;
        }
        // The run's text moves over as it is; its records are copied a block at a time, each
        // freed once copied, so the two never stand whole side by side.
        layout.Target->AppendStoredRows(run.rows, status);
        pos = run.stop;
        cursor_ = run.reader.cursor_;
        contentEnd_ = run.reader.contentEnd_;
        if (nextRun_ == runs_.size()) {
            // The last run there is (a later one may have found no thread): this thread
            // reads on to the section's end.
            contentEnd_ = sectionEnd_;
            cursor_.Limit = std::min(sectionEnd_, input_.Text().size());
        }
        Reach(content);
        // The text from here on was the run's to give back; this thread goes on in its region
        // (its own ends before the run's start).
        region_ = run.reader.region_;
        nextRelease_ = run.reader.nextRelease_;
        rowsFromOtherThreads_ += run.count;
    }
    return true;
}

}  // namespace row_reader
