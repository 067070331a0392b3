/*
 * Keeps the GUI thread's watches in a map ordered by rising id and passes each change on to the
 * optional toolkit hooks. Add, Remove and Pause edit the map and report Added, Removed or
 * Activity. Serve runs a call and reports the watch as inactive while it runs. SetHooks replays
 * the existing watches to a newly installed toolkit, and CollectActive feeds the runtime's own
 * wait.
 */
#include "runtime/WatchRegistry.h"

#include <exception>
#include <utility>
#include <vector>

namespace trimora {

TWatchRegistry::TEntry* TWatchRegistry::Find(TWatchId Id) {
    auto it = FEntries.find(Id);
    return it == FEntries.end() ? nullptr : &it->second;
}

void TWatchRegistry::TellActivity(TWatchId Id, bool Active) const {
    // A copy: the hook may replace the hooks.
    if (const auto activity = FHooks.Activity) activity(Id, Active);
}

TWatchId TWatchRegistry::Add(std::intptr_t Handle, std::function<void()> OnReady) {
    // Ids start at 1 and only ever rise, so the id of a removed watch never names a later one.
    const TWatchId id = FNextId++;
    TEntry& entry = FEntries[id];
    entry.Handle = Handle;
    entry.Call = std::make_shared<const std::function<void()>>(std::move(OnReady));
    if (const auto added = FHooks.Added) added(id, Handle);
    return id;
}

void TWatchRegistry::Remove(TWatchId Id) {
    // Removing an unknown id, or one that was already removed, tells the toolkit nothing.
    if (FEntries.erase(Id) == 0) return;
    if (const auto removed = FHooks.Removed) removed(Id);
}

bool TWatchRegistry::Pause(TWatchId Id, bool Paused) {
    TEntry* entry = Find(Id);
    // An unknown id or an unchanged state reports nothing and returns false. Resuming a watch
    // whose call is still running also returns false, because the watch is not yet active.
    if (entry == nullptr || entry->Paused == Paused) return false;
    entry->Paused = Paused;
    const bool active = entry->Active();
    TellActivity(Id, active);
    return active;
}

void TWatchRegistry::Serve(TWatchId Id) {
    TEntry* entry = Find(Id);
    if (entry == nullptr || !entry->Active()) return;
    const auto call = entry->Call;
    // The call may remove its own watch: the entry is then touched no more.
    const TAliveGuard entryAlive(entry->Life);
    std::exception_ptr failed;
    {
        const TFlagScope running(entry->Running, entry->Life);
        TellActivity(Id, false);
        try {
            (*call)();
        } catch (...) {
            failed = std::current_exception();
        }
    }
    // A failed call leaves its watch served again like one that returned.
    if (entryAlive.Alive() && !entry->Paused) TellActivity(Id, true);
    if (failed) std::rethrow_exception(failed);
}

void TWatchRegistry::SetHooks(THooks Hooks) {
    FHooks = std::move(Hooks);
    if (!FHooks.Added) return;
    // Noted first: the hooks may add or remove watches.
    std::vector<TWatchId> existing;
    existing.reserve(FEntries.size());
    for (const auto& [id, entry] : FEntries) existing.push_back(id);
    for (TWatchId id : existing) {
        const TEntry* entry = Find(id);
        if (entry == nullptr) continue;
        if (const auto added = FHooks.Added) added(id, entry->Handle);
        entry = Find(id);
        // A paused or running watch is first announced as added and then at once reported as
        // inactive.
        if (entry != nullptr && !entry->Active()) TellActivity(id, false);
    }
}

std::size_t TWatchRegistry::CollectActive(TLoopWaitHandle* Handles, TWatchId* Ids) const {
    std::size_t count = 0;
    for (const auto& [id, entry] : FEntries) {
        if (!entry.Active()) continue;
        Handles[count] = {entry.Handle, false};
        Ids[count] = id;
        ++count;
    }
    return count;
}

}  // namespace trimora
