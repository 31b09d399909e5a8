// A control widened for its text takes its neighbours, frames and window
// along: what stands to its right moves, a frame reaching past it grows, the
// window of fixed size grows and stays fixed.
#include "common/layout_check.h"
#include "platform/forms.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

template <class W> W *at(QWidget *parent, int x, int y, int width, int height) {
    auto *w = new W(parent);
    w->setGeometry(x, y, width, height);
    return w;
}

TEST(Widen, MovesWhatIsRightGrowsWhatSpansAndTheFixedWindow) {
    QWidget window;
    window.setFixedSize(400, 200);
    // Two frames side by side, one under both, a button at the right.
    auto *left = at<QFrame>(&window, 10, 10, 180, 60);
    auto *combo = at<QComboBox>(left, 10, 20, 160, 24);
    auto *right = at<QFrame>(&window, 200, 10, 190, 60);
    auto *box = at<QLineEdit>(right, 10, 20, 170, 24);
    auto *under = at<QFrame>(&window, 10, 80, 380, 60);
    at<QLineEdit>(under, 10, 20, 100, 24);
    auto *button = at<QPushButton>(&window, 300, 160, 90, 30);
    auto *below = at<QLineEdit>(&window, 10, 160, 200, 24); // starts in the combo's column

    platform::Widen(combo, 200);
    EXPECT_EQ(combo->geometry(), QRect(10, 20, 200, 24));
    EXPECT_EQ(left->geometry(), QRect(10, 10, 220, 60));
    EXPECT_EQ(right->geometry(), QRect(240, 10, 190, 60));
    EXPECT_EQ(box->geometry(), QRect(10, 20, 170, 24)); // inside its moved frame
    EXPECT_EQ(under->geometry(), QRect(10, 80, 420, 60));
    EXPECT_EQ(button->geometry(), QRect(340, 160, 90, 30));
    EXPECT_EQ(below->geometry(), QRect(10, 160, 240, 24));
    EXPECT_EQ(window.minimumSize(), QSize(440, 200));
    EXPECT_EQ(window.maximumSize(), QSize(440, 200));

    // Wide enough already: nothing moves.
    platform::Widen(box, 100);
    EXPECT_EQ(window.width(), 440);
}

// The widths asked for show the longest entry and a long price whole, by
// the layout checker's measure, where the design's widths cut them.
TEST(Widen, WidthsForEntriesAndTextShowThemWhole) {
    QWidget window;
    window.setGeometry(0, 0, 300, 100);
    auto *combo = at<QComboBox>(&window, 0, 0, 100, 24);
    combo->addItems({"short", "a much longer entry of the list"});
    combo->setCurrentIndex(1);
    auto *box = at<QLineEdit>(&window, 0, 30, 60, 24);
    box->setText("9876543.21");
    window.show();
    EXPECT_EQ(layout_check::Faults(&window).size(), 2);
    combo->resize(platform::WidthForItems(combo), combo->height());
    box->resize(platform::WidthForText(box, box->text()), box->height());
    EXPECT_EQ(layout_check::Faults(&window), QStringList());
}

} // namespace
