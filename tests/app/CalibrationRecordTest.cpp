// The calibration record's parts without the window: following a point, the CSV lines, the
// day's file and its summary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/logic/PointRecord.h"
#include "app/logic/PointTracker.h"
#include "app/logic/RecordFolder.h"
#include "app/logic/RecordSummary.h"
#include "tests/common/ScratchFolder.h"

using namespace trimora;

namespace {

// One measure as the tracker is given it: its time in milliseconds, its speed in km/h and whether
// it lies in the target zone.
struct TMeasureAt {
    std::int64_t Ms;
    double Kmh;
    bool InZone;
    bool BreakBefore = false;  // the measures went stale just before this one
};

// Reads the whole file in binary mode so line ends reach the test byte for byte; a file that
// cannot be opened reads as an empty string.
std::string FileText(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Each case runs on a fresh tracker, with Break called before any measure flagged for it. The
// expected figures follow these rules: a gap between two measures adds to the time at the point
// unless a break or too long a gap lies between them, and it adds to the zone time and the current
// stretch only when both of its measures are in the zone. With this tracker a 1999 ms gap still
// counts while a 3000 ms one does not, and a point is held once a stretch reaches 3 s, so 3 holds
// and 2.999 does not.
TEST(PointTracker, CountsTimeZoneAndStretchesAsTheMeasuresGo) {
    struct Case {
        const char* Name;
        std::vector<TMeasureAt> Measures;
        double AtPoint, InZone, Longest;
        bool Held;
    };
    // In the zone from 0 to 6 s, one measure a second.
    std::vector<TMeasureAt> steady;
    // Seven measures a second apart give six one-second gaps, all in the zone.
    for (int s = 0; s <= 6; ++s) steady.push_back({s * 1000, 20.1, true});
    // Out at 4 s: stretches of 3 and 2 s.
    std::vector<TMeasureAt> broken = steady;
    broken[4].InZone = false;
    // Out at 2 and 5 s: in the zone only from 0 to 1 s and from 3 to 4 s.
    std::vector<TMeasureAt> split = steady;
    split[2].InZone = false;
    split[5].InZone = false;
    // Stale between 3 and 4 s: the gap counts for nothing and breaks the stretch.
    std::vector<TMeasureAt> stale = steady;
    // The break drops the gap from 3 to 4 s, leaving 5 s split into stretches of 3 and 2 s.
    stale[4].BreakBefore = true;
    // A gap longer than the stale limit counts the same way even without a break.
    std::vector<TMeasureAt> gap = {
        {0, 20, true}, {1000, 20, true}, {4000, 20, true}, {5000, 20, true}};
    // After the name come time at point, time in zone, longest stretch and held; a single measure
    // has no gap, so every figure stays zero.
    const std::vector<Case> cases = {
        {"in the zone throughout", steady, 6, 6, 6, true},
        {"one measure out", broken, 6, 4, 3, true},
        {"two measures out", split, 6, 2, 1, false},
        {"stale in the middle", stale, 5, 5, 3, true},
        {"a gap beyond the limit", gap, 2, 2, 1, false},
        {"one measure", {{0, 20, true}}, 0, 0, 0, false},
        {"exactly the held time",
         {{0, 20, true}, {1500, 20, true}, {3000, 20, true}},
         3,
         3,
         3,
         true},
        {"just short of it",
         {{0, 20, true}, {1999, 20, true}, {2999, 20, true}},
         2.999,
         2.999,
         2.999,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPointTracker tracker(2000);
        for (const TMeasureAt& m : c.Measures) {
            if (m.BreakBefore) tracker.Break();
            tracker.Measure(m.Ms, m.Kmh, m.InZone);
        }
        const TPointFigures& f = tracker.Figures();
        EXPECT_DOUBLE_EQ(f.SecondsAtPoint, c.AtPoint);
        EXPECT_DOUBLE_EQ(f.SecondsInZone, c.InZone);
        EXPECT_DOUBLE_EQ(f.LongestStretch, c.Longest);
        EXPECT_EQ(f.Held, c.Held);
        // The count takes in every measure, those after a break or a dropped gap included.
        EXPECT_EQ(f.Measures, static_cast<int>(c.Measures.size()));
    }
}

// Mean, lowest and highest take in every measure whether or not it is in the zone: (19.0 + 21.5 +
// 20.0) / 3. Reset returns the tracker to unvisited, and the first measure after it starts a new
// visit, so the 4800 ms since the last one adds nothing.
TEST(PointTracker, KeepsMeanLowestAndHighestAndStartsAfreshOnReset) {
    TPointTracker tracker(2000);
    EXPECT_FALSE(tracker.Visited());
    tracker.Measure(0, 19.0, false);
    tracker.Measure(100, 21.5, false);
    tracker.Measure(200, 20.0, true);
    EXPECT_TRUE(tracker.Visited());
    EXPECT_DOUBLE_EQ(tracker.Figures().MeanKmh, 60.5 / 3);
    EXPECT_DOUBLE_EQ(tracker.Figures().LowestKmh, 19.0);
    EXPECT_DOUBLE_EQ(tracker.Figures().HighestKmh, 21.5);
    tracker.Reset();
    EXPECT_FALSE(tracker.Visited());
    tracker.Measure(5000, 30.0, true);
    EXPECT_DOUBLE_EQ(tracker.Figures().SecondsAtPoint, 0) << "no time carried over";
    EXPECT_DOUBLE_EQ(tracker.Figures().LowestKmh, 30.0);
}

// A field is quoted only when it holds a comma, a quote, a CR or an LF, with each quote doubled;
// empty text stays an empty field and non-ASCII bytes pass through unchanged.
TEST(RecordLine, FieldsFollowRfc4180) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"COM7", "COM7"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"/dev/serial/by-id/usb-Caf\xC3\xA9", "/dev/serial/by-id/usb-Caf\xC3\xA9"},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text;
}

// POSIX TZ strings give the offset with its sign reversed, so CET-1 is one hour ahead of UTC and
// UTC+3:30 three and a half hours behind it. tzset is needed after each setenv for the local-time
// calls to see the change, and the variable is unset at the end so later tests get the machine's
// zone.
TEST(RecordLine, OneLineWithEveryColumnAndTheUtcOffset) {
    ::setenv("TZ", "CET-1", 1);  // one hour east of UTC, no summer time
    ::tzset();
    TPointRecord r;
    r.Begun = 1797127805;  // 2026-12-13 02:10:05 UTC
    r.ConsoleId = 3;
    r.Console = {0x00A003, 0x12};
    r.Dongle = {0x0A0B0C, std::nullopt};
    r.Port = "/tmp/a,b";
    r.Point = 2;
    r.Level = 60;
    r.TargetKmh = 30;
    r.Figures = {7.96, 6.04, 5.5, 29.96, 28.04, 30.46, 80, true};
    // Serials show as 0x with six hex digits and versions with two, a missing value as an empty
    // field, and the port is quoted for its comma. Seconds are cut down to a tenth (7.96 gives
    // 7.9), while speeds round to the nearest tenth (29.96 gives 30.0, 30.46 gives 30.5).
    EXPECT_EQ(RecordLine(r, "\r\n"),
              "2026-12-13T03:10:05+01:00,3,0x00A003,0x12,0x0A0B0C,,\"/tmp/a,b\",P2,60,30.0,7.9,6.0,"
              "5.5,30.0,28.0,30.5,yes\r\n");
    // An empty console identity leaves both of its columns empty.
    r.Console = {};
    r.Figures.Held = false;
    EXPECT_EQ(RecordLine(r, "\n").substr(0, 32), "2026-12-13T03:10:05+01:00,3,,,0x");
    ::setenv("TZ", "UTC+3:30", 1);
    ::tzset();
    // In this zone the same instant falls on the previous local day, and the day name follows it.
    EXPECT_EQ(IsoLocalTime(r.Begun), "2026-12-12T22:40:05-03:30");
    EXPECT_EQ(LocalDay(r.Begun), "2026-12-12");
    ::unsetenv("TZ");
    ::tzset();

    // The header must have as many fields as a record line so that the columns line up.
    const auto header = ReadCsv(RecordHeaderLine("\n"));
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0].size(), ReadCsv(RecordLine(r, "\n"))[0].size());
}

