/*
 * Checks the main window's layout and the conversions it relies on. ComputeMainLayout takes the
 * screen size in twips and sizes the backdrop to 95 % by 88 % of it in single precision. It rounds
 * each free space to whole twips with halves to even and centres the backdrop and the fixed 7335 x
 * 3735 twip panel across. It places their tops at a fifth and at two fifths of the free height.
 * LayoutMainWindow applies this to widgets in pixels and ends the process with a message when it
 * fails. The remaining tests cover twip conversion, CBool and CStr, OLE colours and the wallpaper
 * backdrop.
 */
#include "TestSupport.h"

#include "platform/MessageBox.h"
#include "runtime/AppError.h"
#include "runtime/ErrNo.h"
#include "runtime/Twips.h"
#include "runtime/VbConvert.h"
#include "ui/LayoutMainWindow.h"
#include "ui/OleColor.h"
#include "ui/WallpaperBackdrop.h"
#include "wizard/MainLayout.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

namespace {
// The number of the AppError that f raises, 0 when it raises none.
int ErrorNumber(const std::function<void()>& f)
{
    // Only AppError is caught; any other exception passes through and fails the test.
    try {
        f();
    } catch (const AppError& error) {
        return error.Number();
    }
    return 0;
}
} // namespace

class TestLayout : public QObject
{
    Q_OBJECT
private slots:
    void twips_data();
    void twips();
    void integer16_data();
    void integer16();
    void screenExample();
    void singlePrecisionAndFrame();
    void wideScreens_data();
    void wideScreens();
    void ultrawideExample();
    void overflow();
    void layoutAppliedToWidgets_data();
    void layoutAppliedToWidgets();
    void layoutErrorEndsProgram();
    void cbool_data();
    void cbool();
    void oleColors();
    void wallpaperPicture();
    void backdropDrawsAndClears();
};

void TestLayout::twips_data()
{
    QTest::addColumn<double>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    // pixels = twips x dpi / 1440, rounded. 7335 x 96 / 1440 = 489 exactly, and 7335 x 120 / 1440
    // = 611.25, which gives 611.
    QTest::newRow("an inch at 96") << 1440.0 << 96.0 << 96;
    QTest::newRow("a pixel at 96") << 15.0 << 96.0 << 1;
    QTest::newRow("panel width at 96") << 7335.0 << 96.0 << 489;
    QTest::newRow("panel width at 120") << 7335.0 << 120.0 << 611;
    // 7.5 x 96 / 1440 = 0.5 rounds up to 1 here, unlike ToInteger16, which rounds halves to even.
    QTest::newRow("half a pixel rounds up") << 7.5 << 96.0 << 1;
    QTest::newRow("no dpi counts as 96") << 1440.0 << 0.0 << 96;
}

void TestLayout::twips()
{
    QFETCH(double, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(TwipsToPixels(twips, dpi), pixels);
    QCOMPARE(PixelsToTwips(96, 96), 1440.0);
    // The inverse conversion: 800 x 1440 / 120 = 9600 twips.
    QCOMPARE(PixelsToTwips(800, 120), 9600.0);
}

void TestLayout::integer16_data()
{
    QTest::addColumn<double>("value");
    // -1000000 marks rows that must raise Overflow; no 16-bit result can equal it.
    QTest::addColumn<int>("expected"); // -1000000: overflow
    // Halves round to the even integer, as 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2, and the
    // negative rows likewise.
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-1.5") << -1.5 << -2;
    QTest::newRow("-2.5") << -2.5 << -2;
    QTest::newRow("1382.4") << 1382.4 << 1382;
    QTest::newRow("6402.6") << 6402.6 << 6403;
    QTest::newRow("32767.4") << 32767.4 << 32767;
    // The range is checked after rounding: 32767.5 rounds to 32768 and overflows, while -32768.5
    // rounds to -32768 and fits.
    QTest::newRow("32767.5") << 32767.5 << -1000000;
    QTest::newRow("-32768.5") << -32768.5 << -32768;
    QTest::newRow("-32768.6") << -32768.6 << -1000000;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << -1000000;
}

void TestLayout::integer16()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    if (expected == -1000000) {
        QCOMPARE(ErrorNumber([&] { ToInteger16(value); }), ErrNo::Overflow);
    } else {
        QCOMPARE(int(ToInteger16(value)), expected);
    }
}

