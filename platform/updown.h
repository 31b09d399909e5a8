// The up-down control: an up and a down arrow stacked in one box, with no
// field or value of its own. A click on an arrow only raises its event; the
// arrows never take the focus, so the field that had it keeps it.
#pragma once

#include <QWidget>

class QToolButton;

namespace platform {

class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget *parent = nullptr);
    QToolButton *UpArrow() const { return up_; }
    QToolButton *DownArrow() const { return down_; }

signals:
    void UpClick();
    void DownClick();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QToolButton *up_, *down_;
};

} // namespace platform
