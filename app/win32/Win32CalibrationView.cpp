#include "app/win32/Win32CalibrationView.h"

#include "runtime/Application.h"

namespace trimora {

TWin32CalibrationView::TWin32CalibrationView(TForm1::ProtocolSetup Setup, HINSTANCE Instance)
    : FWindow(Instance, TWin32CalibrationWindow::TInput{
                            // Clicks and keys reach TForm1 only once it exists: none come while
                            // it searches at its creation, before the window is shown.
                            .PointClicked =
                                [this](int Point) {
                                    if (FForm) FForm->PointButtonClick(Point);
                                },
                            .KeyPressed =
                                [this](char Key) {
                                    if (FForm) FForm->FormKeyPress(nullptr, Key);
                                },
                            .CloseRequested = [this] { Close(); },
                            // The process may end when this returns: the shut-down frames go
                            // out now.
                            .SessionEnding =
                                [this] {
                                    if (FForm) FForm->ShutDown();
                                },
                        }) {
    FForm = std::make_unique<TForm1>(*this, std::move(Setup));
}

TWin32CalibrationView::~TWin32CalibrationView() {
    FForm.reset();
}

void TWin32CalibrationView::Close() {
    // Before the form exists its search runs, under this window: a close (WM_CLOSE from
    // taskkill, a script, the Restart Manager) is a request to end, as Ctrl+C is. The search
    // stops after its current attempt and the program ends without showing the window.
    if (!FForm) {
        Application::Instance().RequestQuit();
        return;
    }
    FForm->ShutDown();
    FWindow.Destroy();
    PostQuitMessage(0);
}

void TWin32CalibrationView::BringToFront() {
    if (FWindow.Visible()) FWindow.BringToFront();
}

void TWin32CalibrationView::CloseIfShown() {
    if (FWindow.Visible()) PostMessageA(FWindow.Handle(), WM_CLOSE, 0, 0);
}

void TWin32CalibrationView::SetCaption(const std::string& Text) {
    FWindow.SetCaption(Text);
}

void TWin32CalibrationView::ShowSpeed(const std::string& Text, bool OnTarget) {
    FWindow.SetSpeedText(Text, OnTarget);
}

void TWin32CalibrationView::ShowTarget(const std::string& Text) {
    FWindow.SetTargetText(Text);
}

void TWin32CalibrationView::ShowArrowAt(double Speed) {
    FWindow.SetArrow(FWindow.ArrowVisible(), CalibrationGeometry::ArrowLeftAt(Speed));
}

void TWin32CalibrationView::SetArrowVisible(bool Visible) {
    FWindow.SetArrow(Visible, FWindow.ArrowLeft());
}

void TWin32CalibrationView::ShowTargetZone(double Centre, double Width) {
    const TControlRect zone = CalibrationGeometry::TargetZoneAt(Centre, Width);
    FWindow.SetZone(true, zone.Left, zone.Width);
}

void TWin32CalibrationView::ShowStatus(const std::string& Text) {
    FWindow.SetStatusText(Text);
}

void TWin32CalibrationView::SetOuterHeight(int Value) {
    FWindow.SetOuterHeight(Value);
}

void TWin32CalibrationView::FocusPointButton(int Point) {
    FWindow.FocusPointButton(Point + 1);  // none before the window is first shown
}

bool TWin32CalibrationView::MphChecked() const {
    return FWindow.MphChecked();
}

}  // namespace trimora
