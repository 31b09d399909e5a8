// The limit editor: a modal dialog over the table Limit of the call
// database. A read-only grid lists every limit; the fields beside it show the
// current one: its period (a fixed start typed in the date and time fields,
// or the current hour, day, month, quarter, half-year or year), its source
// kind and source, and its amount. Add and Change open the fields for a new
// or the current limit; Save writes them, Cancel shows the stored values
// again; Delete removes the current limit at once. The window tells its
// modes apart by its buttons' captions.
//
// The window keeps the call database it read from and writes there; the
// fixed start is built from the fields' values (never from regional text),
// and the amount is read as the box shows it and stored as an exact Currency.
//
// Other programs may add, change and delete limits while the window is open.
// A save of a change and a delete find the limit shown by its number in the
// table as stored then: one no longer stored is error 3167, one whose values
// differ from those the window showed is error 3197; nothing is written and
// the window shows what is stored. The record set is read again after each
// save and delete.
#pragma once

#include "platform/boundgrid.h"
#include "platform/dao.h"

#include <QDialog>
#include <QDateTime>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class UpDown;
}

namespace kolvex {

class EntryFields;

class Limit_Edit : public QDialog {
    Q_OBJECT
public:
    explicit Limit_Edit(QWidget *parent = nullptr);
    ~Limit_Edit() override;

    platform::DataControl *Data1, *Data2;
    platform::DBGrid *DBGrid1;
    QLabel *Label1, *Label7, *Label8, *Label9, *Label10, *Label11, *Label12, *Label13, *Label17, *Label18;
    QRadioButton *Option1, *Option2;
    QLineEdit *TextDataD1, *TextDataM1, *TextDataY1, *TextVremeH1, *TextVremeM1, *TextVremeS1;
    QLineEdit *TextDataBack1, *TextVremeBack1, *TextDataSeparator1, *TextDataSeparator2, *TextVremeSeparator1,
        *TextVremeSeparator2;
    platform::UpDown *UpDown1, *UpDown3;
    QComboBox *Combo1, *Combo2;
    QLineEdit *Text4, *Text5;
    QPushButton *Command1, *Command2, *Command3, *OKButton;

    // The record set every save and delete goes through, and whether the
    // pending save adds a row.
    dao::Recordset Tabela_Limit;
    bool Nov_Zapis = false;
    QString SQL_Prikaz;

    // Puts Tabela_Limit on the limit shown, read again from the table: error
    // 3167 when it is no longer stored (or none is shown), 3197 when its
    // values are no longer those the window showed.
    void FindShownLimit();
    // The number of the limit shown, -1 when none is.
    qint64 ShownLimit() const { return shown_; }

    // Events.
    void Form_Load();
    void Form_Activate();
    void Data1_Reposition();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void OKButton_Click();
    void Option1_Click();
    void Option2_Click();
    void Label17_Click();
    void Label18_Click();
    void Combo2_Click();
    void Text4_Click() { Selektiraj_Tekst(Text4); }
    void Text5_Click() { Selektiraj_Tekst(Text5); }

    // The window's own procedures.
    void Namesti_Koloni();
    void Otkluci_Polinja();
    void Zakluci_Polinja();
    // False when the fields were refused (a message told why); the row is
    // then not written and the fields stay open.
    bool Zacuvaj_Limit();

    // The date and time fields.
    void Proveri_Opseg(QLineEdit *fieldText, short min, short max);
    static void Selektiraj_Tekst(QLineEdit *fieldText);
    void Namali_Vrednost();
    void Zgolemi_Vrednost();

    // The fixed start the six fields give: each value rounded halves to
    // even; a day past the month's end runs on into the next month.
    QDateTime FixedPeriodStart() const;

    // The database the window read from and writes to.
    dao::Database CallDatabase() const { return baza_; }

    // The Tools command: a new window, shown modally; returns when it closed.
    static void ShowWindow(QWidget *mainWindow);

    // The close box and Esc close the window in every state; nothing is saved.
    void reject() override { done(Rejected); }

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void makeControls();
    // Runs the display query again and shows the limit with this number, or
    // the first one when it is not listed.
    void showDisplay(qint64 sifra = -1);
    void byButtons(bool edit);
    bool saves() const;
    void fieldsEnabled(bool enabled);
    // Reads Tabela_Limit again and notes the database's data version then.
    void requeryLimits();

    EntryFields *fields_;
    dao::Database baza_;
    QString jazik_; // the name column of Limit_Tip_na_Izvor for the current language
    bool activated_ = false;
    // The limit the fields show: its number and the values the window read.
    qint64 shown_ = -1;
    QVariantList shownValues_;
    qint64 read_ = -1; // the data version when Tabela_Limit was read
};

} // namespace kolvex
