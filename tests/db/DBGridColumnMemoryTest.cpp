// Remembered columns: the widths the operator gives a named grid's columns come back at the
// next binding of the same structure, in this grid or a new one (the next run), from the
// user's configuration folder; another structure, or a broken or stale file, gets the widths
// the grid gives every binding.

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

#include <QFile>
#include <QHeaderView>

#include "DbTestSupport.h"
#include "GridTestSupport.h"
#include "db/GridColumnMemory.h"
#include "tests/support/TempFolder.h"

namespace {

// Points the configuration folder at a folder of the test's own for as long as it lives.
class ConfigFolder {
  public:
    ConfigFolder() : before_(std::getenv("XDG_CONFIG_HOME")) {
        setenv("XDG_CONFIG_HOME", folder_.Path().c_str(), 1);
    }
    ~ConfigFolder() {
        if (before_.empty()) {
            unsetenv("XDG_CONFIG_HOME");
        } else {
            setenv("XDG_CONFIG_HOME", before_.c_str(), 1);
        }
    }
    std::string File() const { return folder_.File("pedidos/grids.ini"); }

  private:
    TempFolder folder_;
    std::string before_;
};

class GridColumnMemoryTest : public ::testing::Test, public GridFixture {
  protected:
    GridColumnMemoryTest() { window.grid->setObjectName("DBGrRenglon"); }
    QHeaderView* Titles() const { return window.grid->horizontalHeader(); }
    int Width(int column) const { return Titles()->sectionSize(column); }
    // The field shown at each position of `grid`.
    static std::vector<int> Shown(const TDBGrid& grid) {
        std::vector<int> fields;
        for (int c = 0; c < grid.horizontalHeader()->count(); ++c) {
            fields.push_back(grid.horizontalHeader()->logicalIndex(c));
        }
        return fields;
    }

