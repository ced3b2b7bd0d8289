#include "ado/xml/RowsetReader.h"

#include <cstring>
#include <mutex>

#include "ado/xml/DataChunks.h"
#include "ado/xml/DataReader.h"
#include "ado/xml/ReadTrace.h"
#include "ado/xml/SchemaReader.h"
#include "ado/xml/XmlInput.h"
#include "base/HugePages.h"
#include "base/InputFile.h"

namespace {

// The Schema and data elements among the root's children (data after the schema).
struct Sections {
    pugi::xml_node schema;
    pugi::xml_node data;
};

AdoResult FindSections(const XmlInput& input, XmlNamespaces& ns, Sections& out) {
    const pugi::xml_node root = input.Root();
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        const size_t mark = ns.Enter(child, input);
        const auto [space, local] = ns.Element(child.name());
        ns.Leave(mark);
        if (space == XmlNs::Schema && local == "Schema" && !out.schema) {
            out.schema = child;
        } else if (space == XmlNs::Rowset && local == "data" && out.schema && !out.data) {
            out.data = child;
        }
    }
    if (!out.schema) {
        return AdoResult::Failure(AdoError::NotARecordset,
                                  "the document holds no s:Schema of a persisted recordset");
    }
    if (!out.data) {
        return AdoResult::Failure(AdoError::NotARecordset,
                                  "the document holds no rs:data section after its schema");
    }
    return AdoResult::Success();
}

AdoResult ReadSchema(const XmlInput& input, XmlNamespaces& ns, const Sections& sections,
                     Rowset& built, RowsetLayout& layout) {
    if (AdoResult r = SchemaReader::Read(sections.schema, input, ns, built, layout); !r) {
        return r;
    }
    if (built.FieldCount() == 0) {
        return AdoResult::Failure(AdoError::NotARecordset, "the schema defines no columns");
    }
    // Rows then need no look for declarations of their own, which saves a pass over every
    // row's attributes.
    if (input.DeclaresNoNamespaceAfter(input.OffsetOf(sections.data.name()))) {
        ns.Freeze();
    }
    return AdoResult::Success();
}

// The usual path: the document without its data content is parsed first, then the content
// is read from the text: rows straight from it, other elements through the parser, or, when
// an element inside declares namespaces, one run of rows at a time through the parser.
// nullopt when the file is not laid out for it (the text is then still as it was, so the
// caller can parse the whole document). `oneThreadAgain` as DataReader::Scan sets it.
std::optional<AdoResult> LoadWithHead(XmlInput& input, Rowset& built, const ReadOptions& options,
                                      bool& oneThreadAgain) {
    oneThreadAgain = false;
    const std::optional<DataChunks::Split> located =
        input.Lazy() ? DataChunks::Locate(input.Text(), input.HeadEnd(), input.TailFrom())
                     : DataChunks::Locate(input.Text());
    if (!located || !input.ParseHead(located->ContentBegin, located->ContentEnd)) {
        return std::nullopt;
    }
    XmlNamespaces ns;
    ns.Enter(input.Root(), input);
    Sections sections;
    if (!FindSections(input, ns, sections) || sections.data.first_child() ||
        input.OffsetOf(sections.data.name()) != located->ContentBegin - 8) {
        // The literal "<rs:data>" was not the data element the document parses to.
        return std::nullopt;
    }
    RowsetLayout layout;
    if (AdoResult r = ReadSchema(input, ns, sections, built, layout); !r) {
        return r;
    }
    const size_t mark = ns.Enter(sections.data, input);
    if (ns.Frozen()) {
        return DataReader::Scan(input, ns, layout, located->ContentBegin, located->ContentEnd,
                                options, oneThreadAgain);
    }
    if (input.Lazy() || input.Text().size() < 2 * DataChunks::kTargetBytes) {
        // Read whole (as the caller does next), or small enough that one tree costs less
        // than finding the runs.
        return std::nullopt;
    }
    const std::optional<DataChunks::Split> split = DataChunks::Find(input.Text());
    if (!split) {
        return std::nullopt;
    }
    pugi::xml_document run;
    size_t from = split->ContentBegin;
    for (size_t to : split->Ends) {
        if (AdoResult r = input.ParseChunk(from, to, run); !r) {
            return r;
        }
        if (AdoResult r = DataReader::Read(run, input, ns, layout); !r) {
            return r;
        }
        from = to;
    }
    ns.Leave(mark);
    return AdoResult::Success();
}

AdoResult LoadWhole(XmlInput& input, Rowset& built) {
    if (AdoResult r = input.ParseDocument(); !r) {
        return r;
    }
    XmlNamespaces ns;
    ns.Enter(input.Root(), input);
    Sections sections;
    if (AdoResult r = FindSections(input, ns, sections); !r) {
        return r;
    }
    RowsetLayout layout;
    if (AdoResult r = ReadSchema(input, ns, sections, built, layout); !r) {
        return r;
    }
    return DataReader::Read(sections.data, input, ns, layout);
}

enum class Reading { Usual, ByParser };