void TestLayout::screenExample()
{
    // 15360 x 11520 twips is 1024 x 768 pixels at 15 twips each. The free width 15360 - 14592 =
    // 768 puts the backdrop at 384; the free height 1382.4 rounds to 1382, and the top is a fifth
    // of it, 276.4. For the panel, 14592 - 7335 = 7257 gives left 3628.5, and 10137.6 - 3735 =
    // 6402.6 rounds to 6403, giving top 2561.2.
    const MainLayout l = ComputeMainLayout(15360, 11520);
    QCOMPARE(l.backdropWidth, 14592.0f);
    QCOMPARE(l.backdropHeight, 10137.6f);
    QCOMPARE(int(l.freeWidth), 768);
    QCOMPARE(int(l.freeHeight), 1382);
    QCOMPARE(l.backdropLeft, 384.0f);
    QCOMPARE(l.backdropTop, 276.4f);
    QCOMPARE(int(l.panelFreeWidth), 7257);
    QCOMPARE(int(l.panelFreeHeight), 6403);
    QCOMPARE(l.panelLeft, 3628.5f);
    QCOMPARE(l.panelTop, 2561.2f);
    QCOMPARE(l.labelWidth, 14592.0f);
}

void TestLayout::singlePrecisionAndFrame()
{
    // 50 x 0.95 is a hair under 47.5 in double precision but 47.5 once held
    // as the control's single-precision width: the free 2.5 goes to the even 2.
    QCOMPARE(int(ComputeMainLayout(50, 11520).freeWidth), 2);
    // 30 x 0.95 = 28.5 leaves 1.5, which rounds to the even 2.
    QCOMPARE(int(ComputeMainLayout(30, 11520).freeWidth), 2); // 1.5

    // The free space on the screen is measured from the backdrop's inner size;
    // the panel's from its outer size.
    const MainLayout framed = ComputeMainLayout(15360, 11520, 60, 90);
    // The third and fourth arguments come off the backdrop's width and height. 15360 - (14592 -
    // 60) = 828 gives left 414, and 11520 - (10137.6 - 90) = 1472.4 gives the free height.
    QCOMPARE(int(framed.freeWidth), 828);
    QCOMPARE(int(framed.freeHeight), 1472); // 1472.4
    QCOMPARE(framed.backdropLeft, 414.0f);
    QCOMPARE(int(framed.panelFreeWidth), 7257);
    QCOMPARE(int(framed.panelFreeHeight), 6403);
}

void TestLayout::wideScreens_data()
{
    QTest::addColumn<int>("widthPixels");
    QTest::addColumn<int>("heightPixels");
    QTest::newRow("3440 x 1440 ultrawide") << 3440 << 1440;
    QTest::newRow("3840 x 2160 (4K)") << 3840 << 2160;
    QTest::newRow("5120 x 2880 (5K)") << 5120 << 2880;
    QTest::newRow("7680 x 4320 (8K)") << 7680 << 4320;
}

