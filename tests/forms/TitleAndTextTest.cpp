// The application title rule and the error box's full-stop rule.

#include <gtest/gtest.h>

#include <string>

#include "forms/Application.h"
#include "forms/Dialogs.h"

namespace {

struct TitleCase {
    const char* exeName;
    const char* title;
};

class TitleRule : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleRule, FileNameCutAtFirstStopAndLoweredAfterFirstCharacter) {
    EXPECT_EQ(TitleFromExeName(GetParam().exeName), GetParam().title) << GetParam().exeName;
}

// The name is taken after the last '/' and cut at its first '.'. Its first character is kept as it
// is and the rest are lowered, so "pEDIDOS" gives "pedidos". A leading '.' or an empty name gives
// "".
INSTANTIATE_TEST_SUITE_P(
    Names, TitleRule,
    ::testing::Values(TitleCase{"/x/PEDIDOS.EXE.bak", "Pedidos"}, TitleCase{"pedidos", "pedidos"},
                      TitleCase{"/usr/local/bin/pedidos", "pedidos"},
                      TitleCase{"/opt/PEDIDOS", "Pedidos"}, TitleCase{"/opt/pEDIDOS", "pedidos"},
                      TitleCase{"/a.b/Order.Entry.exe", "Order"},  // a stop in a folder counts not
                      TitleCase{"/x/.hidden", ""}, TitleCase{"/x/folder/", ""}, TitleCase{"", ""},
                      TitleCase{"/x/ÉCOLE.EXE", "École"},  // first character is two bytes
                      TitleCase{"/x/ÑANDÚ", "Ñandú"}, TitleCase{"/x/A1-B2_C3", "A1-b2_c3"}));

TEST(ApplicationName, ExeNameIsTheAbsolutePathOfThisProgramAndTitleFollowsIt) {
    const std::string exe = Application->ExeName();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    // The title shown in boxes is this file name.
    EXPECT_TRUE(exe.ends_with("/forms_tests")) << exe;
    EXPECT_EQ(Application->Title(), "forms_tests");
    EXPECT_EQ(ApplicationTitle(), "forms_tests");
}

struct StopCase {
    const char* message;
    const char* shown;
};

class FullStopRule : public ::testing::TestWithParam<StopCase> {};

TEST_P(FullStopRule, StopAddedOnlyAfterCharactersAboveIt) {
    EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().shown);
}

// A stop is added only when the last byte compares above '.' as an unsigned byte. '/' just above
// it gets one, while '-', ',', '!', ')', a space and a newline do not. A text that already ends in
// '.' is left as it is, and the last byte of a UTF-8 letter always gets a stop.
INSTANTIATE_TEST_SUITE_P(
    Messages, FullStopRule,
    ::testing::Values(StopCase{"", ""},
                      StopCase{"Invalid variant operation", "Invalid variant operation."},
                      StopCase{"Already ends.", "Already ends."}, StopCase{"(closed)", "(closed)"},
                      StopCase{"trailing space ", "trailing space "},
                      StopCase{"dash-", "dash-"},    // '-' is below '.'
                      StopCase{"comma,", "comma,"},  // ',' is below '.'
                      StopCase{"bang!", "bang!"}, StopCase{"line\n", "line\n"},
                      StopCase{"slash/", "slash/."},  // '/' is just above '.'
                      StopCase{"colon:", "colon:."}, StopCase{"12", "12."},
                      StopCase{"café", "café."},  // last byte of a UTF-8 letter is above '.'
                      StopCase{"ñ", "ñ."}));

}  // namespace
