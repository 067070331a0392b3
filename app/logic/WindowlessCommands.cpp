/*
 * Handles the command-line requests that end without a window: help, a wrong command line, listing
 * ports and summarising a day's records. RunWithoutWindow checks them in a fixed order and returns
 * nothing when none applies, so the caller goes on to open the window. ListPorts picks the first
 * port from the given and remembered ports through ChooseFirstPort, as a windowed start does.
 */
#include "app/logic/WindowlessCommands.h"

#include <cstdio>
#include <ctime>

#include "app/logic/PortListing.h"
#include "app/logic/RecordFolder.h"
#include "app/logic/RecordSummary.h"
#include "app/logic/RememberedPort.h"
#include "protocol/PortSearchOrder.h"
#include "runtime/UiHooks.h"
#include "serial/PortList.h"

namespace trimora {

namespace {

// The ports the search would try, in order; the registry's message boxes become lines on stderr.
int ListPorts(const std::string& Program, const std::string& GivenPort) {
    TUiHooks ui;
    ui.SetMessageBoxHook([&Program](const std::string& Text, TMsgDlgType) {
        std::fprintf(stderr, "%s: %s\n", Program.c_str(), Text.c_str());
    });
    std::string ignored;
    // A default-made TRememberedPort reads the platform's default file. A file it will not read
    // leaves remembered empty and its reason in ignored; that reason is printed, and the listing
    // still goes on.
    const std::string remembered = TRememberedPort().Load(&ignored);
    if (!ignored.empty()) std::fprintf(stderr, "%s: %s\n", Program.c_str(), ignored.c_str());
    const TFirstPort first = ChooseFirstPort(GivenPort, remembered);
    const std::string text =
        PortListingText(first, PortSearchOrder(first, ListSerialPorts(MachinePortList(), ui)));
    std::fputs(text.c_str(), stdout);
    return 0;
}

// One line per console calibrated on the day.
int SummariseRecords(const std::string& Program, const TCommandLine& Options) {
    // With no folder or day given, the default records folder and the local day of the current
    // time are used.
    const std::string folder =
        Options.Records.empty() ? TRecordFolder::DefaultFolder() : Options.Records;
    const std::string day =
        Options.SummaryDay.empty() ? LocalDay(std::time(nullptr)) : Options.SummaryDay;
    std::string text, error;
    // When the day cannot be read, the reason goes to stderr and nothing goes to stdout, with exit
    // code 1.
    if (!TRecordFolder(folder, "\n").ReadDay(day, text, error)) {
        std::fprintf(stderr, "%s: %s\n", Program.c_str(), error.c_str());
        return 1;
    }
    std::fputs(("Calibration records of " + day + ":\n" + RecordSummaryText(text)).c_str(), stdout);
    return 0;
}

}  // namespace

std::optional<int> RunWithoutWindow(const std::string& Program, const TCommandLine& Options,
                                    const TPlatformWords& Words) {
    // Help wins even over a command-line error. An error prints the usage after the reason and
    // gives exit code 2.
    if (Options.Help) {
        std::fputs(CommandLineUsage(Program, Words).c_str(), stdout);
        return 0;
    }
    if (!Options.Error.empty()) {
        std::fprintf(stderr, "%s: %s\n\n%s", Program.c_str(), Options.Error.c_str(),
                     CommandLineUsage(Program, Words).c_str());
        return 2;
    }
    // A port listing is checked before a summary, so when both are asked for, only the ports are
    // listed.
    if (Options.ListPorts) return ListPorts(Program, Options.Port);
    if (Options.RecordsSummary) return SummariseRecords(Program, Options);
    return std::nullopt;
}

}  // namespace trimora
