/*
 * ParseCommandLine turns an argument list into a TCommandLine whose Error is empty when the line
 * is accepted and otherwise gives the reason. RecordsFolder then picks the records folder from the
 * parsed line and a default, and CommandLineUsage builds the help text from the platform's
 * TPlatformWords. The tests cover the accepted forms, the precedence of --help, each refusal and
 * the layout of the usage text.
 */
#include <gtest/gtest.h>

#include "app/logic/CommandLine.h"

using namespace trimora;

// Each value option takes either the next argument or the text after '='. The quit-after value is
// read as plain decimal, so ".5" is half a second and a leading zero does not make it octal; only
// the '=' form lets a port name begin with a dash.
TEST(CommandLine, AcceptsItsOptionsInBothForms) {
    struct Case {
        std::vector<std::string> args;
        std::string port;
        bool demo;
        double quitAfter;
        std::string screenshot;
    } cases[] = {
        {{}, "", false, 0, ""},
        {{"--port", "/dev/pts/7"}, "/dev/pts/7", false, 0, ""},
        {{"--port=COM3"}, "COM3", false, 0, ""},
        {{"--demo"}, "", true, 0, ""},
        {{"--demo", "--quit-after", "2.5", "--screenshot", "/tmp/a.png"},
         "",
         true,
         2.5,
         "/tmp/a.png"},
        {{"--quit-after=1", "--port", "ttyUSB0"}, "ttyUSB0", false, 1, ""},
        {{"--quit-after", ".5"}, "", false, 0.5, ""},
        {{"--quit-after", "010"}, "", false, 10, ""},  // decimal, not octal
        {{"--port=-odd-name"}, "-odd-name", false, 0, ""},
    };
    for (const Case& c : cases) {
        const TCommandLine line = ParseCommandLine(c.args);
        // The trace names the first argument, or "(none)" for an empty line.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front());
        EXPECT_EQ(line.Error, "");
        EXPECT_FALSE(line.Help);
        EXPECT_EQ(line.Port, c.port);
        EXPECT_EQ(line.Demo, c.demo);
        EXPECT_DOUBLE_EQ(line.QuitAfter, c.quitAfter);
        EXPECT_EQ(line.Screenshot, c.screenshot);
    }
    // --demo-log is accepted only with --demo, and --list-ports may still name a port to try.
    EXPECT_EQ(ParseCommandLine({"--demo", "--demo-log", "/tmp/l"}).DemoLog, "/tmp/l");
    const TCommandLine listing = ParseCommandLine({"--list-ports", "--port=ttyUSB1"});
    EXPECT_EQ(listing.Error, "");
    EXPECT_TRUE(listing.ListPorts);
    EXPECT_EQ(listing.Port, "ttyUSB1");
    EXPECT_EQ(ParseCommandLine({"--demo", "--trace", "/tmp/t.log"}).Trace, "/tmp/t.log");

    // The records' folder: the user's own unless the command line says otherwise.
    struct RecordsCase {
        std::vector<std::string> args;
        std::string folder;
    } records[] = {
        {{}, "/home/u/.local/share/Trimora/records"},
        {{"--records", "/srv/r"}, "/srv/r"},
        {{"--no-records"}, ""},
        {{"--demo"}, ""},
        {{"--demo", "--records=/srv/r"}, "/srv/r"},
    };
    // With neither option the given default is used. --no-records and --demo alone give an empty
    // folder, while an explicit --records wins even in demo mode.
    for (const RecordsCase& c : records) {
        const TCommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.Error, "");
        EXPECT_EQ(RecordsFolder(line, "/home/u/.local/share/Trimora/records"), c.folder);
    }
    // With no day after it, --records-summary leaves SummaryDay empty.
    const TCommandLine today = ParseCommandLine({"--records-summary", "--records", "/srv/r"});
    EXPECT_EQ(today.Error, "");
    EXPECT_TRUE(today.RecordsSummary);
    EXPECT_EQ(today.SummaryDay, "");
    EXPECT_EQ(ParseCommandLine({"--records-summary", "2026-12-13"}).SummaryDay, "2026-12-13");
}

// --help anywhere in the line sets Help and leaves Error empty, whatever came before it.
TEST(CommandLine, HelpWinsOverEverythingElse) {
    EXPECT_TRUE(ParseCommandLine({"--help"}).Help);
    EXPECT_TRUE(ParseCommandLine({"-h"}).Help);
    const TCommandLine line = ParseCommandLine({"--demo", "--port", "x", "--help"});
    EXPECT_TRUE(line.Help);
    EXPECT_EQ(line.Error, "");
}

