/*
 * Parses record files and summarizes them per console. ReadCsv walks the text once with a quoted
 * flag, building fields and records. RecordSummaryText finds its five columns by name in the first
 * record and checks the shape of each later record. It then groups the records by console in
 * first-seen order and prints which points each console held.
 */
#include "app/logic/RecordSummary.h"

#include <algorithm>
#include <array>
#include <map>

namespace trimora {

std::vector<std::vector<std::string>> ReadCsv(const std::string& Text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    // quoted means inside a quoted field. any means the current line has something outside quotes,
    // so a last line with no line end is still a record, while text ending in a line end adds no
    // empty record.
    bool quoted = false, any = false;
    auto endRecord = [&] {
        record.push_back(field);
        records.push_back(record);
        record.clear();
        field.clear();
        any = false;
    };
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (quoted) {
            // Inside quotes every character is data: "" gives one quote and a lone quote ends the
            // quoting, so "a""b" reads a"b.
            if (c != '"')
                field += c;
            else if (i + 1 < Text.size() && Text[i + 1] == '"')
                field += Text[++i];
            else
                quoted = false;
            continue;
        }
        any = true;
        if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') {
            // CRLF is one line end.
        } else if (c == '\n') {
            endRecord();
        } else {
            // A CR that is not followed by LF stays in the field.
            field += c;
        }
    }
    if (any || !field.empty() || !record.empty()) endRecord();
    return records;
}

namespace {

struct TConsoleDay {
    std::string Name;
    std::string First, Last;  // times of day
    std::array<int, 3> Held{}, Visited{};
};

// Lists the points whose count is above zero: {2, 0, 1} gives "P1 P3".
std::string PointList(const std::array<int, 3>& Points) {
    std::string list;
    for (int p = 0; p < 3; ++p)
        if (Points[p] > 0) list += (list.empty() ? "" : " ") + ("P" + std::to_string(p + 1));
    return list;
}

}  // namespace

std::string RecordSummaryText(const std::string& CsvText) {
    const auto records = ReadCsv(CsvText);
    if (records.empty()) return "no records\n";
    const std::vector<std::string>& header = records.front();
    // A missing column gives header.size(), which the check below turns into the missing-header
    // message.
    auto column = [&header](const char* Name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), Name) -
                                        header.begin());
    };
    const std::size_t when = column("date_time"), id = column("console_id"),
                      serial = column("console_serial"), point = column("point"),
                      held = column("held");
    const std::size_t needed = std::max({when, id, serial, point, held});
    if (needed >= header.size()) return "not a calibration record file: its header is missing\n";

    std::vector<TConsoleDay> consoles;
    std::map<std::string, std::size_t> byName;
    int skipped = 0;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string>& f = records[r];
        // This size test keeps the point index in range before the full shape check runs.
        const std::string& p = f.size() > needed ? f[point] : std::string();
        // A line is kept only if it has the header's field count, a date_time of at least 19
        // characters and a point of P1, P2 or P3; a blank line inside the file is counted as not
        // understood.
        if (f.size() != header.size() || f[when].size() < 19 || p.size() != 2 || p[0] != 'P' ||
            p[1] < '1' || p[1] > '3') {
            ++skipped;
            continue;
        }
        const std::string name = f[serial].empty() ? "console id " + f[id] + " (no serial number)"
                                                   : "console " + f[serial];
        // byName maps each name to its place in consoles, so the output keeps the order of first
        // appearance.
        auto [it, added] = byName.try_emplace(name, consoles.size());
        // substr(11, 8) takes "02:10:05" out of "2026-12-13T02:10:05+01:00".
        if (added) consoles.push_back({name, f[when].substr(11, 8), {}, {}, {}});
        TConsoleDay& c = consoles[it->second];
        // Last is the time on the console's last line in file order.
        c.Last = f[when].substr(11, 8);
        const int n = p[1] - '1';
        ++c.Visited[n];
        if (f[held] == "yes") ++c.Held[n];
    }

    std::string text;
    for (const TConsoleDay& c : consoles) {
        std::array<int, 3> notHeld{};
        // A point counts as not held only when it was visited and held on no visit; a point held
        // once counts as held.
        for (int p = 0; p < 3; ++p) notHeld[p] = c.Visited[p] > 0 && c.Held[p] == 0;
        const std::string heldList = PointList(c.Held), notList = PointList(notHeld);
        // Example: "console 0x00ABCD: 09:00:00 to 09:30:00, held P1 P3, not held P2".
        text += c.Name + ": " + c.First + (c.Last != c.First ? " to " + c.Last : "") + ", held " +
                (heldList.empty() ? "no point" : heldList) +
                (notList.empty() ? "" : ", not held " + notList) + "\n";
    }
    if (consoles.empty()) text += "no console calibrated\n";
    if (skipped > 0) text += std::to_string(skipped) + " line(s) not understood\n";
    return text;
}

}  // namespace trimora
