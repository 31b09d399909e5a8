/*
 * Makes the two arrow buttons, forwards their clicks as the control's events, and splits its
 * height between them on each resize.
 */
#include "platform/updown.h"

#include <QToolButton>

namespace platform {

UpDown::UpDown(QWidget *parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
    }
    connect(up_, &QToolButton::clicked, this, &UpDown::UpClick);
    connect(down_, &QToolButton::clicked, this, &UpDown::DownClick);
}

void UpDown::resizeEvent(QResizeEvent *) {
    // An odd height gives the down arrow the extra pixel: 21 gives up 10, down 11.
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

} // namespace platform
