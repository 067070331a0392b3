/*
 * UTF-8 and UTF-16 conversions for the Windows calls, each done in two passes: one to measure the
 * result, one to fill it.
 */
#include "runtime/win32/WideText.h"

#include <windows.h>

#include <limits>

namespace trimora {

std::wstring WideFromUtf8(std::string_view Text) {
    // The API takes int lengths, so empty text, or text longer than INT_MAX, converts to an empty
    // string.
    if (Text.empty() || Text.size() > std::size_t(std::numeric_limits<int>::max())) return {};
    const int size = static_cast<int>(Text.size());
    const int count = MultiByteToWideChar(CP_UTF8, 0, Text.data(), size, nullptr, 0);
    if (count <= 0) return {};
    // The length is passed explicitly, so no terminator is counted and the string holds exactly
    // the converted characters.
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Text.data(), size, wide.data(), count);
    return wide;
}

std::string Utf8FromWide(std::wstring_view Text) {
    if (Text.empty() || Text.size() > std::size_t(std::numeric_limits<int>::max())) return {};
    const int size = static_cast<int>(Text.size());
    const int count =
        WideCharToMultiByte(CP_UTF8, 0, Text.data(), size, nullptr, 0, nullptr, nullptr);
    if (count <= 0) return {};
    std::string text(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.data(), size, text.data(), count, nullptr, nullptr);
    return text;
}

}  // namespace trimora
