// The real service started on an X server whose desktop has no
// notification area (ctest's sentrel_on_x runs this suite on Xvfb under
// openbox, which has none; on any other platform it skips): its window
// stays shown after the start, not minimised, so the user sees that it
// runs.
#include "sentrel_fixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QProcess>
#include <QRect>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// How long a state is waited for at most: a bound for a machine whose every
// core is busy, not a pace (each wait ends as soon as its state holds).
constexpr int kStateMs = 60000;

class SentrelOnX : public sentrel_fixture::Sentrel {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (ctest's sentrel_on_x runs these on one)";
        Sentrel::SetUp();
    }
    // What a command prints, "" when it fails.
    static QString output(const QString &program, const QStringList &args) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(kStateMs) || p.exitCode() != 0) return QString();
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }
};

TEST_F(SentrelOnX, WithoutANotificationAreaTheWindowStaysOpenAfterTheStart) {
    fixture::Pty pty;
    ASSERT_GE(pty.master, 0);
    link(pty);
    start(0, QStringLiteral("xcb"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logHas("PBX_Connected = "); }, kStateMs)) << pf.readFile("LOG.TXT").constData();
    // The window, once the manager manages it.
    QString window;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QStringList windows =
            output("xdotool", {"search", "--onlyvisible", "--pid", QString::number(service.processId())})
                .split('\n', Qt::SkipEmptyParts);
        window = windows.size() == 1 ? windows[0] : QString();
        return !window.isEmpty() && output("xprop", {"-id", window, "WM_STATE"}).contains("Normal");
    }, kStateMs)) << "no visible window of the service that the manager manages";
    // The start hides the window on the third tick of its timer where a
    // notification area would take it. Each tick writes the time into the
    // window, so its picture changes with every tick: four changes (the
    // first may be the window's first paint) are three ticks at least.
    QImage last;
    int changes = 0;
    QElapsedTimer since;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (since.isValid() && !since.hasExpired(100)) return false;
        since.start();
        const QImage now = QGuiApplication::primaryScreen()->grabWindow(WId(window.toULongLong(nullptr, 0))).toImage();
        if (!now.isNull() && now != last) {
            ++changes;
            last = now;
        }
        return changes >= 4;
    }, kStateMs)) << changes << " changes of the window";
    ASSERT_EQ(service.state(), QProcess::Running);
    EXPECT_TRUE(output("xwininfo", {"-id", window}).contains("Map State: IsViewable"));
    const QString state = output("xprop", {"-id", window, "_NET_WM_STATE", "WM_STATE"});
    EXPECT_FALSE(state.contains("_NET_WM_STATE_HIDDEN")) << state.toStdString();
    EXPECT_FALSE(state.contains("Iconic")) << state.toStdString();
    EXPECT_TRUE(state.contains("Normal")) << state.toStdString();
}

// The terminal opened as a user opens it where there is no notification
// area: Alt+T in the service's window, the master login typed into the
// terminal's login, Enter. On a screen of 1024x768 the terminal opens
// whole, its frame within the screen, in its middle.
TEST_F(SentrelOnX, TheTerminalOpensWholeOnTheScreen) {
    fixture::Pty pty;
    ASSERT_GE(pty.master, 0);
    link(pty);
    pf.writeMaster("galin", "Rosvita");
    start(0, QStringLiteral("xcb"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logHas("PBX_Connected = "); }, kStateMs)) << pf.readFile("LOG.TXT").constData();
    // A window of the service by its title, once the manager manages it.
    auto managed = [&](const QString &title) {
        QString window;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QStringList windows = output("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(service.processId()),
                                                           "--name", title})
                                            .split('\n', Qt::SkipEmptyParts);
            window = windows.size() == 1 ? windows[0] : QString();
            return !window.isEmpty() && output("xprop", {"-id", window, "WM_STATE"}).contains("Normal");
        }, kStateMs)) << "no managed window \"" << title.toStdString() << '"';
        return window;
    };
    // Keys into a window once the manager has made it the active one.
    auto keysInto = [&](const QString &window, const QStringList &keys) {
        ASSERT_TRUE(QTest::qWaitFor([&] {
            if (output("xdotool", {"getactivewindow"}).trimmed() == window) return true;
            output("xdotool", {"windowactivate", window});
            return false;
        }, kStateMs)) << "the window did not become active";
        ASSERT_EQ(QProcess::execute("xdotool", QStringList{"key"} + keys), 0);
    };
    const QString main = managed("Sentrel - ");
    ASSERT_FALSE(main.isEmpty());
    keysInto(main, {"alt+t"});
    const QString login = managed("Terminal login");
    ASSERT_FALSE(login.isEmpty());
    QStringList typed;
    for (QChar c : QStringLiteral("galin")) typed << QString(c);
    typed << "Tab";
    for (QChar c : QStringLiteral("Rosvita")) typed << QString(c);
    typed << "Return";
    keysInto(login, typed);
    const QString terminal = managed("Orvel Kolvex Sentrel Terminal");
    ASSERT_FALSE(terminal.isEmpty());
    // The frame: the window's place on the screen and the manager's
    // decoration around it.
    QRect frame;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QString info = output("xwininfo", {"-id", terminal});
        const QStringList extents = output("xprop", {"-id", terminal, "_NET_FRAME_EXTENTS"})
                                        .section('=', 1)
                                        .split(',', Qt::SkipEmptyParts);
        auto value = [&](const char *name) {
            const int at = int(info.indexOf(QLatin1String(name)));
            return at < 0 ? -1 : info.mid(at + int(qstrlen(name))).section('\n', 0, 0).trimmed().toInt();
        };
        if (extents.size() != 4) return false;
        const int left = extents[0].trimmed().toInt(), right = extents[1].trimmed().toInt();
        const int top = extents[2].trimmed().toInt(), bottom = extents[3].trimmed().toInt();
        const int x = value("Absolute upper-left X:"), y = value("Absolute upper-left Y:");
        frame = QRect(x - left, y - top, value("Width:") + left + right, value("Height:") + top + bottom);
        return x >= 0 && y >= 0;
    }, kStateMs));
    // Whole, in the middle of the screen (as the suite's windows open), not
    // wherever the manager found room beside the service's window.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1024, 768));
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x' << frame.height();
    const QPoint off = frame.center() - screen.center();
    EXPECT_LE(std::abs(off.x()), 30) << frame.x() << ',' << frame.y();
    EXPECT_LE(std::abs(off.y()), 30) << frame.x() << ',' << frame.y();
}

} // namespace
