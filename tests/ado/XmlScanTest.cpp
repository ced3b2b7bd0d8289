// Rows are read straight from the text where they are spelled as ADO spells them; the parser
// reads everything else. The scanner must read a tag exactly as the parser does or leave it
// to the parser, and reading straight must give what the whole-document parse gives, errors
// and their places included.

#include <gtest/gtest.h>

#include <algorithm>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "XmlTestSupport.h"
#include "ado/xml/RowsetReader.h"
#include "ado/xml/RowsetWriter.h"
#include "ado/xml/TagScanner.h"
#include "ado/xml/simd/Simd.h"

namespace {

struct Read {
    bool Ok = false;
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Attributes;
    bool operator==(const Read&) const = default;
};

Read ByParser(const std::string& tag) {
    std::string buffer = tag;
    pugi::xml_document document;
    Read read;
    // A start or end tag alone is no fragment; the parser reads it with its partner.
    const bool closing = tag.compare(0, 2, "</") == 0;
    const size_t nameEnd = tag.find_first_of(" \t\r\n/>", closing ? 2 : 1);
    const std::string name = tag.substr(closing ? 2 : 1, nameEnd - (closing ? 2 : 1));
    if (closing) {
        buffer = "<" + name + ">" + tag;
    } else if (tag.size() < 2 || tag.compare(tag.size() - 2, 2, "/>") != 0) {
        buffer = tag + "</" + name + ">";
    }
    read.Ok = document
                  .load_buffer_inplace(buffer.data(), buffer.size(),
                                       pugi::parse_minimal | pugi::parse_fragment)
                  .status == pugi::status_ok;
    const pugi::xml_node element = document.first_child();
    if (read.Ok && element) {
        read.Name = element.name();
        if (!closing) {
            for (const pugi::xml_attribute a : element.attributes()) {
                read.Attributes.emplace_back(a.name(), a.value());
            }
        }
    }
    return read;
}

Read ByScanner(const std::string& tag, const std::vector<ExpectedName>* expected) {
    ScannedTag scanned;
    std::vector<TagAttribute> attributes;
    Read read;
    // A tag followed by more text, as in a file.
    const std::string text = tag + "\n<next/>";
    read.Ok = TagScanner::Scan(text, 0, scanned, attributes, expected);
    if (read.Ok) {
        EXPECT_EQ(scanned.End, tag.size()) << "the tag ends at its '>'";
        read.Name = scanned.Name;
        for (const TagAttribute& a : attributes) {
            read.Attributes.emplace_back(a.Name, a.Value);
            EXPECT_EQ(a.Reference, std::string(a.Value).find('&') != std::string::npos);
        }
    }
    return read;
}

TEST(TagScan, ReadsATagAsTheParserDoesOrLeavesItToTheParser) {
    const std::vector<ExpectedName> expected = {ExpectedName("a"), ExpectedName("bb"),
                                                ExpectedName("abcdefgh"),
                                                ExpectedName("CustomerName")};
    const std::vector<std::string> plain = {
        "<z:row a='1' bb=\"2\"/>",
        "<z:row a='x<y>z' bb='\"' abcdefgh='&#x26;' CustomerName='Juan P\xC3\xA9rez'/>",
        "<z:row\ta='1'\r\n  bb='2'  />",
        "<z:row bb='2' a='1'/>",
        "<z:row CustomerName='' abcdefgh='12345678901234567890'/>",
        "<z:row abcdefg='1' abcdefghi='2' Customer='3' CustomerNam='4'/>",
        "<rs:insert>",
        "</rs:insert>",
        "</rs:insert \t>",
        "<z:row a='1' a='2'/>",
        "<z:row \xC3\xB1='1' _x.-9='2'/>",
    };
    const std::vector<std::string> declined = {
        "<z:row a='1'b='2'/>", "<z:row a = '1'/>", "<z:row a='1'/ >",
        "<z:row 1a='1'/>",     "<z:row a=1/>",     "<z:row a='1/>",
        "<!-- a -->",          "<![CDATA[x]]>",    "<?pi x?>",
        "< z:row/>",           "</ z:row>",        "<z:row a='1' =''/>",
        "<z:row a='1'",
    };
    for (const std::vector<ExpectedName>* names :
         {static_cast<const std::vector<ExpectedName>*>(nullptr), &expected}) {
        for (const std::string& tag : plain) {
            SCOPED_TRACE(tag);
            const Read scanned = ByScanner(tag, names);
            EXPECT_TRUE(scanned.Ok);
            EXPECT_EQ(scanned, ByParser(tag));
        }
        for (const std::string& tag : declined) {
            SCOPED_TRACE(tag);
            EXPECT_FALSE(ByScanner(tag, names).Ok);
        }
    }
}

TEST(TagScan, SaysWhichExpectedNameEachAttributeIs) {
    const std::vector<ExpectedName> expected = {ExpectedName("Id"), ExpectedName("Customer"),
                                                ExpectedName("Voucher"), ExpectedName("Notes")};
    ScannedTag tag;
    std::vector<TagAttribute> attributes;
    const std::string text = "<z:row Id='1' Voucher='v' Custom='x' Notes='n' Id2='' Customer='c'/>";
    ASSERT_TRUE(TagScanner::Scan(text, 0, tag, attributes, &expected));
    std::vector<size_t> places;
    for (const TagAttribute& a : attributes) {
        places.push_back(a.Expected);
    }
    constexpr size_t kNone = TagAttribute::kUnexpected;
    EXPECT_EQ(places, (std::vector<size_t>{0, 2, kNone, 3, kNone, kNone}));
}

// A document with four columns around `content`.
std::string Document(const std::string& content) {
    return std::string(testsupport::kDocumentStart) +
           "<s:AttributeType name='ID' rs:number='1'><s:datatype dt:type='int'"
           " rs:maybenull='false'/></s:AttributeType>\n"
           "<s:AttributeType name='Name' rs:number='2' rs:nullable='true'><s:datatype"
           " dt:type='string' dt:maxLength='20'/></s:AttributeType>\n"
           "<s:AttributeType name='c3' rs:name='Amount Due' rs:number='3' rs:nullable='true'>"
           "<s:datatype dt:type='number' rs:dbtype='currency'/></s:AttributeType>\n"
           "<s:AttributeType name='When' rs:number='4' rs:nullable='true'><s:datatype"
           " dt:type='dateTime'/></s:AttributeType>\n"
           "<s:extends type='rs:rowbase'/>\n</s:ElementType>\n</s:Schema>\n" +
           "<rs:data>\n" + content + "</rs:data>\n</xml>\n";
}

std::string Outcome(const std::string& bytes, bool byParser) {
    Rowset rowset;
    const AdoResult r =
        byParser ? RowsetReader::LoadByParser(bytes, rowset) : RowsetReader::Load(bytes, rowset);
    if (!r) {
        return "error: " + r.Description + " / " + r.Detail;
    }
    std::string saved;
    const AdoResult s = RowsetWriter::Save(rowset, saved);
    return s ? saved : "unsaved: " + s.Detail;
}

TEST(TagScan, ReadingStraightGivesWhatTheWholeDocumentGives) {
    const std::vector<std::string> contents = {
        "",
        "\n\t<z:row ID='1' Name='a' c3='1.5' When='2024-01-02T03:04:05'/>\n"
        "\t<z:row ID='2'/>\n",
        "<z:row Name='b' ID='3'/><z:row ID='4' Name='&lt;x&gt; &#x26; &#241;'/>",
        "<rs:insert>\n<z:row ID='5'/>\n<z:row ID='6' Name='n'/>\n</rs:insert>",
        "<rs:delete><z:row ID='7'/></rs:delete><z:row ID='8'/>",
        "<rs:update>\n<rs:original>\n<z:row ID='9' Name='old'/>\n</rs:original>\n"
        "<z:row Name='new'/>\n</rs:update>",
        "<rs:update><rs:original><z:row ID='10'/></rs:original></rs:update>",
        // Shapes the scanner leaves to the parser, whole or in part.
        "<!-- a comment --><z:row ID='11'/><?pi x?>",
        "text between <z:row ID='12'/> rows",
        "<rs:insert><z:row ID='13'/><!-- c --><z:row ID='14'/>x<z:row ID='15'/></rs:insert>",
        "<rs:update><z:row Name='changes first'/><rs:original><z:row ID='16'/></rs:original>"
        "</rs:update>",
        "<z:row ID='17' rs:forcenull='Name' Name='x'/>",
        "<z:row ID = '18'/><z:row ID='19'/>",
        "<other a='1'/><other><z:row ID='20'/></other><z:row ID='21' extra='e'/>",
        "<z:row ID='22' Amount_x0020_Due='1'/>",
        "<z:row ID='23' c3='2'></z:row>",
        // Faults, each reported where it is.
        "<z:row ID='24'/><z:row ID='x'/>",
        "<z:row ID='25'/><z:row Name='no id'/>",
        "<z:row ID='26' ID='27'/>",
        "<z:row ID='28' Name='&bogus;'/>",
        "<z:row ID='29'/><z:row ID='30'",
        "<z:row ID='31'></z:rox>",
        "<rs:insert><z:row ID='32'/></rs:delete>",
        "<rs:insert><z:row ID='35'/></rs:b='1'>\n</rs:insert>",
        "<rs:delete><z:row ID='36'/><rs:insert><z:row ID='37'/></rs:insert>"
        "<rs:delete><z:row ID='38'/></rs:delete>",
        "<rs:update><z:row Name='no original'/></rs:update>",
        "</z:row>",
        "<z:row ID='33' Name='&#xD800;'/>",
        "<z:row ID='34' a='1'b='2'/>",
        // After a first row, rows are read in one pass where they allow it: each of these
        // is read that way or declined part way, and must come out as the parser has it.
        "<z:row ID='40'/><z:row ID='41' Name='a' c3='x'/>",
        "<z:row ID='42'/><z:row Name='b' c3='1'/>",
        "<z:row ID='43'/><z:row ID='44' Name='&#x26;&bogus;'/>",
        "<z:row ID='45'/><z:row ID='46' When='2024-01-02' Name='late'/>",
        "<z:row ID='47'/><z:row ID='48' Name=\"d'q\" c3='1.25'\r\n\t\t "
        "When='2024-02-03T00:00:00'/>",
        "<z:row ID='49'/><z:row ID='50' Name='x'   />\n<z:row\tID='51'\r\n\tName='tabs'/>",
        "<z:row ID='52'/><z:row ID='53' Name='x'/ >",
        "<z:row ID='54'/><z:rowx ID='55'/><z:row ID='56' Name='a'b='2'/>",
        "<z:row ID='57'/><z:row ID='58' Name='x' ID='59'/>",
        "<z:row ID='60'/><z:row ID='61' rs:forcenull='c3' Name='y'/>",
        "<z:row ID='62'/><z:row ID='63' Name='&lt;&amp;&gt;' c3='-0.0001'/><z:row ID='64'>"
        "</z:row>",
        "<z:row ID='65'/><z:row ID='66' Name='unterminated/>",
    };
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        EXPECT_EQ(Outcome(Document(content), false), Outcome(Document(content), true));
    }
}

}  // namespace

