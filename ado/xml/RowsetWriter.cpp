/*
 * Writes a Rowset as an ADO persisted XML document: a fixed header, a schema built recursively
 * from the fields, then rs:data with the rows. NameColumns works out each rowset's written column
 * names once, and both the schema and the row writing read from that Names tree. A rowset with no
 * chapters and no pending changes, at or above the row threshold and not counted for UTF-16, has
 * its rows formatted in chunks on several threads. Each thread has its own Writer, and
 * OrderedChunks hands the blocks to the real output in order. Every other rowset is written on one
 * pass in row order: plain rows and rs:update pairs first, then grouped rs:insert and rs:delete
 * sections. Save builds the text in a string (UTF-16 is converted from UTF-8 afterwards), while
 * SaveFile streams into an AtomicFile that is committed only after a successful write.
 */
#include "ado/xml/RowsetWriter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_set>

#include "ado/model/FieldRules.h"
#include "ado/model/TextForms.h"
#include "ado/xml/OrderedChunks.h"
#include "ado/xml/ValueFormat.h"
#include "ado/xml/XmlOutput.h"
#include "base/AtomicFile.h"
#include "base/Text.h"
#include "base/WorkerPool.h"

namespace {

// Every document opens with these exact bytes, so the s, dt, rs and z prefixes used everywhere
// below are bound here. Write closes the schema, data and root elements itself.
constexpr std::string_view kHeader =
    "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\r\n"
    "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\r\n"
    "\txmlns:rs='urn:schemas-microsoft-com:rowset'\r\n"
    "\txmlns:z='#RowsetSchema'>\r\n"
    "<s:Schema id='RowsetSchema'>\r\n";

// A plain name is an ASCII letter or underscore followed by letters, digits or underscores. For
// example "Order_2" passes, while "2nd", "first name" and the empty string fail.
bool IsPlainName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (!letter(name[0])) {
        return false;
    }
    for (char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9')) {
            return false;
        }
    }
    return true;
}

// How the rows of one rowset spell its columns, and its child rowsets' spellings.
struct Names {
    // The name each column is declared under in the schema and written under as a row attribute.
    std::vector<std::string> written;
    // Each column's written name joined with "='", padded for XmlOutput::AttributeInPlace.
    std::vector<std::string> heads;
    // Each column's cell form, looked up once rather than per cell.
    std::vector<CellForm> forms;
    // True when the written name is a "c" alias rather than the field's own name; AttributeType
    // then also writes rs:name with the real name.
    std::vector<bool> aliased;
    // Indexed by column like the other vectors; an entry is non-null only for fields that have a
    // Child rowset.
    std::vector<std::unique_ptr<Names>> children;
};

// ADO writes a column under its own name when that is a plain identifier not used before in
// the rowset, else as "c" and its zero-based index.
std::unique_ptr<Names> NameColumns(const Rowset& rowset) {
    auto names = std::make_unique<Names>();
    std::unordered_set<std::string> used;
    for (size_t i = 0; i < rowset.FieldCount(); ++i) {
        const FieldDef& field = rowset.Field(i);
        std::string written = field.Name;
        bool aliased = false;
        // Example: for fields "id", "id", "c1", the first keeps "id" and the duplicate becomes
        // "c1". Because "c1" is then taken, the third field becomes "c2".
        if (!IsPlainName(written) || used.count(written) != 0) {
            written.assign(1, 'c');
            written += std::to_string(i);
            aliased = true;
            // A real column may already be called like the alias; keep names unique.
            while (used.count(written) != 0) {
                written += "_";
            }
        }
        used.insert(written);
        // The padded head feeds AttributeInPlace; Value trims XmlOutput::kHeadPadding from it to
        // get the in-place prefix.
        names->heads.push_back(XmlOutput::PaddedHead(written));
        names->written.push_back(written);
        names->forms.push_back(FormOf(field.Type));
        names->aliased.push_back(aliased);
        // Each chapter's child rowset gets its own name table, so aliases are unique per level,
        // not across the whole hierarchy.
        names->children.push_back(field.Child ? NameColumns(*field.Child) : nullptr);
    }
    return names;
}

struct TypeText {
    std::string_view type;
    std::string_view dbtype;
};