// Prepare has to create both missing folder levels. Three appends leave one header and three
// records in the file named after the local day of the record's start. The file must end with the
// chosen CR LF and hold no LF followed by CR, which would show a line end written twice. Column 7
// holds the point as P plus its number, and ReadDay gives back the file's bytes unchanged.
TEST(RecordFolder, AppendsWholeLinesUnderOneHeaderInTheDaysFile) {
    trimora::test::ScratchFolder scratch;
    const TRecordFolder folder(scratch.Path() + "/deep/records", "\r\n");
    ASSERT_EQ(folder.Prepare(), "");
    TPointRecord r;
    r.Begun = std::time(nullptr);
    r.ConsoleId = 1;
    r.Port = "COM5";
    for (int point = 1; point <= 3; ++point) {
        r.Point = point;
        ASSERT_EQ(folder.Append(r), "");
    }
    const std::string text = FileText(folder.DayFile(LocalDay(r.Begun)));
    const auto rows = ReadCsv(text);
    ASSERT_EQ(rows.size(), 4u) << text;
    EXPECT_EQ(rows[0][0], "date_time");
    EXPECT_EQ(rows[3][7], "P3");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(text.find("\n\r"), std::string::npos);
    std::string back;
    std::string error;
    ASSERT_TRUE(folder.ReadDay(LocalDay(r.Begun), back, error));
    EXPECT_EQ(back, text);
}

