// The key preview of a window, with keys delivered as a window system
// delivers them (to the top-level window, which hands them to the focused
// control): the window's procedures see each key before the control, also
// in a control made after the preview (a cell editor), a procedure takes a
// key with the code 0, Delete stays with a control that edits text,
// KeyPress gets the characters typed, a key held gives one KeyUp, and of
// two windows one inside the other the inner one has its keys.
#include "platform/keypreview.h"
#include "platform/keys.h"

#include "common/windowkeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {

using platform::KeyPreview;

// What a control was offered: "press <key>", "release <key>".
class Recorder : public QObject {
public:
    explicit Recorder(QStringList &log) : log_(log) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            auto *k = static_cast<QKeyEvent *>(e);
            log_ << QString(e->type() == QEvent::KeyPress ? "press %1" : "release %1").arg(k->key(), 0, 16);
        }
        return false;
    }

private:
    QStringList &log_;
};

// A window with a preview that logs what its procedures get, and controls.
struct Window {
    std::unique_ptr<QWidget> w{new QWidget};
    QStringList log;
    Recorder recorder{log};
    KeyPreview *preview = new KeyPreview(w.get());
    QLineEdit *box = new QLineEdit(w.get());
    QLineEdit *readOnly = new QLineEdit(w.get());
    QPushButton *button = new QPushButton(QStringLiteral("OK"), w.get());
    QTableWidget *grid = new QTableWidget(1, 1, w.get());
    QSpinBox *spin = new QSpinBox(w.get());
    QComboBox *editable = new QComboBox(w.get()), *list = new QComboBox(w.get());
    QPlainTextEdit *text = new QPlainTextEdit(w.get()), *readOnlyText = new QPlainTextEdit(w.get());

    Window() {
        auto *layout = new QVBoxLayout(w.get());
        for (QWidget *c : std::initializer_list<QWidget *>{box, readOnly, button, grid, spin, editable, list, text, readOnlyText})
            layout->addWidget(c);
        readOnly->setReadOnly(true);
        readOnlyText->setReadOnly(true);
        editable->setEditable(true);
        editable->addItem(QStringLiteral("one"));
        list->addItem(QStringLiteral("one"));
        grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("cell")));
        preview->KeyDown = [this](int &code, int shift) { log << QString("down %1 %2").arg(code).arg(shift); };
        preview->KeyUp = [this](int &code, int shift) { log << QString("up %1 %2").arg(code).arg(shift); };
        preview->KeyPress = [this](int &ascii) { log << QString("char %1").arg(ascii); };
        w->show();
    }
    // The cell editor the grid opens, which did not exist when the preview
    // was made, with the focus.
    QWidget *cellEditor() {
        grid->setCurrentCell(0, 0);
        grid->editItem(grid->item(0, 0));
        QWidget *editor = grid->indexWidget(grid->model()->index(0, 0));
        EXPECT_TRUE(editor);
        return editor;
    }
    void record(QWidget *control) { control->installEventFilter(&recorder); }
};

