// The capture service's about window: its texts and font, and every way it
// closes.
#include "capture/form2.h"
#include "windows_fixture.h"

#include <QPointer>
#include <QTest>

using namespace sentrel;

namespace {

// Adds nothing to the fixture; the own name only groups these tests under About.
class About : public windows_fixture::CaptureWindows {};

// The font globals are set before the window is built, so the labels are expected to take that
// family, size and weight at construction.
TEST_F(About, ShowsItsTextsInTheLanguageFont) {
    Font_Ime = "DejaVu Serif";
    Font_Golemina = 13;
    Font_Bold = false;
    Form2 w;
    EXPECT_EQ(w.Label1->text(), msg(31) + "\n" + msg(32));
    EXPECT_EQ(w.Label2->text(), msg(33));
    EXPECT_EQ(w.Label3->text(), msg(34) + "\n" + msg(35) + "\n" + msg(36));
    EXPECT_EQ(w.Label4->text(), msg(37));
    for (QLabel *l : {w.Label1, w.Label2, w.Label3, w.Label4}) {
        EXPECT_EQ(l->font().family(), "DejaVu Serif");
        EXPECT_EQ(l->font().pointSize(), 13);
        EXPECT_FALSE(l->font().bold());
    }
    // The window is expected to have no title bar.
    EXPECT_FALSE(w.windowFlags() & Qt::WindowTitleHint);
    EXPECT_FALSE(w.Image2->pixmap().isNull());
}

TEST_F(About, AnyClickOrLosingTheFocusClosesIt) {
    // Seven ways: a click near the lower left corner, on the image, on each of the four labels,
    // and a deactivation event sent straight to the window.
    const std::function<void(Form2 *)> ways[] = {
        [](Form2 *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, w->height() - 2)); },
        [](Form2 *w) { QTest::mouseClick(w->Image2, Qt::LeftButton); },
        [](Form2 *w) { QTest::mouseClick(w->Label1, Qt::LeftButton); },
        [](Form2 *w) { QTest::mouseClick(w->Label2, Qt::LeftButton); },
        [](Form2 *w) { QTest::mouseClick(w->Label3, Qt::LeftButton); },
        [](Form2 *w) { QTest::mouseClick(w->Label4, Qt::LeftButton); },
        [](Form2 *w) {
            QEvent lost(QEvent::WindowDeactivate);
            QCoreApplication::sendEvent(w, &lost);
        },
    };
    int i = 0;
    for (const auto &way : ways) {
        // QPointer turns null when the window is deleted, so the check below sees whether closing
        // destroyed it.
        QPointer<Form2> w = new Form2;
        w->show();
        way(w);
        settle();
        EXPECT_FALSE(w) << "way " << i++;
        // Deleting through a null pointer does nothing; this only removes a window that stayed
        // open.
        delete w.data();
    }
}

} // namespace
