#pragma once
// The program's own reading of automation values, as a Pascal-style program's variant
// operators behave. These raise errors of the general class (base/Exception.h) and never
// return statuses: EVariantTypeCastError "Could not convert variant of type (%s) into type
// (%s)" when a value cannot be read as the type, EVariantOverflowError "Overflow while
// converting variant of type (%s) into type (%s)" when it does not fit. The names in the
// messages are VarTypeAsText's; a by-reference value is read as the value it points to.

#include <string>

#include "com/OleVariant.h"
#include "com/Types.h"

// A truth value: a Boolean unchanged, a number true when it is not zero, Empty false, text
// through VarBoolFromStr in the user's default locale. Null (or an error, or text that is
// neither a truth word nor a number) raises the cast error into "Boolean".
bool VarToBoolean(const OleVariant& v);

// The negation: a Boolean inverted (any non-zero value counts as true), an integer
// complemented bit by bit in its own width and type, Empty the Integer -1, Null stays Null;
// reals, currency, dates, decimals and text as VarNot takes them. A value VarNot cannot
// take raises the cast error (or the overflow error) into "Integer".
OleVariant VarNegate(const OleVariant& v);

// Text in the system code page: an automation string converted, Empty "", a number its
// text (the user's default locale), a Boolean "True" / "False". Null raises the cast error
// into "String".
std::string VarToAnsiString(const OleVariant& v);

// A 32-bit integer: Empty 0, a Boolean 0 / -1, another number rounded half to even; text
// through VarI4FromStr in the user's default locale, then as a Pascal-style integer
// (optional sign, decimal digits or "$" / "0x" hexadecimal), then as a truth value (1 for
// true, 0 for false). Null and unreadable values raise the cast error into "Integer";
// values beyond 32 bits the overflow error.
LONG VarToInteger(const OleVariant& v);

// The Pascal-style name of a variant type: "Empty", "Null", "Smallint", "Integer",
// "Single", "Double", "Currency", "Date", "OleStr", "Dispatch", "Error", "Boolean",
// "Variant", "Unknown", "Decimal", "ShortInt", "Byte", "Word", "LongWord", "Int64",
// "UInt64"; "Array " and "ByRef " before an array or a reference; "$XXXX" (hexadecimal)
// for a type without a name.
std::string VarTypeAsText(VARTYPE vt);

// Raises EVariantError "Invalid variant operation": for a call on an empty variant.
[[noreturn]] void VarInvalidOp();
