// The thread's current error object and the program-side check that reads it.

#include "com/ErrorInfo.h"

#include "base/Exception.h"
#include "base/Text.h"
#include "com/Bstr.h"
#include "com/ComPtr.h"
#include "com/UnknownObject.h"

namespace {

// A finished error report: what failed (source), why (description), where help is.
class ErrorObject : public UnknownObject<IErrorInfo> {
  public:
    ErrorObject(std::u16string source, std::u16string description)
        : source_(std::move(source)), description_(std::move(description)) {}

    HRESULT GetGUID(GUID* guid) override {
        if (!guid) {
            return E_INVALIDARG;
        }
        *guid = GUID_NULL;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return Copy(source_, source); }
    HRESULT GetDescription(BSTR* description) override { return Copy(description_, description); }
    HRESULT GetHelpFile(BSTR* helpFile) override { return Copy({}, helpFile); }
    HRESULT GetHelpContext(DWORD* helpContext) override {
        if (!helpContext) {
            return E_INVALIDARG;
        }
        *helpContext = 0;
        return S_OK;
    }

  private:
    static HRESULT Copy(std::u16string_view text, BSTR* out) {
        if (!out) {
            return E_INVALIDARG;
        }
        *out = text.empty() ? nullptr : SysAllocStringFrom(text);
        return text.empty() || *out ? S_OK : E_OUTOFMEMORY;
    }

    std::u16string source_;
    std::u16string description_;
};

// One per thread, as on the platform: an error reported on one thread is read on that
// thread by the caller of the failed call.
thread_local ComPtr<IErrorInfo> currentError;
// Whether currentError holds an object. Callers clear the error object before nearly every
// call they check, mostly when there is none; this flag answers that without the guard every
// use of a thread_local with a destructor pays, and in the static TLS block (this library is
// loaded with the program), without a look-up either.
__attribute__((tls_model("initial-exec"))) thread_local bool errorSet = false;

// Owns a BSTR handed out by an error object, so a failed text conversion leaks nothing.
struct OwnedBstr {
    OwnedBstr() = default;
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    ~OwnedBstr() { SysFreeString(value); }
    std::string Text() const { return Utf16ToAnsi(BstrView(value)); }

    BSTR value = nullptr;
};

}  // namespace

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) {
    if (reserved != 0) {
        return E_INVALIDARG;
    }
    if (info || errorSet) {
        currentError = ComPtr<IErrorInfo>(info);
        errorSet = info != nullptr;
    }
    return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info) {
    if (!info) {
        return E_INVALIDARG;
    }
    *info = nullptr;
    if (reserved != 0) {
        return E_INVALIDARG;
    }
    if (!errorSet) {
        return S_FALSE;
    }
    *info = currentError.Detach();
    errorSet = false;
    return *info ? S_OK : S_FALSE;
}

HRESULT ReportError(HRESULT hr, std::u16string_view description, std::u16string_view source) {
    try {
        ComPtr<ErrorObject> error =
            MakeObject<ErrorObject>(std::u16string(source), std::u16string(description));
        SetErrorInfo(0, error.Get());
    } catch (...) {
        // Out of memory: the status is still reported, only without its description.
        SetErrorInfo(0, nullptr);
    }
    return hr;
}

void OleCheckWithErrorInfo(HRESULT hr) {
    if (SUCCEEDED(hr)) {
        return;
    }
    IErrorInfo* raw = nullptr;
    GetErrorInfo(0, &raw);
    ComPtr<IErrorInfo> info = ComPtr<IErrorInfo>::Attach(raw);
    if (info) {
        OwnedBstr description;
        OwnedBstr source;
        OwnedBstr helpFile;
        DWORD helpContext = 0;
        info->GetDescription(&description.value);
        info->GetSource(&source.value);
        info->GetHelpFile(&helpFile.value);
        info->GetHelpContext(&helpContext);
        std::string message = TrimErrorDescription(description.Text());
        if (!message.empty()) {
            throw EOleException(std::move(message), hr, source.Text(), helpFile.Text(),
                                static_cast<int32_t>(helpContext));
        }
    }
    throw EOleSysError(OleErrorMessage(hr), hr);
}

std::string OleErrorMessageWithInfo(HRESULT hr) {
    IErrorInfo* raw = nullptr;
    GetErrorInfo(0, &raw);
    ComPtr<IErrorInfo> info = ComPtr<IErrorInfo>::Attach(raw);
    if (info) {
        OwnedBstr description;
        info->GetDescription(&description.value);
        std::string message = TrimErrorDescription(description.Text());
        if (!message.empty()) {
            return message;
        }
    }
    return OleErrorMessage(hr);
}
