/*
 * Lays out a group of fields and drives how they behave. MakeFieldGroup places a background box,
 * then three fields with a separator between each pair from left to right in twips, and a disabled
 * spinner to the right. EntryFields keeps a list of fields and sends each field's text change to
 * the range rule. It sends a spinner's clicks to a step of whichever listed field has the window's
 * focus, and it filters each field's focus, key and mouse events itself. A spinner click therefore
 * changes nothing unless one of the listed fields holds the focus.
 */
#include "desktop/common/datetimefields.h"

#include "platform/format.h"
#include "platform/forms.h"
#include "platform/updown.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <algorithm>
#include <numeric>

namespace kolvex {

QLineEdit *DisplayBox(QWidget *parent, const QString &text, bool frame) {
    auto *box = new QLineEdit(text, parent);
    box->setFrame(frame);
    box->setReadOnly(true);
    // The box is disabled and takes no focus so it cannot be entered; the palette below keeps it
    // from looking greyed.
    box->setEnabled(false);
    box->setFocusPolicy(Qt::NoFocus);
    box->setAlignment(Qt::AlignCenter);
    QPalette p = box->palette();
    // The disabled colours are set to the active ones; without these two lines the box would draw
    // in grey.
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Active, QPalette::Base));
    p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
    box->setPalette(p);
    return box;
}

FieldGroup MakeFieldGroup(QWidget *parent, int left, int top, std::array<int, 3> widths, const QString &separator,
                          const QString &initial) {
    constexpr int margin = 45, height = 345;
    FieldGroup g;
    g.back = DisplayBox(parent, QString(), true);
    // A separator as wide as its sign needs, at least the design's 105 twips.
    for (QLineEdit *&s : g.separators) s = DisplayBox(parent, separator, false);
    const int separatorWidth =
        std::max(105, platform::toTwips(platform::WidthForText(g.separators[0], separator)));
    // With widths of 300, 300 and 600 and separators of 105, the background is 1200 + 210 + 210 =
    // 1620 twips wide.
    const int backWidth = std::accumulate(widths.begin(), widths.end(), 0) + 2 * separatorWidth + 210;
    platform::Place(g.back, left, top, backWidth, height);
    // The fields are inset by the margin at the top and the bottom, which gives a height of 345 -
    // 90 = 255.
    const int fieldTop = top + margin, fieldHeight = height - 2 * margin;
    int x = left + margin;
    for (int i = 0; i < 3; ++i) {
        auto *f = new QLineEdit(initial, parent);
        f->setFrame(false);
        f->setAlignment(Qt::AlignCenter);
        platform::Place(f, x, fieldTop, widths[i], fieldHeight);
        g.fields[i] = f;
        x += widths[i];
        if (i < 2) {
            // The separator is raised above its siblings so that the fields placed next to it do
            // not cover it.
            g.separators[i]->raise();
            platform::Place(g.separators[i], x, fieldTop, separatorWidth, fieldHeight);
            x += separatorWidth;
        }
    }
    g.spinner = new platform::UpDown(parent);
    platform::Place(g.spinner, left + backWidth + 15, top, 255, height);
    g.spinner->setEnabled(false);
    return g;
}

EntryFields::EntryFields(QWidget *window, const QString &procedurePrefix)
    : QObject(window), window_(window), prefix_(procedurePrefix) {}