// The folder already exists, so Prepare is not called. The text appended by hand has no line end,
// as a write cut short would leave it. The next Append has to begin a new line first, so the
// fragment stays a three-field row and the second record comes out equal to the first.
TEST(RecordFolder, ALineCutShortByAPowerCutDoesNotSwallowTheNext) {
    trimora::test::ScratchFolder scratch;
    const TRecordFolder folder(scratch.Path(), "\n");
    TPointRecord r;
    r.Begun = std::time(nullptr);
    ASSERT_EQ(folder.Append(r), "");
    const std::string file = folder.DayFile(LocalDay(r.Begun));
    std::ofstream(file, std::ios::app | std::ios::binary) << "2026-12-13T10:00:00+01:00,1,0x";
    ASSERT_EQ(folder.Append(r), "");
    const auto rows = ReadCsv(FileText(file));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].size(), 3u) << "the cut line stays on its own";
    EXPECT_EQ(rows[3], rows[1]);
}

// A plain file stands where a folder would have to be made. Prepare's message names the folder,
// Append returns a non-empty error, and ReadDay returns false with a message naming the day.
TEST(RecordFolder, AFolderThatCannotBeMadeOrWrittenSaysWhy) {
    trimora::test::ScratchFolder scratch;
    const std::string file = scratch.Path() + "/plain";
    std::ofstream(file) << "x";
    const TRecordFolder folder(file + "/records", "\n");
    EXPECT_NE(folder.Prepare().find("cannot keep calibration records in " + file + "/records"),
              std::string::npos);
    TPointRecord r;
    EXPECT_NE(folder.Append(r), "");
    std::string text, error;
    EXPECT_FALSE(folder.ReadDay("2026-12-13", text, error));
    EXPECT_NE(error.find("no calibration records for 2026-12-13"), std::string::npos);
}

// Each console gets one line with its first and last time of day, or one time for a single row,
// and the points it held at least once. P2 counts as held although its first visit was not. A row
// that cannot be read is only counted. A header alone, empty text and a file with some other
// header each give their own line.
TEST(RecordSummary, OneLinePerConsoleWithThePointsItHeld) {
    const std::string header = RecordHeaderLine("\r\n");
    auto line = [](const char* When, const char* Id, const char* Serial, const char* Point,
                   const char* Held) {
        return std::string(When) + "," + Id + "," + Serial + ",0x12,0x0A0B0C,0x78,\"COM5\"," +
               Point + ",100,20.0,8.0,6.0,5.5,20.0,19.0,21.0," + Held + "\r\n";
    };
    const std::string text =
        header + line("2026-12-13T02:10:05+01:00", "1", "0x00A001", "P1", "yes") +
        line("2026-12-13T02:10:13+01:00", "1", "0x00A001", "P2", "no") +
        line("2026-12-13T02:11:00+01:00", "2", "", "P1", "no") +
        line("2026-12-13T02:12:30+01:00", "1", "0x00A001", "P2", "yes") + "garbage\r\n";
    EXPECT_EQ(RecordSummaryText(text),
              "console 0x00A001: 02:10:05 to 02:12:30, held P1 P2\n"
              "console id 2 (no serial number): 02:11:00, held no point, not held P1\n"
              "1 line(s) not understood\n");
    EXPECT_EQ(RecordSummaryText(header), "no console calibrated\n");
    EXPECT_EQ(RecordSummaryText(""), "no records\n");
    EXPECT_EQ(RecordSummaryText("a,b\n1,2\n"),
              "not a calibration record file: its header is missing\n");
}

TEST(RecordSummary, ReadsQuotedFieldsAndBothLineEnds) {
    // Quoted fields may hold commas, doubled quotes and a CR LF. Unquoted rows end at a CR LF or a
    // bare LF, trailing commas give empty fields, and a last row without a line end is still read.
    const auto rows = ReadCsv("a,\"b,\"\"c\"\"\r\nd\",e\r\nf,,\n\"g\"");
    const std::vector<std::vector<std::string>> expected = {
        {"a", "b,\"c\"\r\nd", "e"}, {"f", "", ""}, {"g"}};
    EXPECT_EQ(rows, expected);
}
