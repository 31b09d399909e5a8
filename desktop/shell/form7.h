// The about window: the product picture and notice; any click on it closes
// it, keys do not.
#pragma once

#include <QDialog>
#include <QLabel>

namespace kolvex {

class Form7 : public QDialog {
    Q_OBJECT
public:
    explicit Form7(QWidget *parent = nullptr);

    QLabel *Image2, *Label1, *Label2, *Label3, *Label4;

    void Form_Load();
    void Form_Click();

    void reject() override {} // Esc leaves it open

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

} // namespace kolvex
