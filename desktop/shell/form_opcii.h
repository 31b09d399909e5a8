// The options dialog: the general page (print the call list, the start-up
// user, report header, footer, currency, print font size) and the column
// page (the displayed and the printed call columns, stored as bit masks).
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

namespace kolvex {

class Form_Opcii : public QDialog {
    Q_OBJECT
public:
    explicit Form_Opcii(QWidget *parent = nullptr);

    QTabBar *TabStrip1;
    QFrame *Frame1[3]; // members 1 and 2: the pages
    QCheckBox *Check1, *Check2;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10, *Label11;
    QPlainTextEdit *Text1, *Text2;
    QLineEdit *Text3, *Text4;
    QToolButton *UpDown1Up, *UpDown1Down; // UpDown1
    QFrame *Frame2, *Frame3;
    QListWidget *List1, *List2;
    QPushButton *Command1, *Command2, *Command3, *Command4, *cmdOK, *cmdCancel;

    void Form_Load();
    void Form_Opcii_Citaj_Vrednosti();
    void Snimi_Vrednosti();
    void Form_Opcii_Oznaci_Site_Prikaz() { mark(List1, true); List1_Click(); }
    void Form_Opcii_Odznaci_Site_Prikaz() { mark(List1, false); List1_Click(); }
    void Form_Opcii_Oznaci_Site_Pecatenje() { mark(List2, true); List2_Click(); }
    void Form_Opcii_Odznaci_Site_Pecatenje() { mark(List2, false); List2_Click(); }
    void cmdOK_Click();
    void cmdCancel_Click() { done(Rejected); }
    void reject() override { cmdCancel_Click(); }
    void Label1_Click() { Check1->setChecked(!Check1->isChecked()); }
    void Label11_Click() { Check2->setChecked(!Check2->isChecked()); }
    void List1_Click();
    void List2_Click();
    void TabStrip1_Click();
    void Text4_Change();
    void UpDown1_UpClick() { step(0.1); }
    void UpDown1_DownClick() { step(-0.1); }

    int Page() const { return page_; }

    // The bit mask of a list's selected items, and selecting by a stored
    // mask as the dialog reads one (from the highest item down).
    static long long Mask(const QListWidget *list);
    static void SetMask(QListWidget *list, long long mask);
    // The font-size text read with "." or "," as the decimal separator.
    static double SizeFromText(const QString &text);


private:
    static void mark(QListWidget *list, bool on);
    void step(double d);
    int page_ = 1;
    bool loadedCheck1_ = true;
    bool rules_ = false; // the selection rules are running (or the load)
};

} // namespace kolvex
