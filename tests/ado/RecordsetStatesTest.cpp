// The recordset's cursor, edit and batch states, step by step: each case is a list of
// operations on a fabricated recordset (ID, Name) and the state the recordset reports after
// each one.

#include <sstream>
#include <string>
#include <vector>

#include "RecordsetTestSupport.h"

namespace {

std::string ModeName(EditModeEnum mode) {
    switch (mode) {
        case adEditNone:
            return "none";
        case adEditInProgress:
            return "edit";
        case adEditAdd:
            return "add";
        case adEditDelete:
            return "delete";
    }
    // Any value outside the four edit modes prints as "?".
    return "?";
}

std::string StatusName(_Recordset* rs) {
    LONG status = 0;
    // Status fails when no row is current, and that shows as "-". The error object is cleared
    // because this failure is expected and must not reach later checks. A status outside the four
    // named ones, such as a combination of flags, prints as its number.
    HRESULT hr = rs->get_Status(&status);
    SetErrorInfo(0, nullptr);
    if (FAILED(hr)) {
        return "-";
    }
    switch (status) {
        case adRecNew:
            return "new";
        case adRecModified:
            return "mod";
        case adRecUnmodified:
            return "unmod";
        case adRecDeleted:
            return "del";
    }
    return std::to_string(status);
}

std::string IdText(_Recordset* rs) {
    OleVariant v;
    // "-" means the value could not be read, as happens when no row is current. Converting to
    // VT_I4 prints any numeric type the same way, and "?" marks a value that does not convert.
    HRESULT hr = FieldAt(rs, Text(u"ID"))->get_Value(v.Ptr());
    SetErrorInfo(0, nullptr);
    if (FAILED(hr)) {
        return "-";
    }
    if (v.IsNull()) {
        return "null";
    }
    OleVariant i4;
    if (FAILED(VariantChangeType(i4.Ptr(), v.Ptr(), 0, VT_I4))) {
        return "?";
    }
    return std::to_string(i4.Raw().lVal);
}

// "n=<RecordCount> pos=<AbsolutePosition> mode=<EditMode> [bof] [eof] status=<Status>
// id=<ID>", "-" where the recordset refuses the question.
std::string Describe(_Recordset* rs) {
    // The getters' results are not checked. Position shows ADO's negative position values as the
    // tables expect: -1 unknown, -2 at BOF, -3 at EOF.
    LONG count = 0, position = 0;
    VARIANT_BOOL bof = 0, eof = 0;
    EditModeEnum mode = adEditNone;
    rs->get_RecordCount(&count);
    rs->get_AbsolutePosition(&position);
    rs->get_BOF(&bof);
    rs->get_EOF(&eof);
    rs->get_EditMode(&mode);
    std::ostringstream out;
    out << "n=" << count << " pos=" << position << " mode=" << ModeName(mode);
    // bof and eof appear only when set, so a row inside the recordset prints neither.
    if (bof) {
        out << " bof";
    }
    if (eof) {
        out << " eof";
    }
    out << " status=" << StatusName(rs) << " id=" << IdText(rs);
    return out.str();
}

// Runs one operation; "" on success, else "err=<ADO number>".
std::string RunStep(_Recordset* rs, const std::string& op) {
    // The missing variant fills the optional field lists of AddNew and Update and the start of
    // Move, which then counts from the current row.
    OleVariant missing = OleVariant::Missing();
    HRESULT hr = S_OK;
    if (op == "AddNew") {
        hr = rs->AddNew(missing.Raw(), missing.Raw());
    } else if (op == "Update") {
        hr = rs->Update(missing.Raw(), missing.Raw());
    } else if (op == "CancelUpdate") {
        hr = rs->CancelUpdate();
    } else if (op == "Delete") {
        hr = rs->Delete(adAffectCurrent);
    } else if (op == "MoveFirst") {
        hr = rs->MoveFirst();
    } else if (op == "MoveLast") {
        hr = rs->MoveLast();
    } else if (op == "MoveNext") {
        hr = rs->MoveNext();
    } else if (op == "MovePrevious") {
        hr = rs->MovePrevious();
    } else if (op == "UpdateBatch") {
        hr = rs->UpdateBatch(adAffectAll);
    } else if (op == "CancelBatch") {
        hr = rs->CancelBatch(adAffectAll);
    } else if (op == "UpdateBatchCurrent") {
        hr = rs->UpdateBatch(adAffectCurrent);
    } else if (op.rfind("Move ", 0) == 0) {
        hr = rs->Move(std::stol(op.substr(5)), missing.Raw());
    } else if (op.rfind("Position ", 0) == 0) {
        hr = rs->put_AbsolutePosition(std::stol(op.substr(9)));
    } else if (op.rfind("ID=", 0) == 0) {
        std::string value = op.substr(3);
        // "ID=null" writes Null. Any other text after "ID=" must parse as an integer, or stol
        // throws.
        OleVariant v = value == "null" ? OleVariant::Null() : OleVariant::FromI4(std::stol(value));
        hr = FieldAt(rs, Text(u"ID"))->put_Value(v.Raw());
    } else {
        // An unknown step fails the test but leaves hr at S_OK, so its outcome prints as success.
        ADD_FAILURE() << "unknown step " << op;
    }
    SetErrorInfo(0, nullptr);
    // HRESULT_CODE keeps the low 16 bits, which are the numbers the tables expect, such as 3021.
    return FAILED(hr) ? "err=" + std::to_string(HRESULT_CODE(hr)) : "";
}

// An empty op runs nothing and only records the state, which lets a case check how the recordset
// looks before any step.
struct Step {
    std::string op;
    // The state afterwards, prefixed with "err=N " when the operation must fail.
    std::string expected;
};

struct StateCase {
    // The name becomes the test's suffix, so it must be unique and use only letters, digits and
    // underscores.
    std::string name;
    // Rows added and committed with UpdateBatch before the steps (ID values).
    std::vector<LONG> rows;
    std::vector<Step> steps;
};

const std::vector<StateCase>& Cases() {
    // Each row lists one step and the state after it. In DeletedRowStaysCurrentUntilAMove,
    // deleting ID 2 drops n from 3 to 2 while the deleted row stays current with pos -1, so a
    // second Delete fails. MoveNext then lands on ID 3 at pos 2, and CancelBatch brings n back to
    // 3. In MovesStopAtBofAndEof, Move -5 from pos 3 stops at BOF, and Move 2 from there reaches
    // ID 2.
    static const std::vector<StateCase> cases = {
        {"AddNewThenUpdate",
         {},
         {{"", "n=0 pos=-1 mode=none bof eof status=- id=-"},
          {"AddNew", "n=0 pos=1 mode=add status=new id=null"},
          {"ID=1", "n=0 pos=1 mode=add status=new id=1"},
          {"Update", "n=1 pos=1 mode=none status=new id=1"},
          {"UpdateBatch", "n=1 pos=1 mode=none status=unmod id=1"}}},
        {"CancelUpdateReturnsToTheRowBeforeAddNew",
         {1, 2},
         {{"MoveFirst", "n=2 pos=1 mode=none status=unmod id=1"},
          {"AddNew", "n=2 pos=3 mode=add status=new id=null"},
          {"ID=9", "n=2 pos=3 mode=add status=new id=9"},
          {"CancelUpdate", "n=2 pos=1 mode=none status=unmod id=1"}}},
        {"MovingCommitsTheAddedRow",
         {1},
         {{"AddNew", "n=1 pos=2 mode=add status=new id=null"},
          {"ID=2", "n=1 pos=2 mode=add status=new id=2"},
          {"MovePrevious", "n=2 pos=1 mode=none status=unmod id=1"},
          {"MoveLast", "n=2 pos=2 mode=none status=new id=2"}}},
        {"EditKeepsTheOriginalUntilCancelBatch",
         {1},
         {{"ID=5", "n=1 pos=1 mode=edit status=unmod id=5"},
          {"MoveFirst", "n=1 pos=1 mode=none status=mod id=5"},
          {"CancelBatch", "n=1 pos=1 mode=none status=unmod id=1"}}},
        {"CancelUpdateDropsAnEdit",
         {1},
         {{"ID=5", "n=1 pos=1 mode=edit status=unmod id=5"},
          {"CancelUpdate", "n=1 pos=1 mode=none status=unmod id=1"}}},
        {"RefusedFirstPutStartsNoEdit",
         {1},
         {{"ID=null", "err=3617 n=1 pos=1 mode=none status=unmod id=1"}}},
        {"DeletedRowStaysCurrentUntilAMove",
         {1, 2, 3},
         {{"MoveNext", "n=3 pos=2 mode=none status=unmod id=2"},
          {"Delete", "n=2 pos=-1 mode=delete status=del id=-"},
          {"Delete", "err=3021 n=2 pos=-1 mode=delete status=del id=-"},
          {"MoveNext", "n=2 pos=2 mode=none status=unmod id=3"},
          {"MovePrevious", "n=2 pos=1 mode=none status=unmod id=1"},
          {"CancelBatch", "n=3 pos=1 mode=none status=unmod id=1"},
          {"MoveLast", "n=3 pos=3 mode=none status=unmod id=3"}}},
        {"DeletingAnInsertedRowLeavesNothing",
         {},
         {{"AddNew", "n=0 pos=1 mode=add status=new id=null"},
          {"ID=1", "n=0 pos=1 mode=add status=new id=1"},
          {"Update", "n=1 pos=1 mode=none status=new id=1"},
          {"Delete", "n=0 pos=-1 mode=delete bof eof status=del id=-"},
          {"UpdateBatch", "n=0 pos=-1 mode=delete bof eof status=del id=-"},
          {"MoveFirst", "n=0 pos=-1 mode=none bof eof status=- id=-"}}},
        {"DeleteDuringAddNewDropsTheNewRow",
         {1},
         {{"AddNew", "n=1 pos=2 mode=add status=new id=null"},
          {"Delete", "n=1 pos=-1 mode=delete status=del id=-"},
          {"MovePrevious", "n=1 pos=1 mode=none status=unmod id=1"}}},
        {"MovesStopAtBofAndEof",
         {1, 2, 3},
         {{"MoveLast", "n=3 pos=3 mode=none status=unmod id=3"},
          {"MoveNext", "n=3 pos=-3 mode=none eof status=- id=-"},
          {"MoveNext", "err=3021 n=3 pos=-3 mode=none eof status=- id=-"},
          {"MovePrevious", "n=3 pos=3 mode=none status=unmod id=3"},
          {"Move -5", "n=3 pos=-2 mode=none bof status=- id=-"},
          {"MovePrevious", "err=3021 n=3 pos=-2 mode=none bof status=- id=-"},
          {"Move 2", "n=3 pos=2 mode=none status=unmod id=2"},
          {"Move 0", "n=3 pos=2 mode=none status=unmod id=2"},
          {"Position 3", "n=3 pos=3 mode=none status=unmod id=3"},
          {"Position 4", "err=3001 n=3 pos=3 mode=none status=unmod id=3"},
          {"Position 0", "err=3001 n=3 pos=3 mode=none status=unmod id=3"}}},
        {"UpdateBatchOfTheCurrentRowOnly",
         {1, 2},
         {{"ID=7", "n=2 pos=1 mode=edit status=unmod id=7"},
          {"MoveNext", "n=2 pos=2 mode=none status=unmod id=2"},
          {"ID=8", "n=2 pos=2 mode=edit status=unmod id=8"},
          {"UpdateBatchCurrent", "n=2 pos=2 mode=none status=unmod id=8"},
          {"MoveFirst", "n=2 pos=1 mode=none status=mod id=7"}}},
    };
    // The function-local static is built on the first call, which the instantiation below makes
    // during static initialization, so the table exists before it is read.
    return cases;
}

// Each StateCase runs as its own test on a fresh fixture.
class RecordsetStates : public RecordsetTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(RecordsetStates, FollowEachStep) {
    const StateCase& c = GetParam();
    ComPtr<_Recordset> rs = Fabricated();
    // The rows are committed so every step starts from unmodified rows with the first row current.
    // With no rows, neither call is made and nothing is current.
    for (LONG id : c.rows) {
        AddRow(rs.Get(), id, u"row");
    }
    if (!c.rows.empty()) {
        ASSERT_EQ(rs->UpdateBatch(adAffectAll), S_OK);
        ASSERT_EQ(rs->MoveFirst(), S_OK);
    }
    for (const Step& step : c.steps) {
        std::string outcome = step.op.empty() ? "" : RunStep(rs.Get(), step.op);
        std::string state = Describe(rs.Get());
        // A failed step puts "err=N " before the state, and the message names the step that led to
        // it.
        EXPECT_EQ(outcome.empty() ? state : outcome + " " + state, step.expected)
            << "after " << (step.op.empty() ? "opening" : step.op);
    }
}

// The name generator turns each case's name into its test's suffix.
INSTANTIATE_TEST_SUITE_P(Table, RecordsetStates, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
