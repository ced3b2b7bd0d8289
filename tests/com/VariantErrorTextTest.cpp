// The system's texts for statuses, their trimming, and the check that turns a failed
// status into an error.

#include <gtest/gtest.h>

#include "base/Exception.h"
#include "com/ErrorInfo.h"

namespace {

// The system texts keep their final period and CRLF. A status with no system text, success
// included, gives an empty string.
TEST(ErrorText, SystemTextsEndInALineBreak) {
    EXPECT_EQ(SysErrorText(CO_E_CLASSSTRING), "Invalid class string\r\n");
    EXPECT_EQ(SysErrorText(DISP_E_TYPEMISMATCH), "Type mismatch.\r\n");
    EXPECT_EQ(SysErrorText(CLASS_E_NOAGGREGATION),
              "Class does not support aggregation (or class object is remote)\r\n");
    EXPECT_EQ(SysErrorText(MakeHResult(0x800A0BB9)), "");  // facility A has none
    EXPECT_EQ(SysErrorText(S_OK), "");
}

// Only the tail is trimmed: blanks, control characters and periods there go in any mix, while
// leading blanks and inner periods stay. A string of periods trims to empty.
TEST(ErrorText, TrimmingCutsBlanksControlsAndPeriodsAtTheEndOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"Type mismatch.\r\n", "Type mismatch"},
        {"  lead stays. \t..\n", "  lead stays"},
        {"v1.2 of the file", "v1.2 of the file"},
        {"....", ""},
        {"", ""},
        {"Año incorrecto.", "Año incorrecto"},
    };
    for (const auto& [text, trimmed] : cases) {
        EXPECT_EQ(TrimErrorDescription(text), trimmed) << text;
    }
}

// With no system text, the message is "OLE error" and the status as eight upper-case hexadecimal
// digits with leading zeros.
TEST(ErrorText, MessagesFallBackToTheStatusInHexadecimal) {
    EXPECT_EQ(OleErrorMessage(REGDB_E_CLASSNOTREG), "Class not registered");
    EXPECT_EQ(OleErrorMessage(DISP_E_UNKNOWNNAME), "Unknown name");
    EXPECT_EQ(OleErrorMessage(MakeHResult(0x800A0BB9)), "OLE error 800A0BB9");
    EXPECT_EQ(OleErrorMessage(E_NOTIMPL), "OLE error 80004001");
    EXPECT_EQ(OleErrorMessage(0x0000000A), "OLE error 0000000A");
}

TEST(ErrorText, OleCheckRaisesOnFailureOnly) {
    // S_FALSE is a success, so only failed statuses raise. The error carries the status and the
    // trimmed system text.
    EXPECT_NO_THROW(OleCheck(S_OK));
    EXPECT_NO_THROW(OleCheck(S_FALSE));
    try {
        OleCheck(CO_E_NOTINITIALIZED);
        FAIL() << "no error raised";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.Message, "CoInitialize has not been called");
        EXPECT_EQ(e.ErrorCode, CO_E_NOTINITIALIZED);
    }
}

}  // namespace