// How the schema declares a type; a type no rowset stores is declared a plain string.
TypeText TypeTextOf(DataTypeEnum type) {
    const DataTypeInfo* info = FindDataType(type);
    // With no info, dbtype is empty, so AttributeType writes dt:type='string' and leaves rs:dbtype
    // out.
    return info != nullptr ? TypeText{info->DtType, info->DbType} : TypeText{"string", {}};
}

// Returned by Row when Value reports a cell with no text form. The callers then drop everything
// written so far.
AdoResult CannotSave(const FieldDef& field) {
    return AdoResult::Failure(AdoError::MultipleStepErrors,
                              "column '" + field.Name +
                                  "': NaN, an infinity, a date out of range or a variant "
                                  "without a text form cannot be saved");
}

enum class RowKind {
    Plain,
    // A pending insert: null columns listed in rs:forcenull.
    Insert,
    // The new row of an rs:update: only assigned columns, nulls in rs:forcenull.
    Changes,
};

// Holds scratch buffers (number_, text_, forced_) that are reused across cells and rows. One
// Writer therefore serves one thread, which is why each formatting thread gets its own
// ChunkWriter.
class Writer {
  public:
    explicit Writer(XmlOutput& out, const SaveOptions& options = {})
        : out_(out), options_(options) {}

    AdoResult Write(const Rowset& rowset);
    // The stored rows [from, to) of a rowset without pending changes, as rs:data holds them.
    AdoResult PlainRows(const Rowset& rowset, const Names& names, RowId from, RowId to);

  private:
    AdoResult PlainRowsOnThreads(const Rowset& rowset, const Names& names, unsigned threads);
    void ElementType(const Rowset& rowset, const Names& names, int depth, std::string_view name);
    void AttributeType(const FieldDef& field, const Names& names, size_t column, int depth);
    AdoResult Row(const Rowset& rowset, const Names& names, const RowStore& store, RowId record,
                  RowId row, int depth, std::string_view element, RowKind kind);
    // False when the value has no text form (see CannotSave).
    bool Value(const FieldDef& field, CellForm form, const RowStore& store, RowId record,
               const RowStore::RecordView& cells, size_t column, const Names& names,
               int continuation);

    XmlOutput& out_;
    SaveOptions options_;
    char number_[ValueFormat::kBufferSize];
    std::string text_;
    std::string forced_;
};

// Declares one rowset as an s:ElementType. A chapter column with a child rowset becomes a nested
// ElementType one level deeper, named by that column's written name; every other column becomes an
// AttributeType.
void Writer::ElementType(const Rowset& rowset, const Names& names, int depth,
                         std::string_view name) {
    const RowsetInfo& info = rowset.Info();
    out_.OpenTag(depth, "s:ElementType");
    out_.Attribute("name", name, depth);
    out_.Attribute("content", "eltOnly", depth, true);
    if (info.CommandTimeout) {
        out_.Attribute("rs:CommandTimeout", *info.CommandTimeout, depth);
    }
    if (info.Updatable) {
        out_.Attribute("rs:updatable", "true", depth, true);
    }
    if (info.ReshapeName) {
        out_.Attribute("rs:ReshapeName", *info.ReshapeName, depth);
    }
    if (info.Relation) {
        const std::string_view bytes(reinterpret_cast<const char*>(info.Relation->data()),
                                     info.Relation->size());
        out_.HexAttribute("rs:relation", bytes, depth, 108);
    }
    out_.CloseTag(false);
    for (size_t i = 0; i < rowset.FieldCount(); ++i) {
        const FieldDef& field = rowset.Field(i);
        // A chapter column without a Child is declared like an ordinary column.
        if (field.Type == adChapter && field.Child) {
            ElementType(*field.Child, *names.children[i], depth + 1, names.written[i]);
        } else {
            AttributeType(field, names, i, depth + 1);
        }
    }
    out_.Line(depth + 1, "<s:extends type='rs:rowbase'/>");
    out_.Line(depth, "</s:ElementType>");
}

