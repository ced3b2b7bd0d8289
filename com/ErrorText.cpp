// The system's texts for statuses and the program-side check of a status.

#include <cstdio>
#include <string>
#include <string_view>

#include "base/Exception.h"
#include "com/ErrorInfo.h"

namespace {

struct StatusText {
    HRESULT status;
    const char* text;
};

// The system's English texts, as it returns them before the line end is added.
constexpr StatusText kStatusTexts[] = {
    {CO_E_CLASSSTRING, "Invalid class string"},
    {REGDB_E_CLASSNOTREG, "Class not registered"},
    {E_NOINTERFACE, "No such interface supported"},
    {DISP_E_UNKNOWNNAME, "Unknown name."},
    {DISP_E_TYPEMISMATCH, "Type mismatch."},
    {DISP_E_OVERFLOW, "Out of present range."},
    {DISP_E_EXCEPTION, "Exception occurred."},
    {DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
    {DISP_E_PARAMNOTFOUND, "Parameter not found."},
    {DISP_E_MEMBERNOTFOUND, "Member not found."},
    {E_FAIL, "Unspecified error"},
    {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {E_INVALIDARG, "The parameter is incorrect."},
    {CO_E_NOTINITIALIZED, "CoInitialize has not been called."},
    {CO_E_SERVER_EXEC_FAILURE, "Server execution failed"},
    {HRESULT_MOD_NOT_FOUND, "The specified module could not be found."},
    {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class"},
    {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)"},
};

}  // namespace

// Each lookup scans the table in order and returns the first match; a status that is not listed
// gives an empty string, which OleErrorMessage takes as the cue to fall back to the numeric form.
std::string SysErrorText(HRESULT hr) {
    for (const StatusText& entry : kStatusTexts) {
        if (entry.status == hr) {
            return std::string(entry.text) + "\r\n";
        }
    }
    return {};
}

// Walks back from the end, dropping every character at or below a space, full stops and 0x7F, and
// stops at the first other character. For example, "Unknown name.\r\n" becomes "Unknown name".
// Bytes of 0x80 and above end the trim, so multi-byte UTF-8 endings are kept. Empty text stays
// empty.
std::string TrimErrorDescription(std::string_view text) {
    size_t end = text.size();
    while (end > 0) {
        const unsigned char c = static_cast<unsigned char>(text[end - 1]);
        if (c > ' ' && c != '.' && c != 0x7F) {
            break;
        }
        --end;
    }
    return std::string(text.substr(0, end));
}

std::string OleErrorMessage(HRESULT hr) {
    std::string message = TrimErrorDescription(SysErrorText(hr));
    if (message.empty()) {
        // The platform's formatter writes hexadecimal digits in upper case.
        char buffer[32];
        // The width of at least eight digits and the unsigned cast print the status's bits, so a
        // status of 0x80001234 gives "OLE error 80001234". The 32-character buffer holds the
        // ten-character prefix, eight digits and the terminator.
        std::snprintf(buffer, sizeof buffer, "OLE error %.8X", static_cast<unsigned>(hr));
        message = buffer;
    }
    return message;
}

// Only failing statuses throw; success statuses, including non-zero ones, return without effect.
// The exception carries both the text and the status.
void OleCheck(HRESULT hr) {
    if (FAILED(hr)) {
        throw EOleSysError(OleErrorMessage(hr), hr);
    }
}
