// Replacing a recordset file: a save killed at any instant leaves the old recordset or the
// new one, whole, and once the next save is done no temporary beside it; the replacement
// keeps the old file's mode, owner and group.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "ado/xml/RowsetReader.h"
#include "ado/xml/RowsetWriter.h"
#include "tests/base/KilledSaves.h"

namespace {

namespace fs = std::filesystem;

// `rows` rows of an integer key and a text of `width` copies of `fill`.
Rowset LargeRowset(int rows, size_t width, char fill) {
    std::string doc = std::string(testsupport::kDocumentStart) +
                      "<s:AttributeType name='ID' rs:number='1'>\n"
                      "<s:datatype dt:type='int' dt:maxLength='4' rs:maybenull='false'/>\n"
                      "</s:AttributeType>\n"
                      "<s:AttributeType name='Texto' rs:number='2' rs:nullable='true'>\n"
                      "<s:datatype dt:type='string' dt:maxLength='4000'/>\n"
                      "</s:AttributeType>\n"
                      "<s:extends type='rs:rowbase'/>\n"
                      "</s:ElementType>\n"
                      "</s:Schema>\n"
                      "<rs:data>\n";
    const std::string text(width, fill);
    for (int i = 0; i < rows; ++i) {
        doc += "<z:row ID='" + std::to_string(i) + "' Texto='" + text + "'/>\n";
    }
    doc += "</rs:data>\n</xml>";
    Rowset rowset;
    EXPECT_TRUE(RowsetReader::Load(doc, rowset).Ok());
    return rowset;
}

TEST(KilledSaves, LeaveTheOldOrTheNewRecordsetAndNoTemporaryAfterTheNextSave) {
    // In memory where the system offers it, as the saves' flushes to disk would take most of
    // the time and change nothing that is checked.
    const fs::path base =
        access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "pedidos-killed-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const std::string target = (dir / "PedRen.xml").string();

    const Rowset oldRows = LargeRowset(20000, 200, 'o');
    const Rowset newRows = LargeRowset(20000, 300, 'n');
    std::string oldBytes;
    std::string newBytes;
    ASSERT_TRUE(RowsetWriter::Save(oldRows, oldBytes).Ok());
    ASSERT_TRUE(RowsetWriter::Save(newRows, newBytes).Ok());
    ASSERT_TRUE(RowsetWriter::SaveFile(oldRows, target).Ok());

    auto names = [&] {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(dir)) {
            all.push_back(entry.path().filename().string());
        }
        return all;
    };
    // The child is killed part-way, so the save's own result is never seen.
    testsupport::KillDuringSaves(
        [&] { static_cast<void>(RowsetWriter::SaveFile(newRows, target)); }, 16,
        [&](int k) {
            const std::string now = testsupport::ReadAll(target);
            EXPECT_TRUE(now == oldBytes || now == newBytes)
                << "kill " << k << ": " << now.size() << " bytes";
            ASSERT_TRUE(RowsetWriter::SaveFile(oldRows, target).Ok());
            EXPECT_EQ(names(), std::vector<std::string>{"PedRen.xml"}) << "kill " << k;
        });
    fs::remove_all(dir);
}

TEST(KilledSaves, TheReplacementKeepsModeOwnerAndGroup) {
    const fs::path target = fs::temp_directory_path() / ("owned-" + std::to_string(getpid()));
    testsupport::WriteAll(target, "another user's file");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // Only root can give a file away, and only root's save could take it over.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(target.c_str(), 4321, 4322), 0);
    }
    ASSERT_TRUE(RowsetWriter::SaveFile(LargeRowset(1, 1, 'x'), target.string()).Ok());
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    fs::remove(target);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(info.st_uid, 4321u);
        EXPECT_EQ(info.st_gid, 4322u);
    }
}

}  // namespace