// The check of a text skips plain ASCII in vectors; whatever it must look at one byte at a
// time (a byte that is not ASCII, a NUL, the "xm" of "xmlns") is never skipped, wherever it
// stands in a vector, and nothing else stops it before the last few bytes. So with every
// table of kernels the processor can run.
TEST(PlainBytes, StopAtEveryByteTheCheckMustSee) {
    const std::string stops[] = {"\xC3\xA9", std::string(1, '\0'), "xm", "\xF0\x9F\x98\x80"};
    for (const SimdKernels* kernels : testsupport::EveryKernelTable()) {
        const auto skip = kernels->SkipPlainBytes;
        for (const std::string& stop : stops) {
            for (size_t at = 0; at < 100; ++at) {
                std::string text(at, 'a');
                // Plain text around it, an 'x' without an 'm' among it.
                for (size_t k = 0; k < text.size(); k += 7) {
                    text[k] = 'x';
                }
                text += stop + std::string(100, 'b');
                const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
                size_t i = 0;
                while (i < at) {
                    const size_t next = skip(bytes, i, text.size());
                    ASSERT_LE(next, at) << kernels->Name << " passed the stop at " << at;
                    i = next == i ? i + 1 : next;
                }
                EXPECT_EQ(skip(bytes, at, text.size()), at) << kernels->Name;
                // Past the stop only plain text, all of it skipped but the last few bytes.
                const size_t past = at + stop.size();
                EXPECT_GE(skip(bytes, past, text.size()), text.size() - 32) << kernels->Name;
            }
        }
    }
}

