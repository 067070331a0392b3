/*
 * Paints the client area of the Win32 calibration window. It draws the scale, the optional target
 * zone, the speed and target labels, the optional arrow, the version text and a middle-shortened
 * status line, all given in design units and scaled by the window's DPI. Each helper selects its
 * GDI pen, brush or font, draws, puts back the previous object and deletes the objects it created.
 * Paint draws into an off-screen bitmap and copies the result to the screen in one BitBlt.
 */
#include <array>
#include <string>

#include "app/logic/ArrowShape.h"
#include "app/logic/CalibrationLook.h"
#include "app/win32/Win32CalibrationWindow.h"
#include "app/win32/Win32Dpi.h"
#include "app/win32/Win32Fonts.h"
#include "runtime/win32/WideText.h"

namespace trimora {

namespace {

using namespace CalibrationGeometry;

// RGB packs the three channels into the COLORREF that GDI pens and brushes take.
constexpr COLORREF ToColorRef(CalibrationLook::TColour Colour) {
    return RGB(Colour.Red, Colour.Green, Colour.Blue);
}
constexpr COLORREF Outline = ToColorRef(CalibrationLook::Outline);

// A filled rectangle with its outline inside its bounds.
void DrawShape(HDC Target, const RECT& Rect, COLORREF Fill, int PenWidth) {
    // PS_INSIDEFRAME keeps the outline within Rect, so a wider pen does not spill past the shape's
    // bounds.
    HPEN pen = CreatePen(PS_INSIDEFRAME, PenWidth, Outline);
    HBRUSH brush = CreateSolidBrush(Fill);
    HGDIOBJ oldPen = SelectObject(Target, pen);
    HGDIOBJ oldBrush = SelectObject(Target, brush);
    Rectangle(Target, Rect.left, Rect.top, Rect.right, Rect.bottom);
    SelectObject(Target, oldBrush);
    SelectObject(Target, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// DT_NOPREFIX shows an ampersand as itself rather than as an underline for the next letter.
void DrawText(HDC Target, HFONT Font, const std::string& Text, RECT Rect, UINT Format) {
    HGDIOBJ old = SelectObject(Target, Font);
    const std::wstring wide = WideFromUtf8(Text);
    ::DrawTextW(Target, wide.c_str(), static_cast<int>(wide.size()), &Rect,
                Format | DT_NOPREFIX | DT_SINGLELINE | DT_TOP);
    SelectObject(Target, old);
}

int TextWidth(HDC Target, const std::wstring& Text) {
    SIZE size{};
    GetTextExtentPoint32W(Target, Text.c_str(), static_cast<int>(Text.size()), &size);
    return size.cx;
}

// Text shortened in the middle to fit Width, as the Linux window shortens its status line: the
// beginning and the end (where the port's name often stands) stay in view.
std::string MiddleElided(HDC Target, HFONT Font, const std::string& Text, int Width) {
    HGDIOBJ old = SelectObject(Target, Font);
    // Cut in whole characters, not in UTF-8's bytes.
    const std::wstring text = WideFromUtf8(Text);
    std::wstring shown = text;
    // Each round keeps one character fewer, split between head and tail, until the text fits or
    // none is left. For example, keep 7 gives head 4 and tail 3, so "abcdefghijk" shows as
    // "abcd...ijk". At keep 1 the head is 1 and the tail 0, so the shortest form is the first
    // character followed by "...".
    for (std::size_t keep = text.size(); keep > 0 && TextWidth(Target, shown) > Width; --keep) {
        const std::size_t head = (keep + 1) / 2, tail = keep - head;
        shown = text.substr(0, head) + L"..." + text.substr(text.size() - tail);
    }
    SelectObject(Target, old);
    return shown.size() == text.size() ? Text : Utf8FromWide(shown);
}

// The arrow pointing down, centred in its box, active, with a dark outline.
void DrawArrow(HDC Target, const RECT& Box, int Dpi) {
    // The outline's points are offset by the origin and scaled one by one. Box is already scaled,
    // so only the shape's own offsets go through ScaleToDpi.
    const ArrowShape::TPoint origin = ArrowShape::OriginIn(Indicatore.Width, Indicatore.Height);
    std::array<POINT, ArrowShape::Outline().size()> points{};
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ArrowShape::TPoint p = ArrowShape::Outline()[i];
        points[i] = {Box.left + ScaleToDpi(origin.X + p.X, Dpi),
                     Box.top + ScaleToDpi(origin.Y + p.Y, Dpi)};
    }
    // The outline pen is one design pixel wide, scaled like the shapes.
    HPEN pen = CreatePen(PS_SOLID, ScaleToDpi(1, Dpi), Outline);
    HBRUSH brush = CreateSolidBrush(ToColorRef(CalibrationLook::ArrowActiveFill));
    HGDIOBJ oldPen = SelectObject(Target, pen);
    HGDIOBJ oldBrush = SelectObject(Target, brush);
    Polygon(Target, points.data(), static_cast<int>(points.size()));
    SelectObject(Target, oldBrush);
    SelectObject(Target, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

}  // namespace

void TWin32CalibrationWindow::Paint(HDC Target, const RECT& Client) {
    // Drawn off screen first: measures arrive ten times a second.
    const int width = Client.right - Client.left, height = Client.bottom - Client.top;
    // Bitmap and canvas match the target device, so BitBlt copies without conversion.
    HDC canvas = CreateCompatibleDC(Target);
    HBITMAP bitmap = CreateCompatibleBitmap(Target, width, height);
    HGDIOBJ oldBitmap = SelectObject(canvas, bitmap);
    // The window answers WM_ERASEBKGND without erasing, so this fill is the only background the
    // client area gets.
    FillRect(canvas, &Client, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(canvas, TRANSPARENT);
    SetTextColor(canvas, GetSysColor(COLOR_BTNTEXT));
    const int pen = ScaleToDpi(1, FDpi);

    // Later ones on top: the scale, the target zone, the two labels, the arrow, the version.
    DrawShape(canvas, Scaled(Zona), ToColorRef(CalibrationLook::ScaleFill), pen);
    if (FZoneVisible)
        DrawShape(canvas, Scaled(FZone), ToColorRef(CalibrationLook::TargetZoneFill), pen);
    // The speed label runs from its own left edge to the client's right edge, so longer text grows
    // to the right. The bold font marks the speed as on target.
    DrawText(canvas, FSpeedBold ? FFonts->Bold() : FFonts->Regular(), FSpeedText,
             {Scaled(Label1).left, Scaled(Label1).top, width, Scaled(Label1).bottom}, DT_LEFT);
    // The target label spans from x 0 to its own right edge and is right-aligned, so longer text
    // grows to the left.
    DrawText(canvas, FFonts->Regular(), FTargetText,
             {0, Scaled(Label2).top, Scaled(Label2).right, Scaled(Label2).bottom}, DT_RIGHT);
    if (FArrowVisible)
        DrawArrow(canvas, Scaled({FArrowLeft, Indicatore.Top, Indicatore.Width, Indicatore.Height}),
                  FDpi);
    DrawText(canvas, FFonts->Version(), CalibrationLook::VersionText, Scaled(Label3), DT_LEFT);
    const RECT status = Scaled(StatusLine);
    // The status text is shortened to the status rectangle's width. The window's tooltip over the
    // same area carries the full text.
    DrawText(canvas, FFonts->Regular(),
             MiddleElided(canvas, FFonts->Regular(), FStatusText, status.right - status.left),
             status, DT_LEFT);

    BitBlt(Target, 0, 0, width, height, canvas, 0, 0, SRCCOPY);
    // The old bitmap goes back into the canvas before the bitmap is deleted, because GDI does not
    // delete a bitmap that is still selected into a DC.
    SelectObject(canvas, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(canvas);
}

}  // namespace trimora