// `refill` reads the input's bytes again (see XmlInput::SetRefill).
AdoResult LoadBytes(FillablePtr<char> bytes, size_t size, Rowset& out, Reading reading,
                    const ReadOptions& options, XmlInput::Refill refill) {
    if (options.Trace) {
        *options.Trace = ReadTrace();
    }
    XmlInput input;
    if (AdoResult r = input.Decode(std::move(bytes), size, options.ThreadsFrom); !r) {
        return input.Tell(std::move(r));
    }
    input.SetRefill(std::move(refill));
    Rowset built;
    std::optional<AdoResult> r;
    if (reading == Reading::Usual) {
        bool oneThreadAgain = false;
        r = LoadWithHead(input, built, options, oneThreadAgain);
        if (!r && oneThreadAgain) {
            // The threads could not share the section; one reads it all, from the text as it
            // was.
            if (AdoResult restored = input.RestoreAll(); !restored) {
                return restored;
            }
            built = Rowset();
            ReadOptions alone = options;
            alone.ThreadsFrom = static_cast<size_t>(-1);
            r = LoadWithHead(input, built, alone, oneThreadAgain);
        }
    }
    if (!r) {
        // The scan may have given text back before it gave up; the parser needs it all.
        if (AdoResult restored = input.RestoreAll(); !restored) {
            return restored;
        }
        built = Rowset();
        r = LoadWhole(input, built);
    }
    if (!*r) {
        // The one place a failure's line and column are counted.
        return input.Tell(std::move(*r));
    }
    // The parse structures are no longer needed; free them before handing the rows over.
    input.Clear();
    out = std::move(built);
    return AdoResult::Success();
}

// The usual path on text taken in as it is read (XmlInput::DecodeLazily). nullopt for
// anything but a clean load: the caller then reads the whole text, which tells every fault as
// it always has.
std::optional<AdoResult> LoadLazily(size_t size, XmlInput::Refill source, Rowset& out,
                                    const ReadOptions& options) {
    ReadTrace* const trace = options.Trace;
    if (trace) {
        *trace = ReadTrace();
    }
    XmlInput input;
    if (!input.DecodeLazily(size, std::move(source), options.ReadAhead)) {
        return std::nullopt;
    }
    Rowset built;
    bool oneThreadAgain = false;
    const std::optional<AdoResult> r = LoadWithHead(input, built, options, oneThreadAgain);
    if (!r || !*r) {
        return std::nullopt;
    }
    input.Clear();
    out = std::move(built);
    if (trace) {
        trace->AsItWent = true;
    }
    return AdoResult::Success();
}

AdoResult TooLarge(const std::string& what) {
    return AdoResult::Failure(
        AdoError::NotARecordset,
        what + " is larger than " + std::to_string(ReadLimits::kMaxInputBytes) + " bytes");
}

AdoResult LoadCopy(std::string_view bytes, Rowset& out, Reading reading,
                   const ReadOptions& options) try {
    if (options.Trace) {
        *options.Trace = ReadTrace();
    }
    if (bytes.size() > ReadLimits::kMaxInputBytes) {
        return TooLarge("the source");
    }
    const auto copyOut = [bytes](size_t offset, char* to, size_t size) {
        if (offset > bytes.size() || size > bytes.size() - offset) {
            return false;
        }
        std::memcpy(to, bytes.data() + offset, size);
        return true;
    };
    if (reading == Reading::Usual) {
        if (std::optional<AdoResult> r = LoadLazily(bytes.size(), copyOut, out, options)) {
            return *r;
        }
    }
    FillablePtr<char> copy = MakeFillable<char>(bytes.size() + 1);
    if (!bytes.empty()) {
        std::memcpy(copy.get(), bytes.data(), bytes.size());
    }
    return LoadBytes(std::move(copy), bytes.size(), out, reading, options, copyOut);
} catch (const std::bad_alloc&) {
    return AdoResult::OutOfMemory("the recordset does not fit in memory");
}

}  // namespace

AdoResult RowsetReader::Load(std::string_view bytes, Rowset& out, const ReadOptions& options) {
    return LoadCopy(bytes, out, Reading::Usual, options);
}

AdoResult RowsetReader::LoadByParser(std::string_view bytes, Rowset& out) {
    return LoadCopy(bytes, out, Reading::ByParser, ReadOptions());
}

AdoResult RowsetReader::LoadFile(const std::string& path, Rowset& out,
                                 const ReadOptions& options) try {
    if (options.Trace) {
        *options.Trace = ReadTrace();
    }
    InputFile file;
    if (!file.Open(path)) {
        return AdoResult::Failure(AdoError::OpeningFile, file.Describe());
    }
    if (file.Size() > kMaxInputBytes) {
        return TooLarge("'" + path + "'");
    }
    const auto size = static_cast<size_t>(file.Size());
    {
        // The reading threads may fetch their text at once; the file keeps one fault.
        std::mutex fetching;
        Rowset lazily;
        if (LoadLazily(
                size,
                [&file, &fetching, size](size_t offset, char* to, size_t count) {
                    const std::lock_guard<std::mutex> held(fetching);
                    return offset <= size && count <= size - offset &&
                           file.ReadAt(offset, to, count);
                },
                lazily, options) &&
            file.UnchangedSinceOpen()) {
            out = std::move(lazily);
            return AdoResult::Success();
        }
        // Else read whole, at once, as a file written over while it was read in parts may
        // have given parts of two texts.
        if (options.Trace) {
            options.Trace->AsItWent = false;
        }
    }
    // Read straight into the buffer the reader keeps: no zero-filling, no second copy. A file
    // that shrank while it was read gives what it still held.
    FillablePtr<char> bytes = MakeFillable<char>(size + 1);
    size_t done = 0;
    if (!file.Read(bytes.get(), size, done)) {
        return AdoResult::Failure(AdoError::ReadFile, file.Describe());
    }
    return LoadBytes(std::move(bytes), done, out, Reading::Usual, options,
                     [&file, done](size_t offset, char* to, size_t size) {
                         return offset <= done && size <= done - offset &&
                                file.ReadAt(offset, to, size);
                     });
} catch (const std::bad_alloc&) {
    return AdoResult::OutOfMemory("the recordset does not fit in memory");
}
