#pragma once
// Rich error information across the automation boundary (the thread's current error
// object), the system's texts for statuses, and the program-side check that turns a failed
// status into an error of the general class.

#include <string>
#include <string_view>

#include "com/Unknown.h"

struct IErrorInfo : IUnknown {
    static constexpr IID Iid{
        0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

    virtual HRESULT GetGUID(GUID* guid) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;
};

// The thread's current error object; GetErrorInfo hands it out once and clears it
// (S_FALSE and nil when there is none).
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);

// For objects: records `description` (and `source`) as the thread's error object and
// returns `hr`, so a member can end with `return ReportError(hr, u"...");`.
HRESULT ReportError(HRESULT hr, std::u16string_view description, std::u16string_view source = {});

// The system's text for a status, as the platform gives it (ending in CR LF), or "" when
// the system has none.
std::string SysErrorText(HRESULT hr);

// Cuts trailing blanks, control characters and periods.
std::string TrimErrorDescription(std::string_view text);

// The message for a failed status: the system's text, trimmed, or "OLE error %.8x".
std::string OleErrorMessage(HRESULT hr);

// The message for a failed call that may have left the thread's error object: its
// description, trimmed, when it has one (the object is consumed), else OleErrorMessage(hr).
std::string OleErrorMessageWithInfo(HRESULT hr);

// Raises EOleSysError(OleErrorMessage(hr), hr) when `hr` failed.
void OleCheck(HRESULT hr);

// After a failed call on an object: raises EOleException with the thread's error object's
// description (trimmed) when it has one, else EOleSysError with OleErrorMessage(hr).
void OleCheckWithErrorInfo(HRESULT hr);
