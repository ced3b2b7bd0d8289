// A large data section is cut into runs that several threads read, and a large input taken in
// as it is read; the result must be what one thread reads from the whole text, errors and
// their places included, whatever a later run or the reading ahead meets.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "XmlTestSupport.h"
#include "ado/xml/ReadTrace.h"
#include "ado/xml/RowsetReader.h"
#include "ado/xml/RowsetWriter.h"
#include "base/HugePages.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr size_t kThreadsFrom = ReadOptions().ThreadsFrom;

struct Outcome {
    std::string Text;
    size_t OtherRuns = 0;
    size_t FromOtherThreads = 0;
    bool AsItWent = false;
};

// Saved bytes, or the error; with `threadsFrom` 0 every input is tried with `threads` threads.
Outcome Read(const std::string& bytes, size_t threadsFrom,
             size_t readAhead = ReadOptions().ReadAhead, size_t threads = 2) {
    Rowset rowset;
    ReadTrace trace;
    ReadOptions options;
    options.ThreadsFrom = threadsFrom;
    options.Threads = threads;
    options.ReadAhead = readAhead;
    options.Trace = &trace;
    const AdoResult r = RowsetReader::Load(bytes, rowset, options);
    Outcome outcome;
    outcome.OtherRuns = trace.OtherRuns;
    outcome.FromOtherThreads = trace.RowsFromOtherThreads;
    outcome.AsItWent = trace.AsItWent;
    if (!r) {
        outcome.Text = "error: " + r.Description + " / " + r.Detail;
        return outcome;
    }
    const AdoResult s = RowsetWriter::Save(rowset, outcome.Text);
    if (!s) {
        outcome.Text = "unsaved: " + s.Detail;
    }
    return outcome;
}

std::string Document(const std::string& content) {
    return std::string(testsupport::kDocumentStart) +
           "<s:AttributeType name='ID' rs:number='1'><s:datatype dt:type='int'"
           " rs:maybenull='false'/></s:AttributeType>\n"
           "<s:AttributeType name='Name' rs:number='2' rs:nullable='true'><s:datatype"
           " dt:type='string' dt:maxLength='40'/></s:AttributeType>\n"
           "<s:AttributeType name='Amount' rs:number='3' rs:nullable='true'><s:datatype"
           " dt:type='number' rs:dbtype='currency'/></s:AttributeType>\n"
           "<s:AttributeType name='V' rs:number='4' rs:nullable='true'><s:datatype"
           " dt:type='string' rs:maybenull='false'/></s:AttributeType>\n"
           "<s:extends type='rs:rowbase'/>\n</s:ElementType>\n</s:Schema>\n<rs:data>\n" +
           content + "</rs:data>\n</xml>\n";
}

std::string Rows(size_t from, size_t to, const std::string& indent = "\t") {
    std::string rows;
    for (size_t i = from; i < to; ++i) {
        rows += indent + "<z:row ID='" + std::to_string(i) + "'";
        if (i % 3 != 0) {
            rows += " Name='n&#x26;" + std::to_string(i) + "'";
        }
        if (i % 5 != 0) {
            rows += " Amount='" + std::to_string(i) + ".25'";
        }
        if (i % 2 != 0) {
            // A variant column keeps text from a file as a string in the text store too.
            rows += " V='v" + std::to_string(i) + "'";
        }
        rows += "/>\n";
    }
    return rows;
}

// A data section and whether the reading under test does its part of the work on it.
struct Case {
    const char* what;
    std::string content;
    bool works;
};