void TestLayout::wideScreens()
{
    // At 96 dpi and 100 % a pixel is 15 twips: these screens have free space
    // beyond the 16 bits the old arithmetic held, and still lay out.
    QFETCH(int, widthPixels);
    QFETCH(int, heightPixels);
    const float width = widthPixels * 15.0f;
    const float height = heightPixels * 15.0f;
    const MainLayout l = ComputeMainLayout(width, height);
    // The expected sizes are rounded to float because the layout holds them in single precision.
    QCOMPARE(l.backdropWidth, float(width * 0.95));
    QCOMPARE(l.backdropHeight, float(height * 0.88));
    // std::nearbyint in the default rounding mode rounds halves to even, which matches the
    // layout's rounding.
    QCOMPARE(l.freeWidth, std::int32_t(std::nearbyint(width - l.backdropWidth)));
    QCOMPARE(l.panelFreeWidth, std::int32_t(std::nearbyint(l.backdropWidth - 7335)));
    QCOMPARE(l.panelFreeHeight, std::int32_t(std::nearbyint(l.backdropHeight - 3735)));
    // Centred across, and wholly on the backdrop.
    QCOMPARE(l.panelLeft, float(l.panelFreeWidth * 0.5));
    QVERIFY(l.panelLeft + 7335 <= l.backdropWidth);
    QVERIFY(l.panelTop + 3735 <= l.backdropHeight);
    QCOMPARE(l.labelWidth, l.backdropWidth);
}

void TestLayout::ultrawideExample()
{
    // 51600 x 0.95 = 49020 leaves 2580 free, so the left is 1290, and 21600 x 0.12 = 2592 is the
    // free height. The panel top is 0.4 x (19008 - 3735 = 15273) = 6109.2.
    const MainLayout l = ComputeMainLayout(51600, 21600); // 3440 x 1440 pixels
    QCOMPARE(l.backdropWidth, 49020.0f);
    QCOMPARE(int(l.freeWidth), 2580);
    QCOMPARE(l.backdropLeft, 1290.0f);
    QCOMPARE(int(l.freeHeight), 2592);
    QCOMPARE(int(l.panelFreeWidth), 41685); // 16 bits would overflow here
    QCOMPARE(l.panelLeft, 20842.5f);
    QCOMPARE(int(l.panelFreeHeight), 15273);
    QCOMPARE(l.panelTop, 6109.2f);
}

void TestLayout::overflow()
{
    // Only free space that no screen can show overflows: beyond 32 bits, or
    // not a number at all.
    QCOMPARE(ErrorNumber([] { ComputeMainLayout(1e12f, 11520); }), ErrNo::Overflow);
    QCOMPARE(ErrorNumber([] { ComputeMainLayout(15360, 1e12f); }), ErrNo::Overflow);
    QCOMPARE(ErrorNumber([] { ComputeMainLayout(15360, 11520, 0, 0, -1e12f); }), ErrNo::Overflow);
    QCOMPARE(ErrorNumber([] { ComputeMainLayout(std::numeric_limits<float>::infinity(), 11520); }),
             ErrNo::Overflow);
    QCOMPARE(ErrorNumber([] { ComputeMainLayout(std::numeric_limits<float>::quiet_NaN(), 11520); }),
             ErrNo::Overflow);
    // The last whole numbers that still fit, either side.
    QCOMPARE(ToWholeTwips(2147483647.0), std::int32_t(2147483647));
    QCOMPARE(ToWholeTwips(-2147483648.0), std::int32_t(-2147483647 - 1));
    QCOMPARE(ToWholeTwips(2.5), std::int32_t(2));
    QCOMPARE(ToWholeTwips(3.5), std::int32_t(4));
    QCOMPARE(ErrorNumber([] { ToWholeTwips(2147483648.0); }), ErrNo::Overflow);
    try {
        ComputeMainLayout(1e12f, 11520);
        QFAIL("no overflow");
    } catch (const AppError& error) {
        // The raised error also carries the description "Overflow".
        QCOMPARE(error.Description(), QString("Overflow"));
    }
}

