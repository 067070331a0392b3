/*
 * Drives the real Qt calibration window on an emulated dongle, with one window shared by every
 * test in the suite. Measures go straight into the protocol component's packet handler, and each
 * test then reads the window's labels, fonts, positions, focus and current point. SetUp returns
 * the shared window to P1, km/h and a '.' separator before each test, so no test depends on the
 * one before it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "tests/app/FormTestSupport.h"
#include "tests/common/FormatOverride.h"

using namespace trimora;
using namespace trimora::test;

namespace {

// One window, connected to a quiet emulated dongle, shared by the tests of this file: each test
// hands it measures through the protocol component's packet handler, as the framer would.
class Form1Calibration : public ::testing::Test {
  protected:
    // Runs once for the suite. The window is released from its owner so that the static pointer
    // holds it until TearDownTestSuite. If the dongle fails to start, FForm stays null, and
    // SetUp's check reports that in every test.
    static void SetUpTestSuite() {
        FSim = new sim::DongleSim(QuietDongle());
        ASSERT_TRUE(FSim->Start());
        FForm = FormOn(*FSim).release();
        FForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FForm));
    }
    static void TearDownTestSuite() {
        // The window is deleted before the emulated dongle it is connected to.
        delete FForm;
        delete FSim;
    }

    // Every test starts from P1 in km/h with '.' as the separator, whatever the test before it
    // left.
    void SetUp() override {
        FFormats->DecimalSeparator = '.';
        ASSERT_NE(FForm, nullptr);
        ASSERT_TRUE(FForm->Form().Protocol()->Connected());
        FForm->CheckBox1->setChecked(false);
        FForm->Btn_P1->click();
    }

    // Hands one measure frame from console Id to the packet handler, with no framer in between.
    static void Measure(std::uint16_t RawSpeed, std::uint8_t Keys = 0, std::uint8_t Id = 1) {
        FForm->Form().Protocol()->PacketReceived(nullptr, MeasureFrame(Id, RawSpeed, Keys));
    }
    // Point counts from 0 here, as CurrentPoint does.
    static QPushButton* Button(int Point) {
        QPushButton* buttons[] = {FForm->Btn_P1, FForm->Btn_P2, FForm->Btn_P3};
        return buttons[Point];
    }

    static inline sim::DongleSim* FSim = nullptr;
    static inline TQtCalibrationWindow* FForm = nullptr;
    // Qt's default locale is English (US) for each test, while FFormats sets the program's own
    // number format, which the window's texts use.
    DefaultLocale FLocale{QLocale(QLocale::English, QLocale::UnitedStates)};
    trimora::testing::FormatOverride FFormats;
};

}  // namespace

// Key value 4 steps forward and 1 steps back, wrapping between P1 and P3; every other value listed
// leaves the point where it was.
TEST_F(Form1Calibration, ConsoleKeysStepThePointAndTheFocusFollows) {
    struct Case {
        int start;
        std::uint8_t keys;
        int selected;
    } cases[] = {
        {2, 4, 0}, {0, 1, 2},  // wrapping both ways
        {0, 4, 1}, {1, 4, 2}, {1, 1, 0}, {2, 1, 1},   {1, 0, 1},
        {1, 2, 1}, {1, 3, 1}, {1, 5, 1}, {1, 255, 1},  // no step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from P" << c.start + 1 << " keys " << int(c.keys));
        Button(c.start)->click();
        // Moving the focus away first shows that the measure itself puts the focus on the selected
        // button.
        FForm->CheckBox1->setFocus();
        Measure(2358, c.keys);
        EXPECT_EQ(FForm->Form().CurrentPoint(), c.selected);
        EXPECT_EQ(QApplication::focusWidget(), Button(c.selected));
        // The zone's left is 103 plus 50 pixels per point, and the target is 20 km/h plus 10 per
        // point.
        EXPECT_EQ(FForm->ZonaObbiettivo->x(), 103 + 50 * c.selected);
        EXPECT_DOUBLE_EQ(FForm->Form().TargetSpeed(), 20.0 + 10 * c.selected);
    }
}

// From P1, each measure carrying key 4 steps once, consecutive ones included: P2, P3, a wrap to
// P1, then P2.
TEST_F(Form1Calibration, KeysOfConsecutiveMeasuresEachCount) {
    const int expected[] = {1, 2, 0, 1};
    for (int point : expected) {
        Measure(2358, 4);
        EXPECT_EQ(FForm->Form().CurrentPoint(), point);
    }
}

// The expected arrow lefts follow 5 pixels per km/h from -17 at 0 km/h, rounded to the nearest
// pixel: 20.000556 km/h gives 100.003 - 17, so 83. Bold needs the speed within half a km/h of the
// 20 km/h target, so 19.5001 and 20.4925 are bold and 19.4916 and 20.5010 are not.
TEST_F(Form1Calibration, SpeedTextBoldWithinHalfAKmhAndTheArrowOnTheScale) {
    struct Case {
        std::uint16_t raw;
        const char* text;
        bool bold;
        int gaugeLeft;
    } cases[] = {
        {2298, "Speed: 19.5 km/h", false, 80},      // 19.4916: 0.508 below 20
        {2299, "Speed: 19.5 km/h", true, 81},       // 19.5001
        {2358, "Speed: 20.0 km/h", true, 83},       // 20.000556
        {2416, "Speed: 20.5 km/h", true, 85},       // 20.4925
        {2417, "Speed: 20.5 km/h", false, 86},      // 20.5010
        {0, "Speed: 0.0 km/h", false, -17},         // arrow over the scale's left end
        {7074, "Speed: 60.0 km/h", false, 283},     // and its right end
        {65535, "Speed: 555.9 km/h", false, 2762},  // nothing holds it on the scale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        Measure(c.raw);
        EXPECT_EQ(FForm->Label1->text(), c.text);
        EXPECT_EQ(FForm->Label1->font().bold(), c.bold);
        EXPECT_EQ(FForm->Indicatore->x(), c.gaugeLeft);
        // The speed label stays at x 8 whatever its text.
        EXPECT_EQ(FForm->Label1->x(), 8);
    }
}

TEST_F(Form1Calibration, MphShowsConvertedTextsWhileBoldStaysInKmh) {
    // 20.0 km/h shows as 12.4 mph in both the speed and the target text.
    FForm->CheckBox1->setChecked(true);
    Measure(2358);
    EXPECT_EQ(FForm->Label1->text(), "Speed: 12.4 mph");
    EXPECT_TRUE(FForm->Label1->font().bold());
    EXPECT_EQ(FForm->Label2->text(), "Target speed: 12.4 mph");
    Measure(2417);  // 20.5 km/h is 12.74 mph: within half a unit only if mph were compared
    EXPECT_FALSE(FForm->Label1->font().bold());
}

TEST_F(Form1Calibration, EachPointShowsItsZoneAndTargetText) {
    struct Case {
        QPushButton* button;
        int zoneLeft;
        const char* kmh;
        const char* mph;
    } cases[] = {
        {FForm->Btn_P1, 103, "Target speed: 20.0 km/h", "Target speed: 12.4 mph"},
        {FForm->Btn_P2, 153, "Target speed: 30.0 km/h", "Target speed: 18.6 mph"},
        {FForm->Btn_P3, 203, "Target speed: 40.0 km/h", "Target speed: 24.9 mph"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kmh);
        FForm->CheckBox1->setChecked(false);
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_TRUE(FForm->ZonaObbiettivo->isVisible());
        // The zone's top, width and height stay fixed; only its left moves, by 50 pixels per
        // point.
        EXPECT_EQ(FForm->ZonaObbiettivo->geometry(), QRect(c.zoneLeft, 80, 10, 17));
        EXPECT_EQ(FForm->Label2->text(), c.kmh);
        // The target label keeps its right edge at 312 whatever its text, in either unit.
        EXPECT_EQ(FForm->Label2->RightEdge(), 312);
        FForm->CheckBox1->setChecked(true);
        c.button->click();
        EXPECT_EQ(FForm->Label2->text(), c.mph);
        EXPECT_EQ(FForm->Label2->RightEdge(), 312);
    }
}

// The separator is the program's, as the trace writes it; Qt's idea of the locale (which may
// name one the C library does not have) plays no part.
TEST_F(Form1Calibration, NumbersUseTheUserDecimalSeparator) {
    struct Case {
        QLocale qt;
        char separator;
        const char *target, *speed;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), ',', "Target speed: 40,0 km/h",
         "Speed: 20,0 km/h"},
        {QLocale(QLocale::German, QLocale::Germany), '.', "Target speed: 40.0 km/h",
         "Speed: 20.0 km/h"},
    };
    for (const Case& c : cases) {
        DefaultLocale qt(c.qt);
        FFormats->DecimalSeparator = c.separator;
        FForm->Btn_P3->click();
        EXPECT_EQ(FForm->Label2->text(), c.target);
        Measure(2358, 0);
        EXPECT_EQ(FForm->Label1->text(), c.speed);
    }
}

// Ticking or clearing the box leaves both texts as they were. The next measure redraws both in the
// new unit.
TEST_F(Form1Calibration, MphBoxTakesEffectOnlyAtTheNextMeasureOrClick) {
    Measure(2358);
    ASSERT_EQ(FForm->Label1->text(), "Speed: 20.0 km/h");
    ASSERT_EQ(FForm->Label2->text(), "Target speed: 20.0 km/h");

    QTest::mouseClick(FForm->CheckBox1, Qt::LeftButton);
    ASSERT_TRUE(FForm->CheckBox1->isChecked());
    EXPECT_EQ(FForm->Label1->text(), "Speed: 20.0 km/h");
    EXPECT_EQ(FForm->Label2->text(), "Target speed: 20.0 km/h");

    Measure(2358);
    EXPECT_EQ(FForm->Label1->text(), "Speed: 12.4 mph");
    EXPECT_EQ(FForm->Label2->text(), "Target speed: 12.4 mph");

    QTest::mouseClick(FForm->CheckBox1, Qt::LeftButton);
    EXPECT_EQ(FForm->Label1->text(), "Speed: 12.4 mph");
    FForm->Btn_P2->click();  // a click renews the target text only
    EXPECT_EQ(FForm->Label2->text(), "Target speed: 30.0 km/h");
    EXPECT_EQ(FForm->Label1->text(), "Speed: 12.4 mph");
}

TEST_F(Form1Calibration, MeasuresFollowTheConsoleTheyComeFrom) {
    // The shown speed here follows the latest measure whatever its id, so console 1's next measure
    // after console 3's takes the label back to 20.0 km/h.
    Measure(2358, 0, 1);
    Measure(4716, 0, 3);  // another console, 40.0 km/h
    EXPECT_EQ(FForm->Label1->text(), "Speed: 40.0 km/h");
    Measure(2358, 0, 1);
    EXPECT_EQ(FForm->Label1->text(), "Speed: 20.0 km/h");
}

TEST_F(Form1Calibration, AMalformedOrEmptyMeasureTableIsIgnored) {
    Measure(2358);
    TVelnWirelessConsoleMeasures empty;
    FForm->Form().tmpMeasureRecieved(empty, 7);  // nothing at index 7: nothing to read
    // The empty table leaves both the shown speed and the point as the last good measure left
    // them.
    EXPECT_EQ(FForm->Label1->text(), "Speed: 20.0 km/h");
    EXPECT_EQ(FForm->Form().CurrentPoint(), 0);
}