// The second tag, s:datatype, is nested inside s:AttributeType and self-closed; the flags and
// optional attributes are written in this fixed order.
void Writer::AttributeType(const FieldDef& field, const Names& names, size_t column, int depth) {
    const int more = depth + 1;
    out_.OpenTag(depth, "s:AttributeType");
    out_.Attribute("name", names.written[column], more);
    if (names.aliased[column]) {
        out_.Attribute("rs:name", field.Name, more);
    }
    // rs:number is one-based: column 0 is written as 1.
    const size_t n = ValueFormat::UInt64(column + 1, number_);
    out_.Attribute("rs:number", std::string_view(number_, n), more, true);
    auto flag = [&](FieldAttributeEnum bit, std::string_view name) {
        if (field.Has(bit)) {
            out_.Attribute(name, "true", more, true);
        }
    };
    auto optional = [&](const std::optional<std::string>& value, std::string_view name) {
        if (value) {
            out_.Attribute(name, *value, more);
        }
    };
    flag(adFldRowVersion, "rs:rowver");
    flag(adFldCacheDeferred, "rs:cachedeferred");
    flag(adFldRowID, "rs:rowid");
    flag(adFldIsNullable, "rs:nullable");
    flag(adFldMayDefer, "rs:maydefer");
    flag(adFldUpdatable, "rs:write");
    flag(adFldUnknownUpdatable, "rs:writeunknown");
    optional(field.Xml.Calculation, "rs:calculation");
    optional(field.Xml.BaseCatalog, "rs:basecatalog");
    optional(field.Xml.BaseSchema, "rs:baseschema");
    optional(field.Xml.BaseTable, "rs:basetable");
    optional(field.Xml.BaseColumn, "rs:basecolumn");
    flag(adFldKeyColumn, "rs:keycolumn");
    if (field.Xml.Hidden) {
        out_.Attribute("rs:hidden", "true", more, true);
    }
    if (field.Xml.AutoIncrement) {
        out_.Attribute("rs:autoincrement", "true", more, true);
    }
    out_.CloseTag(false);

    const TypeText type = TypeTextOf(field.Type);
    out_.OpenTag(more, "s:datatype");
    out_.Attribute("dt:type", type.type, more, true);
    if (!type.dbtype.empty()) {
        out_.Attribute("rs:dbtype", type.dbtype, more, true);
    }
    // maxLength is never written for variant columns, even when the schema had one.
    if (field.Xml.HasMaxLength && field.Type != adVariant) {
        const size_t len = ValueFormat::UInt64(field.MaxLength, number_);
        out_.Attribute("dt:maxLength", std::string_view(number_, len), more, true);
    }
    if (field.Xml.HasScale) {
        const size_t len = ValueFormat::UInt64(field.NumericScale, number_);
        out_.Attribute("rs:scale", std::string_view(number_, len), more, true);
    }
    if (field.Xml.HasPrecision) {
        const size_t len = ValueFormat::UInt64(field.Precision, number_);
        out_.Attribute("rs:precision", std::string_view(number_, len), more, true);
    }
    flag(adFldFixed, "rs:fixedlength");
    flag(adFldLong, "rs:long");
    // Only the non-default case is written: an absent rs:maybenull stands for a column that may be
    // null.
    if (!field.Has(adFldMayBeNull)) {
        out_.Attribute("rs:maybenull", "false", more, true);
    }
    out_.CloseTag(true);
    out_.Line(depth, "</s:AttributeType>");
}

