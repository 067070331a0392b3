// The one place where the program's UTF-8 meets Windows' UTF-16.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/win32/WideText.h"

using namespace trimora;

TEST(WideText, Utf8AndUtf16AreTheSameText) {
    struct Case {
        std::string Utf8;
        std::wstring Utf16;
    };
    const std::vector<Case> cases = {
        {"", L""},
        {"COM7", L"COM7"},
        {"C:\\users\\\xD0\x86\xD0\xB2\xD0\xB0\xD0\xBD \xC5\x81ukasz",
         L"C:\\users\\\x0406\x0432\x0430\x043D \x0141ukasz"},
        {"n\xC2\xB0"
         "1",
         L"n\x00B0"
         L"1"},
        // Beyond the BMP: a surrogate pair.
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
        // An embedded NUL is kept, not taken for the end.
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Utf8);
        EXPECT_EQ(WideFromUtf8(c.Utf8), c.Utf16);
        EXPECT_EQ(Utf8FromWide(c.Utf16), c.Utf8);
    }
}

TEST(WideText, IllFormedInputBecomesTheReplacementCharacter) {
    EXPECT_EQ(WideFromUtf8("caf\xC3"), L"caf\xFFFD");
    EXPECT_EQ(Utf8FromWide(std::wstring(L"x\xD800y")), "x\xEF\xBF\xBDy");
}
