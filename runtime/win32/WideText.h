#pragma once

#include <string>
#include <string_view>

namespace trimora {

// Inside the program text is UTF-8; Windows' own calls take UTF-16. Every call that passes text
// (a path, a window's text, a name) goes through these two, and only through the W functions:
// the A ones would lose what the system's code page lacks. Ill-formed input becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view Text);
std::string Utf8FromWide(std::wstring_view Text);

}  // namespace trimora
