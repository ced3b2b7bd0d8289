#pragma once
// TField: one column of an open data set, made from the recordset's field of the same
// position. It knows the column's name, type and size, reads the current row's value
// (the record buffer's while the row is being changed) and turns values into the text a
// grid shows and back, refusing text that does not fit the column.

#include <string>
#include <string_view>

#include "ado/Recordset.h"
#include "com/ComPtr.h"
#include "com/OleVariant.h"

class TADODataSet;

// What a column's typed text stands for, so an editor can refuse a key as it comes.
enum class TFieldTextKind { Text, Integer, Number, DateTime, Boolean, None };

class TField {
  public:
    TField(TADODataSet& dataSet, int index, std::string name, DataTypeEnum type, LONG size,
           LONG attributes, ComPtr<Field> field);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TADODataSet& DataSet() const { return dataSet_; }
    int Index() const { return index_; }
    const std::string& FieldName() const { return name_; }
    DataTypeEnum DataType() const { return type_; }
    // ADO's defined size: characters for text, bytes for binary, the storage size otherwise.
    LONG Size() const { return size_; }
    LONG Attributes() const { return attributes_; }
    // True for numbers, which a grid aligns to the right.
    bool IsNumeric() const;
    // False for columns whose values cannot be typed as text (binary data, chapters).
    bool CanEditAsText() const;
    // Raises EDatabaseError "Field 'X' cannot be modified" for a column that takes no text.
    void CheckCanEditAsText() const;
    TFieldTextKind TextKind() const;
    // The recordset refuses no null here, but a saved file with a null in the column would
    // not load again (the column is neither nullable nor may be null).
    bool Required() const;
    // Raises EDatabaseError "Field 'X' must have a value" when the column is Required and
    // `value` is null or empty.
    void CheckHasValue(const OleVariant& value) const;
    // The most characters (UTF-16 units) a typed text may hold, as ValueFromText counts them;
    // 0 for no limit.
    int MaxTextLength() const;
    // Whether `text` may stand in the column's editor while it is typed: integers take
    // digits and one leading sign; numbers also the user locale's decimal separator (once)
    // and its digit grouping after a digit, as the conversions read them. Other kinds take
    // any text and are checked when it is written.
    bool AcceptsTyping(std::u16string_view text) const;
    // The recordset's own field object.
    Field* RecordsetField() const { return field_.Get(); }

    // The current row's value; the record buffer's while the row is edited or inserted.
    OleVariant Value() const;
    bool IsNull() const { return Value().IsNull() || Value().IsEmpty(); }
    // The current row's value as text (see TextOf).
    std::string Text() const { return TextOf(Value()); }

    // Puts text into the current row's record buffer. Raises EDatabaseError when the data set
    // is not editing or inserting ("<data set>: Dataset not in edit or insert mode") and
    // when the text does not fit the column (see ValueFromText); the buffer is then unchanged.
    void SetText(const std::string& text);
    // As SetText, with a value that is converted to the column's type first.
    void SetValue(const OleVariant& value);

    // The text shown for a value of this column: "" for null, "True"/"False" for Booleans,
    // the automation conversion to text in the user's locale for numbers, currency and
    // dates, "(Binary)" for binary data.
    std::string TextOf(const OleVariant& value) const;

    // The value stored for typed text: null for "", otherwise the text converted to the
    // column's type in the user's locale. Numbers and dates must have the locale's own form
    // first (StrictText.h: groups of three, the locale's day and month order); the conversion
    // is then the automation one. Raises EDatabaseError naming the text and the field:
    //   "'abc' is not a valid integer value for field 'Cantidad'" (and floating point, boolean,
    //   date and time, currency likewise), "'300' is not a valid value for field 'X'. The
    //   allowed range is 0 to 255" for an integer out of range, "'...' is too long for field
    //   'X': at most 10 characters" for text longer than the column, "Field 'X' cannot be
    //   modified" for columns that take no text.
    OleVariant ValueFromText(const std::string& text) const;
    // Converts a value of any type to the column's type, with the same refusals.
    OleVariant ValueFrom(const OleVariant& value) const;

  private:
    // Text with a defined size that typed text must keep to.
    bool LimitedText() const;

    TADODataSet& dataSet_;
    int index_;
    std::string name_;
    DataTypeEnum type_;
    LONG size_;
    LONG attributes_;
    ComPtr<Field> field_;
};
