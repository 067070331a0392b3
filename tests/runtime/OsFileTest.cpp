#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/OsFile.h"
#include "runtime/TextEncoding.h"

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

// Paths are UTF-8 on every system: a name the ANSI code page lacks (a user's folder) is the file
// of that name, for the system's own file and for a C stream alike.
TEST(OsFile, APathOutsideTheCodePageIsThatFile) {
    namespace fs = std::filesystem;
    const std::string folder =
        Utf8FromPath(fs::temp_directory_path() /
                     ("trimora-osfile-" +
                      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())));
    const std::string name = "\xD0\x86\xD0\xB2\xD0\xB0\xD0\xBD \xC5\x81ukasz";
    std::error_code ignored;
    fs::create_directories(PathFromUtf8(folder + "/" + name), ignored);
    struct Case {
        const char* File;
        bool (*Write)(const std::string& Path);
    };
    const Case cases[] = {
        {"append \xC5\xBC\xC3\xB3\xC5\x82w.txt",
         [](const std::string& Path) {
             std::intptr_t file = NoOsFile;
             if (OpenForAppend(Path, file) != 0) return false;
             const bool written = AppendBytes(file, "text", 4) == 0;
             CloseOsFile(file);
             return written;
         }},
        {"stdio \xD0\xB6.txt",
         [](const std::string& Path) {
             std::FILE* file = OpenStdioFile(Path, "wb");
             if (file == nullptr) return false;
             const bool written = std::fwrite("text", 1, 4, file) == 4;
             return std::fclose(file) == 0 && written;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string path = folder + "/" + name + "/" + c.File;
        EXPECT_TRUE(c.Write(path));
        std::ifstream in(PathFromUtf8(path), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "text");
    }
    fs::remove_all(PathFromUtf8(folder), ignored);
}