TEST(Threads, ReadWhatOneThreadReads) {
    const Case cases[] = {
        {"plain rows", Rows(0, 2000), true},
        {"one group of inserted rows",
         "\t<rs:insert>\n" + Rows(0, 2000, "\t\t") + "\t</rs:insert>\n", true},
        {"rows, then a group across the middle",
         Rows(0, 900) + "\t<rs:delete>\n" + Rows(900, 2000, "\t\t") + "\t</rs:delete>\n" +
             Rows(2000, 2100),
         true},
        {"a comment in the second half", Rows(0, 1500) + "<!-- c -->\n" + Rows(1500, 2000), true},
        {"an update in the second half",
         Rows(0, 1500) +
             "<rs:update><rs:original><z:row ID='-1'/></rs:original><z:row Name='u'/>"
             "</rs:update>\n" +
             Rows(1500, 2000),
         true},
        {"a bad value in the second half",
         Rows(0, 1500) + "\t<z:row ID='bad'/>\n" + Rows(1500, 2000), true},
        {"a bad value in the first half", Rows(0, 100) + "\t<z:row ID='bad'/>\n" + Rows(100, 2000),
         false},
        {"markup broken in the second half",
         Rows(0, 1500) + "\t<z:row ID='1'></z:rox>\n" + Rows(1500, 2000), true},
        {"no row before the second half's",
         "\t<other a='1'/>\n" + std::string(1000, ' ') + "\n" + Rows(1, 3), true},
        {"NULs in both halves",
         Rows(0, 300) + std::string("\t<z:row ID='-3' Name='a\0b'/>\n", 29) + Rows(300, 1500) +
             std::string("\t<z:row ID='-4' Name='\0\0'/>\n", 28) + Rows(1500, 2000),
         true},
        {"text that is not UTF-8 in the second half",
         Rows(0, 1500) + "\t<z:row ID='-5' Name='\xC3\x28'/>\n" + Rows(1500, 2000), false},
        {"text that is not UTF-8 in the first half",
         Rows(0, 100) + "\t<z:row ID='-6' Name='\xE2\x82'/>\n" + Rows(100, 2000), false},
        // The first thread cannot stop at a later run's start inside a comment or a value:
        // one thread reads the section again. (Both span the middle and a guess of seven
        // runs.)
        {"rows inside a comment across the middle",
         Rows(0, 400) + "<!--\n" + Rows(0, 800) + "-->\n" + Rows(400, 800), false},
        {"rows inside a comment across the middle, a bad value after it",
         Rows(0, 400) + "<!--\n" + Rows(0, 800) + "-->\n" + Rows(400, 800) +
             "\t<z:row ID='1' Amount='x'/>\n",
         false},
        {"rows inside one value across the middle",
         Rows(0, 400) + "\t<z:row ID='-2' Name='\n" + Rows(0, 200) + "'/>\n" + Rows(400, 800),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = Document(c.content);
        const Outcome one = Read(bytes, kThreadsFrom);
        EXPECT_EQ(one.OtherRuns, 0u);
        EXPECT_EQ(one.FromOtherThreads, 0u);
        for (const size_t threads : {2, 7}) {
            SCOPED_TRACE(threads);
            const Outcome several = Read(bytes, 0, ReadOptions().ReadAhead, threads);
            EXPECT_EQ(several.Text, one.Text);
            EXPECT_EQ(several.FromOtherThreads > 0, c.works);
        }
    }
    // Plain rows are cut into as many runs as there are threads.
    const std::string plain = Document(Rows(0, 2000));
    EXPECT_EQ(Read(plain, 0, ReadOptions().ReadAhead, 7).OtherRuns, 6u);
    EXPECT_EQ(Read(plain, 0, ReadOptions().ReadAhead, 1).OtherRuns, 0u);
}

// A large text is given back as it is read, a few megabytes behind the row being read: a
// fault past that is still placed by its line and column, a group whose start tag was given
// back still ends where it should, and markup the scan gives up on late is parsed whole from
// text read again, one thread or several, as the parser reads them.
TEST(Threads, TextGivenBackLeavesPlacesAndGroupsAsTheParserHasThem) {
    // About 12 MB, so that text is given back, a stretch at a time, well before the last rows.
    constexpr size_t kRows = 240000;
    const std::string bad = "\t<z:row ID='1' Amount='x'/>\n";
    // Groups that start a few megabytes in, past the first page that can be given back.
    const std::string before = Rows(0, 60000);
    const std::string cases[] = {
        Rows(0, kRows) + bad,
        before + "\t<rs:insert>\n" + Rows(0, kRows, "\t\t") + "\t</rs:insert>\n" + Rows(0, 10),
        before + "\t<rs:insert>\n" + Rows(0, kRows, "\t\t") + bad + "\t</rs:insert>\n",
        // Markup the scan gives up on at the end: the whole document is then parsed, the text
        // given back read again first.
        Rows(0, kRows) + "\t</z:row>\n",
        Rows(0, kRows) + "\t<!-- a comment -->\n" + Rows(0, 10),
        // A comment from before the middle to well past it: later runs read and give back
        // more than a stretch of the rows inside it before the first finds the comment, which
        // one thread then reads again from text read again.
        Rows(0, 60000) + "<!--\n" + Rows(0, 2 * kRows) + "-->\n" + Rows(0, 10) + bad,
    };
    for (const std::string& content : cases) {
        const std::string bytes = Document(content);
        ASSERT_GT(bytes.size(), size_t{12} << 20);
        Rowset parsed;
        const AdoResult p = RowsetReader::LoadByParser(bytes, parsed);
        std::string expected;
        if (p) {
            ASSERT_TRUE(RowsetWriter::Save(parsed, expected).Ok());
        } else {
            expected = "error: " + p.Description + " / " + p.Detail;
        }
        EXPECT_EQ(Read(bytes, kThreadsFrom).Text, expected);
        for (const size_t threads : {2, 5}) {
            EXPECT_EQ(Read(bytes, 0, ReadOptions().ReadAhead, threads).Text, expected) << threads;
        }
        // A file's text is read again from the file.
        const TempFolder folder;
        Rowset fromFile;
        const AdoResult f = RowsetReader::LoadFile(folder.Write("large.xml", bytes), fromFile);
        std::string saved;
        if (f) {
            ASSERT_TRUE(RowsetWriter::Save(fromFile, saved).Ok());
        } else {
            saved = "error: " + f.Description + " / " + f.Detail;
        }
        EXPECT_EQ(saved, expected);
    }
}

// Rows with text of every UTF-8 length, so that windows cut characters.
std::string WideRows(size_t from, size_t to) {
    std::string rows;
    for (size_t i = from; i < to; ++i) {
        rows += "\t<z:row ID='" + std::to_string(i) + "' Name='" + std::string(i % 4, 'a') +
                "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E" + std::to_string(i) + "'/>\n";
    }
    return rows;
}

// Input taken in as it is read: windows of about a kilobyte (the schema's head must fit in
// the first), moved a byte at a time so that they end inside every kind of character.
TEST(ReadAhead, ReadsWhatTheWholeTextReads) {
    const std::string longText(3000, 'l');
    const Case cases[] = {
        {"plain rows", Rows(0, 2000), true},
        {"wide characters", WideRows(0, 1500), true},
        {"a group of inserted rows", "\t<rs:insert>\n" + Rows(0, 2000, "\t\t") + "\t</rs:insert>\n",
         true},
        {"a short comment", Rows(0, 700) + "<!-- c -->\n" + Rows(700, 1400), true},
        // What the reading ahead leaves to one reading of the whole text.
        {"a comment longer than a window",
         Rows(0, 700) + "<!--" + longText + "-->\n" + Rows(0, 700), false},
        {"a value longer than a window",
         Rows(0, 700) + "\t<z:row ID='-1' Name='" + longText + "'/>\n" + Rows(0, 700), false},
        {"text longer than a window", Rows(0, 700) + longText + "\n" + Rows(0, 700), false},
        {"a NUL far in", Rows(0, 1500) + std::string("\t<z:row ID='-3' Name='a\0b'/>\n", 29), true},
        {"NULs all through",
         Rows(0, 400) + std::string("\t<z:row ID='-3' Name='a\0b'/>\n", 29) + Rows(400, 800) +
             std::string("\t<z:row ID='-4' Name='\0\0' V='&#x26;\0'/>\n", 40) + Rows(800, 1200) +
             std::string("\t<z:row ID='-5' Name='\0' V='\0'/>\n", 33) + Rows(1200, 1600),
         true},
        {"a namespace declared far in",
         Rows(0, 1500) + "<q:row xmlns:q='#RowsetSchema' ID='-7'/>\n" + Rows(0, 10), false},
        {"bytes that are not UTF-8 far in",
         Rows(0, 1500) + "\t<z:row ID='-5' Name='\xC3\x28'/>\n" + Rows(0, 10), false},
        {"a bad value far in", Rows(0, 1500) + "\t<z:row ID='bad'/>\n" + Rows(0, 10), false},
        {"markup broken far in", Rows(0, 1500) + "\t<z:row ID='1'></z:rox>\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = Document(c.content);
        const Outcome whole = Read(bytes, kThreadsFrom, bytes.size());
        EXPECT_FALSE(whole.AsItWent);
        for (size_t window = 1024; window < 1032; ++window) {
            SCOPED_TRACE(window);
            const Outcome one = Read(bytes, kThreadsFrom, window);
            EXPECT_EQ(one.Text, whole.Text);
            EXPECT_EQ(one.AsItWent, c.works);
            const Outcome several = Read(bytes, 0, window, 3);
            EXPECT_EQ(several.Text, whole.Text);
            EXPECT_EQ(several.AsItWent, c.works);
        }
    }
    // A file is read as it goes too.
    const std::string bytes = Document(WideRows(0, 1500));
    const TempFolder folder;
    Rowset fromFile;
    ReadTrace trace;
    ReadOptions options;
    options.ReadAhead = 1024;
    options.Trace = &trace;
    ASSERT_TRUE(RowsetReader::LoadFile(folder.Write("wide.xml", bytes), fromFile, options).Ok());
    EXPECT_TRUE(trace.AsItWent);
    std::string saved;
    ASSERT_TRUE(RowsetWriter::Save(fromFile, saved).Ok());
    EXPECT_EQ(saved, Read(bytes, kThreadsFrom, bytes.size()).Text);
}

// Text read as it goes is filled into the pages given back behind the readers (moved, not
// cleared and faulted in again): what they read from those pages is what the whole text
// holds, characters cut at every page's end included.
TEST(ReadAhead, FillsPagesGivenBackBehindTheReaders) {
    // Some 26 MB in rows of every UTF-8 length: a dozen huge pages, or half as many a thread.
    const std::string bytes = Document(WideRows(0, 200000) + Rows(0, 300000));
    ASSERT_GT(bytes.size(), size_t{24} << 20);
    const std::string whole = Read(bytes, kThreadsFrom, bytes.size()).Text;
    for (const size_t threads : {1, 2}) {
        SCOPED_TRACE(threads);
        const size_t moved = HugePagesMoved();
        const Outcome read = Read(bytes, kThreadsFrom, ReadOptions().ReadAhead, threads);
        EXPECT_TRUE(read.AsItWent);
        EXPECT_EQ(read.Text, whole);
        EXPECT_GT(HugePagesMoved(), moved);
    }
    // A file's stretches are read into them by the system.
    const size_t moved = HugePagesMoved();
    const TempFolder folder;
    Rowset fromFile;
    ReadTrace trace;
    ReadOptions options;
    options.Threads = 2;
    options.Trace = &trace;
    ASSERT_TRUE(RowsetReader::LoadFile(folder.Write("large.xml", bytes), fromFile, options).Ok());
    EXPECT_TRUE(trace.AsItWent);
    EXPECT_GT(HugePagesMoved(), moved);
    std::string saved;
    ASSERT_TRUE(RowsetWriter::Save(fromFile, saved).Ok());
    EXPECT_EQ(saved, whole);
}

// A row that declares a namespace of its own sends the data section to the parser, which
// must see it wherever the two threads that check the text cut it.
TEST(Threads, FindANamespaceDeclaredInTheDataWhereverTheCheckCutsTheText) {
    const std::string row = "<q:row xmlns:q='#RowsetSchema' ID='-7'/>\n";
    const std::string after = Rows(0, 100);
    const std::string empty = Document("");
    const size_t at = empty.find("</rs:data>");
    const size_t declaration = row.find("xmlns");
    for (size_t before = 0; before <= 6; ++before) {
        // Spaces enough that the declaration starts `before` bytes ahead of the text's middle.
        const size_t spaces =
            empty.size() + row.size() + after.size() - 2 * at - 2 * declaration - 2 * before;
        const std::string bytes = Document(std::string(spaces, ' ') + row + after);
        ASSERT_EQ(bytes.find("xmlns:q"), bytes.size() / 2 - before);
        SCOPED_TRACE(before);
        Rowset parsed;
        ASSERT_TRUE(RowsetReader::LoadByParser(bytes, parsed).Ok());
        std::string expected;
        ASSERT_TRUE(RowsetWriter::Save(parsed, expected).Ok());
        ASSERT_NE(expected.find("ID='-7'"), std::string::npos);
        EXPECT_EQ(Read(bytes, 0).Text, expected);
        EXPECT_EQ(Read(bytes, kThreadsFrom).Text, expected);
    }
}

TEST(Threads, ReadEveryFixtureAsOneThreadDoes) {
    size_t files = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(testsupport::AdoFixture(""))) {
        if (entry.path().extension() != ".xml") {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        const std::string bytes = testsupport::ReadAll(entry.path());
        const std::string one = Read(bytes, kThreadsFrom).Text;
        EXPECT_EQ(Read(bytes, 0).Text, one);
        EXPECT_EQ(Read(bytes, 0, ReadOptions().ReadAhead, 6).Text, one);
        ++files;
    }
    EXPECT_GT(files, 100u) << "the fixtures were found";
}

}  // namespace
