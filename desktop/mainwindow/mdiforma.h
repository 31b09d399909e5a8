// The desktop application's main window: the multiple-document frame with
// the menu, the tool-button strip, the seven-panel status bar and the child
// windows. Its load sets the menu texts, finds the call database, puts its
// path into the caption and applies the menu rights; the children switch
// its members through the child-window states table (childstates.h).
#pragma once

#include "desktop/mainwindow/childstates.h"
#include "desktop/shell/mainwindow.h"
#include "desktop/shell/picturebutton.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <functional>
#include <QStatusBar>
#include <memory>

class QMenu;
class QMdiSubWindow;

namespace platform {
class KeyboardLocks;
}

namespace kolvex {

class MDIForma : public MainWindow {
    Q_OBJECT
public:
    explicit MDIForma(QWidget *parent = nullptr);
    ~MDIForma() override;

    // The design size in twips (1440 x 900 pixels): wide enough that a call
    // list filling it shows every column's text, the 12-hour time with its
    // AM/PM included, when every column is shown.
    static constexpr int kWidth = 21600, kHeight = 13500;

    // Menu titles (their menus' actions) and items, named as the menu items.
    QAction *meniDatoteka, *meniDatotekaOtvori, *meniDatotekaLinija, *meniDatotekaIzlez;
    QAction *meniPregled, *meniPregledRazgovori, *meniPregledRazgovoriInteraktivno, *meniPregledLinija0,
        *meniPregledTrosoci, *meniPregledRecalculate, *meniPregledLinija, *meniPregledPecati, *meniPregledNajdi,
        *meniPregledLinija1, *meniPregledExport, *meniPregledLinija2, *meniPregledPeriodi;
    QAction *meniProzori, *meniProzoriKaskada, *meniProzoriSosedno;
    QAction *meniAlati, *meniAlatiLozinka, *meniAlatiLinija, *meniAlatiBrisenje, *meniAlatiLinija1, *meniAlatiLimit,
        *meniAlatiLimitProverka, *meniAlatiLimitPromena, *meniAlatiLinija2, *meniAlatiLokali, *meniAlatiTarifa,
        *meniAlatiTelefonskiBroevi, *meniAlatiKorisnickiKodovi, *meniAlatiIzlezniLinii, *meniAlatiLinija3,
        *meniAlatiProgramskiKorisnici, *meniAlatiLinija4, *meniAlatiOpcii;
    QAction *meniPomos, *meniPomosIndeks, *meniPomosLinija, *meniPomosZaprogramot;

    // The tool-button strip, its buttons, the empty strip below it.
    QWidget *Picture1, *Picture5;
    PictureButton *slikaNew, *slikaOpen, *SlikaPrint, *SlikaNewFolder, *SlikaBrisiFolder;

    QMdiArea *MdiArea;
    QStatusBar *StatusBar1;
    // Panels 1 to 7 of the status bar.
    QLabel *Panel(int index) const { return panels_.value(index - 1); }

    // The states the children switch.
    ChildStates States;

    // A menu item or menu title by its name (nullptr when there is none).
    QAction *Item(const QString &name) const;
    // Whether a menu item is in the menu: items whose window the program does
    // not have yet are left out.
    bool VoMeni(const QAction *item) const;

    // Events.
    void MDIForm_Load();
    void MDIForm_Activate();
    void MDIForm_Unload();
    void MDIForm_Terminate();

    // Commands.
    void meniDatotekaOtvori_Click();
    void meniDatotekaIzlez_Click();
    void meniPregledRazgovori_Click();
    void meniPregledPecati_Click();
    void meniPregledNajdi_Click();
    void meniPregledTrosoci_Click();
    void meniPregledRecalculate_Click();
    void meniPregledExport_Click();
    void meniProzoriKaskada_Click();
    void meniProzoriSosedno_Click();
    void meniPomosZaprogramot_Click();
    void meniPregledPeriodi_Click();
    void meniAlatiLozinka_Click();
    void meniAlatiLokali_Click();
    void meniAlatiLimitProverka_Click();
    void meniPregledRazgovoriInteraktivno_Click();
    void meniAlatiBrisenje_Click();
    void meniAlatiProgramskiKorisnici_Click();
    void meniAlatiLimitPromena_Click();
    void meniAlatiTarifa_Click();
    void meniAlatiKorisnickiKodovi_Click();
    void meniAlatiIzlezniLinii_Click();
    void meniAlatiOpcii_Click();
    void meniAlatiTelefonskiBroevi_Click();

    // The tool-button strip's events.
    void Picture1_MouseMove();
    void Slika_MouseMove(PictureButton *b, int button, int shift, int x, int y);
    void Slika_MouseDown(PictureButton *b);
    void Slika_MouseUp(PictureButton *b);
    void Slika_Click(PictureButton *b);
    QList<PictureButton *> Pictures() const;

    // Adds a child window to the frame (the child's own window procedures
    // switch the states as it becomes active and closes). Its frame goes
    // around its design size, as far as the area allows, at the next cascade
    // place inside the area; with fill, the frame takes the whole area.
    QMdiSubWindow *AddChildWindow(QWidget *child, bool fill = false);
    // Adds a loaded child, calls activate (reported as activateProcedure)
    // whenever its frame becomes active, shows it and makes it active.
    QMdiSubWindow *ShowChildWindow(QWidget *child, const QString &activateProcedure, std::function<void()> activate,
                                   bool fill = false);

    // The part of the frame the children show in (the MDI area's viewport,
    // in its own coordinates; empty before the window is laid out).
    QRect ChildArea() const;
    // A child's frame no larger than the area and inside it, so that its
    // title bar and close box can be reached: moved in, or with inPlace (the
    // area got smaller) shrunk where it stands while that leaves it half the
    // area or its own size, so that a cascade stays one. A maximised or
    // minimised child is left to the area.
    void FitChild(QMdiSubWindow *child, bool inPlace = false) const;

    // Creates, loads and shows the one main window; its first activation
    // runs before this returns.
    static MDIForma *ShowWindow();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    // The children's view of it (mainwindow.h).
    QLabel *DoStatusPanel(int index) const override { return Panel(index); }
    QMdiSubWindow *DoAddChild(QWidget *child, bool fill) override { return AddChildWindow(child, fill); }
    QMdiSubWindow *DoShowChild(QWidget *child, const QString &activateProcedure, std::function<void()> activate,
                               bool fill) override {
        return ShowChildWindow(child, activateProcedure, std::move(activate), fill);
    }
    QMdiSubWindow *DoActiveChild() const override { return MdiArea->activeSubWindow(); }
    QMdiSubWindow *DoCurrentChild() const override { return MdiArea->currentSubWindow(); }
    void DoBringToFront(QMdiSubWindow *child) override { MdiArea->setActiveSubWindow(child); }
    void DoChildActivated(ChildKind kind, const QStringList &statistics, const QObject *child) override {
        States.Activated(kind, statistics, child);
    }
    void DoChildClosed(ChildKind kind) override { States.Closed(kind); }

    void buildMenus();
    void buildToolStrip();
    void buildStatusBar();
    void showLocks();
    void fillWindowsMenu();
    void setCaption(const QString &path);
    // The index-th place of a cascade over the area.
    QPoint cascadePlace(const QMdiSubWindow *child, int index) const;

    QList<QLabel *> panels_;
    QList<QAction *> inMenu_;
    QList<QAction *> windowItems_; // the Windows menu's list of children
    std::unique_ptr<platform::KeyboardLocks> locks_;
};

} // namespace kolvex
