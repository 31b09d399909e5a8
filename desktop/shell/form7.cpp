/*
 * Shows a frameless, modal about window with a white background, the product picture and four
 * notice labels. A left or right mouse release anywhere on it closes it with result 0, while every
 * key press is swallowed.
 */
#include "desktop/shell/form7.h"

#include "desktop/shell/pictures.h"
#include "platform/forms.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace kolvex {

Form7::Form7(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Form7"));
    setModal(true);
    setFixedSize(platform::twips(5550), platform::twips(6345));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    Image2 = new QLabel(this);
    platform::Place(Image2, 0, 0, 5550, 3480);
    // The picture is sized to the label after Place has set the label's geometry.
    Image2->setPixmap(ProductPicture(Image2->width(), Image2->height()));
    // One under another, as wide as the splash window's.
    Label1 = new QLabel(this);
    platform::Place(Label1, 150, 3660, 5385, 465);
    Label2 = new QLabel(this);
    platform::Place(Label2, 150, 4320, 5385, 255);
    Label3 = new QLabel(this);
    platform::Place(Label3, 150, 4800, 5385, 675);
    Label4 = new QLabel(this);
    platform::Place(Label4, 150, 5760, 5385, 255);
    // Clicks on the picture and the labels reach the window.
    for (QLabel *l : {Image2, Label1, Label2, Label3, Label4}) l->setTextInteractionFlags(Qt::NoTextInteraction);
}

void Form7::Form_Load() {
    FillNoticeLabels(Label1, Label2, Label3, Label4);
    platform::CentreOnScreen(this);
}

void Form7::Form_Click() { done(0); }

void Form7::mouseReleaseEvent(QMouseEvent *e) {
    // Releases of the middle or other mouse buttons do nothing.
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) Form_Click();
}

// Accepting each key here keeps Enter and other keys from reaching the dialog's default handling.
void Form7::keyPressEvent(QKeyEvent *e) { e->accept(); }

} // namespace kolvex
