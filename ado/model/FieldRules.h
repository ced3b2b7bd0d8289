#pragma once
// ADO's rules for column definitions: which types and flags Fields.Append accepts, what each
// type's defined size becomes, which types are fixed-size or long, and how many bytes a cell
// of each type takes in the row layout.
//
// ANSI strings (adChar, adVarChar, adLongVarChar): the code page here is UTF-8, so their
// DefinedSize counts UTF-8 bytes (ADO counts bytes of the machine's ANSI code page; a Hangul
// syllable takes 3 bytes here where a double-byte code page gives 2). Unicode strings count
// UTF-16 code units, so a character outside the BMP takes 2.

#include <cstddef>
#include <string_view>

#include "ado/model/AdoResult.h"
#include "ado/model/DataTypes.h"
#include "ado/model/FieldDef.h"

class FieldRules {
  public:
    // Fields.Append: checks the arguments and builds the definition ADO would hold.
    //  - empty name, adEmpty, adVarNumeric, adChapter, adPropVariant, adUserDefined, an array
    //    type or an unknown type, a negative size, a zero size on a variable-length type, or a
    //    record-only flag (adFldIsChapter, adFldIsRowURL, adFldIsDefaultStream,
    //    adFldIsCollection): 3001 (AdoError::InvalidArgument);
    //  - adError, adIDispatch, adIUnknown: AdoError::MultipleStepErrors.
    // Duplicate names are the rowset's to check (Rowset::AppendField, 3367).
    // `attributes` adFldUnspecified (-1) means none. adFldUpdatable is always added, adFldFixed
    // for fixed-size types, adFldLong for long types and adBSTR. Fixed-size types take their
    // storage size whatever `definedSize` says; adBSTR takes 4294967295.
    static AdoResult MakeAppended(std::string_view name, DataTypeEnum type, LONG definedSize,
                                  LONG attributes, FieldDef& out);

    // The storage size a fixed-size type always has (adInteger 4, adDate 16, ...); 0 for
    // variable-length types, adVariant and adChapter.
    static uint32_t FixedSize(DataTypeEnum type) {
        const DataTypeInfo* info = FindDataType(type);
        return info != nullptr ? info->FixedSize : 0;
    }
    static bool IsFixedSize(DataTypeEnum type) { return FixedSize(type) != 0; }
    // Types that carry adFldFixed: the fixed-size ones plus adChar, adWChar and adBinary
    // (fixed length n, padded).
    static bool IsFixedLength(DataTypeEnum type) { return Has(type, TypeFlag::FixedLength); }
    // adLongVarChar, adLongVarWChar, adLongVarBinary and adBSTR.
    static bool IsLong(DataTypeEnum type) { return Has(type, TypeFlag::Long); }
    // Any of the string types (ANSI, Unicode, BSTR).
    static bool IsText(DataTypeEnum type) { return IsForm(type, CellForm::Text); }
    static bool IsAnsiText(DataTypeEnum type) { return Has(type, TypeFlag::Ansi); }
    static bool IsBinary(DataTypeEnum type) { return IsForm(type, CellForm::Binary); }
    // A type a rowset can hold at all (what the reader may produce): the appendable types plus
    // adVarNumeric and adChapter.
    static bool IsStorable(DataTypeEnum type) { return FindDataType(type) != nullptr; }

    // Bytes a cell of this type takes in a row record (text and binary hold a reference into
    // the rowset's text arena, as does a type no rowset stores).
    static size_t CellSize(DataTypeEnum type) {
        const DataTypeInfo* info = FindDataType(type);
        return info != nullptr ? info->CellSize : sizeof(TextRef);
    }

  private:
    static bool Has(DataTypeEnum type, uint8_t flag) {
        const DataTypeInfo* info = FindDataType(type);
        return info != nullptr && info->Is(flag);
    }
    static bool IsForm(DataTypeEnum type, CellForm form) {
        const DataTypeInfo* info = FindDataType(type);
        return info != nullptr && info->Form == form;
    }
};
