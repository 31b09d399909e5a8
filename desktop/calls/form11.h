// The meter-pulse window: for the call list in front, the pulses and costs
// of its charged calls per outgoing line, and the costs again for another
// price per pulse. It counts while it opens (ShowWindow), before it is shown:
// the stored prices are summed per line by SQL over the list's own
// condition on the list's own call database, in one state of the file (the
// list's reading job, desktop/calls/callview.h; a busy list is refused with
// message 190), and only the charged calls
// without a stored price are priced (desktop/callmodel/meter.h), under the
// progress window, whose button stops the count and the window with it.
// The price of one pulse is the number the box shows: the tariff's price
// with two decimals, or what the user typed. A price that is no number above
// 0 within the range of money, or whose costs leave that range, is refused
// with a message.
#pragma once

#include "desktop/callmodel/meter.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

namespace kolvex {

class MainWindow;

class Form11 : public QDialog {
    Q_OBJECT
public:
    explicit Form11(MainWindow *mainWindow, QWidget *parent = nullptr);

    // Opens the window over the main window's active child, modal; returns
    // when it closes (at once when the count was stopped). Another child
    // than a call list in front (the interactive view): message 139 says
    // that a call list is counted, and the window does not open.
    static void ShowWindow(MainWindow *mainWindow);

    QLabel *Label1, *Label2, *Label3, *Label4;
    QLineEdit *Text1;        // the price of one pulse
    QPushButton *Command2;   // its caption is its state
    QTableWidget *Grid1;     // line, pulses, cost

    void Form_Load();
    void Form_Activate();
    void Command2_Click();
    void Text1_Change();
    void Text1_LostFocus();

    // The closing flag: the count was stopped while the window opened.
    bool Zatvori() const { return closeWhenDone_; }
    // The lines as counted (and costed again), row by row.
    const std::vector<LinePulses> &Linii() const { return linii_; }
    // The price the next computation uses: the box's number; 0 when it
    // holds none.
    double Cena() const;

    // The caption of the first state (nothing computed yet).
    static const QString Start;

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The language font on the labels and the button.
    void applyLanguageFont();
    void countCalls();         // the count over the active list
    void fillGrid();
    bool rowPrice(double cena);  // false (and the message) for a price that cannot be used
    void messageForPrice();      // the price message; the focus back to the box

    QPointer<MainWindow> main_;
    QString message135_, message136_;
    bool closeWhenDone_ = false;
    bool computed_ = false;    // the count has run (the grid holds its lines)
    bool message_ = false;     // a message of the window is open
    std::vector<LinePulses> linii_;
};

} // namespace kolvex
