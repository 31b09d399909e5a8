// The notification-area icon: its kept picture and tip, the tip's limit, and
// the mouse reports it turns into signals. Where the desktop has a
// notification area (a tray host under X) the icon must really show.
#include "platform/tray.h"

#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>
#include <gtest/gtest.h>

using platform::TrayIcon;

namespace {

// A 16x16 solid colour gives each colour its own icon, so cacheKey tells the pictures apart below.
QIcon picture(Qt::GlobalColor colour) {
    QPixmap p(16, 16);
    p.fill(colour);
    return QIcon(p);
}

TEST(TrayIcon, KeepsPictureAndTipThroughAddModifyAndDelete) {
    TrayIcon icon;
    const QIcon red = picture(Qt::red), blue = picture(Qt::blue);
    // Modify before Add only stores the tip and the picture; the icon stays unadded and hidden.
    icon.Modify(red, "before add");
    EXPECT_FALSE(icon.Added());
    EXPECT_FALSE(icon.Visible());
    EXPECT_EQ(icon.Tip(), "before add");

    icon.Add(red, "Orvel Kolvex Call capture");
    EXPECT_TRUE(icon.Added());
    // Being added makes the icon visible only where a tray host exists.
    EXPECT_EQ(icon.Visible(), TrayIcon::Available());
    EXPECT_EQ(icon.Icon().cacheKey(), red.cacheKey());

    // Modify with a string changes only the tip, and Modify with an icon changes only the picture.
    icon.Modify(QString("first line\nsecond line"));
    EXPECT_EQ(icon.Tip(), "first line\nsecond line");
    EXPECT_EQ(icon.Icon().cacheKey(), red.cacheKey()); // the picture stays

    icon.Modify(blue);
    EXPECT_EQ(icon.Icon().cacheKey(), blue.cacheKey());
    EXPECT_EQ(icon.Tip(), "first line\nsecond line"); // the tip stays

    icon.Delete();
    EXPECT_FALSE(icon.Added());
    EXPECT_FALSE(icon.Visible());
    icon.Delete(); // twice is harmless
    icon.Add(blue, "again");
    EXPECT_TRUE(icon.Added());
}

TEST(TrayIcon, TipIsCutToSixtyThreeCharacters) {
    const struct {
        int length;
        int kept;
    } cases[] = {{0, 0}, {62, 62}, {63, 63}, {64, 63}, {200, 63}};
    for (const auto &c : cases) {
        TrayIcon icon;
        const QString tip = QString(c.length, QChar('x'));
        icon.Add(picture(Qt::green), tip);
        EXPECT_EQ(icon.Tip().size(), c.kept) << c.length;
        // With the tip at 62 characters, the appended "y" makes 63 and fits. At 63 or more, the
        // "y" falls past the limit and is cut.
        icon.Modify(tip + "y");
        EXPECT_EQ(icon.Tip(), tip.left(c.kept) + (c.length < 63 ? "y" : "")) << c.length;
    }
}

TEST(TrayIcon, MouseReportsBecomeSignalsAndTheMenuIsKept) {
    TrayIcon icon;
    QMenu menu;
    icon.setMenu(&menu);
    EXPECT_EQ(icon.menu(), &menu);
    icon.Add(picture(Qt::red), "tip");
    QSignalSpy clicks(&icon, &TrayIcon::clicked), doubles(&icon, &TrayIcon::doubleClicked),
        context(&icon, &TrayIcon::contextRequested);
    // DoubleClick emits doubleClicked, LeftClick emits clicked and RightClick emits
    // contextRequested; MiddleClick adds to none of the three counts.
    icon.Activate(TrayIcon::DoubleClick);
    icon.Activate(TrayIcon::LeftClick);
    icon.Activate(TrayIcon::DoubleClick);
    icon.Activate(TrayIcon::RightClick);
    icon.Activate(TrayIcon::MiddleClick);
    EXPECT_EQ(doubles.count(), 2);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(context.count(), 1);
}

} // namespace