// Returns false only when ValueFormat could not give the cell a text form. Any partial attribute
// written is then discarded with the rest of the document by the callers.
bool Writer::Value(const FieldDef& field, CellForm form, const RowStore& store, RowId record,
                   const RowStore::RecordView& cells, size_t column, const Names& names,
                   int continuation) {
    const std::string& head = names.heads[column];
    // The in-place prefix is the padded head minus its padding, so the name and "='" are copied in
    // one go.
    const std::string_view inPlace(head.data(), head.size() - XmlOutput::kHeadPadding);
    const std::string_view name = names.written[column];
    switch (form) {
        case CellForm::Binary:
            out_.HexAttribute(name, cells.Text(column), continuation);
            return true;
        case CellForm::Text: {
            // Straight from the arena, escaped on the way out.
            const std::string_view text = cells.Text(column);
            // Six output bytes are reserved per input byte as the bound on escaped length. If
            // AttributeInPlace declines, the ordinary Attribute call escapes the same text.
            if (!out_.AttributeInPlace(inPlace, 6 * text.size(), continuation,
                                       [text](char* at) { return XmlOutput::Escape(text, at); })) {
                out_.Attribute(name, text, continuation);
            }
            return true;
        }
        case CellForm::Decimal:
        case CellForm::Guid:
        case CellForm::Variant:
        case CellForm::Chapter:
            // ValueFormat::Cell leaves its text in text_, which is reused for each such cell.
            if (!ValueFormat::Cell(field, store, record, column, text_)) {
                return false;
            }
            // Only variants can carry characters that need escaping.
            out_.Attribute(name, text_, continuation, form != CellForm::Variant);
            return true;
        default: {
            // Numbers, dates and Booleans format straight into the output.
            bool formatted = true;
            // ValueFormat::Fixed returns 0 for a value without a text form (see CannotSave). The
            // lambda carries that out through formatted, since AttributeInPlace only reports
            // whether it wrote in place.
            const bool written = out_.AttributeInPlace(
                inPlace, ValueFormat::kBufferSize, continuation, [&](char* at) {
                    const size_t n = ValueFormat::Fixed(form, cells, column, at);
                    formatted = n != 0;
                    return at + n;
                });
            if (!written) {
                const size_t n = ValueFormat::Fixed(form, cells, column, number_);
                formatted = n != 0;
                out_.Attribute(name, std::string_view(number_, n), continuation, true);
            }
            return formatted;
        }
    }
}

// Writes one row element with its attributes. When the rowset has chapter columns, the tag stays
// open and each chapter's child rows are written recursively inside it, and the element is then
// closed.
AdoResult Writer::Row(const Rowset& rowset, const Names& names, const RowStore& store, RowId record,
                      RowId row, int depth, std::string_view element, RowKind kind) {
    const int more = depth + 1;
    out_.OpenTag(depth, element);
    const RowStore::RecordView cells = store.View(record);
    if (cells.Flags() & Rowset::kDuplicateRow) {
        out_.Attribute("rs:duplicate", "true", more, true);
    }
    // Child rows written later in this call clear and reuse forced_, but this row's list has
    // already been written out by then.
    forced_.clear();
    bool hasChapters = false;
    for (size_t i = 0; i < rowset.FieldCount(); ++i) {
        const FieldDef& field = rowset.Field(i);
        if (field.Type == adChapter) {
            hasChapters = true;
            continue;
        }
        // An rs:update's new row carries only the columns assigned since the original, so
        // unassigned columns are skipped entirely.
        if (kind == RowKind::Changes && !rowset.IsAssigned(row, i)) {
            continue;
        }
        // ADO writes zero-length binary exactly as a null, so a reader cannot tell them apart.
        const CellForm form = names.forms[i];
        const bool null = cells.IsNull(i);
        const bool empty = form == CellForm::Binary && !null && cells.Text(i).empty();
        // A plain row simply omits these attributes. Insert and Changes rows also list them, so a
        // row with a null "a" and an empty binary "b" gets rs:forcenull='a b'.
        if (null || empty) {
            if (kind != RowKind::Plain) {
                if (!forced_.empty()) {
                    forced_.push_back(' ');
                }
                forced_ += names.written[i];
            }
            continue;
        }
        // An empty variant is neither written nor listed in rs:forcenull.
        if (form == CellForm::Variant && cells.Get<VariantCell>(i).Vt == VT_EMPTY) {
            continue;
        }
        if (!Value(field, form, store, record, cells, i, names, more)) {
            return CannotSave(field);
        }
    }
    if (!forced_.empty()) {
        out_.Attribute("rs:forcenull", forced_, more);
    }
    // A row without chapter columns is a self-closed element.
    if (!hasChapters) {
        out_.CloseTag(true);
        return AdoResult::Success();
    }
    out_.CloseTag(false);
    for (size_t i = 0; i < rowset.FieldCount(); ++i) {
        const FieldDef& field = rowset.Field(i);
        if (field.Type != adChapter || !field.Child) {
            continue;
        }
        const Rowset& child = *field.Child;
        // Child rows come from the child's current store, are always written as Plain, use the
        // chapter column's written name as their element, and sit one level deeper.
        for (RowId childRow : rowset.ChapterRows(row, i)) {
            if (AdoResult r = Row(child, *names.children[i], child.Current(), childRow, childRow,
                                  more, names.written[i], RowKind::Plain);
                !r) {
                return r;
            }
        }
    }
    out_.EndTag(depth, element);
    return AdoResult::Success();
}

