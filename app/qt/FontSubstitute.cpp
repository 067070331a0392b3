/*
 * Makes the window font drawable. InstallFontSubstitute accepts the wanted family when it is
 * installed and renders cleanly; otherwise it loads the family from listed files, and failing that
 * maps it to the first usable metric-compatible family through Qt's substitution table.
 * RendersCleanly judges each candidate by the family and size Qt actually resolves and by drawing
 * a sample in regular and bold. The result is the family the wanted font now resolves to, or empty
 * when every step failed.
 */
#include "app/qt/FontSubstitute.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include "app/logic/CalibrationLook.h"

namespace trimora {

namespace {

// Black text on a fixed 200 by 40 white image, so two fonts can be compared pixel by pixel.
QImage Rendered(const QFont& Font) {
    const QString sample = QStringLiteral("Speed: 20.1 km/h");
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(Font);
    painter.setPen(Qt::black);
    painter.drawText(2, 30, sample);
    return image;
}

bool SameFamily(const QString& A, const QString& B) {
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// The system's families, and those the program loaded itself.
bool Installed(const QString& Family) {
    return QFontDatabase::hasFamily(Family);
}

}  // namespace

TFontStandIn MsSansSerifStandIn() {
    return {QString::fromUtf8(CalibrationLook::WindowFontFace),
            {QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf")},
            {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")}};
}

bool RendersCleanly(const QString& Family, int PixelSize) {
    QFont regular;
    regular.setFamilies({Family});
    regular.setPixelSize(PixelSize);
    const QFontInfo got(regular);
    // Qt quietly falls back to another family or size when the one asked for is missing, so the
    // resolved family (case aside) and the pixel size must both match.
    if (!SameFamily(got.family(), Family) || got.pixelSize() != PixelSize) return false;
    QFont bold = regular;
    bold.setBold(true);
    // A face whose bold draws the same pixels as its regular cannot show the bold the speed label
    // uses when on target.
    return Rendered(regular) != Rendered(bold);
}

QString InstallFontSubstitute(const QFont& Wanted, const TFontStandIn& StandIn) {
    const int size = Wanted.pixelSize();
    auto resolved = [&Wanted] { return QFontInfo(Wanted).family(); };

    if (Installed(StandIn.Family) && RendersCleanly(StandIn.Family, size)) return resolved();
    for (const QString& file : StandIn.Files) {
        if (!QFileInfo::exists(file)) continue;
        const int id = QFontDatabase::addApplicationFont(file);
        if (id < 0) continue;
        if (QFontDatabase::applicationFontFamilies(id).contains(StandIn.Family,
                                                                Qt::CaseInsensitive) &&
            RendersCleanly(StandIn.Family, size))
            return resolved();
        // A file that lacks the family or renders badly is unloaded before the next file is tried.
        QFontDatabase::removeApplicationFont(id);
    }
    for (const QString& family : StandIn.MetricCompatible) {
        if (!Installed(family) || !RendersCleanly(family, size)) continue;
        // Only the first installed, cleanly rendering family is used; later ones are not tried,
        // even when this one loses to a face of the family itself.
        QFont::insertSubstitution(StandIn.Family, family);
        // A face of the family itself that does not render cleanly would still win over the
        // substitute: then say that none was installed.
        return SameFamily(resolved(), family) ? family : QString();
    }
    return {};
}

}  // namespace trimora
