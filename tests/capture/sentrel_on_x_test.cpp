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
#include <QTest>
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

} // namespace
