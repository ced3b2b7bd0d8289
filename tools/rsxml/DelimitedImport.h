#pragma once
// Orders from a spreadsheet: rows of CSV or TSV text typed into a recordset with the fields of
// a structure file, each value converted exactly as typing it into the grid converts it, and
// saved as ADO saves rows added to a fabricated recordset (every row a pending insert).
//
// The text is UTF-8, with or without a byte-order mark, or UTF-16 with one (either byte
// order); its line ends are LF or CR LF, or CR alone throughout (as older spreadsheets wrote
// them); its separator is detected (a TAB, ';' or ','). The first row names fields of the
// structure, in any order and any letter case; fields it does not name stay null, and so does
// an empty cell. A row whose cells are all empty is skipped, as a grid drops a new row left
// empty, and counted.
//
// The data file is read as a recordset file is: only a regular file, of at most
// RowsetReader::kMaxInputBytes, so a pipe, a device or a folder is refused at once. Values
// from the file appear in messages bounded and escaped (QuotedInput).

#include <string>

class Rowset;

struct ImportCounts {
    // The rows imported.
    long Rows = 0;
    // The rows skipped because every cell of theirs was empty.
    long EmptyRows = 0;
};

// The rows of `dataFile` typed into the fields of `structureFile`, in memory: `rows` is
// replaced by the structure with every row of the data as a new, pending row, exactly what
// ImportDelimited saves. Raises Exception, and leaves `rows` as it was, when:
//   the structure cannot be loaded: "<file>: <ADO's description>";
//   the data cannot be read (missing, not a regular file, too large, unreadable):
//   "<file>: <the reason>", or is text in an encoding other than UTF-8 or UTF-16 with a
//   byte-order mark: "<file>: <what was found>";
//   a cell is not valid UTF-8: "<file>, line L, column N: <the byte>";
//   the header is empty, names an unknown field or one twice, or names a field that takes no
//   text: "<file>, line 1, column N: <reason>"; or leaves out a field that may not be null
//   (the file would not load again): "<file>, line 1: <reason>";
//   a row has more or fewer cells than the header: "<file>, line L: <reason>";
//   a value is refused, or missing where the field may not be null:
//   "<file>, line L, column N (<field>): <the grid's refusal>".
// Values are converted in the locale the runtime uses for LOCALE_USER_DEFAULT.
ImportCounts ImportDelimitedRows(const std::string& structureFile, const std::string& dataFile,
                                 Rowset& rows);

// ImportDelimitedRows over bytes already in memory, as if they were the file `dataName` (the name
// its messages give): the same decoding, checks and messages.
ImportCounts ImportDelimitedText(const std::string& structureFile, std::string bytes,
                                 const std::string& dataName, Rowset& rows);

// ImportDelimitedRows, then replaces `outFile` with the recordset (atomically, so a failure
// leaves it as it was). Raises Exception, and writes nothing, on any refusal of
// ImportDelimitedRows, or when the output cannot be written: "<file>: <ADO's description>".
ImportCounts ImportDelimited(const std::string& structureFile, const std::string& dataFile,
                             const std::string& outFile);
