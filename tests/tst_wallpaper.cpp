// The wallpaper: the stored choice, the menu item's check mark and the
// backdrop always agree; the window is laid out on its screen.
#include "FormSupport.h"
#include "SiteFixture.h"
#include "TestSupport.h"

#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "ui/WallpaperBackdrop.h"
#include "ui/frmMain.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QtTest>

namespace {
// Returns the saved choice, or the marker "<absent>" when nothing is stored, so a test can tell a
// setting that was never written from any stored text.
QString Stored()
{
    return SettingsStore::GetSetting("QTM Assistant", "Options", "WallPaperMain", "<absent>");
}

// The check mark, the picture and the heading's colour tell the same state.
void VerifyAgree(const frmMain& form, bool shown)
{
    // All three places are checked on every call, so a toggle that updates only some of them fails
    // here.
    QCOMPARE(form.findChild<QAction*>("mnu_showpaper")->isChecked(), shown);
    QCOMPARE(form.findChild<WallpaperBackdrop*>("pctWallPaper")->ShowsPicture(), shown);
    // The heading is read through Ole and has one colour while the picture shows and another while
    // it does not, so it must be recoloured with every toggle.
    QCOMPARE(Ole(form.findChild<QLabel*>("lblZVK")), shown ? 0xFFFFFFu : 0x008080u);
}
} // namespace

class TestWallpaper : public QObject
{
    Q_OBJECT
private slots:
    void firstStartShowsItAndStoresNothing();
    void clicksFlipAllThreePlaces();
    void storedFalseStartsPlain();
    void settingThatCannotBeSavedKeepsTheWizard();
    void nonBooleanSettingEndsTheProgram();
    void backdropAndPanelAreLaidOutOnTheScreen();
};

void TestWallpaper::firstStartShowsItAndStoresNothing()
{
    TestEnv env;
    SiteFixture site(env);
    frmMain form;
    form.Form_Load();
    VerifyAgree(form, true);
    // With nothing stored the picture is shown, and loading alone does not write that default back
    // to the settings.
    QCOMPARE(Stored(), QString("<absent>"));
}

void TestWallpaper::clicksFlipAllThreePlaces()
{
    TestEnv env;
    SiteFixture site(env);
    frmMain form;
    form.Form_Load();
    QAction* item = form.findChild<QAction*>("mnu_showpaper");
    // Each trigger flips all three places and stores the new state as "False" or "True". The
    // second trigger shows that the return to shown is stored too, not only the change away from
    // the default.
    item->trigger();
    VerifyAgree(form, false);
    QCOMPARE(Stored(), QString("False"));
    item->trigger();
    VerifyAgree(form, true);
    QCOMPARE(Stored(), QString("True"));
    // The picture covers the whole backdrop.
    auto* backdrop = form.findChild<WallpaperBackdrop*>("pctWallPaper");
    QImage shot(backdrop->size(), QImage::Format_RGB32);
    backdrop->render(&shot);
    // The pixel two in from the bottom-right corner would show the plain window colour if the
    // picture were drawn smaller than the backdrop.
    QVERIFY(shot.pixelColor(backdrop->width() - 2, backdrop->height() - 2) !=
            backdrop->palette().color(QPalette::Window));
}

void TestWallpaper::storedFalseStartsPlain()
{
    TestEnv env;
    SiteFixture site(env);
    // The value is stored in lower case, unlike the "False" a click writes, so reading the setting
    // must accept either case.
    SettingsStore::SaveSetting("QTM Assistant", "Options", "WallPaperMain", "false");
    frmMain form;
    form.Form_Load();
    VerifyAgree(form, false);
}

void TestWallpaper::settingThatCannotBeSavedKeepsTheWizard()
{
    TestEnv env;
    SiteFixture site(env);
    frmMain form;
    form.Form_Load();
    // The settings file cannot be written: something else stands in its place.
    QVERIFY(QDir().mkpath(env.configHome() + "/QTM Assistant.ini"));
    bool ended = EndsProcess([&] { form.findChild<QAction*>("mnu_showpaper")->trigger(); });
    // The failed save is reported in one message box but does not end the process, and the check
    // mark, picture and colour stay as they were before the click.
    QVERIFY(!ended);
    VerifyAgree(form, true); // nothing changed
    QCOMPARE(MessageBox::history().size(), 1);
    QVERIFY(LastMessage().startsWith("The wallpaper setting could not be saved."));
}

void TestWallpaper::nonBooleanSettingEndsTheProgram()
{
    TestEnv env;
    SiteFixture site(env);
    SettingsStore::SaveSetting("QTM Assistant", "Options", "WallPaperMain", "Maybe");
    const QByteArray templateBefore = FileHash(site.templateDb());
    frmMain form;
    // A stored value that is not a boolean ends the process inside Form_Load. The template's hash,
    // taken before, must be the same afterwards.
    QVERIFY(EndsProcess([&] { form.Form_Load(); }));
    QVERIFY2(LastMessage().endsWith(" 13  Type mismatch"), qPrintable(LastMessage()));
    QCOMPARE(FileHash(site.templateDb()), templateBefore); // ended before anything was touched
}

void TestWallpaper::backdropAndPanelAreLaidOutOnTheScreen()
{
    TestEnv env;
    SiteFixture site(env);
    frmMain form;
    form.Form_Load();
    form.showMaximized();
    const QSize screen = form.screen()->geometry().size();
    auto* backdrop = form.findChild<QWidget*>("pctWallPaper");
    auto* panel = form.findChild<QWidget*>("ssBackPanel");
    auto* heading = form.findChild<QLabel*>("lblZVK");
    // The backdrop is 95% of the screen wide and 88% high, within a pixel of rounding: on a 1920
    // by 1080 screen, about 1824 by 950.
    QVERIFY(qAbs(backdrop->width() - screen.width() * 0.95) <= 1);
    QVERIFY(qAbs(backdrop->height() - screen.height() * 0.88) <= 1);
    QCOMPARE(heading->width(), backdrop->width());
    // The panel keeps its size and stands centred across the backdrop.
    const double dpi = form.screen()->logicalDotsPerInchX();
    // The panel has a fixed width of 7335 at 1440 to the inch, scaled by the screen's logical dpi:
    // at 96 dpi that is 7335 * 96 / 1440 = 489 pixels.
    QVERIFY(qAbs(panel->width() - 7335 * dpi / 1440) <= 1);
    // When centred, the left margin x equals the right margin (backdrop width - x - panel width),
    // so 2x + panel width - backdrop width is near zero. Two pixels allow one pixel of rounding on
    // each side.
    QVERIFY(qAbs(panel->x() * 2 + panel->width() - backdrop->width()) <= 2);
}

QTEST_MAIN(TestWallpaper)
#include "tst_wallpaper.moc"
