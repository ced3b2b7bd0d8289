// Registration files: the format's rules, defensive reading, and the files beside the
// executable coming before the per-user registry.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/Text.h"
#include "com/AutoCall.h"
#include "com/ErrorInfo.h"
#include "com/RegistrationFile.h"
#include "tests/com/testcomponent/ActivationTest.h"
#include "tests/com/testcomponent/TestComponent.h"

namespace {

constexpr const char* kGoodClsid = "{5A1E0C01-7B2D-4C3E-9F10-2B3C4D5E6F01}";

// Collects the parsed ProgIDs in file order as UTF-8, so a whole parse result compares with one
// EXPECT_EQ; a parse that kept nothing gives an empty list.
std::vector<std::string> ProgIds(const RegistrationContents& contents) {
    std::vector<std::string> names;
    for (const ComClassEntry& e : contents.Entries) {
        names.push_back(Utf16ToUtf8(e.ProgId));
    }
    return names;
}

// Refusal is per class section: a bad section is dropped and the good one after it still comes
// through. A missing or wrong format line, or an empty file, yields no classes at all.
TEST(RegistrationFormat, ReadsGoodClassesAndSkipsBadOnes) {
    const std::string good = std::string("[A.Good]\nCLSID=") + kGoodClsid + "\nLibrary=liba.so\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> progIds;
        // True only when nothing was refused; a case can keep good classes and still not be clean.
        bool clean;
    };
    // In "repeated key" the second Library line falls inside A.Good's own section, so A.Good
    // itself is refused and nothing is kept.
    const Case cases[] = {
        {"one class", "pedidos-comreg 1\n" + good, {"A.Good"}, true},
        {"comments, blanks, CR LF, spaced keys, other keys",
         "pedidos-comreg 1\r\n# note\r\n\r\n[B.One]\r\n  clsid = " + std::string(kGoodClsid) +
             "\r\nLIBRARY= sub/libb.so \r\nThreading=Apartment\r\n",
         {"B.One"},
         true},
        {"lower-case identifier",
         "pedidos-comreg 1\n[C]\nCLSID={5a1e0c01-7b2d-4c3e-9f10-2b3c4d5e6f01}\nLibrary=c.so\n",
         {"C"},
         true},
        {"no format line", good, {}, false},
        {"another format version", "pedidos-comreg 2\n" + good, {}, false},
        {"empty file", "", {}, false},
        {"library leaving the folder",
         "pedidos-comreg 1\n[X]\nCLSID=" + std::string(kGoodClsid) + "\nLibrary=../x.so\n" + good,
         {"A.Good"},
         false},
        {"library with a dot part",
         "pedidos-comreg 1\n[X]\nCLSID=" + std::string(kGoodClsid) + "\nLibrary=./x.so\n" + good,
         {"A.Good"},
         false},
        {"absolute library beside the executable",
         "pedidos-comreg 1\n[X]\nCLSID=" + std::string(kGoodClsid) + "\nLibrary=/tmp/x.so\n" + good,
         {"A.Good"},
         false},
        {"nested .. part",
         "pedidos-comreg 1\n[X]\nCLSID=" + std::string(kGoodClsid) + "\nLibrary=a/../../x.so\n" +
             good,
         {"A.Good"},
         false},
        {"missing library",
         "pedidos-comreg 1\n[X]\nCLSID=" + std::string(kGoodClsid) + "\n" + good,
         {"A.Good"},
         false},
        {"missing identifier", "pedidos-comreg 1\n[X]\nLibrary=x.so\n" + good, {"A.Good"}, false},
        {"bad identifier",
         "pedidos-comreg 1\n[X]\nCLSID={nope}\nLibrary=x.so\n" + good,
         {"A.Good"},
         false},
        {"repeated key", "pedidos-comreg 1\n" + good + "Library=other.so\n", {}, false},
        {"line that is no key",
         "pedidos-comreg 1\n[X]\njunk\nCLSID=" + std::string(kGoodClsid) + "\nLibrary=x.so\n" +
             good,
         {"A.Good"},
         false},
        {"key before any class", "pedidos-comreg 1\nLibrary=x.so\n" + good, {"A.Good"}, false},
        {"empty ProgID",
         "pedidos-comreg 1\n[]\nCLSID=" + std::string(kGoodClsid) + "\nLibrary=x.so\n" + good,
         {"A.Good"},
         false},
        {"ProgID kept exactly",
         "pedidos-comreg 1\n[ Spaced ]\nCLSID=" + std::string(kGoodClsid) + "\nLibrary=x.so\n",
         {" Spaced "},
         true},
        {"no final line break",
         "pedidos-comreg 1\n[D]\nCLSID=" + std::string(kGoodClsid) + "\nLibrary=d.so",
         {"D"},
         true},
    };
    // Every case is read under the InsideFolder rule, which accepts relative paths and refuses
    // absolute ones and any with an empty, '.' or '..' part.
    for (const Case& c : cases) {
        RegistrationContents contents = ParseRegistration(c.text, LibraryRule::InsideFolder);
        EXPECT_EQ(ProgIds(contents), c.progIds) << c.what;
        EXPECT_EQ(contents.Clean, c.clean) << c.what;
    }
    // The second case is read again to check values: key names match whatever their case, and
    // spaces around values are trimmed, so " sub/libb.so " comes back as "sub/libb.so". ProgIDs
    // are not trimmed, as the " Spaced " case shows.
    RegistrationContents spaced = ParseRegistration(cases[1].text, LibraryRule::InsideFolder);
    ASSERT_EQ(spaced.Entries.size(), 1u);
    EXPECT_EQ(spaced.Entries[0].Library, "sub/libb.so");
    EXPECT_EQ(spaced.Entries[0].Clsid, CLSID_TestDispatch);
}

