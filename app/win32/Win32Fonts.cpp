/*
 * Builds the GDI fonts the windows draw with at one screen resolution: a regular and a bold face
 * at the layout's font height, and a version face at its own height with the OEM character set,
 * each height scaled from 96 dpi to the given dpi. The destructor deletes whichever of the three
 * were created.
 */
#include "app/win32/Win32Fonts.h"

#include <initializer_list>

#include "app/logic/CalibrationGeometry.h"
#include "app/logic/CalibrationLook.h"
#include "app/win32/Win32Dpi.h"

namespace trimora {

namespace {

// The width stays zero, so the mapper picks the face's own width; lstrcpynA cuts a long face name
// to LF_FACESIZE characters, terminator included.
HFONT MakeFont(const char* Face, int CharacterHeight, int Weight, BYTE CharSet) {
    LOGFONTA font{};
    font.lfHeight = -CharacterHeight;  // negative: the character's height, not the cell's
    font.lfWeight = Weight;
    font.lfCharSet = CharSet;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
    lstrcpynA(font.lfFaceName, Face, LF_FACESIZE);
    return CreateFontIndirectA(&font);
}

}  // namespace

TWin32Fonts::TWin32Fonts(int Dpi) {
    using namespace CalibrationGeometry;
    const int height = ScaleToDpi(FontPixelHeight, Dpi);
    using namespace CalibrationLook;
    FRegular = MakeFont(WindowFontFace, height, FW_NORMAL, DEFAULT_CHARSET);
    FBold = MakeFont(WindowFontFace, height, FW_BOLD, DEFAULT_CHARSET);
    FVersion =
        MakeFont(VersionFontFace, ScaleToDpi(VersionFontPixelHeight, Dpi), FW_NORMAL, OEM_CHARSET);
}

TWin32Fonts::~TWin32Fonts() {
    // A font that failed to be created is null and is skipped.
    for (HFONT font : {FRegular, FBold, FVersion})
        if (font != nullptr) DeleteObject(font);
}

}  // namespace trimora
