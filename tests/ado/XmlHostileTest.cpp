// Input an attacker or an unlucky user hands the reader: bytes that are not UTF-8, rows that
// repeat an attribute, and values made of NULs, which must cost no more than ordinary text.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "ado/xml/RowsetReader.h"

namespace {

// A recordset of one long text column, `rows` as the content of rs:data.
std::string TextDocument(const std::string& rows) {
    return std::string(testsupport::kDocumentStart) +
           "<s:AttributeType name='F1' rs:number='1' rs:nullable='true'>\n"
           "<s:datatype dt:type='string' dt:maxLength='2147483647' rs:long='true'/>\n"
           "</s:AttributeType>\n"
           "<s:AttributeType name='F2' rs:number='2' rs:nullable='true'>\n"
           "<s:datatype dt:type='string' dt:maxLength='10'/>\n"
           "</s:AttributeType>\n"
           "<s:extends type='rs:rowbase'/>\n"
           "</s:ElementType>\n"
           "</s:Schema>\n"
           "<rs:data>\n" +
           rows + "\n</rs:data>\n</xml>\n";
}

// Line 17 of TextDocument is its first row.
constexpr int kFirstRowLine = 17;

struct Refusal {
    const char* name;
    std::string input;
    // Text the detail must hold.
    std::string where;
};

void ExpectRefused(const Refusal& c) {
    SCOPED_TRACE(c.name);
    Rowset rowset;
    const AdoResult r = RowsetReader::Load(c.input, rowset);
    EXPECT_EQ(r.Code, E_FAIL);
    EXPECT_EQ(r.Description, AdoErrorDescription(AdoError::NotARecordset));
    EXPECT_NE(r.Detail.find(c.where), std::string::npos) << r.Detail;
    EXPECT_EQ(rowset.FieldCount(), 0u);
}

TEST(HostileInput, RefusesTextThatIsNotUtf8WithWhereItBreaks) {
    const std::string row = "<z:row F1='ab";
    const std::string at = "line " + std::to_string(kFirstRowLine) + ", column 14";
    const Refusal cases[] = {
        {"a lone continuation byte", TextDocument(row + "\x80'/>"), at},
        {"a Latin-1 byte", TextDocument(row + "\xE9t\xE9'/>"), at},
        {"a byte that is never UTF-8", TextDocument(row + "\xFF'/>"), at},
        {"an overlong '/'", TextDocument(row + "\xC0\xAF'/>"), at},
        {"an overlong three-byte form", TextDocument(row + "\xE0\x80\xAF'/>"), at},
        {"an overlong four-byte form", TextDocument(row + "\xF0\x80\x80\xAF'/>"), at},
        {"an encoded surrogate", TextDocument(row + "\xED\xA0\x80'/>"), at},
        {"a code point past U+10FFFF", TextDocument(row + "\xF4\x90\x80\x80'/>"), at},
        {"a sequence cut short", TextDocument(row + "\xE2\x82'/>"), at},
        {"a bad byte in the markup", "\xEF\xBB\xBF<xml\xA0/>", "line 1, column 5"},
    };
    for (const Refusal& c : cases) {
        ExpectRefused(c);
    }
    // Every length of sequence the format allows still loads, the largest code point too.
    Rowset rowset;
    const AdoResult r = RowsetReader::Load(
        TextDocument(row + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF'/>"), rowset);
    EXPECT_TRUE(r.Ok()) << r.Detail;
}

TEST(HostileInput, RefusesARowThatRepeatsAnAttribute) {
    std::string many = "<z:row";
    for (int i = 0; i < 100000; ++i) {
        many += " F1='x'";
    }
    many += "/>";
    const Refusal cases[] = {
        {"a column twice", TextDocument("<z:row F1='a' F2='b' F1='c'/>"), "'F1' appears twice"},
        {"a column a hundred thousand times", TextDocument(many), "'F1' appears twice"},
        {"an unknown attribute twice", TextDocument("<z:row other='a' F1='b' other='c'/>"),
         "'other' appears twice"},
        {"a foreign attribute twice", TextDocument("<z:row x:a='1' x:a='2'/>"),
         "'x:a' appears twice"},
        {"a forced null twice", TextDocument("<z:row rs:forcenull='F1' rs:forcenull='F2'/>"),
         "'rs:forcenull' appears twice"},
        {"in a later row", TextDocument("<z:row F1='a'/>\n<z:row F2='a' F2='b'/>"),
         "line " + std::to_string(kFirstRowLine + 1)},
    };
    for (const Refusal& c : cases) {
        ExpectRefused(c);
    }
}

TEST(HostileInput, NulsComeBackWhereverTheyStandAndHoweverMany) {
    // Runs that start, end and cross the words the marks are kept in, alone or beside a
    // character reference.
    std::vector<std::string> values;
    for (size_t run : {1, 2, 63, 64, 65, 127, 128, 129, 300}) {
        for (size_t before : {0, 1, 7, 63, 64}) {
            values.push_back(std::string(before, 'a') + std::string(run, '\0') + "b");
            values.push_back(std::string(run, '\0') + "&amp;" + std::string(before, '\0'));
        }
    }
    std::string rows;
    for (const std::string& v : values) {
        rows += "<z:row F1='" + v + "'/>\n";
    }
    Rowset rowset;
    const AdoResult r = RowsetReader::Load(TextDocument(rows), rowset);
    ASSERT_TRUE(r.Ok()) << r.Detail;
    ASSERT_EQ(rowset.VisibleCount(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        std::string expected = values[i];
        if (const size_t amp = expected.find("&amp;"); amp != std::string::npos) {
            // Built by appending: g++ 12 at -O3 misreads replace() here as overlapping copies.
            std::string unescaped = expected.substr(0, amp);
            unescaped.push_back('&');
            unescaped.append(expected, amp + 5, std::string::npos);
            expected = std::move(unescaped);
        }
        EXPECT_EQ(rowset.Current().Text(static_cast<RowId>(i), 0), expected) << "row " << i;
    }
}

// The most memory `work` made the process hold beyond what it held before, in KiB, measured
// in a child process so that nothing the test process holds counts.
long PeakGrowthKiB(const std::function<void()>& work) {
    int channel[2];
    if (pipe(channel) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        auto status = [](const char* key) {
            std::ifstream in("/proc/self/status");
            std::string line;
            while (std::getline(in, line)) {
                if (line.rfind(key, 0) == 0) {
                    return std::stol(line.substr(std::string(key).size()));
                }
            }
            return -1L;
        };
        const long before = status("VmRSS:");
        work();
        const long growth = status("VmHWM:") - before;
        (void)!write(channel[1], &growth, sizeof growth);
        _exit(0);
    }
    close(channel[1]);
    long growth = -1;
    if (read(channel[0], &growth, sizeof growth) != sizeof growth) {
        growth = -1;
    }
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return growth;
}

TEST(HostileInput, NulBytesCostNoMoreThanOrdinaryText) {
    // Both values take the same road, copied out of the text as they are read: one for its
    // NULs, one for its character reference.
    constexpr size_t kBytes = size_t{32} << 20;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string tag = std::to_string(getpid());
    const std::filesystem::path nuls = folder / ("nuls-" + tag + ".xml");
    const std::filesystem::path text = folder / ("text-" + tag + ".xml");
    testsupport::WriteAll(nuls, TextDocument("<z:row F1='" + std::string(kBytes, '\0') + "'/>"));
    testsupport::WriteAll(text,
                          TextDocument("<z:row F1='&amp;" + std::string(kBytes - 5, 'a') + "'/>"));
    auto load = [](const std::filesystem::path& file, size_t expected) {
        return [file, expected] {
            Rowset rowset;
            if (!RowsetReader::LoadFile(file.string(), rowset).Ok() ||
                rowset.Current().Text(0, 0).size() != expected) {
                _exit(1);
            }
        };
    };
    const long nulGrowth = PeakGrowthKiB(load(nuls, kBytes));
    const long textGrowth = PeakGrowthKiB(load(text, kBytes - 4));
    std::filesystem::remove(nuls);
    std::filesystem::remove(text);
    ASSERT_GT(textGrowth, 0);
    ASSERT_GT(nulGrowth, 0);
    // The NULs' own marks may take an eighth of the input, and large buffers come in 2 MiB
    // pages, so a few of those either way; a byte per NUL would be twice all that.
    EXPECT_LT(nulGrowth, textGrowth + static_cast<long>(kBytes / 1024 / 2))
        << "NULs: " << nulGrowth << " KiB, text: " << textGrowth << " KiB";
}

}  // namespace
