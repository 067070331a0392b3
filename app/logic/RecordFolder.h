#pragma once

#include <string>
#include <string_view>

#include "app/logic/PointRecord.h"

namespace trimora {

// The folder of the calibration records: one CSV file a day, named by the local day of its
// records' visits ("2026-12-13.csv"), with a header line. Every record is appended as one whole
// line and on the disk before Append returns, so that a crash or a power cut loses at most the
// visit still under way. Paths are UTF-8.
class TRecordFolder {
  public:
    // LineEnd: the platform's text line end ("\n", or "\r\n" on Windows).
    TRecordFolder(std::string Folder, std::string_view LineEnd);

    // The user's own records folder: $XDG_DATA_HOME/Trimora/records (~/.local/share when the
    // variable is not set) on Linux, %LOCALAPPDATA%\Trimora\records on Windows.
    static std::string DefaultFolder();

    const std::string& Folder() const { return FFolder; }
    std::string DayFile(const std::string& Day) const;

    // Makes the folder where it is missing. Empty, or why it cannot.
    std::string Prepare() const;
    // Empty, or why the record was not kept.
    std::string Append(const TPointRecord& Record) const;
    // The whole file of Day; false, with why, when it cannot be read.
    bool ReadDay(const std::string& Day, std::string& Text, std::string& Error) const;

  private:
    std::string FFolder;
    std::string FLineEnd;
};

}  // namespace trimora
