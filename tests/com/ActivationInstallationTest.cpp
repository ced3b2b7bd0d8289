// The installation's registration folder, lib/<multiarch>/pedidos/ beside the executable's
// bin/: read after the files beside the executable and before the user's registry, its
// libraries named relative to it and kept inside it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/Text.h"
#include "com/ComPtr.h"
#include "tests/com/testcomponent/ActivationTest.h"
#include "tests/com/testcomponent/TestComponent.h"

namespace fs = std::filesystem;

namespace {

// Files in the installation's folder as the build folder has it (bin/../lib/...), each named
// with the process id and removed afterwards, with the folders the test had to make.
class InstallationFolder : public ActivationTest {
  protected:
    void SetUp() override {
        ActivationTest::SetUp();
        suffix_ = std::to_string(getpid());
        folder_ = (fs::path(PEDIDOS_BIN_DIR) / PEDIDOS_BIN_TO_LIBDIR).lexically_normal();
        for (fs::path f = folder_; !fs::exists(f); f = f.parent_path()) {
            made_.push_back(f);
        }
        fs::create_directories(folder_);
        library_ = folder_ / ("libtestcomponent_" + suffix_ + ".so");
        fs::copy_file(BinFile("libpedidos_testcomponent.so"), library_,
                      fs::copy_options::overwrite_existing);
        installed_ = folder_ / ("com_tests_" + suffix_ + ".comreg");
        beside_ = BinFile("com_tests_installation_" + suffix_ + ".comreg");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove(installed_, ignored);
        fs::remove(beside_, ignored);
        fs::remove(library_, ignored);
        for (const fs::path& f : made_) {
            fs::remove(f, ignored);
        }
        ActivationTest::TearDown();
    }
    std::string ProgId(const std::string& stem) const { return "Pedidos." + stem + suffix_; }
    CLSID Find(const std::string& stem) const {
        CLSID clsid{};
        const std::u16string progId = Utf8ToUtf16(ProgId(stem));
        EXPECT_EQ(CLSIDFromProgID(progId.c_str(), &clsid), S_OK) << ProgId(stem);
        return clsid;
    }
    static bool Loaded(const fs::path& library) {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line)) {
            if (line.find(library.string()) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::string suffix_;
    fs::path folder_;
    fs::path library_;
    fs::path installed_;
    std::string beside_;
    std::vector<fs::path> made_;
};

TEST_F(InstallationFolder, ComesAfterTheFilesBesideTheExecutableAndBeforeTheUserRegistry) {
    const CLSID escaped{0x3C0FFEE3, 0, 0, {1}};
    const std::string name = library_.filename().string();
    std::ofstream(installed_) << "pedidos-comreg 1\n"
                              << ClassLines(ProgId("Both"), CLSID_TestPlainUnknown, name)
                              << ClassLines(ProgId("Installed"), CLSID_TestPlainUnknown, name)
                              << ClassLines(ProgId("Escaped"), escaped,
                                            "../../../bin/libpedidos_testcomponent.so");
    std::ofstream(beside_) << "pedidos-comreg 1\n"
                           << ClassLines(ProgId("Both"), CLSID_TestDispatch,
                                         "libpedidos_testcomponent.so");
    WriteRegistry(ClassLines(ProgId("Installed"), CLSID_TestDispatch,
                             BinFile("libpedidos_testcomponent.so")) +
                  ClassLines(ProgId("Escaped"), escaped, "/nonexistent/lib.so"));

    EXPECT_EQ(Find("Both"), CLSID_TestDispatch) << "the file beside the executable wins";
    EXPECT_EQ(Find("Installed"), CLSID_TestPlainUnknown) << "the installation's before the user's";
    // A library leaving the installation's folder is not taken: the user's entry is found.
    EXPECT_EQ(Find("Escaped"), escaped);
    void* object = nullptr;
    EXPECT_NE(CoCreateInstance(escaped, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              S_OK);

    // The class only the installation's folder serves comes from the library named there.
    ASSERT_EQ(CoCreateInstance(CLSID_TestPlainUnknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               &object),
              S_OK);
    ComPtr<IUnknown> made = ComPtr<IUnknown>::Attach(static_cast<IUnknown*>(object));
    EXPECT_TRUE(Loaded(library_)) << library_;
}

}  // namespace
