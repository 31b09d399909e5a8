// A tool button made of pictures: it shows one of three (normal, raised,
// pressed) and reports the mouse as the window's procedures take it (the
// buttons held as a sum, 1 left, 2 right, 4 middle; positions in twips).
// Which picture shows when is the main window's rule; the button only holds
// the pictures and passes the events on.
#pragma once

#include <QLabel>
#include <QPixmap>

namespace kolvex {

class PictureButton : public QLabel {
    Q_OBJECT
public:
    enum Look { Normal, Raised, Pressed };

    PictureButton(const QString &name, const QPixmap &normal, const QPixmap &raised, const QPixmap &pressed,
                  QWidget *parent);

    // The three picture holders; they never change.
    const QPixmap &Holder(Look look) const { return holders_[look]; }
    // Takes over the picture of one of its holders.
    void Show(Look look);
    Look look() const { return look_; }

    // Width and height in twips.
    int WidthTw() const;
    int HeightTw() const;

    // The mouse-button state as a sum (1 left, 2 right, 4 middle).
    static int ButtonSum(Qt::MouseButtons buttons);

signals:
    void MouseMove(int button, int shift, int x, int y);
    void MouseDown(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    void Click();

protected:
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QPixmap holders_[3];
    Look look_ = Normal;
    Qt::MouseButton down_ = Qt::NoButton; // the button of a press that may become a click
};

} // namespace kolvex
