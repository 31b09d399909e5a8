// Looking at every window of a program on the screen the test runs on (an
// offscreen screen of 1024x768, 1280x800 or 1440x900 from a configuration
// file): each window's layout faults, less those a table expects, fail the
// test; on request each window is saved as a picture.
#pragma once

#include "common/layout_check.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace every_window {

inline const char *const kLanguages[] = {"Makedonski", "English"};

// The screen the test runs on as "1024x768"; empty when it is smaller than
// the smallest size people use (the plain offscreen screen).
inline QString ScreenName() {
    const QScreen *s = QGuiApplication::primaryScreen();
    if (!s || s->size().width() < 1024 || s->size().height() < 768) return {};
    return QStringLiteral("%1x%2").arg(s->size().width()).arg(s->size().height());
}

class Looker {
public:
    // `shotsVariable` names the environment variable that, set to a folder,
    // asks for the pictures, each named by the program, screen, window and
    // language.
    Looker(const QString &program, const char *shotsVariable)
        : program_(program), screen_(ScreenName()), shots_(qEnvironmentVariable(shotsVariable)) {
        if (!shots_.isEmpty()) QDir().mkpath(shots_);
    }

    void setLanguage(const QString &language) { language_ = language; }

    // Looks at a shown window and at every page of its tabs: each fault
    // fails the test; the pictures are saved when asked for.
    void look(QWidget *w, const QString &name) {
        ASSERT_TRUE(w) << name.toStdString();
        lookAtPage(w, name);
        for (QTabBar *tabs : w->findChildren<QTabBar *>()) {
            if (!tabs->isVisible()) continue;
            const int first = tabs->currentIndex();
            for (int page = 0; page < tabs->count(); ++page) {
                if (page == first || !tabs->isTabEnabled(page)) continue;
                tabs->setCurrentIndex(page);
                const QString bar = tabs->objectName().isEmpty() ? QString() : tabs->objectName() + '-';
                lookAtPage(w, name + '-' + bar + "page" + QString::number(page + 1));
            }
            tabs->setCurrentIndex(first);
        }
    }

    int looked = 0;

private:
    QString program_, screen_, shots_, language_;

    void lookAtPage(QWidget *w, const QString &name) {
        QApplication::processEvents();
        ++looked;
        for (const QString &f : layout_check::Faults(w))
            ADD_FAILURE() << screen_.toStdString() << ' ' << language_.toStdString() << ' ' << name.toStdString()
                          << ": " << f.toStdString();
        if (!shots_.isEmpty()) {
            EXPECT_TRUE(w->grab().save(shots_ + '/' + program_ + '-' + screen_ + '-' + name + '-' + language_ + ".png"));
        }
    }
};

} // namespace every_window

// Skips a test on a screen smaller than the sizes people use.
#define EVERY_WINDOW_NEEDS_SCREEN()                                                                                    \
    if (every_window::ScreenName().isEmpty())                                                                          \
    GTEST_SKIP() << "runs on screens of 1024x768 and more (the CTest entries give them)"
