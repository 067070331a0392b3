#pragma once

#include <string>

namespace trimora {

// The user's regional formats, read once from the locale. Formats use strftime notation.
struct TFormatSettings {
    char DecimalSeparator = '.';
    std::string ShortDateFormat = "%m/%d/%y";
    std::string LongTimeFormat = "%H:%M:%S";

    // The locale's decimal point (UTF-8) becomes DecimalSeparator when it is one printable ASCII
    // character; anything else keeps '.', so that no half of a multibyte character reaches the
    // window or the trace.
    void TakeDecimalSeparator(const std::string& Separator) {
        if (Separator.size() == 1 && Separator[0] > ' ' && Separator[0] < 0x7F)
            DecimalSeparator = Separator[0];
    }

    static TFormatSettings FromUserLocale();
};

}  // namespace trimora
