#pragma once
// A fixture for activation tests: the thread initialised, a temporary per-user registry
// (so no test reads or writes the user's own), and a check that every object is released.

#include <string>

#include "base/Text.h"
#include "com/Activation.h"
#include "com/Bstr.h"
#include "com/ComRegistry.h"
#include "com/ErrorInfo.h"
#include "tests/com/testcomponent/LiveObjectsTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

inline std::string BinFile(const std::string& name) {
    return std::string(PEDIDOS_BIN_DIR) + "/" + name;
}

inline std::string GuidText8(REFGUID g) {
    OLECHAR text[39];
    StringFromGUID2(g, text, 39);
    return std::string(text, text + 38);
}

// One class as a registration file states it.
inline std::string ClassLines(const std::string& progId, REFCLSID clsid,
                              const std::string& library) {
    return "[" + progId + "]\nCLSID=" + GuidText8(clsid) + "\nLibrary=" + library + "\n";
}

// The description of the thread's error object (consumed), or "" when there is none.
inline std::string TakeErrorDescription() {
    IErrorInfo* raw = nullptr;
    if (GetErrorInfo(0, &raw) != S_OK) {
        return {};
    }
    BSTR text = nullptr;
    raw->GetDescription(&text);
    raw->Release();
    std::string result = Utf16ToUtf8(BstrView(text));
    SysFreeString(text);
    return result;
}

class ActivationTest : public LiveObjectsTest {
  protected:
    void SetUp() override {
        LiveObjectsTest::SetUp();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override {
        CoUninitialize();
        LiveObjectsTest::TearDown();
    }
    // Replaces the per-user registry's contents.
    void WriteRegistry(const std::string& classes) {
        folder_.Write("classes.comreg", "pedidos-comreg 1\n" + classes);
    }

    TempFolder folder_;
    ScopedEnv registry_{"PEDIDOS_COM_REGISTRY", folder_.File("classes.comreg")};
};