void EntryFields::Add(const Field &f) {
    fields_.push_back(f);
    QLineEdit *fieldText = f.fieldText;
    // min and max are copied into the handler by value, so the handler does not depend on f
    // outliving this call.
    const short min = f.min, max = f.max;
    fieldText->setReadOnly(f.stepsOnly);
    connect(fieldText, &QLineEdit::textChanged, this,
            platform::EventProcedure(prefix_ + fieldText->objectName() + "_Change",
                                     [fieldText, min, max] { Proveri_Opseg(fieldText, min, max); }));
    fieldText->installEventFilter(this);
    // The three fields of a group share one spinner; connecting it again would step the field once
    // for each connection.
    if (std::find(spinners_.begin(), spinners_.end(), f.spinner) != spinners_.end()) return;
    spinners_.push_back(f.spinner);
    connect(f.spinner, &platform::UpDown::UpClick, this,
            platform::EventProcedure(prefix_ + f.spinner->objectName() + "_UpClick", this, &EntryFields::Zgolemi_Vrednost));
    connect(f.spinner, &platform::UpDown::DownClick, this,
            platform::EventProcedure(prefix_ + f.spinner->objectName() + "_DownClick", this, &EntryFields::Namali_Vrednost));
}

void EntryFields::Proveri_Opseg(QLineEdit *fieldText, short min, short max) {
    if (!fieldText->isEnabled()) return;
    // With a min of 1 and a max of 31, "32" becomes "1" and "0" becomes "31". The setText call
    // fires the change handler again, but the new text is in range, so that second pass changes
    // nothing.
    if (ValueOf(fieldText) > max) fieldText->setText(QString::number(min));
    if (ValueOf(fieldText) < min) fieldText->setText(QString::number(max));
}

void EntryFields::Selektiraj_Tekst(QLineEdit *fieldText) { fieldText->setSelection(0, int(fieldText->text().size())); }

double EntryFields::ValueOf(const QLineEdit *fieldText) { return platform::Val(fieldText->text()); }

void EntryFields::step(int by) {
    // The window's focus widget decides which field is stepped; when no listed field has the
    // focus, nothing happens. For example, "09" stepped up is written as 10.
    if (const Field *f = field(window_->focusWidget())) f->fieldText->setText(platform::PlainNumber(ValueOf(f->fieldText) + by));
}

void EntryFields::Namali_Vrednost() { step(-1); }
void EntryFields::Zgolemi_Vrednost() { step(+1); }

void EntryFields::DisableSpinners() {
    for (platform::UpDown *u : spinners_) u->setEnabled(false);
}

// The field is found by the widget's pointer, with a linear search through the list.
const EntryFields::Field *EntryFields::field(const QObject *o) const {
    for (const Field &f : fields_)
        if (f.fieldText == o) return &f;
    return nullptr;
}

bool EntryFields::eventFilter(QObject *o, QEvent *e) {
    const Field *p = field(o);
    if (!p) return QObject::eventFilter(o, e);
    QLineEdit *f = p->fieldText;
    switch (e->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // The window coming and going, or a popup, moves no focus.
        const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
        // Activation and popups are ignored, so the spinner and the selection stay as they were
        // when the window loses or regains the focus.
        if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason) break;
        if (e->type() == QEvent::FocusIn) {
            p->spinner->setEnabled(true);
            Selektiraj_Tekst(f);
        } else {
            // "7" becomes "07", and an empty text becomes "0".
            if (p->leadingZero && f->text().size() < 2) f->setText(QLatin1Char('0') + f->text());
            p->spinner->setEnabled(false);
        }
        break;
    }
    case QEvent::KeyPress: {
        // Up and Down step the field whatever Shift, Ctrl and Alt say; the
        // key does nothing more.
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The field is stepped only while it has the focus, but the key is swallowed either
            // way.
            if (f->hasFocus())
                platform::RunEventProcedure(prefix_ + f->objectName() + "_KeyDown",
                                            [&] { step(key == Qt::Key_Up ? +1 : -1); });
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A click selects the whole text: no cursor placed, no drag.
        if (!f->hasFocus()) f->setFocus(Qt::MouseFocusReason);
        // Press and double click are swallowed so that the line edit places no cursor; the release
        // that follows selects the whole text.
        return true;
    case QEvent::MouseMove: return true;
    case QEvent::MouseButtonRelease:
        Selektiraj_Tekst(f);
        return true;
    default: break;
    }
    return QObject::eventFilter(o, e);
}

} // namespace kolvex