// One text, read under both rules: Absolute keeps only the class with an absolute library, and
// InsideFolder only the relative one. The two sections share a CLSID, so which one survives
// depends on the rule alone.
TEST(RegistrationFormat, PerUserRegistryWantsAbsoluteLibraries) {
    const std::string text = std::string("pedidos-comreg 1\n[Rel]\nCLSID=") + kGoodClsid +
                             "\nLibrary=librel.so\n[Abs]\nCLSID=" + kGoodClsid +
                             "\nLibrary=/opt/x/libabs.so\n";
    EXPECT_EQ(ProgIds(ParseRegistration(text, LibraryRule::Absolute)),
              std::vector<std::string>{"Abs"});
    EXPECT_EQ(ProgIds(ParseRegistration(text, LibraryRule::InsideFolder)),
              std::vector<std::string>{"Rel"});
}

// A refusal quotes what the file holds bounded and escaped: a registration file is outside
// input, and its refusals reach the user's terminal.
TEST(RegistrationFormat, RefusalsQuoteTheFileSafely) {
    // 3 + 100 = 103 characters; the refusal shows only the first 60 ("../" plus 57 'x') and then
    // an ellipsis.
    const std::string longLibrary = "../" + std::string(100, 'x');
    const struct {
        std::string lines;
        std::string reason;
    } cases[] = {
        {"CLSID=\x1b]0;pwned\x07\nLibrary=a.so\n",
         "'\\x1b]0;pwned\\x07' is not a class identifier in braces"},
        {std::string("CLSID=") + kGoodClsid + "\nLibrary=" + longLibrary + "\n",
         "the library '../" + std::string(57, 'x') +
             "\xE2\x80\xA6' is not a plain path inside the file's folder (absolute, or with an "
             "empty, '.' or '..' part)"},
    };
    for (const auto& c : cases) {
        const RegistrationContents contents =
            ParseRegistration("pedidos-comreg 1\n[Name]\n" + c.lines, LibraryRule::InsideFolder);
        ASSERT_EQ(contents.Refusals.size(), 1u);
        EXPECT_EQ(contents.Refusals[0].Reason, c.reason);
    }
    // Writing quotes a refused ProgID the same way, with the escape byte shown as \x1b.
    const ComClassEntry bad = {u"Line\x1b[2J", CLSID_TestDispatch, "lib.so"};
    EXPECT_EQ(FormatRegistration({&bad, 1}, LibraryRule::InsideFolder).Error,
              "the ProgID 'Line\\x1b[2J' is empty or holds brackets or control characters");
}

