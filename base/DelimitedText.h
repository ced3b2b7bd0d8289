#pragma once
// Rows of delimited text as spreadsheets write it to the clipboard and to CSV or TSV files:
// cells split by one separator character, rows ended by LF or CR LF, one line end after the
// last row ignored. A cell that starts with a double quote runs to its closing quote and may
// hold separators, line ends and doubled quotes; a quote that is never closed is taken as an
// ordinary character, so no text is ever refused or lost. A UTF-8 byte-order mark at the very
// start is skipped.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class DelimitedReader {
  public:
    DelimitedReader(std::string_view text, char separator);

    // Reads the next row into `cells` (which keeps its capacity between rows); false after the
    // last row. An empty text has no rows; an empty line is a row of one empty cell.
    bool Next(std::vector<std::string>& cells);

    // The 1-based line where the row last read began (a quoted line end makes a row span lines).
    std::size_t Line() const { return rowLine_; }

  private:
    void ReadQuoted(std::string& cell);
    void ReadPlain(std::string& cell);
    bool AtRowEnd() const;

    std::string_view text_;
    char separator_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t rowLine_ = 0;
};

// The separator a CSV or TSV text uses, from its first line outside quotes: a TAB if there is
// one, else ';' when it appears more often than ',', else ','.
char DetectSeparator(std::string_view text);

// Every row of the text at once.
std::vector<std::vector<std::string>> ParseDelimited(std::string_view text, char separator);
