// Fields.Append as ADO checks it (the probe tables), and what each type's definition becomes.

#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "ado/model/FieldRules.h"
#include "ado/model/Rowset.h"

namespace {

using testsupport::AdoFixture;
using testsupport::ReadCsv;

// ADO's error number as the probes record it: the low 16 bits for ADO's own errors, the full
// HRESULT for those passed through.
long ProbeNumber(HRESULT hr) {
    // Facility 0xA is taken as ADO's own, and only its low 16 bits are kept: 0x800A1234 compares
    // as 0x1234, which is 4660; any other HRESULT compares whole, as a negative long.
    return HRESULT_FACILITY(hr) == 0xA ? HRESULT_CODE(hr) : static_cast<long>(hr);
}

// Every type code in the matrix is appended with size 40 and nullable; rows marked "ok" must
// succeed, and the rest must fail with the probe's number and description.
TEST(FieldAppend, FollowsTheTypeMatrix) {
    for (const auto& row : ReadCsv(AdoFixture("fuzz/type_matrix.csv"))) {
        SCOPED_TRACE(row.at("type_name"));
        // A type_code cell that is not a number makes std::stol throw, which fails the test
        // instead of skipping the row.
        const auto type = static_cast<DataTypeEnum>(std::stol(row.at("type_code")));
        Rowset rowset;
        const AdoResult r = rowset.AppendField("VALUE_FIELD", type, 40, adFldIsNullable);
        // adVariant appends; the probe's failure came from storing text in it.
        if (row.at("result") == "ok" || type == adVariant) {
            EXPECT_TRUE(r.Ok()) << r.Description;
        } else {
            ASSERT_FALSE(r.Ok());
            EXPECT_EQ(ProbeNumber(r.Code), std::stol(row.at("error_number")));
            EXPECT_EQ(r.Description, row.at("error_description"));
        }
    }
}

// Every row of this matrix must be refused; a field_type other than the two named falls back to
// adVarWChar.
TEST(FieldAppend, RefusesRecordOnlyAttributes) {
    for (const auto& row : ReadCsv(AdoFixture("fuzz/field_attribute_matrix.csv"))) {
        SCOPED_TRACE(row.at("attribute_name"));
        const DataTypeEnum type = row.at("field_type") == "adInteger"        ? adInteger
                                  : row.at("field_type") == "adLongVarWChar" ? adLongVarWChar
                                                                             : adVarWChar;
        Rowset rowset;
        const AdoResult r = rowset.AppendField(
            "F", type, 20, static_cast<LONG>(std::stol(row.at("attribute_flags"))));
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(ProbeNumber(r.Code), std::stol(row.at("error_number")));
        EXPECT_EQ(r.Description, row.at("error_description"));
    }
}

// "Name" is added first so the duplicate case has a field to collide with; rows of other cases are
// skipped before any trace is set.
TEST(FieldAppend, RefusesEmptyAndDuplicateNames) {
    const auto rows = ReadCsv(AdoFixture("fuzz/schema_shape_matrix.csv"));
    Rowset rowset;
    ASSERT_TRUE(rowset.AppendField("Name", adInteger, 0, adFldUnspecified).Ok());
    for (const auto& row : rows) {
        AdoResult r;
        if (row.at("case") == "empty_field_name") {
            r = rowset.AppendField("", adInteger, 0, 0);
        } else if (row.at("case") == "duplicate_field_name") {
            // Field names compare without regard to case, as Fields.Item looks them up.
            r = rowset.AppendField("NAME", adVarWChar, 10, 0);
        } else {
            continue;
        }
        SCOPED_TRACE(row.at("case"));
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(ProbeNumber(r.Code), std::stol(row.at("error_number")));
        EXPECT_EQ(r.Description, row.at("error_description"));
    }
    // Neither refused append may leave a field behind.
    EXPECT_EQ(rowset.FieldCount(), 1u);
}

// A variable-length text field needs a positive size, so 0 and -5 are both invalid arguments; once
// any row exists, even a fixed-size integer cannot be appended.
TEST(FieldAppend, RefusesOnceRowsExistAndBadSizes) {
    Rowset rowset;
    EXPECT_EQ(rowset.AppendField("S", adVarWChar, 0, 0).Code, adErrInvalidArgument);
    EXPECT_EQ(rowset.AppendField("S", adVarWChar, -5, 0).Code, adErrInvalidArgument);
    ASSERT_TRUE(rowset.AppendField("S", adVarWChar, 5, 0).Ok());
    rowset.AddRow();
    EXPECT_EQ(rowset.AppendField("T", adInteger, 0, 0).Code,
              AdoErrorCode(AdoError::IllegalOperation));
}

// given is the size passed to the append; definedSize and attributes are what the definition must
// end up with.
struct SizeCase {
    DataTypeEnum type;
    LONG given;
    LONG definedSize;
    LONG attributes;
};

// Fixed types ignore the given size (adInteger with 99 still gets 4); adChar, adWChar and adBinary
// keep the given size but are marked fixed; adBSTR gets -1 and adVariant gets 0; every case gains
// adFldUpdatable.
TEST(FieldAppend, GivesEachTypeItsDefinedSizeAndFlags) {
    const LONG upd = adFldUpdatable;
    const SizeCase cases[] = {
        {adInteger, 0, 4, upd | adFldFixed},
        {adInteger, 99, 4, upd | adFldFixed},
        {adTinyInt, 0, 1, upd | adFldFixed},
        {adBigInt, 0, 8, upd | adFldFixed},
        {adBoolean, 0, 2, upd | adFldFixed},
        {adCurrency, 0, 8, upd | adFldFixed},
        {adDecimal, 0, 16, upd | adFldFixed},
        {adNumeric, 0, 19, upd | adFldFixed},
        {adDate, 0, 16, upd | adFldFixed},
        {adDBDate, 0, 6, upd | adFldFixed},
        {adDBTimeStamp, 0, 16, upd | adFldFixed},
        {adGUID, 0, 16, upd | adFldFixed},
        {adChar, 12, 12, upd | adFldFixed},
        {adWChar, 3, 3, upd | adFldFixed},
        {adBinary, 8, 8, upd | adFldFixed},
        {adVarWChar, 80, 80, upd},
        {adVarBinary, 16, 16, upd},
        {adLongVarWChar, 1000, 1000, upd | adFldLong},
        {adLongVarBinary, 64, 64, upd | adFldLong},
        {adBSTR, 0, -1, upd | adFldLong},
        {adVariant, 0, 0, upd},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.type);
        FieldDef def;
        // Calls FieldRules directly, without a Rowset, so that only the resulting definition is
        // checked.
        ASSERT_TRUE(FieldRules::MakeAppended("F", c.type, c.given, adFldUnspecified, def).Ok());
        EXPECT_EQ(def.DefinedSize(), c.definedSize);
        EXPECT_EQ(def.Attributes, c.attributes);
    }
}

// The caller's flags survive with adFldUpdatable added; FindField ignores case, returns the column
// index, and is empty for a missing name.
TEST(FieldAppend, KeepsTheCallersFlagsAndFindsFieldsByName) {
    Rowset rowset;
    ASSERT_TRUE(rowset.AppendField("Id", adInteger, 0, adFldUnspecified).Ok());
    ASSERT_TRUE(rowset.AppendField("Memo", adVarWChar, 40, adFldIsNullable | adFldMayBeNull).Ok());
    EXPECT_EQ(rowset.Field(1).Attributes, adFldUpdatable | adFldIsNullable | adFldMayBeNull);
    EXPECT_EQ(rowset.FindField("memo"), 1u);
    EXPECT_EQ(rowset.FindField("ID"), 0u);
    EXPECT_FALSE(rowset.FindField("Other").has_value());
}

}  // namespace
