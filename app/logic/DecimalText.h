#pragma once

#include <charconv>
#include <string>

#include "runtime/FormatSettings.h"

namespace trimora {

// A number with one decimal, no group separators, Separator (UTF-8) for the decimal point: the
// one way the window writes a speed. Only the separator comes from the user's settings, so no
// locale of the C library or of a toolkit can change the digits.
inline std::string OneDecimalText(double Value, const std::string& Separator) {
    char text[400];  // the widest double in fixed notation
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof text, Value, std::chars_format::fixed, 1);
    std::string result(text, end.ptr);
    if (const std::size_t point = result.find('.'); point != std::string::npos)
        result.replace(point, 1, Separator);
    return result;
}

// The user's separator is the program's one: the window and the trace write numbers alike.
inline std::string OneDecimalText(double Value, const TFormatSettings& Formats) {
    return OneDecimalText(Value, std::string(1, Formats.DecimalSeparator));
}

}  // namespace trimora