// Text produced by FormatRegistration reads back under the same rule as the same entries, with
// nothing refused.
TEST(RegistrationFormat, WritesWhatItReadsAndRefusesWhatItCannot) {
    const ComClassEntry entries[] = {{u"Pedidos.One", CLSID_TestDispatch, "libone.so"},
                                     {u"Pedidos.Two", CLSID_TestPlainUnknown, "sub/libtwo.so"}};
    const RegistrationText text = FormatRegistration(entries, LibraryRule::InsideFolder);
    ASSERT_TRUE(text) << text.Error;
    RegistrationContents back = ParseRegistration(*text.Text, LibraryRule::InsideFolder);
    ASSERT_EQ(back.Entries.size(), 2u);
    EXPECT_TRUE(back.Clean);
    EXPECT_EQ(back.Entries[1].ProgId, u"Pedidos.Two");
    EXPECT_EQ(back.Entries[1].Clsid, CLSID_TestPlainUnknown);
    EXPECT_EQ(back.Entries[1].Library, "sub/libtwo.so");

    // Each entry breaks one rule: a ']' or a line break in the ProgID, a '..' part, a leading
    // space, or a line break in the library. The reader trims spaces around values, so " lib.so"
    // could not read back as it was written.
    const ComClassEntry bad[] = {
        {u"Bad]Name", CLSID_TestDispatch, "lib.so"}, {u"Line\nBreak", CLSID_TestDispatch, "lib.so"},
        {u"Fine", CLSID_TestDispatch, "../lib.so"},  {u"Fine", CLSID_TestDispatch, " lib.so"},
        {u"Fine", CLSID_TestDispatch, "lib\n.so"},
    };
    for (const ComClassEntry& e : bad) {
        const RegistrationText refused = FormatRegistration({&e, 1}, LibraryRule::InsideFolder);
        EXPECT_FALSE(refused);
        EXPECT_FALSE(refused.Error.empty());
    }
}

// A missing file sets Missing, and its error names the file. A named pipe fails at once without
// counting as missing. A folder read as a registration file gives no entries.
TEST(RegistrationFormat, ReadsOnlyRegularFilesOfReasonableSize) {
    TempFolder folder;
    const RegistrationText absent = ReadRegistrationText(folder.File("absent.comreg"));
    EXPECT_FALSE(absent);
    EXPECT_TRUE(absent.Missing);
    EXPECT_NE(absent.Error.find("absent.comreg"), std::string::npos);

    std::string pipe = folder.File("pipe.comreg");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const RegistrationText fromPipe = ReadRegistrationText(pipe);
    EXPECT_FALSE(fromPipe) << "a pipe must not block the lookup";
    EXPECT_FALSE(fromPipe.Missing);

    // The header line is 17 bytes, so the file is 17 bytes over kMaxRegistrationFileSize.
    std::string large = folder.Write(
        "large.comreg", "pedidos-comreg 1\n" + std::string(kMaxRegistrationFileSize, '#'));
    const RegistrationText tooLarge = ReadRegistrationText(large);
    EXPECT_FALSE(tooLarge);
    EXPECT_NE(tooLarge.Error.find("larger"), std::string::npos);
    EXPECT_TRUE(ReadRegistrationFile(folder.Path(), LibraryRule::Absolute).empty())
        << "a folder reads as nothing";
}

// WriteFileAtomically returns an empty string on success and otherwise an error that names the
// path.
TEST(RegistrationFormat, ReplacesFilesWholeOrNotAtAll) {
    TempFolder folder;
    std::string file = folder.Write("target.comreg", "old");
    const std::string written = WriteFileAtomically(file, "new text");
    ASSERT_TRUE(written.empty()) << written;
    EXPECT_EQ(ReadWholeFile(file), "new text");
    const std::string refused = WriteFileAtomically(folder.File("no-such-folder/x.comreg"), "x");
    EXPECT_NE(refused.find("no-such-folder"), std::string::npos);
    // Only target.comreg is left, so neither the successful write nor the failed one into a
    // missing folder left a file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1)
        << "no temporary file is left behind";
}

// A registration file beside the test program itself, removed afterwards. The names carry
// the process id, so parallel runs and other programs in the folder are not disturbed.
class BesideExecutable : public ActivationTest {
  protected:
    // The file lives in the executable's folder (BinFile), and its name carries this process's id.
    void SetUp() override {
        ActivationTest::SetUp();
        suffix_ = std::to_string(getpid());
        file_ = BinFile("com_tests_" + suffix_ + ".comreg");
    }
    // std::remove is used whether or not the test wrote the file; a failure is simply ignored.
    void TearDown() override {
        std::remove(file_.c_str());
        ActivationTest::TearDown();
    }
    // ProgIDs carry the same pid suffix, so a lookup can only match what this run wrote.
    std::string ProgId(const std::string& stem) const { return "Pedidos." + stem + suffix_; }
    static std::u16string Wide(const std::string& s) { return Utf8ToUtf16(s); }

