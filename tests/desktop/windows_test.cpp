// Where the desktop's windows open and whether their texts fit: the main
// window and the search form over it, the dialogs centred on the screen,
// the recording periods at their design size, the options' captions in both
// languages and in one font, and the call list's columns wide enough for
// their text.
#include "desktop/calls/form3.h"
#include "desktop/common/form14.h"
#include "desktop/shell/form6.h"
#include "desktop/shell/form7.h"
#include "desktop/shell/form8.h"
#include "desktop/shell/form_opcii.h"
#include "calllist_fixture.h"
#include "shell_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using kolvex::MDIForma;

namespace {

QRect freeArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Centred, within two frames' widths: a window not shown yet has no frame
// to measure, and a main window opened maximised takes its maximised frame
// only after it is shown.
void expectCentredOver(const QRect &window, const QRect &area) {
    EXPECT_LE(std::abs(window.center().x() - area.center().x()), 4) << window.x() << " in " << area.x();
    EXPECT_LE(std::abs(window.center().y() - area.center().y()), 4) << window.y() << " in " << area.y();
}

bool configureLanguage(const QString &language) {
    const bool ok = kvshared::Snimi("language", kvshared::encode(language), kvshared::state().Pateka_INI,
                                    kvshared::KeyForm::Scrambled);
    kvshared::Definiraj_Jazik();
    return ok;
}

class Windows : public shell_fixture::Shell {};

TEST_F(Windows, MainWindowCentredAndEverySearchFormCentredOverIt) {
    QRect first;
    MDIForma *g = shell_fixture::ShowMainWindow(5, [&](kolvex::Form3 *f) {
        first = f->frameGeometry();
        f->Command2_Click();
    });
    // Its design size as far as the screen allows with its frame, in the
    // middle of it.
    const QSize frame = g->frameGeometry().size() - g->size();
    EXPECT_EQ(g->size(), QSize(platform::twips(MDIForma::kWidth), platform::twips(MDIForma::kHeight))
                             .boundedTo(freeArea().size() - frame));
    EXPECT_TRUE(freeArea().contains(g->frameGeometry()));
    expectCentredOver(g->frameGeometry(), freeArea());
    ASSERT_FALSE(first.isNull()) << "no search form after the first activation";
    EXPECT_GE(first.width(), platform::twips(7560));
    EXPECT_GE(first.height(), platform::twips(6270));
    expectCentredOver(first, g->frameGeometry());

    // The search command after the main window moved: over it again, also
    // where the main window reaches off the screen.
    for (const QPoint at : {QPoint(37, 41), QPoint(-200, 300)}) {
        g->move(at);
        QRect later;
        {
            shell_fixture::SearchForms answer([&](kolvex::Form3 *f) {
                later = f->frameGeometry();
                f->Command2_Click();
            });
            g->meniPregledRazgovori_Click();
        }
        ASSERT_FALSE(later.isNull());
        expectCentredOver(later, g->frameGeometry());
    }
}

TEST_F(Windows, DialogsCentredOnTheScreen) {
    struct Case {
        const char *name;
        std::function<QWidget *()> open;
    };
    const Case cases[] = {
        {"Form7", [] { auto *w = new kolvex::Form7; w->Form_Load(); return w; }},
        {"Form8", [] { auto *w = new kolvex::Form8; w->Form_Load(); return w; }},
        {"Form14", [] { auto *w = new kolvex::Form14; w->Form_Load(); return w; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> w(c.open());
        expectCentredOver(w->geometry(), freeArea());
    }
}

TEST_F(Windows, RecordingPeriodsOpenAtTheirDesignSize) {
    dao::Database db = calls();
    db.Execute("INSERT INTO Periodi_na_snimanje VALUES ('2026-01-01', '08:00:00', '2026-01-01', '17:00:00')");
    db.Close();
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    g->meniPregledPeriodi_Click();
    QApplication::processEvents();
    kolvex::Form6 *f = kolvex::Form6::Opened();
    ASSERT_TRUE(f);
    auto *pane = qobject_cast<QMdiSubWindow *>(f->parentWidget());
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->isVisible());
    // The window's own area is its design size, its frame around it.
    EXPECT_EQ(f->size(), QSize(platform::twips(6600), platform::twips(3600)));
    EXPECT_GT(pane->height(), f->height());
    // Its grid follows the layout rule from the window's outer size.
    EXPECT_NEAR(platform::toTwips(f->DBGrid1->width()), platform::toTwips(pane->width()) - 135, 15);
    g->MdiArea->closeAllSubWindows();
}

// Every caption of the options dialog fits its control, no caption runs
// into the box beside it, and every text shows in the language font, in
// either language.
TEST_F(Windows, OptionsCaptionsFitInOneFontInBothLanguages) {
    addUser("administrator", "x", 5);
    kolvex::state().Tekoven_Korisnik = "administrator";
    for (const QString language : {"Makedonski", "English"}) {
        SCOPED_TRACE(language.toStdString());
        ASSERT_TRUE(configureLanguage(language));
        kolvex::Form_Opcii o;
        o.Form_Load();
        for (QLabel *l : o.findChildren<QLabel *>()) {
            if (l->text().isEmpty() || l->wordWrap()) continue;
            SCOPED_TRACE(l->objectName().toStdString() + " \"" + l->text().toStdString() + '"');
            EXPECT_GE(l->width(), l->sizeHint().width());
            const QRect frame = l->parentWidget()->rect();
            EXPECT_LE(l->geometry().right(), frame.right());
        }
        for (QAbstractButton *b : o.findChildren<QAbstractButton *>()) {
            if (b->text().isEmpty()) continue;
            SCOPED_TRACE(b->objectName().toStdString() + " \"" + b->text().toStdString() + '"');
            EXPECT_GE(b->width(), b->sizeHint().width());
        }
        for (const auto &[label, box] : {std::pair{o.Label8, static_cast<QWidget *>(o.Text3)},
                                         std::pair{o.Label9, static_cast<QWidget *>(o.Text4)}}) {
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_LT(label->geometry().right(), box->geometry().left());
            EXPECT_LE(box->geometry().right(), label->parentWidget()->width());
        }
        EXPECT_LT(o.Text4->geometry().right(), o.UpDown1Up->geometry().left());
        EXPECT_LT(o.UpDown1Up->geometry().right(), o.Label10->geometry().left());
        // One font, the language's, on the general page as on the column page:
        // its captions and its boxes alike.
        QFont languageFont = o.font();
        languageFont.setFamily(kvshared::state().Font_Ime);
        languageFont.setPointSize(kvshared::state().Font_Golemina);
        const QFontInfo expected(languageFont);
        QStringList texts;
        for (QFrame *page : {o.Frame1[1], o.Frame1[2]})
            for (QWidget *w : page->findChildren<QWidget *>()) {
                const auto *l = qobject_cast<QLabel *>(w);
                const bool text = (l && !l->text().isEmpty()) || qobject_cast<QLineEdit *>(w) ||
                                  qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QListWidget *>(w) ||
                                  (qobject_cast<QPushButton *>(w) && !static_cast<QPushButton *>(w)->text().isEmpty());
                if (!text) continue;
                const QFontInfo shown(w->font());
                if (shown.family() != expected.family() || shown.pointSize() != expected.pointSize())
                    texts << QStringLiteral("%1 \"%2\": %3 %4")
                                 .arg(w->metaObject()->className(), l ? l->text() : w->objectName(), shown.family())
                                 .arg(shown.pointSize());
            }
        EXPECT_EQ(texts, QStringList()) << expected.family().toStdString() << ' ' << expected.pointSize();
    }
}

class CallListColumns : public calllist_fixture::CallList {};

// With every column shown, a list filling the main window at its design size
// gives the time column room for its whole text: the cell's text margins
// and grid line beside the widest time and the heading.
TEST_F(CallListColumns, TimeColumnShowsItsWholeTextWithEveryColumn) {
    for (const QString language : {"Makedonski", "English"}) {
        SCOPED_TRACE(language.toStdString());
        ASSERT_TRUE(configureLanguage(language));
        kvshared::Snimi("View", "0", kvshared::state().Pateka_INI);
        g->resize(platform::twips(MDIForma::kWidth), platform::twips(MDIForma::kHeight));
        QApplication::processEvents();
        QPointer<kolvex::Form2> f = all();
        ASSERT_TRUE(f);
        ASSERT_EQ(f->Koloni_na_Formata.size(), 16);
        ASSERT_EQ(f->Koloni_na_Formata[1].Expression, "Razgovori.Vreme");
        const int widthValue = f->DBGrid1->columnWidth(1);
        const int margin = f->DBGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, f->DBGrid1) + 1;
        const QFontMetrics cells(f->DBGrid1->font());
        QAbstractItemModel *m = f->DBGrid1->model();
        ASSERT_GT(m->rowCount(), 0);
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString text = m->index(r, 1).data().toString();
            SCOPED_TRACE(text.toStdString());
            ASSERT_FALSE(text.isEmpty());
            EXPECT_GE(widthValue, cells.horizontalAdvance(text) + 2 * margin + 1);
        }
        // The widest time a list can hold.
        EXPECT_GE(widthValue, cells.horizontalAdvance(QStringLiteral("23:59:58")) + 2 * margin + 1);
        const QHeaderView *h = f->DBGrid1->horizontalHeader();
        const int title = QFontMetrics(h->font()).horizontalAdvance(m->headerData(1, Qt::Horizontal).toString());
        EXPECT_GE(widthValue, title + 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h));
        f->Frame()->close();
    }
}

} // namespace