    ConfigFolder config;
};

TEST_F(GridColumnMemoryTest, TheOperatorsWidthsComeBackForTheSameStructure) {
    Show(MakeLines(3));
    const int given = Width(1);
    Titles()->resizeSection(1, given + 55);
    Titles()->resizeSection(3, 41);
    Show(MakeLines(5));  // the same structure, bound anew
    EXPECT_EQ(Width(1), given + 55);
    EXPECT_EQ(Width(3), 41);
    EXPECT_EQ(GridColumnMemory::FileName(), QString::fromStdString(config.File()));

    // The next run: a new grid of the same name.
    GridFixture next;
    next.window.grid->setObjectName("DBGrRenglon");
    next.Show(MakeLines(2));
    EXPECT_EQ(next.window.grid->horizontalHeader()->sectionSize(1), given + 55);
}

TEST_F(GridColumnMemoryTest, AnotherStructureOrAnotherGridGetsItsOwnWidths) {
    Show(MakeLines(3));
    const int given = Width(1);
    Titles()->resizeSection(1, given + 55);
    // Same names, another type: another structure.
    Show(MakeRecordset({{"Renglon", adInteger, 4},
                        {"Articulo", adInteger, 4},
                        {"Cantidad", adInteger, 4},
                        {"Precio", adCurrency, 8}},
                       {{"1", "2", "3", "4"}}));
    EXPECT_NE(Width(1), given + 55);
    window.grid->setObjectName("DBGrEncab");
    Show(MakeLines(3));
    EXPECT_EQ(Width(1), given) << "another grid";
}

TEST_F(GridColumnMemoryTest, ABrokenOrStaleFileIsReadAsNoWidths) {
    Show(MakeLines(3));
    const std::vector<int> given = {Width(0), Width(1), Width(2), Width(3)};
    Titles()->resizeSection(1, given[1] + 55);
    Show(MakeLines(3));
    ASSERT_EQ(Width(1), given[1] + 55);
    const std::string good = ReadWholeFile(config.File());
    const std::string widths = "widths=" + std::to_string(given[0]) + ", " +
                               std::to_string(given[1] + 55) + ", " + std::to_string(given[2]) +
                               ", " + std::to_string(given[3]);
    ASSERT_NE(good.find(widths), std::string::npos) << good;
    auto replaced = [&](const std::string& with) {
        std::string text = good;
        text.replace(text.find(widths), widths.size(), with);
        return text;
    };
    const std::string cases[] = {
        std::string("\x00\xff\x01[[[garbage", 12),
        "",
        replaced("widths=10, 20"),              // another number of fields
        replaced("widths=40, 95, x, 40"),       // not a number
        replaced("widths=40, 95, 40, 999999"),  // out of bounds
        replaced("widths=40, 95, -40, 40"),
    };
    for (const std::string& text : cases) {
        WriteWholeFile(config.File(), text);
        Show(MakeLines(3));
        EXPECT_EQ(Width(1), given[1]) << text;
    }
    // A fresh width is written over whatever was there.
    Titles()->resizeSection(1, given[1] + 20);
    Show(MakeLines(3));
    EXPECT_EQ(Width(1), given[1] + 20);
}

TEST_F(GridColumnMemoryTest, TheDraggedOrderComesBackForTheSameStructureOnly) {
    Show(MakeLines(3));
    Titles()->moveSection(2, 0);
    Titles()->moveSection(3, 1);  // Cantidad, Precio, Renglon, Articulo
    const std::vector<int> shown = {2, 3, 0, 1};
    Show(MakeLines(5));
    EXPECT_EQ(Shown(*window.grid), shown);
    EXPECT_EQ(window.grid->SelectedIndex(), 2) << "the binding starts at the leftmost shown";

    GridFixture next;  // the next run
    next.window.grid->setObjectName("DBGrRenglon");
    next.Show(MakeLines(2));
    EXPECT_EQ(Shown(*next.window.grid), shown);

    // Another structure with as many fields starts from its own order.
    Show(MakeRecordset({{"Renglon", adInteger, 4},
                        {"Articulo", adInteger, 4},
                        {"Cantidad", adInteger, 4},
                        {"Precio", adCurrency, 8}},
                       {{"1", "2", "3", "4"}}));
    EXPECT_EQ(Shown(*window.grid), (std::vector<int>{0, 1, 2, 3}));
    // And so does one with fewer or more fields.
    for (const auto& fields : {std::vector<FieldSpec>{{"A", adInteger, 4}, {"B", adInteger, 4}},
                               std::vector<FieldSpec>{{"A", adInteger, 4},
                                                      {"B", adInteger, 4},
                                                      {"C", adInteger, 4},
                                                      {"D", adInteger, 4},
                                                      {"E", adInteger, 4},
                                                      {"F", adInteger, 4}}}) {
        Titles()->moveSection(0, 1);
        Show(MakeRecordset(fields, {}));
        std::vector<int> identity(fields.size());
        std::iota(identity.begin(), identity.end(), 0);
        EXPECT_EQ(Shown(*window.grid), identity) << fields.size() << " fields";
    }
}

TEST_F(GridColumnMemoryTest, ABrokenOrderIsReadAsNoLayoutAndAMissingOneAsTheStructuresOrder) {
    Show(MakeLines(3));
    const int given = Width(1);
    Titles()->resizeSection(1, given + 55);
    Titles()->moveSection(2, 0);
    Show(MakeLines(3));
    ASSERT_EQ(Titles()->logicalIndex(0), 2);
    const std::string good = ReadWholeFile(config.File());
    const std::string order = "order=2, 0, 1, 3";
    ASSERT_NE(good.find(order), std::string::npos) << good;
    auto replaced = [&](const std::string& with) {
        std::string text = good;
        text.replace(text.find(order), order.size(), with);
        return text;
    };
    const struct {
        std::string with;
        int width;
    } cases[] = {
        {"order=2, 0, 1", given},     // another number of fields
        {"order=2, 0, 0, 3", given},  // a field twice
        {"order=2, 0, 1, 4", given},  // no such field
        {"order=2, x, 1, 3", given},  // not a number
        {"", given + 55},             // written before orders were kept
    };
    for (const auto& c : cases) {
        WriteWholeFile(config.File(), replaced(c.with));
        Show(MakeLines(3));
        EXPECT_EQ(Shown(*window.grid), (std::vector<int>{0, 1, 2, 3})) << c.with;
        EXPECT_EQ(Width(1), c.width) << c.with;
    }
}

TEST_F(GridColumnMemoryTest, TheGridsOwnSizingIsNotRemembered) {
    Show(MakeLines(3));
    Show(MakeLines(3));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(config.File())));
}

TEST_F(GridColumnMemoryTest, AnUnnamedGridRemembersNothing) {
    window.grid->setObjectName("");
    Show(MakeLines(3));
    const int given = Width(1);
    Titles()->resizeSection(1, given + 55);
    Show(MakeLines(3));
    EXPECT_EQ(Width(1), given);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(config.File())));
}

}  // namespace
