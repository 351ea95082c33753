// Quiz sources: decoding (UTF-8, UTF-16, CP932) and splitting into spreadsheet cells.
#include "quiz/source_text.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/cp932.h"

namespace kvq {
namespace {

// A malformed sequence is marked by a value no character has.
constexpr char32_t kBad = 0xFFFFFFFF;

// Decoded characters gathered into lines; a line with a malformed sequence is marked bad.
class LineBuilder {
 public:
  // Ends a line at LF, CR or CR LF alike: a CR ends it at once and sets a flag, so that an LF
  // right after it is swallowed. CR LF LF thus gives two line ends, not three.
  void Put(char32_t c) {
    if (afterCr_ && c == '\n') {
      afterCr_ = false;
      return;
    }
    afterCr_ = c == '\r';
    if (c == '\n' || c == '\r') {
      lines_.emplace_back();
      bad_.push_back(false);
    } else if (c == kBad) {
      // The rest of a bad line is still gathered, but ReadSourceRows drops its text, so one
      // malformed sequence costs the whole line.
      bad_.back() = true;
    } else {
      platform::AppendUtf8(lines_.back(), c);
    }
  }
  // Both lists start with one entry, as Put writes to back(): {1} is a count here (one empty
  // string), while {false} below is the element itself. They must grow together.
  std::vector<std::string> lines_{1};
  std::vector<bool> bad_{false};

