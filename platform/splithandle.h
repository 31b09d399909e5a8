// The handle between two controls side by side (a tree and a grid) that a
// person drags to move the edge between them.
#pragma once

#include <QWidget>

namespace platform {

// As a splitter's handle: Moved gets the left edge the handle is dragged
// to, in its parent's pixels.
class SplitHandle : public QWidget {
    Q_OBJECT
public:
    explicit SplitHandle(QWidget *parent = nullptr);
    // Its width in twips, and the least a drag leaves the grid beside.
    static constexpr int WidthTwips = 90;
    static constexpr int LeastBesideTwips = 1500;

signals:
    void Moved(int left);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int grip_ = 0; // where in the handle the mouse took it
};

} // namespace platform
