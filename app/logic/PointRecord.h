#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "app/logic/PointTracker.h"

namespace trimora {

// What a console or the dongle said of itself; empty where it did not answer.
struct TIdentity {
    std::optional<std::int32_t> Serial;
    std::optional<std::uint8_t> Version;
};

// One visit of a console to a calibration point: one line of the day's record file.
struct TPointRecord {
    std::time_t Begun = 0;  // the visit's first measure
    std::int32_t ConsoleId = 0;
    TIdentity Console, Dongle;
    std::string Port;
    int Point = 1;  // 1..3
    std::int32_t Level = 0;
    double TargetKmh = 0;
    TPointFigures Figures;
};

// The record file's header line and one record's line, each ended by LineEnd. Fields follow
// RFC 4180: quoted when they hold a comma, a quote or a line break, quotes doubled. Numbers
// always have a decimal point, whatever the user's regional settings.
std::string RecordHeaderLine(std::string_view LineEnd);
std::string RecordLine(const TPointRecord& Record, std::string_view LineEnd);
std::string CsvField(std::string_view Text);

// When, in local time with its offset from UTC: "2026-12-13T02:10:05+01:00".
std::string IsoLocalTime(std::time_t When);
// The local day of When, as the record files are named: "2026-12-13".
std::string LocalDay(std::time_t When);

}  // namespace trimora
