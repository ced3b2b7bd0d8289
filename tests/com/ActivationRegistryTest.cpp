// The per-user registry: where it lives, what DllRegisterServer writes through the runtime,
// and the registration tool that calls it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>

#include <cstdlib>

#include "base/Text.h"
#include "com/Bstr.h"
#include "com/ErrorInfo.h"
#include "tests/com/testcomponent/ActivationTest.h"
#include "tests/com/testcomponent/TestComponent.h"

namespace {

using Registry = ActivationTest;

// Each case sets all three variables together, so the expected path shows which one wins. A
// nonempty override is used as given. An empty override counts as unset. A relative
// XDG_CONFIG_HOME is passed over in favour of HOME. With none of the three set, the path is empty.
TEST(RegistryLocation, FollowsTheOverrideThenXdgThenHome) {
    struct Case {
        std::optional<std::string> override, xdg, home;
        std::string expected;
    };
    const Case cases[] = {
        {"/tmp/r.comreg", "/cfg", "/home/u", "/tmp/r.comreg"},
        {std::nullopt, "/cfg", "/home/u", "/cfg/pedidos/classes.comreg"},
        {"", "/cfg", "/home/u", "/cfg/pedidos/classes.comreg"},
        {std::nullopt, "relative/cfg", "/home/u", "/home/u/.config/pedidos/classes.comreg"},
        {std::nullopt, std::nullopt, "/home/u", "/home/u/.config/pedidos/classes.comreg"},
        {std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // The three ScopedEnv objects live only for one iteration, so each case runs with its own
        // three values.
        ScopedEnv a("PEDIDOS_COM_REGISTRY", c.override), b("XDG_CONFIG_HOME", c.xdg),
            d("HOME", c.home);
        EXPECT_EQ(ComUserRegistryPath(), c.expected);
    }
}

TEST_F(Registry, RegistersReplacesAndUnregistersClasses) {
    // The registry is placed inside folders that do not exist yet, so registering must create them
    // before it can write the file.
    ScopedEnv nested("PEDIDOS_COM_REGISTRY", folder_.File("new/folder/classes.comreg"));
    const std::string library = BinFile("libpedidos_testcomponent.so");
    // The same CLSID is registered twice, the second time with a different ProgID case and the
    // real library. The checks below find neither the old path nor the old spelling, so the second
    // call replaced the first entry rather than adding another.
    ASSERT_EQ(ComRegisterClass(u"Test.Dispatch", CLSID_TestDispatch, "/old/place.so"), S_OK);
    ASSERT_EQ(ComRegisterClass(u"TEST.DISPATCH", CLSID_TestDispatch, library),
              S_OK);  // same class again
    ASSERT_EQ(ComRegisterClass(u"Test.Plain", CLSID_TestPlainUnknown, library), S_OK);
    const std::string text = ReadWholeFile(ComUserRegistryPath());
    EXPECT_EQ(text.find("/old/place.so"), std::string::npos) << text;
    // The search includes the closing bracket, so it matches only the old mixed-case section
    // header; the find is case-sensitive and the new header reads TEST.DISPATCH.
    EXPECT_EQ(text.find("Test.Dispatch]"), std::string::npos)
        << "the new spelling replaced the old";

    CLSID clsid{};
    // A lower-case lookup still finds the entry written as TEST.DISPATCH.
    ASSERT_EQ(CLSIDFromProgID(u"test.dispatch", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestDispatch);
    void* object = nullptr;
    // Creating the object shows that the Library path written by the replacing call is the one
    // that loads.
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, 5, IID_IDispatch, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();

    EXPECT_EQ(ComUnregisterClass(CLSID_TestDispatch), S_OK);
    // A second unregister of the same class reports S_FALSE rather than an error. The other
    // registered class stays untouched.
    EXPECT_EQ(ComUnregisterClass(CLSID_TestDispatch), S_FALSE);
    EXPECT_EQ(CLSIDFromProgID(u"Test.Dispatch", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(u"Test.Plain", &clsid), S_OK);
}

// Each bad entry is refused with E_INVALIDARG before anything is written: an empty ProgID, a null
// one, one containing the square brackets the file uses around section names, and a relative
// library path. TakeErrorDescription returns the reason recorded by the refusing call.
TEST_F(Registry, RefusesBadEntriesWithAReason) {
    EXPECT_EQ(ComRegisterClass(u"", CLSID_TestDispatch, "/x.so"), E_INVALIDARG);
    EXPECT_NE(TakeErrorDescription().find("ProgID"), std::string::npos);
    EXPECT_EQ(ComRegisterClass(nullptr, CLSID_TestDispatch, "/x.so"), E_INVALIDARG);
    EXPECT_EQ(ComRegisterClass(u"A[b]", CLSID_TestDispatch, "/x.so"), E_INVALIDARG);
    EXPECT_EQ(ComRegisterClass(u"Fine", CLSID_TestDispatch, "relative.so"), E_INVALIDARG);
    EXPECT_NE(TakeErrorDescription().find("relative.so"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(ComUserRegistryPath())) << "nothing was written";
}

// The file has the expected header but holds a line that is neither a section nor a key=value
// entry. Registering and unregistering both fail with REGDB_E_WRITEREGDB, and the file stays byte
// for byte as it was.
TEST_F(Registry, LeavesAHandEditedRegistryItCannotReadUntouched) {
    const std::string handWritten = "pedidos-comreg 1\n[Kept]\nsomething odd\n";
    folder_.Write("classes.comreg", handWritten);
    EXPECT_EQ(ComRegisterClass(u"Test.Dispatch", CLSID_TestDispatch, "/x.so"), REGDB_E_WRITEREGDB);
    EXPECT_NE(TakeErrorDescription().find("left unchanged"), std::string::npos);
    EXPECT_EQ(ComUnregisterClass(CLSID_TestDispatch), REGDB_E_WRITEREGDB);
    EXPECT_EQ(ReadWholeFile(folder_.File("classes.comreg")), handWritten);
}

TEST_F(Registry, NeverWritesThroughALinkPlantedBesideTheRegistry) {
    // The names a writer could predict, each a link to a file outside that must stay as it is.
    const std::string victim = folder_.Write("victim.txt", "precious");
    const std::string registry = ComUserRegistryPath();
    // Links are planted under both ".tmp." and ".tmp-" followed by the process id. A writer that
    // named its temporary file either way would follow the link into victim.txt.
    for (const std::string& planted : {registry + ".tmp." + std::to_string(getpid()),
                                       registry + ".tmp-" + std::to_string(getpid())}) {
        ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    }
    // The write must succeed despite the planted links without writing through them.
    ASSERT_EQ(ComRegisterClass(u"Test.Dispatch", CLSID_TestDispatch, "/x.so"), S_OK);
    EXPECT_EQ(ReadWholeFile(victim), "precious");
    // The registry must end up as a regular file holding the new section, not as one of the links.
    EXPECT_FALSE(std::filesystem::is_symlink(registry));
    EXPECT_NE(ReadWholeFile(registry).find("[Test.Dispatch]"), std::string::npos);
    size_t others = 0;
    // Counts entries whose name contains ".tmp" and that are not links. The planted links are left
    // out, so any count above zero is a temporary left behind.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
        const std::string name = entry.path().filename().string();
        others += name.find(".tmp") != std::string::npos && !entry.is_symlink();
    }
    EXPECT_EQ(others, 0u) << "no temporary of the write is left";
}

// Library names in a registration file must be bare file names. An absolute path is refused with
// E_INVALIDARG, and no file is created.
TEST_F(Registry, WritesARegistrationFileForBesideTheExecutable) {
    const ComClassEntry entries[] = {
        {u"Com_Nd.Pedidos", CLSID_TestDispatch, "libpedidos_service.so"}};
    const std::string file = folder_.File("pedidos_service.comreg");
    ASSERT_EQ(ComWriteRegistrationFile(file, entries), S_OK);
    // The expected text shows the whole format: a header line, then for each class a bracketed
    // ProgID, a CLSID line in braced form, and a Library line.
    EXPECT_EQ(ReadWholeFile(file),
              "pedidos-comreg 1\n[Com_Nd.Pedidos]\nCLSID={5A1E0C01-7B2D-4C3E-9F10-2B3C4D5E6F01}\n"
              "Library=libpedidos_service.so\n");
    const ComClassEntry escaping[] = {{u"X", CLSID_TestDispatch, "/abs/lib.so"}};
    EXPECT_EQ(ComWriteRegistrationFile(folder_.File("bad.comreg"), escaping), E_INVALIDARG);
    EXPECT_FALSE(std::filesystem::exists(folder_.File("bad.comreg")));
}

TEST_F(Registry, NamesTheLibraryHoldingAnAddress) {
    // The address of a function in the runtime names the runtime library. An address inside the
    // test program names the executable. Both come back as canonical paths.
    std::string self = ComModuleFileName(reinterpret_cast<const void*>(&ComModuleFileName));
    EXPECT_EQ(self, std::filesystem::canonical(BinFile("libpedidos_com.so")).string());
    std::string program = ComModuleFileName(reinterpret_cast<const void*>(&TakeErrorDescription));
    EXPECT_EQ(program, std::filesystem::canonical(BinFile("com_tests")).string());
}

// The registration tool, run as a separate program against the temporary registry.
class RegistrationTool : public ActivationTest {
  protected:
    // status is the tool's exit code, or -1 when it did not exit normally; out and err hold what
    // it printed.
    struct Outcome {
        int status;
        std::string out;
        std::string err;
    };
    Outcome Run(const std::string& arguments) {
        const std::string out = folder_.File("out.txt");
        const std::string err = folder_.File("err.txt");
        // PEDIDOS_COM_REGISTRY is set for the child only and points at this test's registry. Paths
        // are single-quoted, and both output streams go to files that are read back. The arguments
        // are inserted as they are, so callers quote them themselves.
        const std::string command = "PEDIDOS_COM_REGISTRY='" + ComUserRegistryPath() + "' '" +
                                    BinFile("comreg") + "' " + arguments + " >'" + out + "' 2>'" +
                                    err + "'";
        int raw = std::system(command.c_str());
        // A process killed by a signal fails WIFEXITED and gives -1, a status no test expects.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadWholeFile(out), ReadWholeFile(err)};
    }
};

TEST_F(RegistrationTool, RegistersAndUnregistersAComponentLibrary) {
    const std::string library = BinFile("libpedidos_testcomponent.so");
    Outcome added = Run("'" + library + "'");
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_NE(added.out.find("Registered"), std::string::npos);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(kTestDispatchProgId, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TestDispatch);
    ASSERT_EQ(CLSIDFromProgID(kTestPlainUnknownProgId, &clsid), S_OK);
    // The registry stores the canonical form of the library path, so the search uses canonical()
    // rather than the path as passed.
    EXPECT_NE(
        ReadWholeFile(ComUserRegistryPath()).find(std::filesystem::canonical(library).string()),
        std::string::npos);

    Outcome removed = Run("-u '" + library + "'");
    ASSERT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(CLSIDFromProgID(kTestDispatchProgId, &clsid), CO_E_CLASSSTRING);
    // Unregistering a library that is no longer registered still exits 0 and says so on stdout.
    Outcome again = Run("-u '" + library + "'");
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("was not registered"), std::string::npos);
}

TEST_F(RegistrationTool, ExplainsWhatWentWrong) {
    struct Case {
        std::string arguments;
        int status;
        std::string said;
    };
    folder_.Write("text.so", "not a library");
    // Bad usage exits 2 with the usage line. Failing to load the library or to find its entry
    // point exits 1 with the reason. text.so exists but is not a library.
    const Case cases[] = {
        {"", 2, "usage: comreg"},
        {"-x lib.so", 2, "usage: comreg"},
        {"a.so b.so", 2, "usage: comreg"},
        {"'" + folder_.File("missing.so") + "'", 1, "cannot load"},
        {"'" + folder_.File("text.so") + "'", 1, "cannot load"},
        {"'" + BinFile("libpedidos_testnoclassobject.so") + "'", 1,
         "does not export DllRegisterServer"},
        {"-u '" + BinFile("libpedidos_testnoclassobject.so") + "'", 1,
         "does not export DllUnregisterServer"},
    };
    for (const Case& c : cases) {
        Outcome o = Run(c.arguments);
        EXPECT_EQ(o.status, c.status) << c.arguments;
        EXPECT_NE(o.err.find(c.said), std::string::npos) << c.arguments << ": " << o.err;
    }
    // A registry that cannot be written: the component's failure and its reason reach the user.
    folder_.Write("classes.comreg", "pedidos-comreg 1\nstray line\n");
    Outcome refused = Run("'" + BinFile("libpedidos_testcomponent.so") + "'");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("left unchanged"), std::string::npos) << refused.err;
    // The failing status also appears in hexadecimal on stderr.
    EXPECT_NE(refused.err.find("0x80040151"), std::string::npos) << refused.err;
}

}  // namespace
