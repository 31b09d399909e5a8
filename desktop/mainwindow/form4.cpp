/*
 * Shows the frameless splash between the login and the main window. Form_Load fills the notice
 * labels and starts a 500 ms timer whose ticks are counted in ticks_. On a tick from the 3rd to
 * the 10th, and only once the start-up has finished, the timer shows the main window a single
 * time. The main window's first activation calls Form_Unload through state().Splash, and so does a
 * deactivation once the main window is shown. Form_Unload stops the timer, hides the splash and
 * defers its deletion, and unloaded_ makes any later tick or unload do nothing.
 */
#include "desktop/mainwindow/form4.h"

#include "desktop/mainwindow/mdiforma.h"
#include "desktop/shell/pictures.h"
#include "desktop/state.h"
#include "platform/forms.h"
#include "shared/catalogue.h"
#include "shared/state.h"

#include <QEvent>
#include <QPointer>

namespace kolvex {

Form4::Form4(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Form4"));
    setFixedSize(platform::twips(5550), platform::twips(5580));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    Image2 = new QLabel(this);
    platform::Place(Image2, 0, 0, 5550, 3480);
    Image2->setPixmap(ProductPicture(Image2->width(), Image2->height()));
    Label1 = new QLabel(this);
    platform::Place(Label1, 150, 3570, 5385, 465);
    Label2 = new QLabel(this);
    platform::Place(Label2, 150, 4140, 5385, 255);
    Label3 = new QLabel(this);
    platform::Place(Label3, 150, 4500, 5385, 675);
    Label4 = new QLabel(this);
    platform::Place(Label4, 150, 5250, 5385, 255);
    Timer1 = new QTimer(this);
    // At 500 ms per tick, the 181st tick, which ends the program, comes about 90.5 s after the
    // start.
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, platform::EventProcedure("Form4_Timer1_Timer", this, &Form4::Timer1_Timer));
}

void Form4::Form_Load() {
    FillNoticeLabels(Label1, Label2, Label3, Label4);
    ticks_ = 0;
    shown_ = false;
    platform::CentreOnScreen(this);
    Timer1->start();
}

void Form4::Timer1_Timer() {
    if (unloaded_) return;
    // The check runs before the increment, so tick n sees ticks_ = n − 1. For example, the 3rd
    // tick sees 2 and passes; the 11th sees 10 and is too late.
    if (!shown_ && ticks_ > 1 && ticks_ < 10 && state().Startuvanje_Zavrseno) {
        // The main window's load and first activation run inside this call
        // and unload the splash; the object stays until the tick returns.
        QPointer<Form4> self(this);
        MDIForma::ShowWindow();
        // If the splash was destroyed during the call, none of its members is touched.
        if (!self) return;
        shown_ = true;
    }
    ++ticks_;
    if (ticks_ > 180) platform::EndProgram();
}

void Form4::Form_Deactivate() {
    // A deactivation before the main window has been shown leaves the splash up.
    if (shown_) Form_Unload();
}

void Form4::Form_Unload() {
    // Both deactivation and the main window's activation may call this; only the first call acts.
    if (unloaded_) return;
    unloaded_ = true;
    Timer1->stop();
    hide();
    deleteLater();
}

bool Form4::event(QEvent *e) {
    // Keys and clicks on the splash do nothing.
    switch (e->type()) {
    case QEvent::WindowDeactivate:
    case QEvent::FocusOut:
        Form_Deactivate();
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // Consumed here, so these events never reach the base QWidget handler.
        return true;
    default:
        break;
    }
    return QWidget::event(e);
}

Form4 *Form4::ShowWindow() {
    auto *splash = new Form4;
    // Kept in the shared state so the main window's first activation can unload it.
    state().Splash = splash;
    splash->Form_Load();
    splash->show();
    return splash;
}

} // namespace kolvex