    std::string suffix_;
    std::string file_;
};

// The file beside the executable and the user registry both define the Folder class with different
// CLSIDs. Entries whose library escapes the folder or is absolute are refused both by ProgID and
// by CLSID.
TEST_F(BesideExecutable, FindsClassesBesideTheExecutableBeforeTheUserRegistry) {
    // Distinct CLSIDs for the two refused entries, so each refusal can be checked by identifier as
    // well as by ProgID.
    const CLSID escaped{0x3C0FFEE2, 0, 0, {1}};
    const CLSID absolute{0x3C0FFEE2, 0, 0, {2}};
    std::ofstream(file_)
        << "pedidos-comreg 1\n"
        << ClassLines(ProgId("Folder"), CLSID_TestDispatch, "libpedidos_testcomponent.so")
        << ClassLines(ProgId("Escaped"), escaped, "../bin/libpedidos_testcomponent.so")
        << ClassLines(ProgId("Absolute"), absolute, BinFile("libpedidos_testcomponent.so"));
    WriteRegistry(ClassLines(ProgId("Folder"), CLSID_TestPlainUnknown,
                             BinFile("libpedidos_testcomponent.so")));

    CLSID clsid{};
    // The lookup uses "folder" while the file says "Folder", so ProgIDs match whatever their case.
    ASSERT_EQ(CLSIDFromProgID(Wide(ProgId("folder")).c_str(), &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestDispatch) << "the file beside the executable wins";
    EXPECT_EQ(CLSIDFromProgID(Wide(ProgId("Escaped")).c_str(), &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(Wide(ProgId("Absolute")).c_str(), &clsid), CO_E_CLASSSTRING);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(escaped, nullptr, 5, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);

    // Creating the allowed class loads the real test component, which answers "Name" with its own
    // name.
    ASSERT_EQ(CoCreateInstance(CLSID_TestDispatch, nullptr, 5, IID_IDispatch, &object), S_OK);
    ComPtr<IDispatch> made = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(object));
    EXPECT_EQ(BstrView(DispGet(OleVariant::FromDispatch(made.Get()), "Name").Raw().bstrVal),
              u"TestComponent");
}

// Text with no format line is ignored as a whole, even though it holds a section header for the
// same ProgID.
TEST_F(BesideExecutable, IgnoresAnUnreadableFileBesideTheExecutable) {
    std::ofstream(file_) << "this is not a registration file\n[" << ProgId("Junk") << "]\n";
    WriteRegistry(
        ClassLines(ProgId("Junk"), CLSID_TestPlainUnknown, BinFile("libpedidos_testcomponent.so")));
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(Wide(ProgId("Junk")).c_str(), &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestPlainUnknown) << "the lookup goes on to the user registry";
}

// Links planted beside the executable, removed afterwards.
class LinksBesideExecutable : public BesideExecutable {
  protected:
    // Links are removed first, then the registration file in the base TearDown.
    void TearDown() override {
        for (const std::string& link : links_) {
            std::remove(link.c_str());
        }
        BesideExecutable::TearDown();
    }
    // Plants a link named stem plus pid beside the executable and records it for removal. It
    // returns the bare name, which a Library line reads relative to that folder.
    std::string Link(const std::string& stem, const std::string& target) {
        const std::string name = stem + suffix_;
        links_.push_back(BinFile(name));
        EXPECT_EQ(symlink(target.c_str(), links_.back().c_str()), 0) << name;
        return name;
    }

    std::vector<std::string> links_;
};

// Both refused libraries are plain relative names that pass the format's rules, so the refusal
// must come from where the link leads, checked at lookup time.
TEST_F(LinksBesideExecutable, RefusesLibrariesThatLinksLeadOutsideTheFolder) {
    // A copy of a real component outside the folder, reached through a linked file and
    // through a linked folder; and a link that stays inside, which still counts.
    const std::string outside = folder_.File("libpedidos_testcomponent.so");
    // folder_ is ActivationTest's temporary folder. A real copy of the component is used, so the
    // refusal cannot be a failed load.
    std::filesystem::copy_file(BinFile("libpedidos_testcomponent.so"), outside);
    const CLSID viaFile{0x3C0FFEE3, 0, 0, {1}};
    const CLSID viaFolder{0x3C0FFEE3, 0, 0, {2}};
    std::ofstream(file_) << "pedidos-comreg 1\n"
                         << ClassLines(ProgId("ViaFile"), viaFile, Link("liblink", outside))
                         << ClassLines(
                                ProgId("ViaFolder"), viaFolder,
                                Link("linkdir", folder_.Path()) + "/libpedidos_testcomponent.so")
                         << ClassLines(ProgId("Inside"), CLSID_TestDispatch,
                                       Link("libinside", "libpedidos_testcomponent.so"));
    CLSID clsid{};
    for (const char* stem : {"ViaFile", "ViaFolder"}) {
        SCOPED_TRACE(stem);
        EXPECT_EQ(CLSIDFromProgID(Wide(ProgId(stem)).c_str(), &clsid), CO_E_CLASSSTRING);
        const std::string why = TakeErrorDescription();
        // The description names the registration file and the line of the refused section.
        EXPECT_NE(why.find("Invalid class string: " + file_ + ", line "), std::string::npos) << why;
        EXPECT_NE(why.find("outside the program's folder"), std::string::npos) << why;
    }
    void* object = nullptr;
    // The class reached through the linked folder is also unregistered by CLSID, and that error
    // names the folder the link led to.
    EXPECT_EQ(CoCreateInstance(viaFolder, nullptr, 5, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    EXPECT_NE(TakeErrorDescription().find(folder_.Path()), std::string::npos);
    ASSERT_EQ(CLSIDFromProgID(Wide(ProgId("Inside")).c_str(), &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestDispatch);
    // A successful lookup leaves no description behind.
    EXPECT_EQ(TakeErrorDescription(), "");
}

TEST_F(LinksBesideExecutable, FailuresNameTheFileTheLineOrTheLibrary) {
    const std::string text = "notalibrary" + suffix_ + ".so";
    // A plain text file with a library's name, added to links_ only so that TearDown removes it.
    links_.push_back(BinFile(text));
    std::ofstream(links_.back()) << "plain text";
    const CLSID noClassObject{0x3C0FFEE4, 0, 0, {1}};
    const CLSID notALibrary{0x3C0FFEE4, 0, 0, {2}};
    const CLSID missing{0x3C0FFEE4, 0, 0, {3}};
    std::ofstream(file_) << "pedidos-comreg 1\n"
                         << "[" << ProgId("Refused") << "]\nCLSID={nope}\nLibrary=x.so\n"
                         << ClassLines(ProgId("NoClassObject"), noClassObject,
                                       "libpedidos_testnoclassobject.so")
                         << ClassLines(ProgId("NotALibrary"), notALibrary, text)
                         << ClassLines(ProgId("Missing"), missing, "libmissing" + suffix_ + ".so");
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(Wide(ProgId("Refused")).c_str(), &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(TakeErrorDescription(), "Invalid class string: " + file_ +
                                          ", line 3: '{nope}' is not a class identifier "
                                          "in braces");
    // Same status as the refused ProgID, but with no description.
    EXPECT_EQ(CLSIDFromProgID(Wide(ProgId("Unheard")).c_str(), &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(TakeErrorDescription(), "") << "nothing refused could have been that class";

    struct Case {
        CLSID clsid;
        HRESULT status;
        std::string library;
        std::string why;
    };
    // Three ways loading can fail, each with its own status: a library without the class-object
    // export, a file that is not a library, and a library that does not exist.
    const Case cases[] = {
        {noClassObject, CO_E_ERRORINDLL, "libpedidos_testnoclassobject.so",
         "does not export DllGetClassObject"},
        {notALibrary, MakeHResult(0x800700C1), text, "notalibrary"},
        {missing, HRESULT_MOD_NOT_FOUND, "libmissing" + suffix_ + ".so", "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        void* object = nullptr;
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, 5, IID_IUnknown, &object), c.status);
        const std::string why = TakeErrorDescription();
        // The description names the library by its full path in the executable's folder.
        EXPECT_NE(why.find(BinFile(c.library)), std::string::npos) << why;
        // The specific cause must appear after the library's path, so the search starts one
        // character past where the path begins.
        EXPECT_NE(why.find(c.why, why.find(BinFile(c.library)) + 1), std::string::npos) << why;
        // The description opens with the standard message for the returned status.
        EXPECT_EQ(why.find(OleErrorMessage(c.status)), 0u) << why;
    }
}

}  // namespace
