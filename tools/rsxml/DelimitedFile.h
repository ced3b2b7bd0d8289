#pragma once
// The text of a CSV or TSV file as the import reads it: UTF-8 whatever the file's encoding was,
// with LF or CR LF line ends. The file is read as a recordset file is (base/InputFile: only a
// regular file, at most RowsetReader::kMaxInputBytes), so a pipe, a device or a folder given
// as the data is refused at once and no file can take more memory than that.

#include <string>

// The bytes of `file`, decoded by DecodeDelimitedText. Raises Exception "<file>: <reason>", or
// "<file> is a pipe, not a file" (a folder, a device, ...).
std::string ReadDelimitedFile(const std::string& file);

// Turns the bytes of a delimited file named `file` into UTF-8 text in place:
//   UTF-16 with a byte-order mark (either order) becomes UTF-8, its mark dropped;
//   a text whose only line ends are CRs has them made LFs (inside quoted cells too);
//   anything else is left as it is (UTF-8 is checked cell by cell, where a refusal can name
//   its line and column).
// Raises Exception "<file>: <reason>" for UTF-32, for UTF-16 cut short or holding a surrogate
// without its pair.
void DecodeDelimitedText(std::string& bytes, const std::string& file);
