// Small numeric entry fields in groups that look like one box (a date as
// day / month / year, a time as hours : minutes : seconds), each with a range
// that wraps around. The Up and Down keys and the group's spinner step the
// field that has the focus; a click or the focus selects the whole text; on
// leaving, a field that wants it gets a leading zero. A group's spinner is
// enabled only while one of its fields has the focus. A disabled field keeps
// whatever the program writes into it: the range rule acts only while the
// field is enabled.
//
// EntryFields holds a window's fields and is their event filter; the window
// names its handlers after the fields (prefix + field name + "_Change"), so
// an error in one is reported under that name.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <vector>

class QLineEdit;
class QWidget;

namespace platform {
class UpDown;
}

namespace kolvex {

// A box that only shows: the background of a group and its separators.
QLineEdit *DisplayBox(QWidget *parent, const QString &text, bool frame);

// One group of three fields on its background box with its two separators
// and its spinner, laid out from left and top in twips. widths are those of
// the three fields.
struct FieldGroup {
    QLineEdit *back = nullptr;
    std::array<QLineEdit *, 3> fields{};
    std::array<QLineEdit *, 2> separators{};
    platform::UpDown *spinner = nullptr;
};
FieldGroup MakeFieldGroup(QWidget *parent, int left, int top, std::array<int, 3> widths, const QString &separator,
                          const QString &initial);

class EntryFields : public QObject {
    Q_OBJECT
public:
    // window: the window whose focus the steps follow; procedurePrefix: the
    // window's name and "_" in the names of the fields' handlers.
    EntryFields(QWidget *window, const QString &procedurePrefix);

    struct Field {
        QLineEdit *fieldText;
        short min, max;
        platform::UpDown *spinner;
        bool leadingZero; // "0" put in front of a one-character text on leaving
        bool stepsOnly;   // typed characters are refused; only the steps change it
    };
    // Takes a field (named: its name names its handlers) and connects its
    // change, keys, clicks and focus; a spinner's clicks are connected once.
    void Add(const Field &field);
    const std::vector<Field> &Fields() const { return fields_; }

    // The range rule: above max gives min, then below min gives max; nothing
    // while the field is disabled.
    static void Proveri_Opseg(QLineEdit *fieldText, short min, short max);
    // The whole text selected.
    static void Selektiraj_Tekst(QLineEdit *fieldText);
    // The field that has the focus, one less or one more, written plainly.
    void Namali_Vrednost();
    void Zgolemi_Vrednost();
    // Every spinner off (the window's opening and activation: no field has
    // had the focus yet).
    void DisableSpinners();
    // The value of a field's text: the number at its start, 0 when none.
    static double ValueOf(const QLineEdit *fieldText);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    const Field *field(const QObject *o) const;
    void step(int by);

    QWidget *window_;
    QString prefix_;
    std::vector<Field> fields_;
    std::vector<platform::UpDown *> spinners_;
};

} // namespace kolvex
