// A label made clickable: the buttons it answers, the click kept from the
// controls under it, errors reported under the procedure's name, and a
// handler that closes the window the label is on.
#include "desktop/common/labelclick.h"
#include "platform/errors.h"
#include "platform/forms.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Counts the releases that reach it from its children.
class Frame : public QWidget {
public:
    int releases = 0;

protected:
    void mouseReleaseEvent(QMouseEvent *) override { ++releases; }
};

TEST(LabelClick, RunsForItsButtonsOnlyAndKeepsTheClickFromTheControlsUnderIt) {
    struct Case {
        Qt::MouseButtons buttons;
        Qt::MouseButton pressed;
        bool runs;
    } cases[] = {
        {Qt::LeftButton, Qt::LeftButton, true},
        {Qt::LeftButton, Qt::RightButton, false},
        {Qt::LeftButton | Qt::RightButton, Qt::RightButton, true},
        {Qt::LeftButton | Qt::RightButton, Qt::MiddleButton, false},
        {Qt::AllButtons, Qt::MiddleButton, true},
    };
    for (const Case &c : cases) {
        Frame frame;
        auto *label = new QLabel(QStringLiteral("caption"), &frame);
        int runs = 0;
        kolvex::OnLabelClick(label, QStringLiteral("Form_Label1_Click"), [&] { ++runs; }, c.buttons);
        QTest::mouseClick(label, c.pressed);
        EXPECT_EQ(runs, c.runs ? 1 : 0) << int(c.buttons) << " " << int(c.pressed);
        EXPECT_EQ(frame.releases, c.runs ? 0 : 1) << int(c.buttons) << " " << int(c.pressed);
    }
}

TEST(LabelClick, ReportsAnErrorUnderTheProcedureAndAHandlerMayCloseItsWindow) {
    auto *frame = new QWidget;
    auto *label = new QLabel(QStringLiteral("caption"), frame);
    kolvex::OnLabelClick(label, QStringLiteral("Form_Label1_Click"), [] { platform::Raise(platform::errOverflow); });
    platform::ScriptedResponder ui;
    ui.thenOk();
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(ui.texts(), QStringList({"Form_Label1_Click. Error number 6. Overflow"}));

    QPointer<QWidget> window(frame);
    QPointer<QLabel> other = new QLabel(QStringLiteral("close"), frame);
    kolvex::OnLabelClick(other, QStringLiteral("Form_Label2_Click"), [frame] { delete frame; });
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_FALSE(window);
}

} // namespace
