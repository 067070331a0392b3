#pragma once

#include <string>
#include <vector>

namespace trimora {

// The records of CSV text (RFC 4180: quoted fields may hold commas, quotes and line breaks;
// lines end in CRLF or LF), each a list of fields. A quote left open runs to the end.
std::vector<std::vector<std::string>> ReadCsv(const std::string& Text);

// One line per console in a day's record file, in the order each first appears: its serial
// number (or its id when it never said), the time of its first and last visit to a point, and
// which points it held. Plain ASCII, for any terminal or console. Lines that are not records
// of this program's columns are counted at the end.
std::string RecordSummaryText(const std::string& CsvText);

}  // namespace trimora
