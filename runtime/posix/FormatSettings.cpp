#include "runtime/FormatSettings.h"

#include <langinfo.h>

#include <clocale>

namespace trimora {

TFormatSettings TFormatSettings::FromUserLocale() {
    TFormatSettings s;
    // Texts shown to the user follow the user's locale; LC_NUMERIC goes back to "C", though a
    // toolkit may switch it again (Qt does), so the program's own number reading never uses it.
    std::setlocale(LC_ALL, "");
    if (const std::lconv* lc = std::localeconv(); lc && lc->decimal_point)
        s.TakeDecimalSeparator(lc->decimal_point);
    if (const char* d = nl_langinfo(D_FMT); d && *d) s.ShortDateFormat = d;
    if (const char* t = nl_langinfo(T_FMT); t && *t) s.LongTimeFormat = t;
    std::setlocale(LC_NUMERIC, "C");
    return s;
}

}  // namespace trimora
