/*
 * Keeps the day files of calibration records. DayFile names a day's file, Prepare makes the
 * folder, Append writes one record (with a header or an ending line when one is needed) in a
 * single write, and ReadDay returns a file whole. Append calls Prepare itself, so callers need not
 * call it first.
 */
#include "app/logic/RecordFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "runtime/OsFile.h"
#include "runtime/TextEncoding.h"

namespace trimora {

namespace {

bool EndsInLineEnd(const std::string& Path) {
    std::ifstream in(PathFromUtf8(Path), std::ios::binary);
    // A file that is empty or cannot be read keeps this starting '\n', and so counts as properly
    // ended.
    char last = '\n';
    if (in.seekg(-1, std::ios::end)) in.get(last);
    return last == '\n';
}

}  // namespace

TRecordFolder::TRecordFolder(std::string Folder, std::string_view LineEnd)
    : FFolder(std::move(Folder)), FLineEnd(LineEnd) {}

std::string TRecordFolder::DayFile(const std::string& Day) const {
    return Utf8FromPath(PathFromUtf8(FFolder) / PathFromUtf8(Day + ".csv"));
}

std::string TRecordFolder::Prepare() const {
    std::error_code error;
    std::filesystem::create_directories(PathFromUtf8(FFolder), error);
    if (error) return "cannot keep calibration records in " + FFolder + ": " + error.message();
    return {};
}

std::string TRecordFolder::Append(const TPointRecord& Record) const {
    if (std::string problem = Prepare(); !problem.empty()) return problem;
    const std::string path = DayFile(LocalDay(Record.Begun));
    std::error_code sizeError;
    // A missing file, or one whose size cannot be read, counts as fresh and gets the header, as an
    // empty file does.
    const bool fresh = std::filesystem::file_size(PathFromUtf8(path), sizeError) == 0 || sizeError;
    // Header and line in one write: a new file never holds a header alone. A line cut short by a
    // power cut during its write is ended first, so that it does not swallow this one.
    const std::string text = (fresh                 ? RecordHeaderLine(FLineEnd)
                              : EndsInLineEnd(path) ? std::string()
                                                    : FLineEnd) +
                             RecordLine(Record, FLineEnd);
    std::intptr_t file = NoOsFile;
    int error = OpenForAppend(path, file);
    // The file is closed only if it opened; a failed append or flush still closes it before the
    // error is reported.
    if (error == 0) {
        error = AppendBytes(file, text.data(), text.size());
        if (error == 0) error = FlushToDisk(file);
        CloseOsFile(file);
    }
    if (error != 0)
        return "cannot write the calibration record " + path + ": " + OsErrorText(error);
    return {};
}

bool TRecordFolder::ReadDay(const std::string& Day, std::string& Text, std::string& Error) const {
    const std::string path = DayFile(Day);
    // The file is read in binary, so CRLF line ends reach the caller unchanged; ReadCsv accepts
    // either ending.
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    if (!in) {
        Error = "no calibration records for " + Day + ": cannot read " + path;
        return false;
    }
    Text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace trimora
