#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "runtime/HandlerGuards.h"
#include "runtime/LoopWait.h"

namespace trimora {

using TWatchId = std::uint64_t;

// What the GUI thread's loop waits for beside its hand-overs: a descriptor (POSIX) or a waitable
// HANDLE (Windows), each with the call that runs when the loop finds it ready. A call is not
// served again while it runs, nor while paused. The registry is GUI-thread state and takes no
// lock.
class TWatchRegistry {
  public:
    // A toolkit that waits for the handles in its own loop is told of each watch and of when it
    // may be served (Active: neither running nor paused); it calls Serve then.
    struct THooks {
        std::function<void(TWatchId, std::intptr_t Handle)> Added;
        std::function<void(TWatchId)> Removed;
        std::function<void(TWatchId, bool Active)> Activity;
    };

    TWatchId Add(std::intptr_t Handle, std::function<void()> OnReady);
    // Safe from inside the watch's own call, which then finishes.
    void Remove(TWatchId Id);
    // True when the watch has become one a wait should include again.
    bool Pause(TWatchId Id, bool Paused);
    // Runs the watch's call now, unless it is running, paused or gone.
    void Serve(TWatchId Id);
    // Watches made before the toolkit came are handed to it now.
    void SetHooks(THooks Hooks);

    std::size_t Count() const { return FEntries.size(); }
    bool Empty() const { return FEntries.empty(); }
    // A toolkit's loop serves the watches; the runtime's loops only wait for them.
    bool ToolkitServes() const { return static_cast<bool>(FHooks.Added); }
    // Fills Handles and Ids (Count() long at least) with the watches a wait should include now,
    // oldest first; returns how many.
    std::size_t CollectActive(TLoopWaitHandle* Handles, TWatchId* Ids) const;

  private:
    struct TEntry {
        std::intptr_t Handle = 0;
        // Shared: a call that removes its own watch still runs to its end.
        std::shared_ptr<const std::function<void()>> Call;
        bool Paused = false;
        bool Running = false;
        TLifeToken Life;  // the entry goes when its watch is removed, also from its own call

        bool Active() const { return !Paused && !Running; }
    };
    TEntry* Find(TWatchId Id);
    void TellActivity(TWatchId Id, bool Active) const;

    std::map<TWatchId, TEntry> FEntries;  // by id: in the order they were made
    TWatchId FNextId = 1;
    THooks FHooks;
};

}  // namespace trimora
