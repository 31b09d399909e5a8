// Test main: a QApplication on the offscreen platform, a fixed locale and
// time zone, and an end-of-program hook that throws instead of exiting.
//
// Settings: whatever Qt or a program writes as a user's setting (the file
// dialogs' history in QtProject.conf, for one) goes into a temporary folder
// of this run, removed at its end, never into the user's own: the XDG
// configuration, data and state folders point there, for the test program
// and every program it starts.
//
// Prompts: a message box or dialog that no script answers fails the test at
// once (it is answered OK / cancelled so nothing waits), and so does a
// scripted responder asked for an answer it does not have or left with
// answers nobody asked for. A test program built with
// SUITE_LENIENT_PROMPTS only counts those surprises, as before.
#include "common/fixture.h"
#include "platform/forms.h"
#include "platform/program.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>
#include <utility>
#include <gtest/gtest.h>

namespace {

#ifdef SUITE_LENIENT_PROMPTS
constexpr bool kStrictPrompts = false;
#else
constexpr bool kStrictPrompts = true;
#endif

platform::Answer unscripted(const platform::Prompt &p) {
    if (kStrictPrompts)
        ADD_FAILURE() << "A prompt no test answers: \"" << p.text.toStdString() << "\" (title \""
                      << p.title.toStdString() << "\")";
    return p.kind == platform::Prompt::MessageBox ? platform::Answer::Button(platform::vbOK)
                                                  : platform::Answer::Cancel();
}

// Every test starts from the programs' first state.
class StateResetter : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { fixture::ResetStates(); }
};

} // namespace

int main(int argc, char **argv) {
    // A test program that another started (a death test's child, which ends
    // without removing anything) keeps to its parent's folder.
    std::optional<QTemporaryDir> settings;
    QString folder = qEnvironmentVariable("SUITE_SETTINGS_FOLDER");
    if (!QFileInfo(folder).isDir()) {
        settings.emplace(QDir::tempPath() + QStringLiteral("/suite-settings-XXXXXX"));
        if (!settings->isValid()) {
            fprintf(stderr, "No folder for the tests' settings could be made in %s\n", qPrintable(QDir::tempPath()));
            return 1;
        }
        folder = settings->path();
        qputenv("SUITE_SETTINGS_FOLDER", folder.toLocal8Bit());
    }
    const std::pair<const char *, const char *> kinds[] = {
        {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"}, {"XDG_STATE_HOME", "/state"}};
    for (const auto &[variable, kind] : kinds) qputenv(variable, (folder + QLatin1String(kind)).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("TZ", "UTC");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    platform::MapWindowFonts(); // as every program does at its start
    QApplication app(argc, argv);
    platform::SetAppTitle("TestProgram");
    platform::SetEndHook([](int code) { throw platform::ProgramEnded{code}; });
    platform::SetResponder(unscripted);
    if (kStrictPrompts)
        platform::ScriptedResponder::SetFaultHandler(
            [](const QString &fault) { ADD_FAILURE() << fault.toStdString(); });
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new StateResetter);
    return RUN_ALL_TESTS();
}
