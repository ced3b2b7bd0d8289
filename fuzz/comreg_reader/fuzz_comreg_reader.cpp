// Feeds arbitrary text to the class registration file reader, under both library rules.
// Every class it accepts must be one the writer can write, and what the writer writes must
// read back as the same classes with nothing refused; every refusal names a line of the text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "com/RegistrationFile.h"

namespace {

void Check(std::string_view text, LibraryRule rule) {
    const RegistrationContents contents = ParseRegistration(text, rule);
    if (contents.Entries.size() != contents.LibraryLines.size()) {
        __builtin_trap();
    }
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const RegistrationRefusal& refusal : contents.Refusals) {
        if (refusal.Line < 2 || refusal.Line > lines || refusal.Reason.empty()) {
            __builtin_trap();
        }
    }
    if (!contents.Recognised && !contents.Entries.empty()) {
        __builtin_trap();
    }
    const RegistrationText written = FormatRegistration(contents.Entries, rule);
    if (!written) {
        __builtin_trap();
    }
    const RegistrationContents again = ParseRegistration(*written.Text, rule);
    if (!again.Recognised || !again.Clean || !again.Refusals.empty() ||
        again.Entries.size() != contents.Entries.size()) {
        __builtin_trap();
    }
    for (size_t i = 0; i < again.Entries.size(); ++i) {
        const ComClassEntry& a = contents.Entries[i];
        const ComClassEntry& b = again.Entries[i];
        if (a.ProgId != b.ProgId || !(a.Clsid == b.Clsid) || a.Library != b.Library) {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check(text, LibraryRule::InsideFolder);
    Check(text, LibraryRule::Absolute);
    return 0;
}
