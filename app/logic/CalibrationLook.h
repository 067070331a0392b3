#pragma once

namespace trimora {

// The calibration window's texts, font faces and colours: one home for every view that draws the
// window and for the logic that fills it. Where things lie is CalibrationGeometry's.
namespace CalibrationLook {

// Texts, UTF-8.
inline constexpr const char* CaptionNotConnected = "Trimora: not connected!";
inline constexpr const char* CaptionConnected = "Trimora: Connected";
inline constexpr const char* SpeedLabel = "Speed:";
inline constexpr const char* TargetLabel = "Target speed:";
inline constexpr const char* VersionText = "Ver. 2.0";
inline constexpr const char* PointCaptions[3] = {"P1", "P2", "P3"};
inline constexpr const char* MphCaption = "mph";
inline constexpr const char* MemoText = "Memo1";
// The units after a speed.
inline constexpr const char* KmhUnit = "km/h";
inline constexpr const char* MphUnit = "mph";

// Font faces: the window's, and the version text's (an OEM face).
inline constexpr const char* WindowFontFace = "MS Sans Serif";
inline constexpr const char* VersionFontFace = "Terminal";

struct TColour {
    unsigned char Red = 0, Green = 0, Blue = 0;
};
// Every shape's outline.
inline constexpr TColour Outline{0, 0, 0};
inline constexpr TColour ScaleFill{255, 255, 255};
inline constexpr TColour TargetZoneFill{0, 255, 255};
// The arrow's fill while it is active (always, as shown) and while not.
inline constexpr TColour ArrowActiveFill{0, 255, 0};
inline constexpr TColour ArrowInactiveFill{0, 128, 0};

}  // namespace CalibrationLook

}  // namespace trimora