// One thread's writer of chunks: its own counts and scratch, its output written straight
// into the block of the chunk it is given.
struct ChunkWriter {
    // The sink accepts and drops everything, because each chunk's bytes go into the block given by
    // WriteInto instead.
    XmlOutput out{[](const char*, size_t) { return true; }, false};
    Writer writer{out};
    // The first chunk in order this thread failed, which may not be the last it took.
    AdoResult failure;
    // SIZE_MAX means this thread has not failed on any chunk yet.
    size_t failedChunk = SIZE_MAX;
};

// Writes only Unchanged rows, at depth 1, as the rs:data section holds them.
AdoResult Writer::PlainRows(const Rowset& rowset, const Names& names, RowId from, RowId to) {
    const RowStore& current = rowset.Current();
    for (RowId row = from; row < to; ++row) {
        if (rowset.Status(row) != RowStatus::Unchanged) {
            continue;
        }
        if (AdoResult r = Row(rowset, names, current, row, row, 1, "z:row", RowKind::Plain); !r) {
            return r;
        }
    }
    return AdoResult::Success();
}

AdoResult Writer::PlainRowsOnThreads(const Rowset& rowset, const Names& names, unsigned threads) {
    const size_t stored = rowset.StoredCount();
    const size_t chunkRows = std::max<size_t>(1, options_.ChunkRows);
    // Ceiling division: 2500 stored rows in chunks of 1000 give 3 chunks, covering rows [0,1000),
    // [1000,2000) and [2000,2500).
    const size_t chunks = (stored + chunkRows - 1) / chunkRows;
    std::vector<ChunkWriter> writers(threads);
    // The largest chunk so far, a little more, is what a block starts with.
    std::atomic<size_t> largest{0};
    const auto format = [&](size_t chunk, unsigned thread, OutputBlock& bytes) {
        ChunkWriter& w = writers[thread];
        const auto from = static_cast<RowId>(chunk * chunkRows);
        const auto to = static_cast<RowId>(std::min(stored, (chunk + 1) * chunkRows));
        AdoResult r;
        try {
            // The size is only a hint, so relaxed loads and stores are enough. If largest is 8000,
            // the next block starts at 8000 + 1000 = 9000 bytes.
            const size_t expected = largest.load(std::memory_order_relaxed);
            w.out.WriteInto(bytes, expected + expected / 8);
            r = w.writer.PlainRows(rowset, names, from, to);
            w.out.Finish();
            if (bytes.Size > expected) {
                largest.store(bytes.Size, std::memory_order_relaxed);
            }
        } catch (const std::bad_alloc&) {
            r = AdoResult::OutOfMemory("the document does not fit in memory");
        }
        if (!r) {
            // A thread may fail on several chunks; keeping the lowest index lets the caller match
            // it against the delivered count.
            if (chunk < w.failedChunk) {
                w.failure = std::move(r);
                w.failedChunk = chunk;
            }
            return false;
        }
        return true;
    };
    const auto deliver = [this](const OutputBlock& bytes) {
        out_.Pass(bytes);
        return !out_.Failed();
    };
    // The returned count is compared below with a failed chunk's index: a failure is reported when
    // its chunk is the one at that count.
    const size_t delivered = OrderedChunks::Run(chunks, threads, format, deliver);
    for (ChunkWriter& w : writers) {
        // The first chunk in order that failed decides, as it would on one thread.
        if (w.failedChunk == delivered) {
            return std::move(w.failure);
        }
    }
    // Everything went out, or the destination refused it, which the caller learns from it.
    return AdoResult::Success();
}