TEST(KeyPreview, TheWindowSeesEachKeyBeforeTheFocusedControlWhichThenGetsIt) {
    Window win;
    const QString f5 = QString::number(Qt::Key_F5, 16);
    const QStringList seen = {"down 116 0", "press " + f5, "up 116 0", "release " + f5};
    const struct {
        const char *name;
        std::function<QWidget *()> control;
    } controls[] = {
        {"text box", [&] { return win.box; }},
        {"button", [&] { return win.button; }},
        {"cell editor made later", [&] { return win.cellEditor(); }},
        {"the window itself", [&] { return win.w.get(); }},
    };
    for (const auto &c : controls) {
        SCOPED_TRACE(c.name);
        QWidget *control = c.control();
        win.record(control);
        win.log.clear();
        windowkeys::Click(control, Qt::Key_F5);
        EXPECT_EQ(win.log, seen);
        control->removeEventFilter(&win.recorder);
    }
    // Shift and Ctrl as the shift state; keys without a code reach no
    // procedure but the control.
    win.record(win.button);
    win.log.clear();
    windowkeys::Click(win.button, Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(win.log.contains("down 116 3"));
    EXPECT_TRUE(win.log.contains("up 116 3"));
    win.log.clear();
    windowkeys::Click(win.button, Qt::Key_F17);
    const QString f17 = QString::number(Qt::Key_F17, 16);
    EXPECT_EQ(win.log, QStringList({"press " + f17, "release " + f17}));
}

TEST(KeyPreview, AProcedureTakesAKeyWithTheCodeZero) {
    Window win;
    win.record(win.box);
    win.preview->KeyDown = [&](int &code, int) {
        win.log << QString("down %1").arg(code);
        if (code == platform::vbKeyF5) code = 0;
    };
    win.preview->KeyPress = [&](int &ascii) {
        win.log << QString("char %1").arg(ascii);
        if (ascii == 'x') ascii = 0;
    };
    win.preview->KeyUp = [&](int &code, int) {
        win.log << QString("up %1").arg(code);
        code = 0;
    };
    windowkeys::Click(win.box, Qt::Key_F5);
    EXPECT_EQ(win.log, QStringList({"down 116", "up 116"}));
    win.log.clear();
    windowkeys::Type(win.box, "xy");
    const QString y = QString::number(Qt::Key_Y, 16);
    EXPECT_EQ(win.log, QStringList({"down 88", "char 120", "up 88", "down 89", "char 121", "press " + y, "up 89"}));
    EXPECT_EQ(win.box->text(), "y");
}

// Delete edits the text of a control that edits text, in every window: the
// window's procedures do not get it there. Elsewhere they do, and every
// other key (F2 too) reaches them in a text box as well.
TEST(KeyPreview, DeleteStaysWithAControlThatEditsText) {
    Window win;
    const struct {
        const char *name;
        std::function<QWidget *()> control;
        bool editsText;
    } controls[] = {
        {"text box", [&] { return win.box; }, true},
        {"read-only text box", [&] { return win.readOnly; }, false},
        {"cell editor", [&] { return win.cellEditor(); }, true},
        {"spin box", [&] { return win.spin; }, true},
        {"editable combo box", [&] { return win.editable; }, true},
        {"combo box", [&] { return win.list; }, false},
        {"text area", [&] { return win.text; }, true},
        {"read-only text area", [&] { return win.readOnlyText; }, false},
        {"button", [&] { return win.button; }, false},
        {"grid", [&] { return win.grid; }, false},
    };
    win.box->setText(QStringLiteral("abc"));
    win.box->setCursorPosition(0);
    for (const auto &c : controls) {
        SCOPED_TRACE(c.name);
        QWidget *control = c.control();
        win.log.clear();
        windowkeys::Click(control, Qt::Key_Delete);
        windowkeys::ClickFocused(control, Qt::Key_F2);
        QStringList seen;
        if (!c.editsText) seen << "down 46 0" << "up 46 0";
        seen << "down 113 0" << "up 113 0";
        EXPECT_EQ(win.log, seen);
    }
    EXPECT_EQ(win.box->text(), "bc");
}

TEST(KeyPreview, KeyPressGetsTheCharactersTyped) {
    Window win;
    win.preview->KeyDown = nullptr;
    win.preview->KeyUp = nullptr;
    win.readOnlyText->setTabChangesFocus(true);
    const struct {
        Qt::Key key;
        QStringList got;
    } keys[] = {
        {Qt::Key_A, {"char 97"}},      {Qt::Key_Return, {"char 13"}}, {Qt::Key_Backspace, {"char 8"}},
        {Qt::Key_Escape, {"char 27"}}, {Qt::Key_Space, {"char 32"}},  {Qt::Key_Delete, {}},
        {Qt::Key_F5, {}},              {Qt::Key_Left, {}},            {Qt::Key_Tab, {}},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(QKeySequence(k.key).toString().toStdString());
        win.log.clear();
        windowkeys::Click(win.readOnlyText, k.key);
        EXPECT_EQ(win.log, k.got);
    }
    // Tab still moves the focus.
    EXPECT_NE(win.w->focusWidget(), win.readOnlyText);
}

// A key held down: the window system repeats its press (each repeat after a
// release marked as one); KeyDown comes each time, KeyUp once, at the end.
TEST(KeyPreview, AKeyHeldGivesOneKeyUp) {
    Window win;
    win.box->setFocus();
    QWindow *window = win.w->windowHandle();
    qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, QString(), false, 1);
    for (int i = 0; i < 3; ++i) {
        qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier, QString(), true, 1);
        qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, QString(), true, 1);
    }
    qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier, QString(), false, 1);
    QApplication::processEvents();
    EXPECT_EQ(win.log, QStringList({"down 116 0", "down 116 0", "down 116 0", "down 116 0", "up 116 0"}));
}

TEST(KeyPreview, TheInnermostWindowWithAPreviewHasTheKeys) {
    Window outer;
    auto *inner = new QWidget(outer.w.get());
    auto *innerBox = new QLineEdit(inner);
    inner->show();
    QStringList innerLog;
    auto *innerPreview = new KeyPreview(inner);
    innerPreview->KeyUp = [&](int &code, int) { innerLog << QString("up %1").arg(code); };
    EXPECT_EQ(KeyPreview::Of(innerBox), innerPreview);
    EXPECT_EQ(KeyPreview::Of(outer.box), outer.preview);
    windowkeys::Click(innerBox, Qt::Key_F5);
    EXPECT_EQ(innerLog, QStringList({"up 116"}));
    EXPECT_TRUE(outer.log.isEmpty());
    windowkeys::Click(outer.box, Qt::Key_F5);
    EXPECT_EQ(innerLog.size(), 1);
    EXPECT_EQ(outer.log, QStringList({"down 116 0", "up 116 0"}));
    // A window gone takes its preview with it.
    delete inner;
    EXPECT_EQ(KeyPreview::Of(outer.box), outer.preview);
}

// A procedure that ends its window: the key goes no further, and the
// program goes on.
TEST(KeyPreview, AProcedureThatEndsItsWindow) {
    auto *top = new QWidget;
    auto *child = new QWidget(top);
    auto *box = new QLineEdit(child);
    (new QVBoxLayout(top))->addWidget(child);
    auto *preview = new KeyPreview(child);
    preview->KeyDown = [child](int &, int) { delete child; };
    top->show();
    QPointer<QWidget> gone(child);
    windowkeys::Click(box, Qt::Key_F5);
    EXPECT_FALSE(gone);
    windowkeys::ClickFocused(top, Qt::Key_F5);
    delete top;
}

} // namespace
