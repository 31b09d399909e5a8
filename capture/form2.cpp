/*
 * Builds the about window: a painted picture strip across the top and four centred, word-wrapped
 * labels filled from message texts 31 to 37 in the language font, made bold. A mouse release on
 * the window or on any of its five children closes it, and so does its losing activation. The
 * child releases arrive through the event filter, the window's own through mouseReleaseEvent. With
 * WA_DeleteOnClose set, each close also deletes the window.
 */
#include "capture/form2.h"

#include "capture/config.h"
#include "platform/forms.h"
#include "shared/catalogue.h"

#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace sentrel {

namespace {

// The product picture: a telephone handset beside the exchange it listens to.
QPixmap slika(int widthValue, int heightValue) {
    QPixmap p(widthValue, heightValue);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, widthValue, heightValue);
    background.setColorAt(0, QColor(16, 48, 96));
    background.setColorAt(1, QColor(40, 110, 170));
    g.fillRect(p.rect(), background);
    // The picture is centred on the middle of the width. For a 360 by 100 pixmap: h = 60, top = 20
    // and left = 120. The handset is a 30 by 60 box at x 120. The exchange is a 60 by 40 box at x
    // 160, y 40, overlapping the handset.
    const int h = heightValue * 3 / 5, top = (heightValue - h) / 2, left = widthValue / 2 - h;
    g.setPen(QPen(Qt::white, 2));
    g.setBrush(QColor(30, 30, 30));
    g.drawRoundedRect(left, top, h / 2, h, h / 5, h / 5);               // the handset
    g.setBrush(QColor(90, 90, 90));
    g.drawRoundedRect(left + h * 2 / 3, top + h / 3, h, h * 2 / 3, 4, 4); // the exchange
    g.setPen(QPen(QColor(120, 220, 120), 3));
    for (int i = 0; i < 3; ++i) g.drawPoint(left + h * 2 / 3 + h / 5 + i * h / 4, top + h / 2);
    return p;
}

} // namespace

Form2::Form2(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(platform::twips(5400), platform::twips(4140));

    Image2 = new QLabel(this);
    platform::Place(Image2, 0, 0, 5400, 1500);
    // The picture is painted at the label's placed size, so it must follow the Place call.
    Image2->setPixmap(slika(Image2->width(), Image2->height()));
    Label1 = new QLabel(this);
    platform::Place(Label1, 240, 1620, 4920, 600);
    Label2 = new QLabel(this);
    platform::Place(Label2, 240, 2280, 4920, 300);
    Label3 = new QLabel(this);
    platform::Place(Label3, 240, 2640, 4920, 900);
    Label4 = new QLabel(this);
    platform::Place(Label4, 240, 3600, 4920, 300);
    for (QLabel *l : {Label1, Label2, Label3, Label4}) {
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setWordWrap(true);
    }
    // The filter lets a release on any child reach this window's close handlers.
    for (QWidget *w : {static_cast<QWidget *>(Image2), static_cast<QWidget *>(Label1), static_cast<QWidget *>(Label2),
                       static_cast<QWidget *>(Label3), static_cast<QWidget *>(Label4)})
        w->installEventFilter(this);

    Form_Load();
}

void Form2::Form_Load() {
    // A line break where the caption has its carriage return.
    const QChar lineBreak(10);
    Label1->setText(Citaj_Poraka(31) + lineBreak + Citaj_Poraka(32));
    Label2->setText(Citaj_Poraka(33));
    Label3->setText(Citaj_Poraka(34) + lineBreak + Citaj_Poraka(35) + lineBreak + Citaj_Poraka(36));
    Label4->setText(Citaj_Poraka(37));
    kvshared::SetLanguageFont({Label1, Label2, Label3, Label4});
    kvshared::SetLanguageBold({Label1, Label2, Label3, Label4});
}

bool Form2::event(QEvent *e) {
    // The window closes as soon as it loses activation, and the event still goes on to the base
    // class.
    if (e->type() == QEvent::WindowDeactivate) Form_Deactivate();
    return QWidget::event(e);
}

bool Form2::eventFilter(QObject *watched, QEvent *e) {
    if (e->type() == QEvent::MouseButtonRelease) {
        if (watched == Image2) Image2_Click();
        else if (watched == Label1) Label1_Click();
        else if (watched == Label2) Label2_Click();
        else if (watched == Label3) Label3_Click();
        else if (watched == Label4) Label4_Click();
        // A release on any filtered child is consumed here, so it goes no further.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void Form2::mouseReleaseEvent(QMouseEvent *) { Form_Click(); }

void Form2::Form_Click() { close(); }
void Form2::Form_Deactivate() { close(); }
void Form2::Image2_Click() { close(); }
void Form2::Label1_Click() { close(); }
void Form2::Label2_Click() { close(); }
void Form2::Label3_Click() { close(); }
void Form2::Label4_Click() { close(); }

} // namespace sentrel
