// The real service started on an X server whose desktop has no
// notification area (ctest's sentrel_on_x runs this suite on Xvfb under
// openbox, which has none; on any other platform it skips): its window
// stays shown after the start, not minimised, so the user sees that it
// runs.
#include "sentrel_fixture.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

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
        if (!p.waitForFinished(10000) || p.exitCode() != 0) return QString();
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }
};

TEST_F(SentrelOnX, WithoutANotificationAreaTheWindowStaysOpenAfterTheStart) {
    fixture::Pty pty;
    ASSERT_GE(pty.master, 0);
    link(pty);
    start(0, QStringLiteral("xcb"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logHas("PBX_Connected = "); }, 20000)) << pf.readFile("LOG.TXT").constData();
    // The start hides the window after three ticks of its timer where a
    // notification area would take it; wait past them.
    QTest::qWait(5000);
    ASSERT_EQ(service.state(), QProcess::Running);
    const QStringList windows =
        output("xdotool", {"search", "--onlyvisible", "--pid", QString::number(service.processId())})
            .split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(windows.size(), 1) << "visible windows of the service";
    EXPECT_TRUE(output("xwininfo", {"-id", windows[0]}).contains("Map State: IsViewable"));
    const QString state = output("xprop", {"-id", windows[0], "_NET_WM_STATE", "WM_STATE"});
    EXPECT_FALSE(state.contains("_NET_WM_STATE_HIDDEN")) << state.toStdString();
    EXPECT_FALSE(state.contains("Iconic")) << state.toStdString();
    EXPECT_TRUE(state.contains("Normal")) << state.toStdString();
}

} // namespace
