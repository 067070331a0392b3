/*
 * Keeps the added lines in order, calls OnLineAdded for each one after storing it, and writes them
 * out as one text.
 */
#include "runtime/TMemo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "runtime/OsFile.h"

namespace trimora {

void TMemo::Add(const std::string& Line) {
    FLines.push_back(Line);
    if (OnLineAdded) OnLineAdded(Line);
}

void TMemo::Clear() {
    FLines.clear();
}

std::string TMemo::Text() const {
    std::string text;
    for (const std::string& line : FLines) {
        text += line;
        // Every line ends in "\r\n", the last one too, and an empty memo gives an empty text.
        text += "\r\n";
    }
    return text;
}

void TMemo::SaveToFile(const std::string& Path) const {
    std::FILE* f = OpenStdioFile(Path, "wb");
    if (f == nullptr)
        throw std::runtime_error("cannot create " + Path + ": " + std::strerror(errno));
    const std::string text = Text();
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The file is closed even when the write fell short, so one error covers both failures.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) throw std::runtime_error("cannot write " + Path);
}

}  // namespace trimora
