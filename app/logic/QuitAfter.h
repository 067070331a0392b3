#pragma once

#include <functional>
#include <string>

#include "app/logic/CommandLine.h"
#include "support/ThdTimer.h"

namespace trimora {

// --quit-after: that many seconds after the window is shown it closes as the operator closes it,
// having saved --screenshot first (its path goes to standard output). Each program says how its
// toolkit takes the picture and asks the window to close; the close comes later, from the loop.
class TQuitAfter {
  public:
    struct TActions {
        std::function<bool(const std::string& Path)> SavePicture;
        std::function<void()> RequestClose;
        std::function<void(const std::string& Text)> Warn;
    };
    // Starts counting now, when the options ask for it.
    TQuitAfter(const TCommandLine& Options, TActions Actions);
    TQuitAfter(const TQuitAfter&) = delete;
    TQuitAfter& operator=(const TQuitAfter&) = delete;

  private:
    void Elapsed();

    const TCommandLine& FOptions;
    TActions FActions;
    TThreadedTimer FTimer{nullptr};
};

}  // namespace trimora
