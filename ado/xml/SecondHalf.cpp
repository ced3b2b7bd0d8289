// The second thread of a large data section (see SecondHalf in RowReader.h).

#include <algorithm>
#include <new>
#include <system_error>

#include "ado/xml/RowReader.h"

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
        // Should the first thread give up before it meets this one, what this one gave back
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

void RowReader::StartSecondHalf(std::string_view content, size_t from, const RowsetLayout& layout) {
    for (const auto& child : layout.Children) {
        if (child) {
            // Chapters' child rows come through the parser, one element at a time.
            return;
        }
    }
    // A row start a little past the middle: a line's first tag that scans as a plain row.
    ScannedTag tag;
    size_t at = from + (content.size() - from) / 2;
    size_t start = std::string_view::npos;
    XmlInput::Cursor cursor;
    const std::string_view whole = content;
    if (input_.Lazy()) {
        // Text read as the readers get to it: the second's starts here.
        cursor = input_.OpenCursor(at, input_.Text().size());
        if (!input_.Fill(cursor, at + 2 * input_.Window())) {
            return;
        }
        content = content.substr(0, std::min(content.size(), input_.FilledEnd(cursor)));
    }
    for (int tries = 0; tries < 64 && start == std::string_view::npos; ++tries) {
        const size_t line = content.find('\n', at);
        if (line == std::string_view::npos) {
            return;
        }
        at = TagScanner::SkipSpace(content, line + 1);
        if (at < content.size() && content[at] == '<' &&
            TagScanner::Scan(content, at, tag, attributes_, expected_) &&
            tag.Type == ScannedTag::Kind::Empty && IsRowName(tag.Name, layout)) {
            start = at;
        }
    }
    if (start == std::string_view::npos) {
        return;
    }
    auto second = std::make_unique<SecondHalf>(input_, ns_);
    for (const FieldDef& field : layout.Target->Fields()) {
        second->rows.AddField(field);
    }
    second->layout.Target = &second->rows;
    second->layout.ElementName = layout.ElementName;
    second->layout.AttributeNames = layout.AttributeNames;
    second->layout.ColumnByName = layout.ColumnByName;
    second->layout.Children.resize(layout.Children.size());
    second->content = whole;
    second->reader.contentEnd_ = whole.size();
    second->reader.cursor_ = cursor;
    second->start = start;
    second->stop = start;
    second->reader.SetExpected(second->layout);
    SecondHalf* half = second.get();
    try {
        half->thread = std::thread([half, content] {
            // This thread's faults are the first's to tell.
            XmlInput::PlacesUnwantedOnThisThread();
            try {
                half->stop =
                    half->reader.ScanPlainRows(content, half->start, half->layout, half->count);
            } catch (const std::bad_alloc&) {
                // The first thread reads the section alone (and reports the memory if it
                // must): this one may have given back text before the row it failed in.
                half->failed = true;
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: one thread reads it all.
        return;
    }
    second_ = std::move(second);
}

bool RowReader::MeetSecondHalf(size_t& pos, std::string_view& content, const RowsetLayout& layout,
                               RowStatus status) {
    if (!second_ || second_->met || pos < second_->start) {
        return true;
    }
    SecondHalf& half = *second_;
    half.thread.join();
    half.met = true;
    if (pos != half.start || half.failed || half.reader.lazyFailed_) {
        gaveUpBeforeSecond_ = true;
        return false;
    }
    // The second's text moves over as it is; its records are copied a block at a time, each
    // freed once copied, so the two never stand whole side by side.
    layout.Target->AppendStoredRows(half.rows, status);
    pos = half.stop;
    contentEnd_ = half.content.size();
    cursor_ = half.reader.cursor_;
    Reach(content);
    // The text from here on was the second's to give back; this thread goes on in its region
    // (its own ends before the second's start).
    region_ = half.reader.region_;
    nextRelease_ = half.reader.nextRelease_;
    rowsFromSecondThread_ = half.count;
    return true;
}

}  // namespace row_reader
