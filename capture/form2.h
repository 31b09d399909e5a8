// The capture service's about window (Form2): the product picture and four
// labels. Not modal; a click on it, or its losing the focus, closes it.
#pragma once

#include <QLabel>
#include <QWidget>

namespace sentrel {

class Form2 : public QWidget {
    Q_OBJECT
public:
    explicit Form2(QWidget *parent = nullptr);

    QLabel *Image2; // the product picture
    QLabel *Label1, *Label2, *Label3, *Label4;

    void Form_Load();
    void Form_Click();
    void Form_Deactivate();
    void Image2_Click();
    void Label1_Click();
    void Label2_Click();
    void Label3_Click();
    void Label4_Click();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
};

} // namespace sentrel