// Line breaks are counted in vectors whose byte counters are summed before they overflow: a
// text of nothing but breaks, long enough for many sums, and texts of every length up to a
// few vectors with breaks at scattered places; with every table.
TEST(PlainBytes, CountEveryLineBreak) {
    for (const SimdKernels* kernels : testsupport::EveryKernelTable()) {
        const auto count = kernels->CountLineBreaks;
        const std::string breaks(40'000, '\n');
        EXPECT_EQ(count(breaks.data(), breaks.size()), breaks.size()) << kernels->Name;
        std::string text;
        for (size_t n = 0; n < 600; ++n) {
            EXPECT_EQ(count(text.data(), text.size()),
                      static_cast<size_t>(std::count(text.begin(), text.end(), '\n')))
                << kernels->Name << " " << n;
            text += n % 7 == 0 || n % 13 == 0 ? '\n' : 'a';
        }
    }
}

// An expected name is compared a word or two at a time: for every length around the words'
// edges, it is found where it stands, whatever follows it, and not where any one of its bytes
// (or the quote after it) differs, with much text after it or little.
TEST(ExpectedNames, FoundExactlyWhereTheyStand) {
    for (size_t length = 1; length <= 20; ++length) {
        std::string name;
        for (size_t k = 0; k < length; ++k) {
            name += static_cast<char>('A' + k);
        }
        const ExpectedName expected(name, "='");
        for (const size_t after : {size_t{0}, size_t{1}, size_t{40}}) {
            const std::string text = name + "='" + std::string(after, 'z');
            EXPECT_TRUE(expected.At(text.data(), text.size())) << name << " +" << after;
            EXPECT_FALSE(expected.At(text.data(), length + 1)) << name << " cut";
            for (size_t k = 0; k < length + 2; ++k) {
                std::string spoiled = text;
                spoiled[k] = k < length ? 'a' : '"';
                EXPECT_FALSE(expected.At(spoiled.data(), spoiled.size()))
                    << name << " +" << after << " at " << k;
            }
        }
    }
}
