#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/LocaleText.h"
#include "tests/common/ScratchFolder.h"

using namespace trimora;

namespace {

// The C library's numbers switched to a locale whose decimal point is ',', as Qt switches them
// for the whole program when its application is made; built with localedef where no such
// locale is installed.
class CommaNumbers {
  public:
    CommaNumbers() : FSaved(std::setlocale(LC_NUMERIC, nullptr)) {
        if (Switch("de_DE.UTF-8")) return;
        const std::string made = FFolder.Path() + "/de_DE.UTF-8";
        const std::string command = "localedef -i de_DE -f UTF-8 '" + made + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) == -1) return;
        ::setenv("LOCPATH", FFolder.Path().c_str(), 1);
        FOwnPath = true;
        Switch("de_DE.UTF-8");
    }
    ~CommaNumbers() {
        std::setlocale(LC_NUMERIC, FSaved.c_str());
        if (FOwnPath) ::unsetenv("LOCPATH");
    }
    bool Active() const { return FActive; }

  private:
    bool Switch(const char* Name) {
        FActive = std::setlocale(LC_NUMERIC, Name) != nullptr &&
                  std::strcmp(std::localeconv()->decimal_point, ",") == 0;
        return FActive;
    }

    std::string FSaved;
    test::ScratchFolder FFolder{"trimora-locale"};
    bool FOwnPath = false;
    bool FActive = false;
};

// Each case read with the separator it names.
void FloatCases() {
    struct Case {
        char sep;
        const char* text;
        bool ok;
        long double value;
    };
    const Case cases[] = {
        {'.', "2.5", true, 2.5L},    {',', "2,5", true, 2.5L}, {',', "2.5", false, 0},
        {'.', "-7", true, -7.0L},    {'.', "", false, 0},      {'.', "x1", false, 0},
        {'.', "1e3", true, 1000.0L},
    };
    for (const Case& c : cases) {
        TFormatSettings fmt;
        fmt.DecimalSeparator = c.sep;
        long double v = -1;
        EXPECT_EQ(TryTextToFloat(c.text, fmt, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

}  // namespace

TEST(LocaleText, TimeAndDateFollowTheGivenFormats) {
    TFormatSettings fmt;
    fmt.ShortDateFormat = "%d.%m.%Y";
    fmt.LongTimeFormat = "%H:%M:%S";
    setenv("TZ", "UTC", 1);
    tzset();
    std::time_t t = 86400 * 365 + 3600 * 13 + 60 * 5 + 9;  // 1971-01-01 13:05:09 UTC
    EXPECT_EQ(TimeToText(fmt, t), "13:05:09");
    EXPECT_EQ(DateTimeToText(fmt, t), "01.01.1971 13:05:09");
}

TEST(LocaleText, ShortDateParsesToDaysSince1899) {
    TFormatSettings fmt;
    fmt.ShortDateFormat = "%d/%m/%Y";
    TDateTime v = 0;
    ASSERT_TRUE(TryTextToDate("30/12/1899", fmt, v));
    EXPECT_EQ(v, 0.0);
    ASSERT_TRUE(TryTextToDate("01/01/1970", fmt, v));
    EXPECT_EQ(v, 25569.0);
    EXPECT_FALSE(TryTextToDate("1970-01-01", fmt, v));
    EXPECT_FALSE(TryTextToDate("", fmt, v));
}

TEST(LocaleText, FloatUsesOnlyTheUsersSeparator) {
    FloatCases();
}

// What the C library's numbers are switched to does not matter: only the user's separator does.
TEST(LocaleText, FloatIgnoresTheCLibrarysNumberLocale) {
    const CommaNumbers comma;
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
    FloatCases();
}

// A decimal point that is not one printable ASCII character would reach the window cut in half.
TEST(LocaleText, OnlyAnAsciiDecimalPointIsTaken) {
    const struct {
        const char* locale;
        char taken;
    } cases[] = {
        {",", ','}, {".", '.'}, {"\xD9\xAB", '.'}, {"\xC2\xB7", '.'}, {"", '.'}, {" ", '.'},
    };
    for (const auto& c : cases) {
        TFormatSettings fmt;
        fmt.TakeDecimalSeparator(c.locale);
        EXPECT_EQ(fmt.DecimalSeparator, c.taken) << c.locale;
    }
}