// The threads a plain save of `stored` rows is formatted on: none of its own below the
// threshold, else the cores to use, no more than there are chunks.
unsigned FormattingThreads(const SaveOptions& options, size_t stored) {
    // Below ThreadsFromRows, 0 sends Write down its single-threaded path.
    if (stored < options.ThreadsFromRows) {
        return 0;
    }
    const size_t wanted = options.Threads != 0
                              ? options.Threads
                              : std::min<size_t>(WorkerPool::Cores(), SaveOptions::kMaxThreads);
    const size_t chunks = (stored + std::max<size_t>(1, options.ChunkRows) - 1) /
                          std::max<size_t>(1, options.ChunkRows);
    // Example: 2500 rows, ChunkRows 1000 and Threads 4 give min(4, 3) = 3 threads. A ChunkRows of
    // 0 counts as 1, and the result is never below 1.
    return static_cast<unsigned>(std::max<size_t>(1, std::min(wanted, chunks)));
}

AdoResult Writer::Write(const Rowset& rowset) {
    bool hierarchical = false;
    for (const FieldDef& field : rowset.Fields()) {
        hierarchical = hierarchical || field.Type == adChapter;
    }
    // Both a chapter column and a pending change anywhere in the rowset refuse the save before any
    // byte is written.
    if (hierarchical && rowset.HasPendingChanges()) {
        return AdoResult::Failure(AdoError::MultipleStepErrors,
                                  "a hierarchical recordset with pending changes cannot be saved");
    }
    const std::unique_ptr<Names> names = NameColumns(rowset);
    out_.Raw(kHeader);
    ElementType(rowset, *names, 1, rowset.Info().ElementName);
    out_.Raw("</s:Schema>\r\n<rs:data>\r\n");

    const RowStore& current = rowset.Current();
    const size_t stored = rowset.StoredCount();
    const unsigned threads = FormattingThreads(options_, stored);
    // Threads are used only for a flat rowset with no pending changes, whose output is not counted
    // for UTF-16, and when FormattingThreads gave a nonzero count.
    if (!hierarchical && !rowset.HasPendingChanges() && !out_.CountsUtf16() && threads != 0) {
        if (AdoResult r = PlainRowsOnThreads(rowset, *names, threads); !r) {
            return r;
        }
        out_.Raw("</rs:data>\r\n</xml>");
        return AdoResult::Success();
    }
    bool anyInserted = false;
    bool anyDeleted = false;
    // In this pass, unchanged rows and rs:update pairs go out in row order. Inserted and deleted
    // rows are only noted here and are written after the loop in their own sections; discarded
    // rows are never written.
    for (RowId row = 0; row < stored; ++row) {
        AdoResult r = AdoResult::Success();
        switch (rowset.Status(row)) {
            case RowStatus::Unchanged:
                r = Row(rowset, *names, current, row, row, 1, "z:row", RowKind::Plain);
                break;
            case RowStatus::Modified: {
                out_.Line(1, "<rs:update>");
                out_.Line(2, "<rs:original>");
                // The original values come from the Originals store when the row has an entry
                // there, else from its current values.
                const auto original = rowset.OriginalOf(row);
                r = original ? Row(rowset, *names, rowset.Originals(), *original, row, 3, "z:row",
                                   RowKind::Plain)
                             : Row(rowset, *names, current, row, row, 3, "z:row", RowKind::Plain);
                if (!r) {
                    return r;
                }
                out_.Line(2, "</rs:original>");
                // The new row is written with RowKind::Changes, so only assigned columns appear,
                // and nulls among them are listed in rs:forcenull.
                r = Row(rowset, *names, current, row, row, 2, "z:row", RowKind::Changes);
                out_.Line(1, "</rs:update>");
                break;
            }
            case RowStatus::Inserted:
                anyInserted = true;
                break;
            case RowStatus::Deleted:
                anyDeleted = true;
                break;
            case RowStatus::Discarded:
                break;
        }
        if (!r) {
            return r;
        }
    }
    if (anyInserted) {
        out_.Line(1, "<rs:insert>");
        for (RowId row = 0; row < stored; ++row) {
            if (rowset.Status(row) == RowStatus::Inserted) {
                if (AdoResult r =
                        Row(rowset, *names, current, row, row, 2, "z:row", RowKind::Insert);
                    !r) {
                    return r;
                }
            }
        }
        out_.Line(1, "</rs:insert>");
    }
    if (anyDeleted) {
        out_.Line(1, "<rs:delete>");
        for (RowId row = 0; row < stored; ++row) {
            if (rowset.Status(row) != RowStatus::Deleted) {
                continue;
            }
            // A deleted row is written with its original values where they exist, as a plain row.
            const auto original = rowset.OriginalOf(row);
            AdoResult r = original
                              ? Row(rowset, *names, rowset.Originals(), *original, row, 2, "z:row",
                                    RowKind::Plain)
                              : Row(rowset, *names, current, row, row, 2, "z:row", RowKind::Plain);
            if (!r) {
                return r;
            }
        }
        out_.Line(1, "</rs:delete>");
    }
    out_.Raw("</rs:data>\r\n</xml>");
    return AdoResult::Success();
}

