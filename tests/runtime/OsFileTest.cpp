#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/OsFile.h"

using namespace trimora;

// What a record file relies on, on each system: appended bytes land at the end, in order, and
// can be pushed to the disk before the file is closed.
TEST(OsFile, AppendsAtTheEndAndFlushesToTheDisk) {
    namespace fs = std::filesystem;
    const fs::path path =
        fs::temp_directory_path() /
        ("trimora-osfile-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".txt");
    for (const char* text : {"first line\r\n", "second line\r\n"}) {
        std::intptr_t file = NoOsFile;
        ASSERT_EQ(OpenForAppend(path.string(), file), 0);
        EXPECT_EQ(AppendBytes(file, text, std::char_traits<char>::length(text)), 0);
        EXPECT_EQ(FlushToDisk(file), 0);
        CloseOsFile(file);
    }
    std::ifstream in(path, std::ios::binary);
    const std::string back(std::istreambuf_iterator<char>(in), {});
    in.close();
    EXPECT_EQ(back, "first line\r\nsecond line\r\n");
    std::error_code ignored;
    fs::remove(path, ignored);
}