 private:
  bool afterCr_ = false;
};

// One UTF-8 character at `pos`, or kBad for a malformed sequence.
char32_t NextUtf8OrBad(std::string_view s, size_t& pos) {
  char32_t c;
  return platform::NextUtf8Strict(s, pos, c) ? c : kBad;
}

// One CP932 character at `pos`, or kBad for a byte that begins none.
char32_t NextCp932(std::string_view s, size_t& pos) {
  auto b = static_cast<uint8_t>(s[pos++]);
  if (platform::IsLeadByte(b)) {
    // Only the lead byte is consumed here. The byte after it is read again on its own, so a line
    // end that follows a cut-off pair still ends the line.
    if (pos >= s.size() || !platform::IsTrailByte(static_cast<uint8_t>(s[pos]))) return kBad;
    char32_t c = platform::DecodeDoubleByte(static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(s[pos++])));
    return c == 0 ? kBad : c;
  }
  char32_t c = platform::DecodeSingleByte(b);
  // 0 stands for "no character", except for the NUL byte, which really decodes to 0.
  return c == 0 && b != 0 ? kBad : c;
}

// Stops at the first malformed sequence; empty input passes. `next` must move `pos` on even when
// it returns kBad, or DecodeBytes would never end.
bool WholeFileDecodes(std::string_view s, char32_t (*next)(std::string_view, size_t&)) {
  size_t pos = 0;
  while (pos < s.size()) {
    if (next(s, pos) == kBad) return false;
  }
  return true;
}

void DecodeBytes(std::string_view s, char32_t (*next)(std::string_view, size_t&), LineBuilder& lines) {
  size_t pos = 0;
  while (pos < s.size()) lines.Put(next(s, pos));
}

void DecodeUtf16(std::string_view s, bool bigEndian, LineBuilder& lines) {
  auto unit = [&](size_t at) -> char32_t {
    auto hi = static_cast<uint8_t>(s[at + (bigEndian ? 0 : 1)]);
    auto lo = static_cast<uint8_t>(s[at + (bigEndian ? 1 : 0)]);
    return static_cast<char32_t>(hi << 8 | lo);
  };
  size_t at = 0;
  for (; at + 1 < s.size(); at += 2) {
    char32_t u = unit(at);
    // The second unit must lie wholly within the input before it is looked at.
    if (u >= 0xD800 && u <= 0xDBFF && at + 3 < s.size()) {
      char32_t low = unit(at + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // For example D842 DFB7: 0x10000 + (0x42 << 10) + 0x3B7 = 0x20BB7.
        lines.Put(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        at += 2;
        continue;
      }
    }
    // A surrogate without its partner is bad by itself; the unit after it is decoded afresh.
    lines.Put(u >= 0xD800 && u <= 0xDFFF ? kBad : u);
  }
  if (at < s.size()) lines.Put(kBad);  // half a unit at the end
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Changes ASCII letters only, whatever the locale.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

}  // namespace

// Ignores case. An unknown name returns false and leaves `encoding` as it was.
bool EncodingNamed(const std::string& name, Encoding& encoding) {
  std::string n = Lower(name);
  if (n == "auto")
    encoding = Encoding::kAuto;
  else if (n == "utf-8" || n == "utf8")
    encoding = Encoding::kUtf8;
  else if (n == "utf-16le" || n == "utf16le")
    encoding = Encoding::kUtf16Le;
  else if (n == "utf-16be" || n == "utf16be")
    encoding = Encoding::kUtf16Be;
  else if (n == "cp932" || n == "shift_jis" || n == "sjis" || n == "windows-31j")
    encoding = Encoding::kCp932;
  else
    return false;
  return true;
}

bool FormatNamed(const std::string& name, Format& format) {
  std::string n = Lower(name);
  if (n == "tsv")
    format = Format::kTsv;
  else if (n == "csv")
    format = Format::kCsv;
  else
    return false;
  return true;
}

Format FormatOfName(const std::string& fileName) {
  std::string n = Lower(fileName);
  // The length test comes first because size() - 4 would wrap around for a shorter name.
  return n.size() >= 4 && n.compare(n.size() - 4, 4, ".csv") == 0 ? Format::kCsv : Format::kTsv;
}

// `rows` is replaced, `problems` is added to. A faulty row is left out but those around it are
// still delivered, so a caller must look at `problems` as well as at `rows`.
void ReadSourceRows(const std::string& bytes, Encoding encoding, Format format, std::vector<SourceRow>& rows,
                    std::vector<SourceProblem>& problems) {
  rows.clear();
  std::string_view s = bytes;
  // A workbook saved in a spreadsheet's own format is no text at all: one message, not a
  // complaint about every line of it.
  const char* workbook = StartsWith(s, "PK\x03\x04")           ? ".xlsx or .ods"
                         : StartsWith(s, "\xD0\xCF\x11\xE0")  ? ".xls"
                                                                : nullptr;
  if (workbook) {
    problems.push_back({0, std::string("this is a spreadsheet workbook (") + workbook +
                               "), not text: in the spreadsheet, save the sheet as CSV (named .csv) or as "
                               "Unicode text (.txt) and give kvq that file"});
    return;
  }
  std::string badLine = "the line is not valid UTF-8";
  // UTF-8 is tried before CP932 because its bytes often pass as CP932 too: E3 81 82 E3 81 82 is
  // two kana in UTF-8, but also the CP932 pairs E381 82E3 8182. If neither fits, kAuto stays and
  // the default case below reads the file as UTF-8, reporting each line that fails.
  if (encoding == Encoding::kAuto) {
    if (StartsWith(s, "\xFF\xFE"))
      encoding = Encoding::kUtf16Le;
    else if (StartsWith(s, "\xFE\xFF"))
      encoding = Encoding::kUtf16Be;
    else if (StartsWith(s, "\xEF\xBB\xBF") || WholeFileDecodes(s, NextUtf8OrBad))
      encoding = Encoding::kUtf8;
    else if (WholeFileDecodes(s, NextCp932))
      encoding = Encoding::kCp932;
    else
      badLine += ", and the file is not CP932 text either";
  }
  LineBuilder lines;
  switch (encoding) {
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be: {
      bool big = encoding == Encoding::kUtf16Be;
      if (StartsWith(s, big ? "\xFE\xFF" : "\xFF\xFE")) s.remove_prefix(2);
      DecodeUtf16(s, big, lines);
      badLine = "the line is not valid UTF-16";
      break;
    }
    case Encoding::kCp932:
      DecodeBytes(s, NextCp932, lines);
      badLine = "the line is not valid CP932";
      break;
    default:
      if (StartsWith(s, "\xEF\xBB\xBF")) s.remove_prefix(3);
      DecodeBytes(s, NextUtf8OrBad, lines);
      break;
  }
  // A byte-order mark the decoding left (UTF-16 read as forced, say) is no text.
  if (StartsWith(lines.lines_[0], "\xEF\xBB\xBF")) lines.lines_[0].erase(0, 3);

  // The lines are joined again, now as UTF-8 with '\n' ends, because a quoted cell may run over
  // several of them.
  std::string text;
  for (size_t i = 0; i < lines.lines_.size(); ++i) {
    // A bad line becomes an empty one, which keeps the numbers of the lines after it right.
    if (lines.bad_[i]) {
      problems.push_back({static_cast<int>(i + 1), badLine});
    } else {
      text += lines.lines_[i];
    }
    if (i + 1 < lines.lines_.size()) text += '\n';
  }

  const char delimiter = (format == Format::kAuto ? Format::kTsv : format) == Format::kCsv ? ',' : '\t';
  size_t i = 0;
  int line = 1;
  const size_t n = text.size();
  while (i < n) {
    // The row keeps the number of its first line, even when a quoted cell carries it over more.
    SourceRow row{line, {}};
    bool rowOk = true;
    while (true) {
      std::string cell;
      // A quote is special only as the first character of a cell; in 5" disk it is plain text.
      if (text[i] == '"') {
        int opened = line;
        bool closed = false;
        for (++i; i < n; ++i) {
          if (text[i] == '"') {
            // A doubled quote stands for one: "a ""b""" gives a "b".
            if (i + 1 < n && text[i + 1] == '"') {
              cell += '"';
              ++i;
              continue;
            }
            closed = true;
            ++i;
            break;
          }
          if (text[i] == '\n') ++line;
          cell += text[i];
        }
        // The search for the closing quote has used up the text, so this also ends the outer loop.
        if (!closed) {
          problems.push_back(
              {opened,
               "a quoted cell is not closed: a double quote that starts a cell runs to the next one"});
          rowOk = false;
          break;
        }
        // The stray text is still read up to the next delimiter or line end, so the following
        // cells and rows are split correctly although this row is dropped.
        if (i < n && text[i] != delimiter && text[i] != '\n') {
          problems.push_back(
              {line,
               "text follows the closing double quote of a quoted cell; write \"\" for a \" inside it"});
          rowOk = false;
        }
      }
      while (i < n && text[i] != delimiter && text[i] != '\n') cell += text[i++];
      row.cells.push_back(std::move(cell));
      if (i < n && text[i] == delimiter) {
        ++i;
        // With text left, the loop reads the next cell, even an empty one before a line end; at
        // the end of the text it could not, so "a," gets its second cell below.
        if (i < n) continue;
        row.cells.emplace_back();  // a delimiter at the very end: an empty last cell
      } else if (i < n) {          // the line end
        ++i;
        ++line;
      }
      break;
    }
    if (rowOk) rows.push_back(std::move(row));
  }
}

// Quotes only what ReadSourceRows would otherwise split or unquote: with a comma as delimiter, a,b
// becomes "a,b" and "x" becomes """x""", but 5" disk stays as it is.
std::string QuoteCell(const std::string& cell, char delimiter) {
  if (cell.empty() ||
      (cell[0] != '"' && cell.find_first_of(std::string("\n\r") + delimiter) == std::string::npos)) {
    return cell;
  }
  std::string quoted = "\"";
  for (char c : cell) quoted += c == '"' ? "\"\"" : std::string(1, c);
  return quoted + "\"";
}

}  // namespace kvq