// UTF-8 document to UTF-16 with a byte-order mark.
std::string ToUtf16(std::string_view utf8, bool bigEndian) {
    // A byte-order mark comes first, then each UTF-16 code unit as two bytes. For example, U+00E9
    // is written E9 00 in little endian and 00 E9 in big endian.
    const std::u16string wide = Utf8ToUtf16(utf8);
    std::string out;
    out.reserve(2 + wide.size() * 2);
    out.append(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
    for (char16_t u : wide) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

// The document in UTF-8, appended straight to `out`; a failure takes back what was
// appended. `utf16Counting`: wrap lines as the UTF-16 form of the document needs.
AdoResult WriteUtf8(const Rowset& rowset, std::string& out, bool utf16Counting,
                    const SaveOptions& options) {
    // The size before writing is the rollback point: on a failure or an exception, out is cut back
    // to it, so the caller's earlier content survives.
    const size_t before = out.size();
    XmlOutput output(
        [&out](const char* data, size_t size) {
            out.append(data, size);
            return true;
        },
        utf16Counting);
    Writer writer(output, options);
    AdoResult r;
    try {
        r = writer.Write(rowset);
    } catch (...) {
        out.resize(before);
        throw;
    }
    if (!r) {
        out.resize(before);
        return r;
    }
    // Finish runs only after a successful write.
    output.Finish();
    return AdoResult::Success();
}

}  // namespace

// For UTF-16, the UTF-8 text is built in its own string with line wrapping counted for UTF-16,
// then converted and appended. The caller's string therefore only grows when the whole document
// succeeds.
AdoResult RowsetWriter::Save(const Rowset& rowset, std::string& out, XmlEncoding encoding,
                             const SaveOptions& options) try {
    if (encoding != XmlEncoding::Utf8) {
        std::string document;
        if (AdoResult r = WriteUtf8(rowset, document, true, options); !r) {
            return r;
        }
        out.append(ToUtf16(document, encoding == XmlEncoding::Utf16BE));
        return AdoResult::Success();
    }
    return WriteUtf8(rowset, out, false, options);
} catch (const std::bad_alloc&) {
    return AdoResult::OutOfMemory("the document does not fit in memory");
}

AdoResult RowsetWriter::SaveFile(const Rowset& rowset, const std::string& path,
                                 XmlEncoding encoding, const SaveOptions& options) try {
    AtomicFile file;
    if (!file.Open(path)) {
        // A destination that is not writable maps to WriteFile; every other open fault maps to
        // OpeningFile.
        return AdoResult::Failure(file.LastFault() == AtomicFile::Fault::NotWritable
                                      ? AdoError::WriteFile
                                      : AdoError::OpeningFile,
                                  file.Error());
    }
    auto commit = [&file] {
        return file.Commit() ? AdoResult::Success()
                             : AdoResult::Failure(AdoError::WriteFile, file.Error());
    };
    // UTF-16 needs the whole UTF-8 text before converting, so it is built in memory by Save and
    // written to the file at once.
    if (encoding != XmlEncoding::Utf8) {
        std::string document;
        if (AdoResult r = Save(rowset, document, encoding, options); !r) {
            return r;
        }
        file.Write(document.data(), document.size());
        return commit();
    }
    // UTF-8 goes straight to the file as it is produced. When Write fails, the function returns
    // without commit.
    XmlOutput output([&file](const char* data, size_t size) { return file.Write(data, size); },
                     false);
    Writer writer(output, options);
    if (AdoResult r = writer.Write(rowset); !r) {
        return r;
    }
    output.Finish();
    return commit();
} catch (const std::bad_alloc&) {
    // The new file goes with `file`; the destination is untouched.
    return AdoResult::OutOfMemory("the document does not fit in memory");
}