// The offscreen screen is 800 x 800 pixels at 96 dpi: 12000 x 12000 twips.
// Backdrop 11400 x 10560 twips (760 x 704 pixels); free 600 / 1440, so it
// stands at 300 / 288 twips (20 / 19 pixels). Panel free 4065 / 6825, so it
// stands at 2032.5 / 2730 twips (136 / 182 pixels).
void TestLayout::layoutAppliedToWidgets_data()
{
    QTest::addColumn<int>("frameLine");
    QTest::addColumn<QRect>("backdrop");
    QTest::addColumn<QRect>("panel");
    // The panel's 489 x 249 pixels are its 7335 x 3735 twips at 15 twips a pixel. The framed row
    // puts the backdrop at 330 / 300 twips (22 / 20 pixels), while the panel, placed from the
    // outer size, does not move.
    QTest::newRow("no frame") << 0 << QRect(20, 19, 760, 704) << QRect(136, 182, 489, 249);
    // A 2-pixel box frame takes 60 twips from each inner length: free 660 / 1500.
    QTest::newRow("framed") << 2 << QRect(22, 20, 760, 704) << QRect(136, 182, 489, 249);
}

void TestLayout::layoutAppliedToWidgets()
{
    QFETCH(int, frameLine);
    QFETCH(QRect, backdrop);
    QFETCH(QRect, panel);
    TestEnv env;
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen != nullptr);
    // Every expected rectangle is worked out for this screen, so on any other screen the test
    // stops with this message.
    QVERIFY2(screen->geometry().size() == QSize(800, 800) && screen->logicalDotsPerInchX() == 96 &&
                 screen->logicalDotsPerInchY() == 96,
             "expects the offscreen platform's 800 x 800 screen at 96 dpi");

    QWidget window;
    window.resize(794, 534); // the design size; the layout does not depend on it
    QFrame pctWallPaper(&window);
    if (frameLine > 0) {
        pctWallPaper.setFrameStyle(QFrame::Box | QFrame::Plain);
        pctWallPaper.setLineWidth(frameLine);
    }
    // The starting geometries are arbitrary, so every compared value comes from LayoutMainWindow.
    // The label keeps its top and height and takes only the backdrop's width.
    pctWallPaper.setGeometry(0, 0, 300, 200);
    QWidget ssBackPanel(&pctWallPaper);
    ssBackPanel.setGeometry(5, 5, 100, 100);
    QLabel lblZVK(&pctWallPaper);
    lblZVK.setGeometry(0, 16, 100, 49);

    LayoutMainWindow(&pctWallPaper, &ssBackPanel, &lblZVK);

    QCOMPARE(pctWallPaper.geometry(), backdrop);
    QCOMPARE(ssBackPanel.geometry(), panel);
    QCOMPARE(lblZVK.geometry(), QRect(0, 16, 760, 49));
    QVERIFY(MessageBox::history().isEmpty());
}

void TestLayout::layoutErrorEndsProgram()
{
    TestEnv env;
    QWidget pctWallPaper;
    QLabel lblZVK(&pctWallPaper);
    bool returned = false;
    QVERIFY(EndsProcess([&] {
        // A null panel makes the layout fail; it reports one error box and ends the process, so
        // returned stays false.
        LayoutMainWindow(&pctWallPaper, nullptr, &lblZVK);
        returned = true;
    }));
    QVERIFY(!returned);
    QCOMPARE(MessageBox::history().size(), 1);
    QVERIFY(LastMessage().startsWith("An error has occurred."));
}

void TestLayout::cbool_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // 1 True, 0 False, otherwise the error raised
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("false") << "false" << 0;
    QTest::newRow("TRUE with blanks") << "  TRUE " << 1;
    QTest::newRow("0") << "0" << 0;
    // Any nonzero number reads as True, including -1, 2.5 and the hex form &H10.
    QTest::newRow("-1") << "-1" << 1;
    QTest::newRow("2.5") << "2.5" << 1;
    QTest::newRow("0.0") << " 0.0 " << 0;
    QTest::newRow(".5") << ".5" << 1;
    QTest::newRow("1e3") << "1e3" << 1;
    QTest::newRow("hex") << "&H10" << 1;
    QTest::newRow("hex zero") << "&h0" << 0;
    // Rows whose expected value is above 1 take the error branch in cbool. Text that is neither
    // True, False nor a single number, such as "yes" or "inf", is a type mismatch.
    QTest::newRow("empty") << "" << ErrNo::TypeMismatch;
    QTest::newRow("yes") << "yes" << ErrNo::TypeMismatch;
    QTest::newRow("Truee") << "Truee" << ErrNo::TypeMismatch;
    QTest::newRow("two numbers") << "1 2" << ErrNo::TypeMismatch;
    QTest::newRow("inf") << "inf" << ErrNo::TypeMismatch;
    // 1e999 is beyond the double range and overflows, while 1e-400 underflows to zero and so reads
    // as False.
    QTest::newRow("too large") << "1e999" << ErrNo::Overflow;
    QTest::newRow("too small is zero") << "1e-400" << 0;
}

