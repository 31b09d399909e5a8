// The search form: the conditions of a call search, in groups that show
// while their box is ticked. Its view button builds the query (Izgradi_SQL)
// into a new call list window and shows that window. The main window shows
// one instance modally; a double click on a dialled number opens preset
// instances modeless.
//
// Every reaction runs synchronously inside the change that raised it: a box
// set from code runs its reaction before setChecked returns (toggled), a
// text set from code runs its change reaction before setText returns
// (textChanged); the class rules and the range wrap rely on that.
#pragma once

#include "desktop/callmodel/querybuilder.h"

#include <QDialog>
#include <QMetaType>
#include <QPointer>
#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class DataControl;
class DBCombo;
class UpDown;
} // namespace platform

Q_DECLARE_METATYPE(kolvex::ChosenExtension)

namespace kolvex {

class EntryFields;
class MainWindow;

class Form3 : public QDialog {
    Q_OBJECT
public:
    explicit Form3(QWidget *parent = nullptr);
    ~Form3() override;

    // The period frame and the group frames.
    QFrame *Frame1, *Frame2, *Frame3, *Frame4, *Frame5, *Frame6, *Frame7, *Frame8;
    // The group boxes (1, 2, 3, 10, 11, 12, 13) and the class boxes (4 to 9).
    QCheckBox *Check1, *Check2, *Check3, *Check4, *Check5, *Check6, *Check7, *Check8, *Check9, *Check10, *Check11,
        *Check12, *Check13;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10, *Label11,
        *Label12, *Label13, *Label14, *Label15, *Label16, *Label17, *Label18, *Label19, *Label20, *Label21, *Label22,
        *Label23, *Label24;
    QDateEdit *Data_Start1, *Data_End1;
    QLineEdit *TextVremeH1, *TextVremeM1, *TextVremeS1, *TextVremeH2, *TextVremeM2, *TextVremeS2;
    QLineEdit *TextTraenjeH1, *TextTraenjeM1, *TextTraenjeS1, *TextTraenjeH2, *TextTraenjeM2, *TextTraenjeS2;
    QLineEdit *TextVremeBack1, *TextVremeBack2, *TextTraenjeBack1, *TextTraenjeBack2;
    QLineEdit *TextVremeSeparator1, *TextVremeSeparator2, *TextVremeSeparator3, *TextVremeSeparator4;
    QLineEdit *TextTraenjeSeparator1, *TextTraenjeSeparator2, *TextTraenjeSeparator3, *TextTraenjeSeparator4;
    platform::UpDown *UpDown1, *UpDown2, *UpDown5, *UpDown6;
    // The extension or department list: each entry carries its ChosenExtension.
    QComboBox *DBCombo2;
    // The code holders (Korisnici) and the list that shows their names.
    platform::DataControl *Data1;
    platform::DBCombo *DBCombo1;
    QLineEdit *Text2, *Text3, *Text4, *Text5;
    QPushButton *Command1, *Command2;

    // Events.
    void Form_Load();
    void Form_Activate();
    void Command1_Click();
    void Command2_Click();
    void Data1_Reposition();

    // The groups.
    void Prikazi_Lokal();
    void Skrij_Lokal();
    void Prikazi_Data();
    void Skrij_Data();
    void Prikazi_Vreme();
    void Skrij_Vreme();
    void Prikazi_Traenje();
    void Skrij_Traenje();
    void Prikazi_Cena();
    void Skrij_Cena();
    void Prikazi_Tip_na_Razgovor();
    void Skrij_Tip_na_Razgovor();
    void Prikazi_Korisnik();
    void Skrij_Korisnik();
    // The group switches and the class rules.
    void Check1_Click();
    void Check2_Click();
    void Check3_Click();
    void Check10_Click();
    void Check11_Click();
    void Check12_Click();
    void Check13_Click();
    void Check7_Click();
    void Check8_Click();
    void Check9_Click();
    void Text2_Change();
    // The title labels toggle their boxes (a disabled box stays as it is).
    void Label12_Click() { Transfer(Check1); }
    void Label13_Click() { Transfer(Check2); }
    void Label14_Click() { Transfer(Check3); }
    void Label15_Click() { Transfer(Check10); }
    void Label16_Click() { Transfer(Check11); }
    void Label17_Click() { Transfer(Check12); }
    void Label18_Click() { Transfer(Check13); }
    void Label19_Click() { Transfer(Check4); }
    void Label20_Click() { Transfer(Check7); }
    void Label21_Click() { Transfer(Check6); }
    void Label22_Click() { Transfer(Check5); }
    void Label23_Click() { Transfer(Check8); }
    void Label24_Click() { Transfer(Check9); }

    // The time and duration fields.
    void Proveri_Opseg(QLineEdit *fieldText, short min, short max);
    void Selektiraj_Tekst(QLineEdit *fieldText);
    void Namali_Vrednost();
    void Zgolemi_Vrednost();
    void UpDown1_UpClick() { Zgolemi_Vrednost(); }
    void UpDown1_DownClick() { Namali_Vrednost(); }
    void UpDown2_UpClick() { Zgolemi_Vrednost(); }
    void UpDown2_DownClick() { Namali_Vrednost(); }
    void UpDown5_UpClick() { Zgolemi_Vrednost(); }
    void UpDown5_DownClick() { Namali_Vrednost(); }
    void UpDown6_UpClick() { Zgolemi_Vrednost(); }
    void UpDown6_DownClick() { Namali_Vrednost(); }

    // The condition controls as the query builder reads them.
    SearchState SearchStateNow() const;

    // The main window's search: a new instance, loaded and shown modally;
    // returns once it has closed.
    static void ShowWindow(MainWindow *mainWindow);
    // A preset instance, shown modeless: the call-class group ticked with
    // its class boxes shown, and the number in the user-defined prefix; an
    // empty number ticks the incoming class instead.
    static Form3 *ShowWithNumber(MainWindow *mainWindow, const QString &broj);

    // Esc and the close box cancel.
    void reject() override { Command2_Click(); }

protected:
    bool event(QEvent *e) override;

private:
    void Transfer(QCheckBox *box);
    void makeFields();
    void closeWithResult(int result);

    EntryFields *fields_ = nullptr; // the time and duration fields
    QPointer<MainWindow> main_;
    bool standalone_ = false;     // a preset instance: deletes itself when closed
    bool loadedUser_ = false;     // Data1 holds the user recordset (the reposition guard)
};

} // namespace kolvex
