#pragma once
// Reading and writing class registration files (the format is described in ComRegistry.h).
// Private to the runtime.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "com/ComRegistry.h"

// What a library path in a file may be: relative and inside the file's folder (files beside
// the executable), or absolute (the per-user registry).
enum class LibraryRule { InsideFolder, Absolute };

// A class or line that was skipped, and why.
struct RegistrationRefusal {
    // 1 for the file's first line.
    size_t Line = 0;
    std::string Reason;
    // What the skipped class said it was, where it said it: empty, or nullopt, when it did
    // not (or the line belonged to no class).
    std::u16string ProgId;
    std::optional<CLSID> Clsid;
};

struct RegistrationContents {
    // False when the text does not start with the format line: nothing in it counts.
    bool Recognised = false;
    // False when some class or line was skipped as unreadable.
    bool Clean = true;
    std::vector<ComClassEntry> Entries;
    // The line of each entry's Library key, in the order of Entries.
    std::vector<size_t> LibraryLines;
    std::vector<RegistrationRefusal> Refusals;
};

inline constexpr std::string_view kRegistrationHeader = "pedidos-comreg 1";
inline constexpr size_t kMaxRegistrationFileSize = 1 << 20;

// Parses registration text; never fails, skipping what it cannot read and saying why in
// Refusals.
[[nodiscard]] RegistrationContents ParseRegistration(std::string_view text, LibraryRule rule);

// Text read or written for a registration file, or why there is none.
struct [[nodiscard]] RegistrationText {
    std::optional<std::string> Text;
    // Why there is no text (names the file or the entry at fault); empty when there is.
    std::string Error;
    // Reading only: the file does not exist (an error too).
    bool Missing = false;

    explicit operator bool() const { return Text.has_value(); }
};

// The file's text; none when it cannot be read or is larger than the format allows.
RegistrationText ReadRegistrationText(const std::string& fileName);

// The file's classes; an unreadable or unrecognised file gives none.
std::vector<ComClassEntry> ReadRegistrationFile(const std::string& fileName, LibraryRule rule);

// The text of a file holding `entries`; none when an entry cannot be written in the format (a
// bad ProgID or library for `rule`).
RegistrationText FormatRegistration(std::span<const ComClassEntry> entries, LibraryRule rule);

bool IsValidProgId(std::u16string_view progId);
bool IsValidLibrary(std::string_view library, LibraryRule rule);

// Replaces `fileName` by `text` as a whole (AtomicFile), so a reader sees the old file or the
// new one, never a part, and a killed writer leaves nothing behind. The reason on failure,
// empty on success.
[[nodiscard]] std::string WriteFileAtomically(const std::string& fileName, std::string_view text);
