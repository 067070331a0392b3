// What `taskkill /PID` without /F does, for the tests under wine (whose taskkill does not find
// our process): posts WM_CLOSE to every top-level window, hidden ones included, of the process
// that owns a window of the class named on the command line. Exit 0 when one was found.
#include <windows.h>

#include <cstdio>

namespace {

BOOL CALLBACK PostClose(HWND Window, LPARAM Process) {
    DWORD owner = 0;
    GetWindowThreadProcessId(Window, &owner);
    if (owner == static_cast<DWORD>(Process)) PostMessageA(Window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: post_close WINDOW-CLASS\n");
        return 2;
    }
    HWND window = FindWindowA(argv[1], nullptr);
    if (window == nullptr) return 1;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    EnumWindows(&PostClose, static_cast<LPARAM>(process));
    return 0;
}
