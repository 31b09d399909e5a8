/*
 * Shows one of three pictures chosen by Show and turns Qt mouse events into signals carrying a
 * button sum, a shift state and twip positions. A left or right press is held in down_ until that
 * button is released, and a release of it inside the widget emits Click after MouseUp.
 */
#include "desktop/shell/picturebutton.h"

#include "platform/forms.h"
#include "platform/keys.h"

#include <QMouseEvent>

namespace kolvex {

PictureButton::PictureButton(const QString &name, const QPixmap &normal, const QPixmap &raised, const QPixmap &pressed,
                             QWidget *parent)
    : QLabel(parent), holders_{normal, raised, pressed} {
    setObjectName(name);
    setMouseTracking(true);
    setAlignment(Qt::AlignCenter);
    Show(Normal);
}

void PictureButton::Show(Look look) {
    look_ = look;
    setPixmap(holders_[look]);
}

int PictureButton::WidthTw() const { return platform::toTwips(width()); }
int PictureButton::HeightTw() const { return platform::toTwips(height()); }

int PictureButton::ButtonSum(Qt::MouseButtons buttons) {
    // Each button adds its own bit, so left and right held together give 1 + 2 = 3.
    return (buttons & Qt::LeftButton ? 1 : 0) + (buttons & Qt::RightButton ? 2 : 0) + (buttons & Qt::MiddleButton ? 4 : 0);
}

void PictureButton::mouseMoveEvent(QMouseEvent *e) {
    const QPoint p = e->position().toPoint();
    emit MouseMove(ButtonSum(e->buttons()), platform::ShiftState(e->modifiers()), platform::toTwips(p.x()), platform::toTwips(p.y()));
}

void PictureButton::mousePressEvent(QMouseEvent *e) {
    const QPoint p = e->position().toPoint();
    // Only the first left or right press while none is pending counts, so a middle press never
    // leads to Click.
    if (down_ == Qt::NoButton && (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)) down_ = e->button();
    emit MouseDown(ButtonSum(e->button()), platform::ShiftState(e->modifiers()), platform::toTwips(p.x()), platform::toTwips(p.y()));
}

void PictureButton::mouseReleaseEvent(QMouseEvent *e) {
    const QPoint p = e->position().toPoint();
    // Read before down_ is cleared: a release outside rect() still clears it but emits no Click.
    const bool click = e->button() == down_ && rect().contains(p);
    if (e->button() == down_) down_ = Qt::NoButton;
    emit MouseUp(ButtonSum(e->button()), platform::ShiftState(e->modifiers()), platform::toTwips(p.x()), platform::toTwips(p.y()));
    if (click) emit Click();
}

} // namespace kolvex
