// The runtime's message boxes as Win32 boxes: their text whole, whatever the code page lacks.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/win32/Win32RuntimeBindings.h"
// windows.h's macro would rename the runtime's own MessageBox.
#undef MessageBox
#include "runtime/Application.h"
#include "runtime/win32/WideText.h"

using namespace trimora;
using namespace std::chrono_literals;

namespace {

// The box this process shows next: its texts, then closed with OK. Empty when none came.
class BoxReader {
  public:
    BoxReader()
        : FThread([this] {
              const auto deadline = std::chrono::steady_clock::now() + 10s;
              while (std::chrono::steady_clock::now() < deadline) {
                  HWND box = FindBox();
                  if (box != nullptr && IsWindowVisible(box)) {
                      // Shown once its texts are set; a moment for wine's drawing of them.
                      std::this_thread::sleep_for(100ms);
                      EnumChildWindows(box, &AddText, reinterpret_cast<LPARAM>(&FTexts));
                      PostMessageW(box, WM_COMMAND, IDOK, 0);
                      return;
                  }
                  std::this_thread::sleep_for(50ms);
              }
          }) {}
    ~BoxReader() {
        if (FThread.joinable()) FThread.join();
    }
    std::wstring Texts() {
        FThread.join();
        return FTexts;
    }

  private:
    static HWND FindBox() {
        HWND found = nullptr;
        EnumWindows(&IfOurBox, reinterpret_cast<LPARAM>(&found));
        return found;
    }
    static BOOL CALLBACK IfOurBox(HWND Window, LPARAM Found) {
        DWORD process = 0;
        GetWindowThreadProcessId(Window, &process);
        wchar_t name[16] = {};
        GetClassNameW(Window, name, 16);
        if (process != GetCurrentProcessId() || std::wstring(name) != L"#32770") return TRUE;
        *reinterpret_cast<HWND*>(Found) = Window;
        return FALSE;
    }
    static BOOL CALLBACK AddText(HWND Child, LPARAM Texts) {
        wchar_t text[256] = {};
        GetWindowTextW(Child, text, 256);
        *reinterpret_cast<std::wstring*>(Texts) += std::wstring(text) + L"|";
        return TRUE;
    }

    std::wstring FTexts = L"|";
    std::thread FThread;
};

}  // namespace

TEST(Win32MessageBox, ShowsUtf8AndTheRuntimesLatin1TextsWhole) {
    TWin32RuntimeBindings bindings(GetModuleHandleW(nullptr), nullptr,
                                   [] { return HWND(nullptr); });
    struct Case {
        std::string Text;
        std::wstring Shown;
    };
    const Case cases[] = {
        // A port's or a user's name, UTF-8.
        {"Cannot open C:\\users\\\xD0\x86\xD0\xB2\xD0\xB0\xD0\xBD \xC5\x81ukasz",
         L"Cannot open C:\\users\\\x0406\x0432\x0430\x043D \x0141ukasz"},
        // The program's own texts, Latin-1.
        {"Console n\xB0"
         "1",
         L"Console n\x00B0"
         L"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        BoxReader reader;
        Application::Instance().Ui().MessageBox(c.Text, TMsgDlgType::mtError);
        const std::wstring texts = reader.Texts();
        EXPECT_NE(texts.find(L"|" + c.Shown + L"|"), std::wstring::npos)
            << "the box said: " << Utf8FromWide(texts);
    }
}
