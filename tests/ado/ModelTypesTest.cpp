// The one table of data types against what ADO showed: every type the probes appended is a
// row that takes Fields.Append, named as ADO names it; every refused type is not; and every
// genuine type file declares its column as the row says and reads back as that type.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "XmlTestSupport.h"
#include "ado/model/DataTypes.h"
#include "ado/model/FieldRules.h"
#include "ado/model/Rowset.h"
#include "ado/xml/RowsetReader.h"

namespace {

using testsupport::AdoFixture;
using testsupport::ReadAll;
using testsupport::ReadCsv;

TEST(DataTypeTable, AgreesWithTheTypeMatrixAndTheTypeFiles) {
    int files = 0;
    for (const auto& row : ReadCsv(AdoFixture("fuzz/type_matrix.csv"))) {
        SCOPED_TRACE(row.at("type_name"));
        const auto type = static_cast<DataTypeEnum>(std::stol(row.at("type_code")));
        const DataTypeInfo* info = FindDataType(type);
        if (row.at("result") != "ok") {
            // adVariant appends; the probe's failure came from storing text in it.
            EXPECT_TRUE(info == nullptr || !info->Is(TypeFlag::Appendable) || type == adVariant);
            continue;
        }
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Name, "ad" + row.at("type_name"));
        EXPECT_TRUE(info->Is(TypeFlag::Appendable));

        // Either ADO's first save of the type or its save after reading one back.
        std::filesystem::path file = AdoFixture("fuzz/type_" + row.at("type_name") + ".xml");
        if (!std::filesystem::exists(file)) {
            file = AdoFixture("fuzz/type_" + row.at("type_name") + ".roundtrip.xml");
        }
        if (!std::filesystem::exists(file)) {
            continue;
        }
        const std::string bytes = ReadAll(file);
        std::smatch m;
        const std::regex column(
            "name='VALUE_FIELD'[^>]*>\\s*<s:datatype dt:type='([^']*)'"
            "( rs:dbtype='([^']*)')?");
        ASSERT_TRUE(std::regex_search(bytes, m, column));
        EXPECT_EQ(m[1].str(), info->DtType);
        EXPECT_EQ(m[3].str(), info->DbType);

        Rowset rowset;
        ASSERT_TRUE(RowsetReader::Load(bytes, rowset).Ok());
        const FieldDef& field = rowset.Field(1);
        // A BSTR column is written as an unbounded string, which ADO reads back as a long
        // Unicode string.
        EXPECT_EQ(field.Type, type == adBSTR ? adLongVarWChar : type);
        EXPECT_EQ(field.Has(adFldFixed), info->Is(TypeFlag::FixedLength));
        EXPECT_EQ(field.Has(adFldLong), info->Is(TypeFlag::Long));
        if (info->FixedSize != 0) {
            EXPECT_EQ(field.MaxLength, info->FixedSize);
        }
        ++files;
    }
    EXPECT_GT(files, 0);
}

TEST(DataTypeTable, ReadsDeclaredScalarsByNameAliasAndDefault) {
    struct Case {
        const char* dt;
        const char* db;
        DataTypeEnum want;
    };
    const Case cases[] = {
        {"int", "", adInteger},
        {"i4", "str", adInteger},
        {"r8", "", adDouble},
        {"currency", "", adCurrency},
        {"decimal", "numeric", adDecimal},
        {"number", "numeric", adNumeric},
        {"number", "", adVarNumeric},
        {"number", "bogus", adVarNumeric},
        {"dateTime", "variantdate", adDate},
        {"dateTime", "filetime", adFileTime},
        {"dateTime", "", adDBTimeStamp},
        {"uuid", "", adGUID},
    };
    for (const Case& c : cases) {
        const DataTypeInfo* info = FindDeclaredScalar(c.dt, c.db);
        ASSERT_NE(info, nullptr) << c.dt << "/" << c.db;
        EXPECT_EQ(info->Type, c.want) << c.dt << "/" << c.db;
    }
    for (const char* dt : {"string", "bin.hex", "variant", "", "nonsense"}) {
        EXPECT_EQ(FindDeclaredScalar(dt, ""), nullptr) << dt;
    }
}

TEST(DataTypeTable, EveryRowIsConsistent) {
    for (const DataTypeInfo& info : kDataTypes) {
        SCOPED_TRACE(std::string(info.Name));
        EXPECT_EQ(FindDataType(info.Type), &info);
        EXPECT_EQ(FieldRules::CellSize(info.Type), info.CellSize);
        if (info.FixedSize != 0) {
            EXPECT_TRUE(info.Is(TypeFlag::FixedLength));
        }
        EXPECT_FALSE(info.Is(TypeFlag::Ansi) && !info.IsText());
    }
    for (const DataTypeEnum absent :
         {adEmpty, adError, adIDispatch, adIUnknown, adUserDefined, adPropVariant, adArray}) {
        EXPECT_EQ(FindDataType(absent), nullptr);
    }
}

}  // namespace
