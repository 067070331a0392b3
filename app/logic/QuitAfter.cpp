/*
 * Counts the --quit-after seconds on a timer, then saves the screenshot when one is asked for and
 * requests the close through the program's own actions.
 */
#include "app/logic/QuitAfter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace trimora {

TQuitAfter::TQuitAfter(const TCommandLine& Options, TActions Actions)
    : FOptions(Options), FActions(std::move(Actions)) {
    if (FOptions.QuitAfter <= 0) return;
    // At least one millisecond; the longest wait the timer can count.
    const double ms = std::clamp(FOptions.QuitAfter * 1000.0, 1.0, double(UINT32_MAX - 1));
    // Example: 0.0004 s is clamped up to 1 ms.
    FTimer.SetInterval(static_cast<std::uint32_t>(ms));
    FTimer.OnTimer = [this](TObject*) { Elapsed(); };
    FTimer.SetEnabled(true);
}

void TQuitAfter::Elapsed() {
    // The timer is stopped first so that it fires only once.
    FTimer.SetEnabled(false);
    if (!FOptions.Screenshot.empty()) {
        if (FActions.SavePicture(FOptions.Screenshot))
            std::printf("%s\n", FOptions.Screenshot.c_str());
        else
            FActions.Warn("cannot save " + FOptions.Screenshot);
        // Flushed so that the path reaches standard output before the window closes.
        std::fflush(stdout);
    }
    // The close is requested whether or not the picture was saved.
    FActions.RequestClose();
}

}  // namespace trimora
