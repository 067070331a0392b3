/*
 * Writes trace lines to a file that is opened once for appending. Also provides a memo pane whose
 * lines go straight on to a trace log instead of being kept.
 */
#include "runtime/TraceFile.h"

#include <cstdio>

#include "runtime/OsFile.h"
#include "runtime/TextEncoding.h"

namespace trimora {

TTraceFile::TTraceFile(std::string Path, std::string_view LineEnd)
    : FPath(std::move(Path)), FLineEnd(LineEnd) {
    std::intptr_t file = NoOsFile;
    if (int e = OpenForAppend(FPath, file))
        Fail("open", e);
    else
        FFile.store(file);
}

TTraceFile::~TTraceFile() {
    std::lock_guard lock(FMutex);
    CloseOsFile(FFile.exchange(NoOsFile));
}

void TTraceFile::WriteLine(const std::string& Line) {
    // The unlocked check skips the lock once tracing has stopped. The check under the lock is
    // still needed, because another thread's failed write may have closed the file in the
    // meantime.
    if (FFile.load() == NoOsFile) return;
    // Stamped under the lock, so that lines from several threads stand in the file in the
    // order of their times.
    std::lock_guard lock(FMutex);
    const std::string text = LocalTimeOfDayStamp() + AsUtf8(Line) + FLineEnd;
    const std::intptr_t file = FFile.load();
    if (file == NoOsFile) return;
    if (int e = AppendBytes(file, text.data(), text.size())) {
        Fail("write", e);
        CloseOsFile(FFile.exchange(NoOsFile));
    }
}

void TTraceFile::Fail(const char* What, int Error) {
    std::fprintf(stderr, "trimora: cannot %s the trace file %s: %s; tracing to it stops\n", What,
                 FPath.c_str(), OsErrorText(Error).c_str());
}

TTraceLogPane::TTraceLogPane(TTraceLog& Log) {
    OnLineAdded = [this, &Log](const std::string& Line) {
        Log.WriteLine(Line);
        // Add stores the line before calling this, so clearing here leaves the pane empty after
        // every line.
        Clear();
    };
}

}  // namespace trimora
