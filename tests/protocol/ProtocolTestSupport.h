#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "runtime/Application.h"
#include "tests/common/FormatOverride.h"

namespace trimora::testing {

inline std::string Bytes(std::initializer_list<int> B) {
    std::string s;
    for (int v : B) s += static_cast<char>(v);
    return s;
}

// A well-formed frame: N is the number of data bytes given, the reserved byte is Reserved.
inline std::string Frame(int Command, int Id, std::initializer_list<int> Data, int Reserved = 0) {
    std::string f = Bytes({0x3E, Command, Id, static_cast<int>(Data.size())});
    f += Bytes(Data);
    f += Bytes({Reserved, 0x21});
    return f;
}

}  // namespace trimora::testing
