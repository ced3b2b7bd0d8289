// The thread's error object and the program-side check that turns a failed status into an
// error of the general class.

#include <gtest/gtest.h>

#include <thread>

#include "base/Exception.h"
#include "com/Bstr.h"
#include "com/ErrorInfo.h"
#include "tests/com/testcomponent/LiveObjectsTest.h"

namespace {

using ErrorInfoTest = LiveObjectsTest;

// Reads the description into a BSTR, copies it through BstrView into an owned string and frees the
// BSTR. The caller keeps its reference on info and must release it.
std::u16string Description(IErrorInfo* info) {
    BSTR text = nullptr;
    info->GetDescription(&text);
    std::u16string result(BstrView(text));
    SysFreeString(text);
    return result;
}

// Shows the rules of the thread's error slot. It starts empty, and a later report replaces an
// earlier one. Retrieving the object hands it over and empties the slot. A nonzero reserved
// argument or a null out pointer gives E_INVALIDARG.
TEST_F(ErrorInfoTest, HandsTheErrorObjectOutOnce) {
    // A non-null start value lets the check prove that an empty slot writes nullptr into the out
    // pointer.
    IErrorInfo* info = reinterpret_cast<IErrorInfo*>(1);
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    EXPECT_EQ(info, nullptr);

    // ReportError returns the status it was given, so a handler can report and return in one
    // statement.
    EXPECT_EQ(ReportError(E_FAIL, u"Primero", u"Origen"), E_FAIL);
    EXPECT_EQ(ReportError(E_ABORT, u"Segundo"), E_ABORT);  // replaces the first
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    EXPECT_EQ(Description(info), u"Segundo");
    // A non-null start value proves that a report made without a source hands back a null source
    // string.
    BSTR source = reinterpret_cast<BSTR>(1);
    info->GetSource(&source);
    EXPECT_EQ(source, nullptr);
    // The nonzero GUID proves GetGUID writes GUID_NULL and doesn't leave the argument as it was.
    GUID guid{1};
    EXPECT_EQ(info->GetGUID(&guid), S_OK);
    EXPECT_EQ(guid, GUID_NULL);
    info->Release();
    // The earlier successful GetErrorInfo took the object out, so the slot is empty again.
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    EXPECT_EQ(GetErrorInfo(1, &info), E_INVALIDARG);
    EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
}

TEST_F(ErrorInfoTest, KeepsOneErrorObjectPerThread) {
    ReportError(E_FAIL, u"main thread");
    std::u16string seenElsewhere = u"unset";
    HRESULT elsewhere = S_OK;
    // The thread is joined before the captured locals are read, so the lambda's writes are done
    // first.
    std::thread([&] {
        IErrorInfo* info = nullptr;
        elsewhere = GetErrorInfo(0, &info);
        seenElsewhere = info ? Description(info) : u"";
        if (info) {
            info->Release();
        }
    }).join();
    EXPECT_EQ(elsewhere, S_FALSE);
    EXPECT_EQ(seenElsewhere, u"");
    IErrorInfo* info = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    EXPECT_EQ(Description(info), u"main thread");
    info->Release();
}

// With an error object whose description still has text after trailing periods and blanks are
// trimmed, the check raises EOleException carrying that text and the source. Otherwise it raises
// EOleSysError with the system text for the status, or "OLE error " and eight hex digits when
// there is none. For example, ". .\r\n" trims to nothing, so REGDB_E_CLASSNOTREG yields "Class not
// registered".
TEST_F(ErrorInfoTest, ChecksWithTheDescriptionOrTheSystemText) {
    struct Case {
        const char* what;
        bool report;
        std::u16string description;
        HRESULT hr;
        bool componentError;
        std::string message;
    };
    const Case cases[] = {
        {"description trimmed", true, u"Cannot open the file.  \r\n", MakeHResult(0x800A0BB9), true,
         "Cannot open the file"},
        {"inner periods kept", true, u"v1.2 failed...", E_FAIL, true, "v1.2 failed"},
        {"description of periods and blanks only", true, u". .\r\n", REGDB_E_CLASSNOTREG, false,
         "Class not registered"},
        {"no error object, system text", false, u"", E_NOINTERFACE, false,
         "No such interface supported"},
        {"no error object, no system text", false, u"", MakeHResult(0x800A0BB9), false,
         "OLE error 800A0BB9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears anything a previous case left in the slot, so a case without a report really has
        // no error object.
        SetErrorInfo(0, nullptr);
        if (c.report) {
            ReportError(c.hr, c.description, u"Source");
        }
        try {
            OleCheckWithErrorInfo(c.hr);
            // Reached only if OleCheckWithErrorInfo returned instead of throwing for a failed
            // status.
            ADD_FAILURE() << "no error raised";
        } catch (const EOleException& e) {
            EXPECT_TRUE(c.componentError);
            EXPECT_EQ(e.Message, c.message);
            EXPECT_EQ(e.ErrorCode, c.hr);
            EXPECT_EQ(e.Source, "Source");
        } catch (const EOleSysError& e) {
            EXPECT_FALSE(c.componentError);
            EXPECT_EQ(e.Message, c.message);
            EXPECT_EQ(e.ErrorCode, c.hr);
        }
        IErrorInfo* left = nullptr;
        // Whichever exception was raised, the slot must be empty afterwards.
        EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE) << "the check consumes the error object";
    }
}

// S_FALSE counts as success here too. The check neither raises nor takes the pending error object.
TEST_F(ErrorInfoTest, SuccessRaisesNothingAndLeavesTheErrorObject) {
    ReportError(E_FAIL, u"kept");
    EXPECT_NO_THROW(OleCheckWithErrorInfo(S_OK));
    EXPECT_NO_THROW(OleCheckWithErrorInfo(S_FALSE));
    IErrorInfo* info = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    info->Release();
}

}  // namespace
