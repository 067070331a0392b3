/*
 * Turns one visit to a point into a CSV line of seventeen columns, and gives the time texts the
 * record files use. RecordLine builds each field with small formatters that avoid the
 * locale-dependent %f, quotes only the port through CsvField, and joins the fields in kColumns
 * order; RecordHeaderLine writes the same names. IsoLocalTime finds the UTC offset by reading the
 * local and the UTC calendar time of one instant as if both were UTC and subtracting them, and
 * LocalDay cuts out its date part.
 */
#include "app/logic/PointRecord.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "runtime/CalendarTime.h"

namespace trimora {

namespace {

// Column names in field order; the static_assert in RecordLine stops the build if the two lists
// differ in length.
const char* const kColumns[] = {
    "date_time",
    "console_id",
    "console_serial",
    "console_version",
    "dongle_serial",
    "dongle_version",
    "port",
    "point",
    "level",
    "target_kmh",
    "seconds_at_point",
    "seconds_in_zone",
    "longest_stretch_s",
    "mean_kmh",
    "lowest_kmh",
    "highest_kmh",
    "held",
};

// Not the C library's %f, which follows the locale the toolkit may have set.
std::string OneDecimal(double Value, bool Down = false) {
    // The 1e-6 keeps a product such as 2.9999999999999996 from flooring to one tenth too few.
    // Example: 2.96 gives 29 tenths rounded down ("2.9") but 30 rounded to nearest ("3.0").
    const long long tenths =
        Down ? static_cast<long long>(std::floor(Value * 10 + 1e-6)) : std::llround(Value * 10);
    // Sign and magnitude are written apart, so -0.25, rounded to -3 tenths, reads "-0.3" and no
    // negative number is divided.
    const unsigned long long magnitude = static_cast<unsigned long long>(std::llabs(tenths));
    return (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." +
           std::to_string(magnitude % 10);
}

std::string Hex(std::uint32_t Value, int Digits) {
    char text[16];
    // Digits is a minimum width: 0xABCD with 6 digits reads "0x00ABCD".
    std::snprintf(text, sizeof text, "0x%0*X", Digits, static_cast<unsigned>(Value));
    return text;
}

// An absent identity gives an empty field, so the line shows two commas side by side.
std::string SerialText(const std::optional<std::int32_t>& Serial) {
    return Serial ? Hex(static_cast<std::uint32_t>(*Serial), 6) : std::string();
}

std::string VersionText(const std::optional<std::uint8_t>& Version) {
    return Version ? Hex(*Version, 2) : std::string();
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long Year, unsigned Month, unsigned Day) {
    // Counting years from March puts the leap day last. Traced for 1970-01-01: Year becomes 1969,
    // era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    Year -= Month <= 2;
    const long long era = (Year >= 0 ? Year : Year - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(Year - era * 400);
    const unsigned doy = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Seconds since 1970 of a calendar time read as if it were UTC, so two readings of the same
// instant differ by exactly their zone offset.
long long SecondsOf(const std::tm& T) {
    return DaysFromCivil(T.tm_year + 1900LL, static_cast<unsigned>(T.tm_mon + 1),
                         static_cast<unsigned>(T.tm_mday)) *
               86400 +
           T.tm_hour * 3600LL + T.tm_min * 60LL + T.tm_sec;
}

}  // namespace

std::string CsvField(std::string_view Text) {
    // Text with no comma, quote or line break goes out unchanged; otherwise a"b becomes "a""b".
    if (Text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(Text);
    std::string quoted = "\"";
    for (const char c : Text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string RecordHeaderLine(std::string_view LineEnd) {
    std::string line;
    // A comma goes before every name except the first.
    for (const char* column : kColumns) line += (line.empty() ? "" : ",") + std::string(column);
    return line + std::string(LineEnd);
}

std::string RecordLine(const TPointRecord& R, std::string_view LineEnd) {
    const TPointFigures& f = R.Figures;
    const std::string fields[] = {
        IsoLocalTime(R.Begun),
        std::to_string(R.ConsoleId),
        SerialText(R.Console.Serial),
        VersionText(R.Console.Version),
        SerialText(R.Dongle.Serial),
        VersionText(R.Dongle.Version),
        CsvField(R.Port),
        "P" + std::to_string(R.Point),
        std::to_string(R.Level),
        OneDecimal(R.TargetKmh),
        // Durations shown down, so that a stretch that fell short of the held time never reads
        // as reaching it.
        OneDecimal(f.SecondsAtPoint, true),
        OneDecimal(f.SecondsInZone, true),
        OneDecimal(f.LongestStretch, true),
        OneDecimal(f.MeanKmh),
        OneDecimal(f.LowestKmh),
        OneDecimal(f.HighestKmh),
        f.Held ? "yes" : "no",
    };
    static_assert(std::size(fields) == std::size(kColumns));
    std::string line;
    for (const std::string& field : fields) line += (line.empty() ? "" : ",") + field;
    // The first field is never empty, so an all-empty line cannot arise.
    return line + std::string(LineEnd);
}

std::string IsoLocalTime(std::time_t When) {
    const std::tm local = LocalCalendarTime(When);
    const std::tm utc = *std::gmtime(&When);
    // Example: local 02:10:05 and UTC 01:10:05 on the same day give 3600, written "+01:00"; across
    // midnight the day numbers keep the difference right.
    const long long offset = SecondsOf(local) - SecondsOf(utc);
    // Only the magnitude is split into hours and minutes; the sign is written from offset on its
    // own.
    const int minutes = static_cast<int>((offset < 0 ? -offset : offset) / 60 % (24 * 60));
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

std::string LocalDay(std::time_t When) {
    // The first ten characters are the YYYY-MM-DD part.
    return IsoLocalTime(When).substr(0, 10);
}

}  // namespace trimora
