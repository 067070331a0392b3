/*
 * Turns the arguments after the program name into a TCommandLine by building a table of option
 * handlers that write straight into one result, then letting ApplyOptions run them; each handler
 * returns an error text, or an empty one when its value is fine. Once the table has run,
 * combinations that cannot go together are checked in a fixed order, and only the first conflict
 * found is reported. RecordsFolder then decides from the parsed result where records go, and
 * CommandLineUsage builds the help text from the platform's words and the tracker's hold time.
 */
#include "app/logic/CommandLine.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "app/logic/PointTracker.h"
#include "runtime/OptionTable.h"

namespace trimora {

namespace {

// Plain decimal seconds ("2", "0.5"): no sign, exponent, hex or locale's decimal comma.
bool ParseSeconds(const std::string& Text, double& Value) {
    // std::from_chars accepts a leading minus, so the first character must be a digit or a point:
    // "-2" and " 2" fail here, while ".5" passes on.
    if (Text.empty() || !(std::isdigit(static_cast<unsigned char>(Text[0])) || Text[0] == '.'))
        return false;
    const char* end = Text.data() + Text.size();
    const auto [stop, error] = std::from_chars(Text.data(), end, Value, std::chars_format::fixed);
    // stop == end rejects trailing text such as "2s" or "1e3", where fixed format stops at the
    // letter. Value > 0 rejects "0", which lets the checks below read QuitAfter > 0 as "the option
    // was given".
    return error == std::errc() && stop == end && std::isfinite(Value) && Value > 0;
}

// YYYY-MM-DD, as the record files are named.
bool IsDay(const std::string& Text) {
    // Only the shape is checked: month and day digits are not range-checked.
    if (Text.size() != 10 || Text[4] != '-' || Text[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!std::isdigit(static_cast<unsigned char>(Text[i]))) return false;
    return true;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& Args) {
    TCommandLine result;
    // An empty file name would silently mean "no file".
    auto fileName = [](std::string Name, std::string& Field) {
        // Name is copied into the handler because it outlives this lambda's call; Field refers to
        // a member of result, which outlives the table.
        return ValueOption(Name, [Name, &Field](const std::string& Value) {
            Field = Value;
            return Value.empty() ? "option " + Name + " needs a file name" : std::string();
        });
    };
    // Every handler captures result by reference, so the table must not outlive this function.
    const std::vector<TOption> table = {
        FlagOption("--help", [&] { result.Help = true; }),
        FlagOption("-h", [&] { result.Help = true; }),
        FlagOption("--demo", [&] { result.Demo = true; }),
        FlagOption("--list-ports", [&] { result.ListPorts = true; }),
        ValueOption("--port",
                    [&](const std::string& Value) {
                        result.Port = Value;
                        return Value.empty() ? "option --port needs a port name" : std::string();
                    }),
        fileName("--trace", result.Trace),
        fileName("--demo-log", result.DemoLog),
        fileName("--screenshot", result.Screenshot),
        ValueOption("--records",
                    [&](const std::string& Value) {
                        result.Records = Value;
                        return Value.empty() ? "option --records needs a folder" : std::string();
                    }),
        FlagOption("--no-records", [&] { result.NoRecords = true; }),
        OptionalValueOption("--records-summary",
                            [&](const std::string& Value) {
                                // The flag is set even when the day is rejected, but the returned
                                // error stops parsing before it is used. An empty value means
                                // today.
                                result.RecordsSummary = true;
                                result.SummaryDay = Value;
                                return Value.empty() || IsDay(Value)
                                           ? std::string()
                                           : "option --records-summary takes a day as "
                                             "YYYY-MM-DD, not '" +
                                                 Value + "'";
                            }),
        ValueOption("--quit-after",
                    [&](const std::string& Value) {
                        // On failure QuitAfter may keep whatever from_chars left in it, but the
                        // error returned makes the whole result invalid anyway.
                        if (ParseSeconds(Value, result.QuitAfter)) return std::string();
                        return "option --quit-after needs a positive number of seconds, not '" +
                               Value + "'";
                    }),
    };
    // An error from any handler ends parsing here, so the conflict checks below only see a command
    // line whose options all parsed.
    result.Error = ApplyOptions(Args, table);
    if (!result.Error.empty()) return result;
    // Help skips the conflict checks: "--help --demo --port X" still shows the help.
    if (result.Help) return result;
    // An else-if chain, so only the first rule broken is reported; --list-ports combined with
    // --demo is reported as a --list-ports problem even if other conflicts exist.
    if (result.ListPorts && (result.Demo || result.QuitAfter > 0 || !result.Screenshot.empty() ||
                             !result.Trace.empty()))
        result.Error = "--list-ports opens no window: it takes no option but --port";
    else if (result.RecordsSummary &&
             (result.Demo || result.ListPorts || result.QuitAfter > 0 || !result.Port.empty() ||
              !result.Trace.empty() || result.NoRecords))
        result.Error = "--records-summary opens no window: it takes no option but --records";
    else if (result.NoRecords && !result.Records.empty())
        result.Error = "--no-records and --records contradict each other";
    else if (result.Demo && !result.Port.empty())
        result.Error = "--demo brings its own port: leave out --port";
    else if (!result.DemoLog.empty() && !result.Demo)
        result.Error = "--demo-log needs --demo";
    else if (!result.Screenshot.empty() && result.QuitAfter <= 0)
        result.Error = "--screenshot needs --quit-after: the picture is taken just before quitting";
    return result;
}

std::string RecordsFolder(const TCommandLine& Options, const std::string& DefaultFolder) {
    // --no-records wins here; combining it with --records has already been made an error.
    if (Options.NoRecords) return {};
    if (!Options.Records.empty()) return Options.Records;
    // Demo runs keep no records by default, so an emulated console never lands in the user's
    // folder.
    return Options.Demo ? std::string() : DefaultFolder;
}

std::string CommandLineUsage(const std::string& Program, const TPlatformWords& Words) {
    // Where the options' descriptions begin.
    const std::string indent(22, ' ');
    std::string traceUse;
    // Each newline in the platform's trace text gets the indent after it, so its continuation
    // lines line up under the descriptions.
    for (const char c : Words.TraceUse) traceUse += c == '\n' ? "\n" + indent : std::string(1, c);
    // The hold time is cast to int, so a fractional HeldAfterSeconds is shown truncated.
    return "Usage: " + Program +
           " [options]\n"
           "Calibrates wireless training consoles through the USB dongle.\n"
           "\n"
           "  --port NAME         try this serial port first (" +
           std::string(Words.PortExamples) +
           ")\n"
           "  --list-ports        list the serial ports the search would try, in that order,\n"
           "                      with what each is and whether you may open it; then end\n"
           "  --demo              run against the built-in dongle emulator with one console\n"
           "  --demo-log PATH     with --demo: write the frames the program sent to PATH\n"
           "  --trace FILE        append every frame and event of the dongle protocol to FILE,\n"
           "                      each line with the time of day " +
           traceUse +
           "\n"
           "  --records DIR       keep the calibration records in DIR instead of\n"
           "                      " +
           std::string(Words.RecordsFolder) +
           "\n"
           "  --no-records        keep no calibration records (--demo keeps none unless\n"
           "                      --records is given)\n"
           "  --records-summary [DAY]\n"
           "                      print one line per console calibrated on DAY (YYYY-MM-DD,\n"
           "                      today when left out): its serial number, the time and the\n"
           "                      points it held; then end\n"
           "  --quit-after SECS   close the window after SECS seconds, as the operator would\n"
           "  --screenshot PATH   with --quit-after: save a picture of the window first (PNG)\n"
           "  -h, --help          show this help\n"
           "\n"
           "Calibration records: one CSV file a day (YYYY-MM-DD.csv, a header line, then one\n"
           "line each time a console leaves a calibration point, the console leaves or the\n"
           "dongle goes, or the program ends). Columns: date_time (the visit's start, ISO 8601\n"
           "with the offset from UTC), console_id, console_serial, console_version,\n"
           "dongle_serial, dongle_version (hexadecimal; empty when unanswered), port, point\n"
           "(P1-P3), level, target_kmh, seconds_at_point, seconds_in_zone (within 0.5 km/h of\n"
           "the target), longest_stretch_s (in the zone without a break), mean_kmh, lowest_kmh,\n"
           "highest_kmh, held (yes when the longest stretch reached " +
           std::to_string(static_cast<int>(TPointTracker::HeldAfterSeconds)) +
           " seconds).\n"
           "\n"
           "Press d in the window to show its text pane. " +
           std::string(Words.OtherEnds) + "\n";
}

}  // namespace trimora
