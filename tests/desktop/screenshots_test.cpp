// Pictures of the shell's windows in both languages, for a person to look
// at: written only when KOLVEX_SHOTS names a folder.
#include "desktop/shell/form10.h"
#include "desktop/shell/form7.h"
#include "shell_fixture.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QMenu>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

class Screenshots : public shell_fixture::Shell {};

TEST_F(Screenshots, EveryShellWindowInBothLanguages) {
    const QString dir = qEnvironmentVariable("KOLVEX_SHOTS");
    if (dir.isEmpty()) GTEST_SKIP() << "KOLVEX_SHOTS is not set";
    QDir().mkpath(dir);
    for (const QString language : {"Makedonski", "English"}) {
        ASSERT_TRUE(kvshared::Snimi("language", kvshared::encode(language), kvshared::state().Pateka_INI,
                                    kvshared::KeyForm::Scrambled));
        kolvex::state().reset();
        auto save = [&](QWidget *w, const QString &name) {
            EXPECT_TRUE(w->grab().save(dir + '/' + name + '-' + language + ".png")) << name.toStdString();
        };
        {
            kolvex::Form10 login;
            login.Form_Load();
            login.Text16->setText("operator");
            login.Text1->setText("secret");
            save(&login, "Form10");
        }
        kolvex::Form4 *splash = kolvex::Form4::Prikazi();
        splash->Timer1->stop();
        save(splash, "Form4");
        kolvex::state().Nivo_na_Korisnik = 5;
        kolvex::MDIForma *g = kolvex::MDIForma::Prikazi();
        g->resize(900, 600);
        g->SlikaPrint->setEnabled(true);
        g->Slika_MouseMove(g->slikaOpen, 0, 0, 30, 30);
        QApplication::processEvents();
        save(g, "MDIForma");
        // The main window with each menu open beside it.
        for (QAction *title : {g->meniDatoteka, g->meniPregled, g->meniPomos}) {
            QMenu *menu = title->menu<QMenu *>();
            menu->popup(g->mapToGlobal(QPoint(10, 30)));
            QApplication::processEvents();
            const QPixmap base = g->grab(), open = menu->grab();
            QPixmap both(base.width(), std::max(base.height(), open.height() + 30));
            both.fill(Qt::darkGray);
            QPainter p(&both);
            p.drawPixmap(0, 0, base);
            const QRect bar = g->menuBar()->actionGeometry(title);
            p.drawPixmap(bar.left() + 200, g->menuBar()->geometry().bottom() + 1, open);
            p.end();
            menu->hide();
            EXPECT_TRUE(both.save(dir + "/MDIForma-" + title->objectName() + '-' + language + ".png"));
        }
        kolvex::Form7 about;
        about.Form_Load();
        save(&about, "Form7");
        delete g;
    }
}

} // namespace