void TestLayout::cbool()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    if (expected > 1) {
        QCOMPARE(ErrorNumber([&] { CBool(text); }), expected);
    } else {
        QCOMPARE(CBool(text), expected == 1);
    }
    QCOMPARE(CStr(true), QString("True"));
    QCOMPARE(CStr(false), QString("False"));
}

void TestLayout::oleColors()
{
    // OLE colours hold red in the low byte and blue in the high byte, so 0x008080 is red 128,
    // green 128, blue 0.
    QCOMPARE(FromOleColor(0x008080), QColor(128, 128, 0));
    QCOMPARE(FromOleColor(0xC00000), QColor(0, 0, 192));
    QCOMPARE(FromOleColor(0xFFFFFF), QColor(Qt::white));
    QCOMPARE(ToOleColor(QColor(128, 128, 0)), 0x008080u);
    // The alpha is dropped; only red, green and blue come back.
    QCOMPARE(ToOleColor(QColor(0x12, 0x34, 0x56, 10)), 0x563412u);
    // With the top bit set, the value names a system colour: 0x8000000F gives the palette's Button
    // colour, and 0x80000099 gives an invalid QColor.
    QCOMPARE(FromOleColor(0x8000000F), QGuiApplication::palette().color(QPalette::Button));
    QVERIFY(!FromOleColor(0x80000099).isValid());
}

void TestLayout::wallpaperPicture()
{
    const QPixmap paper = WallpaperBackdrop::Paper();
    QCOMPARE(paper.size(), QSize(360, 360));
    // The bundled wallpaper resource is an 8-bit indexed bitmap with at most 256 colours.
    const QImage image(":/wallpaper/paper.bmp");
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QVERIFY(image.colorCount() <= 256);
}

void TestLayout::backdropDrawsAndClears()
{
    // The backdrop is drawn with only its Window colour until ShowWallpaper. The picture is then
    // stretched smoothly over the widget's size at that moment.
    WallpaperBackdrop backdrop;
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, QColor(10, 20, 30));
    backdrop.setPalette(palette);
    backdrop.resize(200, 120);

    const auto rendered = [&] {
        return backdrop.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    QImage plain(200, 120, QImage::Format_RGB32);
    plain.fill(QColor(10, 20, 30));
    QCOMPARE(rendered(), plain);
    QVERIFY(!backdrop.ShowsPicture());

    backdrop.ShowWallpaper();
    QVERIFY(backdrop.ShowsPicture());
    QImage expected = plain;
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(0, 0, 200, 120), WallpaperBackdrop::Paper());
    }
    QCOMPARE(rendered(), expected);
    // It is still there on the next repaint, at the size it was drawn at.
    backdrop.resize(260, 150);
    const QImage larger = rendered();
    QCOMPARE(larger.copy(0, 0, 200, 120), expected);
    // (230, 140) lies outside the 200 x 120 area the picture was drawn on, so it shows the plain
    // colour.
    QCOMPARE(larger.pixelColor(230, 140), QColor(10, 20, 30));

    // Cls removes the picture, so the next paint fills the whole new size with the plain colour.
    backdrop.Cls();
    QVERIFY(!backdrop.ShowsPicture());
    plain = QImage(260, 150, QImage::Format_RGB32);
    plain.fill(QColor(10, 20, 30));
    QCOMPARE(rendered(), plain);
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
