#pragma once

#include "runtime/Application.h"

namespace trimora::testing {

// Fixed user formats for the duration of a test; the process-wide ones come back afterwards.
class FormatOverride {
  public:
    FormatOverride() : FSaved(Application::Instance().FormatSettings()) {}
    ~FormatOverride() { Application::Instance().FormatSettings() = FSaved; }
    FormatOverride(const FormatOverride&) = delete;
    FormatOverride& operator=(const FormatOverride&) = delete;
    TFormatSettings& operator*() { return Application::Instance().FormatSettings(); }
    TFormatSettings* operator->() { return &Application::Instance().FormatSettings(); }

  private:
    TFormatSettings FSaved;
};

}  // namespace trimora::testing