TEST(CommandLine, RefusesWhatItDoesNotKnowWithAReason) {
    // The quit-after value must be a plain positive finite decimal, so zero, a sign, hex, an
    // exponent, a space and a comma separator are all refused. A value beginning with a dash
    // counts as a missing value, --screenshot needs --quit-after, and --demo excludes --port.
    // --list-ports and --records-summary refuse the options listed with them.
    const std::vector<std::string> wrong[] = {
        {"--bogus"},
        {"-platform", "offscreen"},  // Qt's options are left to the environment
        {"stray"},
        {"--port"},  // value missing
        {"--port="},
        {"--demo=yes"},
        {"--quit-after", "0"},
        {"--quit-after", "-1"},
        {"--quit-after", "soon"},
        {"--quit-after", "inf"},
        {"--quit-after", "0x10"},  // hex is no way to write seconds
        {"--quit-after", "1e1"},
        {"--quit-after", "+2"},
        {"--quit-after", " 2"},
        {"--quit-after", "2,5"},
        {"--port", "--demo"},  // an option is not a port name
        {"--port", "-h"},
        {"--screenshot", "--quit-after", "2"},
        {"--screenshot", "/tmp/a.png"},  // nothing says when
        {"--demo", "--port", "COM1"},
        {"--demo-log", "/tmp/l"},
        {"--list-ports=yes"},
        {"--list-ports", "--demo"},  // the listing opens no window to run anything in
        {"--list-ports", "--quit-after", "1"},
        {"--list-ports", "--trace", "/tmp/t"},
        {"--trace"},
        {"--trace="},
        {"--quit-after", "1", "--screenshot="},  // no file: no picture, said nowhere
        {"--demo", "--demo-log", ""},
        {"--records"},
        {"--records="},
        {"--records", "/srv/r", "--no-records"},
        {"--records-summary", "yesterday"},
        {"--records-summary", "2026-1-13"},
        {"--records-summary", "--demo"},  // the summary opens no window
        {"--records-summary", "--port", "COM1"},
    };
    // Every refusal has to set Error and never Help.
    for (const auto& args : wrong) {
        const TCommandLine line = ParseCommandLine(args);
        EXPECT_NE(line.Error, "") << args.front();
        EXPECT_FALSE(line.Help);
    }
    EXPECT_NE(ParseCommandLine({"--bogus"}).Error.find("--bogus"), std::string::npos);
    // The message names the option whose value is missing, even when the next argument is another
    // option.
    EXPECT_EQ(ParseCommandLine({"--port", "--demo"}).Error, "option --port needs a value");
    EXPECT_EQ(ParseCommandLine({"--quit-after", "1", "--screenshot", ""}).Error,
              "option --screenshot needs a file name");
}

// The usage must begin with the program name it was given, name every option and the column
// longest_stretch_s, and put each platform word in its place.
TEST(CommandLine, UsageNamesEveryOptionAndThePlatformsWordsWhereTheyBelong) {
    const TPlatformWords words = {.PortExamples = "COM7",
                                  .TraceUse = "(for support;\nreplay it)",
                                  .OtherEnds = "Log-off closes it\nas the operator does.",
                                  .InstanceScope = "in your session"};
    const std::string usage = CommandLineUsage("trimora", words);
    for (const char* option : {"--port", "--demo", "--demo-log", "--quit-after", "--screenshot",
                               "--help", "--list-ports", "--trace", "--records", "--no-records",
                               "--records-summary", "longest_stretch_s"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    EXPECT_EQ(usage.rfind("Usage: trimora [options]\n", 0), 0u) << usage;
    // Option names sit two spaces in and their descriptions start at column 22, so the port
    // example from TPlatformWords ends the --port line in parentheses.
    EXPECT_NE(usage.find("\n  --port NAME         try this serial port first (COM7)\n"),
              std::string::npos)
        << usage;
    // A second line of an option's words stays in the description column.
    EXPECT_NE(usage.find("the time of day (for support;\n                      replay it)\n  "),
              std::string::npos)
        << usage;
    // OtherEnds closes the text after the sentence about the d key, and its own line break is kept
    // with no indent added.
    EXPECT_TRUE(
        usage.ends_with("\n\nPress d in the window to show its text pane. Log-off closes "
                        "it\nas the operator does.\n"))
        << usage;
}
