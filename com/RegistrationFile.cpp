/*
 * Turns registration text into class entries and back again. ParseRegistration splits the text
 * into lines and checks the header line. It then gathers each [ProgID] section's CLSID and Library
 * keys into a PendingClass, which Finish checks and moves either into Entries (with its Library
 * line) or into Refusals. Only the first fault of a class is kept, so a skipped class gives
 * exactly one refusal. ReadRegistrationText loads a file under a size cap and turns each read
 * fault into a message, ReadRegistrationFile chains it with the parser, and FormatRegistration and
 * WriteFileAtomically produce and store the text the parser reads.
 */
#include "com/RegistrationFile.h"

#include <cstring>
#include <sstream>

#include "base/AtomicFile.h"
#include "base/InputFile.h"
#include "base/QuotedInput.h"
#include "base/Text.h"

namespace {

// Only spaces and tabs count as blanks here; a trailing '\r' has already been cut when the lines
// were split. An all-blank string gives an empty view, e.g. "  a b\t" becomes "a b" and " \t"
// becomes "".
std::string_view TrimBlanks(std::string_view s) {
    size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return {};
    }
    size_t end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

// Folds only ASCII a..z by subtracting 32, so "clsid" matches "CLSID". Any other byte, including
// UTF-8 bytes above 0x7F, must match exactly.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

// Reads the bytes as unsigned char so that UTF-8 bytes above 0x7F are not taken for control
// characters, as a negative plain char would be.
bool HasControlCharacter(std::string_view s) {
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

// A class being read: what its lines gave so far.
struct PendingClass {
    std::u16string progId;
    // Stays nullopt until a CLSID line; a CLSID line that does not parse also leaves nullopt here.
    std::optional<CLSID> clsid;
    // Set by any Library line, even one with an empty value, so "given but empty" and "not given"
    // are told apart.
    std::optional<std::string> library;
    // The line of its section and of its Library key.
    size_t line = 0;
    size_t libraryLine = 0;
    // Why the class cannot be used, from its first bad line; empty while it can.
    std::string refusal;
    size_t refusalLine = 0;
};

// Only the first fault is recorded; later calls do nothing, so refusalLine always points at the
// earliest bad line of the class.
void Spoil(PendingClass& pending, size_t line, std::string why) {
    if (pending.refusal.empty()) {
        pending.refusal = std::move(why);
        pending.refusalLine = line;
    }
}

std::optional<CLSID> ParseClsid(std::string_view text) {
    std::u16string wide = Utf8ToUtf16(text);
    CLSID clsid{};
    if (FAILED(CLSIDFromString(wide.c_str(), &clsid))) {
        return std::nullopt;
    }
    return clsid;
}

// 39 holds the 38 characters of a braced GUID plus the terminator.
std::string ClsidText(REFCLSID clsid) {
    OLECHAR text[39];
    StringFromGUID2(clsid, text, 39);
    return Utf16ToUtf8(text);
}

// Folds the finished class into `out`; false when it had to be skipped, with the reason
// among the refusals.
bool Finish(PendingClass& pending, LibraryRule rule, RegistrationContents& out) {
    // The completeness checks run only when no line has spoiled the class. Their order (CLSID,
    // then Library, then the library rule) decides which single reason is reported.
    if (pending.refusal.empty()) {
        if (!pending.clsid) {
            Spoil(pending, pending.line, "the class has no CLSID line");
        } else if (!pending.library) {
            Spoil(pending, pending.line, "the class has no Library line");
        } else if (!IsValidLibrary(*pending.library, rule)) {
            // A library that breaks the rule is reported at its Library line, not at the section
            // line.
            Spoil(pending, pending.libraryLine,
                  "the library " + QuotedInput(*pending.library) + " " +
                      (rule == LibraryRule::Absolute
                           ? "is not an absolute path"
                           : "is not a plain path inside the file's folder (absolute, or "
                             "with an empty, '.' or '..' part)"));
        }
    }
    // A usable class has both clsid and library set, because either one missing spoils it above.
    const bool usable = pending.refusal.empty();
    if (usable) {
        out.Entries.push_back({std::move(pending.progId), *pending.clsid, *pending.library});
        // Pushed alongside the entry so that LibraryLines stays parallel to Entries.
        out.LibraryLines.push_back(pending.libraryLine);
    } else {
        // The refusal carries whatever ProgID and CLSID the class gave, which may be empty or
        // nullopt.
        out.Refusals.push_back({pending.refusalLine, std::move(pending.refusal),
                                std::move(pending.progId), pending.clsid});
    }
    // Resets all fields for the next section; the caller then sets its line.
    pending = PendingClass{};
    return usable;
}

}  // namespace

// Brackets are refused because they delimit the [ProgID] section line. FormatRegistration applies
// the same check, so a ProgID it writes also passes on reading.
bool IsValidProgId(std::u16string_view progId) {
    if (progId.empty()) {
        return false;
    }
    for (char16_t c : progId) {
        if (c < 0x20 || c == 0x7F || c == u'[' || c == u']') {
            return false;
        }
    }
    return true;
}

// For example, "lib/x.so" passes InsideFolder, while "lib//x.so", "lib/", "./x", "a/../b" and
// "/abs" fail it. Absolute accepts any non-empty, control-free path that starts with '/'.
bool IsValidLibrary(std::string_view library, LibraryRule rule) {
    if (library.empty() || HasControlCharacter(library)) {
        return false;
    }
    if (rule == LibraryRule::Absolute) {
        return library.front() == '/';
    }
    if (library.front() == '/') {
        return false;
    }
    // Every part of the path must be a real name, so the file cannot lead outside the
    // folder ("..") or hide where it leads (".", empty parts).
    size_t start = 0;
    // Using <= lets a trailing slash yield one last, empty part: for "a/", start reaches 2 == size
    // and the empty part is refused.
    while (start <= library.size()) {
        size_t slash = library.find('/', start);
        std::string_view part = library.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

RegistrationContents ParseRegistration(std::string_view text, LibraryRule rule) {
    RegistrationContents out;
    std::vector<std::string_view> lines;
    size_t start = 0;
    // Splits on '\n' and drops a '\r' before it, so LF and CRLF text read alike. A final newline
    // adds no empty line, because the loop stops once start reaches the size: "h\nx\n" gives two
    // lines.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        start = end + 1;
    }
    // The first line must equal the header exactly. Empty text or any other first line makes the
    // whole text unrecognised and unclean, with no entries and no refusals.
    if (lines.empty() || lines.front() != kRegistrationHeader) {
        out.Recognised = false;
        out.Clean = false;
        return out;
    }
    out.Recognised = true;
    PendingClass pending;
    bool inClass = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        // Line numbers start at 1; lines[0] is the header, so lines[i] is line i + 1.
        const size_t number = i + 1;
        std::string_view line = lines[i];
        std::string_view trimmed = TrimBlanks(line);
        if (trimmed.empty() || trimmed.front() == '#') {
            continue;
        }
        // A section line first finishes the previous class. Even a malformed section starts a new
        // class, so its key lines spoil that class instead of each being refused as outside any
        // section.
        if (trimmed.front() == '[') {
            if (inClass && !Finish(pending, rule, out)) {
                out.Clean = false;
            }
            inClass = true;
            pending.line = number;
            // The size check refuses "[]"; a lone "[" already fails the ']' test because its last
            // character is '['.
            if (trimmed.back() != ']' || trimmed.size() < 3) {
                Spoil(pending, number, "the line is not a [ProgID] section");
                continue;
            }
            pending.progId = Utf8ToUtf16(trimmed.substr(1, trimmed.size() - 2));
            if (!IsValidProgId(pending.progId)) {
                Spoil(pending, number, "the ProgID holds brackets or control characters");
            }
            continue;
        }
        // The line is split at its first '=', so a value may itself hold '='. Searching the
        // untrimmed line finds the same '=' as the trimmed one would.
        size_t equals = line.find('=');
        if (!inClass || equals == std::string_view::npos) {
            // A line outside any class is skipped alone; inside one it spoils that class.
            out.Clean = false;
            if (inClass) {
                Spoil(pending, number,
                      "the line is neither a comment, a [ProgID] section nor Key=Value");
            } else {
                out.Refusals.push_back(
                    {number, "the line is outside any [ProgID] section", {}, {}});
            }
            continue;
        }
        std::string_view key = TrimBlanks(line.substr(0, equals));
        std::string_view value = TrimBlanks(line.substr(equals + 1));
        // Keys are matched ignoring ASCII case; unknown keys are ignored without spoiling the
        // class.
        if (EqualsAsciiNoCase(key, "CLSID")) {
            std::optional<CLSID> clsid = ParseClsid(value);
            if (pending.clsid) {
                Spoil(pending, number, "CLSID is given twice");
            } else if (!clsid) {
                Spoil(pending, number, QuotedInput(value) + " is not a class identifier in braces");
            }
            // Takes the result of the latest CLSID line, nullopt when it did not parse; that is
            // what a refusal then reports.
            pending.clsid = clsid;
        } else if (EqualsAsciiNoCase(key, "Library")) {
            if (pending.library) {
                Spoil(pending, number, "Library is given twice");
            }
            // On a repeated Library key, the last value and its line are the ones kept.
            pending.library = std::string(value);
            pending.libraryLine = number;
        }
    }
    // The last section has no following section line to finish it, so it is finished here.
    if (inClass && !Finish(pending, rule, out)) {
        out.Clean = false;
    }
    return out;
}

RegistrationText ReadRegistrationText(const std::string& fileName) {
    InputFile reader;
    RegistrationText result;
    result.Text = InputFile::ReadText(fileName, kMaxRegistrationFileSize, reader);
    if (result.Text) {
        return result;
    }
    // Missing is set only for an absent file; that case still gets an error message from the
    // default branch.
    result.Missing = reader.LastFault() == InputFile::Fault::Missing;
    switch (reader.LastFault()) {
        case InputFile::Fault::TooLarge:
            // 1 MiB is kMaxRegistrationFileSize, 1 << 20 bytes.
            result.Error = fileName + " is larger than a registration file may be (1 MiB)";
            break;
        case InputFile::Fault::NotAFile:
            result.Error = reader.Describe();
            break;
        case InputFile::Fault::CannotRead:
            result.Error = "cannot read " + fileName + ": " + std::strerror(reader.Errno());
            break;
        default:
            result.Error = "cannot open " + fileName + ": " + std::strerror(reader.Errno());
            break;
    }
    return result;
}

// Any read failure, a missing file included, gives no entries, and the parser's refusals are
// dropped.
std::vector<ComClassEntry> ReadRegistrationFile(const std::string& fileName, LibraryRule rule) {
    const RegistrationText read = ReadRegistrationText(fileName);
    if (!read) {
        return {};
    }
    return ParseRegistration(*read.Text, rule).Entries;
}

// Stops at the first bad entry, returning an Error and no Text; entries before it are not written
// either.
RegistrationText FormatRegistration(std::span<const ComClassEntry> entries, LibraryRule rule) {
    RegistrationText result;
    std::ostringstream out;
    out << kRegistrationHeader << '\n';
    for (const ComClassEntry& e : entries) {
        if (!IsValidProgId(e.ProgId)) {
            result.Error = "the ProgID " + QuotedInput(Utf16ToUtf8(e.ProgId)) +
                           " is empty or holds brackets or control characters";
            return result;
        }
        // The parser trims values, so a library with blanks at its ends would read back different;
        // such a library is refused.
        if (!IsValidLibrary(e.Library, rule) || TrimBlanks(e.Library) != e.Library) {
            result.Error = "the library " + QuotedInput(e.Library) + " of " +
                           QuotedInput(Utf16ToUtf8(e.ProgId)) +
                           (rule == LibraryRule::Absolute
                                ? " is not an absolute path"
                                : " is not a plain path inside the registration file's folder");
            return result;
        }
        // Each entry becomes three lines, "[ProgID]", "CLSID={...}" and "Library=path", which
        // ParseRegistration reads back.
        out << '[' << Utf16ToUtf8(e.ProgId) << "]\nCLSID=" << ClsidText(e.Clsid)
            << "\nLibrary=" << e.Library << '\n';
    }
    result.Text = out.str();
    return result;
}

std::string WriteFileAtomically(const std::string& fileName, std::string_view text) {
    AtomicFile file;
    if (file.Open(fileName)) {
        // A refused write is reported by Commit.
        file.Write(text.data(), text.size());
        if (file.Commit()) {
            return {};
        }
    }
    return file.Error();
}
