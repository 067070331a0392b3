#include "runtime/FormatSettings.h"

#include <windows.h>

#include <clocale>

#include "runtime/win32/WideText.h"

namespace trimora {

TFormatSettings TFormatSettings::FromUserLocale() {
    TFormatSettings s;
    wchar_t separator[8] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 0)
        s.TakeDecimalSeparator(Utf8FromWide(separator));
    // The date and time pictures of the regional settings are not strftime's: the C library's
    // own rendering of them (%x, %X) under the user's locale stands in.
    std::setlocale(LC_TIME, "");
    s.ShortDateFormat = "%x";
    s.LongTimeFormat = "%X";
    return s;
}

}  // namespace trimora
