/*
 * Draws the handle as the style's horizontal splitter and turns a left-button drag into Moved
 * signals; the press records in grip_ the offset that each move subtracts.
 */
#include "platform/splithandle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace platform {

SplitHandle::SplitHandle(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::SplitHCursor);
    setFocusPolicy(Qt::NoFocus);
}

void SplitHandle::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    option.state |= QStyle::State_Horizontal;
    style()->drawControl(QStyle::CE_Splitter, &option, &painter, this);
}

void SplitHandle::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) grip_ = event->position().toPoint().x();
}

void SplitHandle::mouseMoveEvent(QMouseEvent *event) {
    // Keeps the grip under the mouse: a handle taken 3 pixels in, with the pointer at parent x
    // 203, gives Moved(200).
    if (event->buttons() & Qt::LeftButton) emit Moved(mapToParent(event->position().toPoint()).x() - grip_);
}

} // namespace platform
