// The phone book: a child window that edits Telefonski_imenik of the main
// database in a grid, searches it by a part of the number or the name (on
// Find, or at every change of the search text), opens a call search preset
// to a double-clicked number, and prints the rows it shows. One window at a
// time; it keeps the main database open while it is open.
#pragma once

#include "desktop/common/printout.h"
#include "platform/boundgrid.h"
#include "platform/dao.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace kolvex {

class MainWindow;

class Imenik : public QWidget, public Printable {
    Q_OBJECT
    Q_INTERFACES(kolvex::Printable)
public:
    explicit Imenik(MainWindow *mainWindow = nullptr);
    ~Imenik() override;

    QFrame *Frame1;
    QLabel *Label1, *Label2, *Label3, *Label4;
    QLineEdit *Text1;
    QPushButton *Command1;
    QCheckBox *Check1;
    platform::DBGrid *DBGrid1;
    platform::DataControl *Data1;

    // The main database the window reads and writes.
    dao::Database CallDatabase() const { return baza_; }

    // False when the window gave up at a locked table (Cancel).
    bool Form_Load();
    void Form_Activate();
    void Form_Resize();
    // A key released in the window: F5 saves the cell being typed, then
    // reads the rows of the search again.
    void Form_KeyUp(int keyCode);

    // The search with the text of Text1: the rows whose number or name
    // matches it with Jet's wildcards, anywhere in the value.
    void Najdi_Zapisi();
    void Namesti_Data_Grid();
    // The rows the grid shows, printed as a list (View > Print).
    void Pecati();
    void Print() override { Pecati(); }

    void Command1_Click() { Najdi_Zapisi(); }
    void Check1_Click();
    void Label4_Click();
    void Text1_Change();
    void Text1_Click();
    void Text1_KeyEnter();
    void DBGrid1_DblClick();
    void DBGrid1_BeforeUpdate(int *cancel);

    // The search pattern for a typed text: the text anywhere in the value,
    // the text's own wildcards keeping their meaning.
    static QString SearchPattern(const QString &text);

    // The open window, if any.
    static Imenik *Opened();
    // The phone-book command: activates the open window, or opens one as a
    // child of the main window.
    static void ShowWindow(MainWindow *mainWindow);

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    dao::Recordset openSearch(const QString &text);
    QPointer<MainWindow> main_;
    dao::Database baza_;
    bool closed_ = false; // closed: a printout under way ends
};

} // namespace kolvex
