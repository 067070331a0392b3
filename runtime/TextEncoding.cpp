/*
 * Makes text valid UTF-8 for the program's files: input that is UTF-8 already passes unchanged,
 * and any other input is widened byte by byte from Latin-1. Paths cross between UTF-8 strings and
 * std::filesystem through char8_t strings.
 */
#include "runtime/TextEncoding.h"

namespace trimora {

namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view Text) {
    std::size_t i = 0;
    while (i < Text.size()) {
        const auto c = static_cast<unsigned char>(Text[i]);
        std::size_t more = 0;
        // Only the lead bytes E0, ED, F0 and F4 narrow this range: E0 and F0 bar overlong forms,
        // ED bars surrogates, and F4 bars values above U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // A lead byte that needs more continuation bytes than remain fails here, before anything
        // is read past the end.
        if (Text.size() - i <= more) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(Text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
        }
        i += more + 1;
    }
    return true;
}

}  // namespace

std::string AsUtf8(std::string_view Text) {
    if (IsUtf8(Text)) return std::string(Text);
    std::string out;
    out.reserve(Text.size() + Text.size() / 4);
    for (char ch : Text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // A byte of 0x80 or more has 2 or 3 in its top two bits, so it becomes C2 or C3
            // followed by its low six bits: 0xB0 (°) becomes C2 B0.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::filesystem::path PathFromUtf8(std::string_view Path) {
    return std::filesystem::path(std::u8string(Path.begin(), Path.end()));
}

std::string Utf8FromPath(const std::filesystem::path& Path) {
    const std::u8string text = Path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace trimora
