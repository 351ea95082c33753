// Quiz sources: their bytes as spreadsheets save them, read into rows of UTF-8 cells.
#pragma once

#include <string>
#include <vector>

namespace kvq {

// How a source's bytes are read.  kAuto: by the byte-order mark, else UTF-8 when the whole
// file is UTF-8, else CP932 when the whole file is CP932.
enum class Encoding { kAuto, kUtf8, kUtf16Le, kUtf16Be, kCp932 };
// Which character separates cells.  kAuto: by the file name (".csv" commas, else tabs).
enum class Format { kAuto, kTsv, kCsv };

// "utf-8", "utf-16le", ... as a name on the command line; false for a name kvq does not know.
bool EncodingNamed(const std::string& name, Encoding& encoding);
bool FormatNamed(const std::string& name, Format& format);
// The format a source of this name is read in when none is given.
Format FormatOfName(const std::string& fileName);

// One row of a source: the line it starts on and its cells, unquoted, in UTF-8.
struct SourceRow {
  int line = 0;
  std::vector<std::string> cells;
};
struct SourceProblem {
  int line = 0;
  std::string message;
};

// Decodes `bytes` and splits them into rows and cells by the rules spreadsheets write: a
// cell that starts with a double quote runs to the next lone double quote, "" inside it
// stands for one ", and it may hold the delimiter and line breaks. Lines end at LF, CRLF
// or CR. A line that cannot be decoded is reported and left out.
void ReadSourceRows(const std::string& bytes, Encoding encoding, Format format, std::vector<SourceRow>& rows,
                    std::vector<SourceProblem>& problems);

// A cell as ReadSourceRows reads it back, quoted only where it must be.
std::string QuoteCell(const std::string& cell, char delimiter = '\t');

}  // namespace kvq
