// The search form: its groups and the rules between the class boxes, the
// time and duration fields, its lists and proposed period, the view and the
// cancel, the preset instances and the main window's ways of opening it.
#include "desktop/calls/form2.h"
#include "platform/boundgrid.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/updown.h"
#include "shell_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using kolvex::Form3;
using kolvex::ChosenExtension;
using kolvex::MDIForma;
using shell_fixture::SearchForms;

namespace {

// The fixture adds to Shell the rows every test here relies on: two departments, three extensions,
// two code holders and one call. It fixes the clock at 15 March 2026 10:00 and sets
// Prvo_Otvoranje, so that each form loads into the same state.
class SearchForm : public shell_fixture::Shell {
protected:
    void SetUp() override {
        Shell::SetUp();
        kvshared::Definiraj_Linkovi_kon_Tabeli(); // as the start-up does: the lists join the phone book
        exec("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (7, 'Sales', 0)");
        // Department 8 has a NULL description, and the load test expects it listed as "@ " with
        // nothing after the marker.
        exec("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (8, NULL, 0)");
        // Extension 201 has a NULL code and 203 has an empty one, so both are listed as "* " plus
        // the number. Extension 202 has the code '12' and is listed by that code alone.
        exec("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('201', NULL, 'a', 7)");
        exec("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('202', '12', 'b', 7)");
        exec("INSERT INTO Lokali (Lokal, Kod, Opis, Sektor) VALUES ('203', '', 'c', 0)");
        // Ana is the first code holder and has a note. Boris's note is NULL, so the load test
        // expects an empty Text3 once he is chosen.
        exec("INSERT INTO Korisnici (Access_code, Ime, Zabeleska) VALUES ('1111', 'Ana', 'first note')");
        exec("INSERT INTO Korisnici (Access_code, Ime, Zabeleska) VALUES ('2222', 'Boris', NULL)");
        // A call that every view of these tests finds.
        exec("INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Traenje, Charge, Dialed, Cena, Kod) VALUES "
             "('2026-02-10', '10:00:00', '202', '1', 95, 1, '070123456', 5, '1111')");
        // With this clock, a first opening proposes the period from 1 March to 15 March 2026.
        platform::SetClock(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        kolvex::state().Prvo_Otvoranje = true;
    }
    // Each statement gets its own open, Execute and Close on the calls database. This works both
    // before and after a form has been loaded.
    void exec(const QString &sql) {
        dao::Database db = calls();
        db.Execute(sql);
        db.Close();
    }
    // A loaded form, shown and active, so that focus moves as for a user.
    std::unique_ptr<Form3> shown() {
        auto f = std::make_unique<Form3>();
        f->Form_Load();
        f->show();
        QApplication::setActiveWindow(f.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        return f;
    }
    // A form that is loaded but never shown is enough for captions, lists and dates. Tests that
    // move the focus or click need shown() instead.
    static std::unique_ptr<Form3> loaded() {
        auto f = std::make_unique<Form3>();
        f->Form_Load();
        return f;
    }
    // isVisibleTo asks whether the widget would show if the form were shown. The check therefore
    // works the same for loaded and for shown forms.
    static bool visible(Form3 &f, QWidget *w) { return w->isVisibleTo(&f); }
};

// Groups: each box with its label and the controls it shows.
struct Group {
    // The box and label are stored as pointers to members, so one static table serves every Form3
    // instance a test creates.
    QCheckBox *Form3::*box;
    QLabel *Form3::*label;
    // A function rather than a member list, because each group shows several widgets and they must
    // be read from the instance under test.
    std::function<QList<QWidget *>(Form3 &)> controls;
};

// The test walks these seven rows in order. Each row names the tick box that shows a group, the
// label that toggles it, and every widget the group shows or hides.
const Group Groups[] = {
    {&Form3::Check1, &Form3::Label12, [](Form3 &f) { return QList<QWidget *>{f.DBCombo2}; }},
    {&Form3::Check11, &Form3::Label16,
     [](Form3 &f) { return QList<QWidget *>{f.Data_Start1, f.Data_End1, f.Label1, f.Label2}; }},
    {&Form3::Check12, &Form3::Label17,
     [](Form3 &f) {
         // The time group holds the two three-field rows with their separators and back boxes, its
         // labels, and the spinners UpDown1 and UpDown2.
         return QList<QWidget *>{f.TextVremeH1, f.TextVremeM1, f.TextVremeS1, f.TextVremeH2, f.TextVremeM2,
                                 f.TextVremeS2, f.TextVremeSeparator1, f.TextVremeSeparator2, f.TextVremeSeparator3,
                                 f.TextVremeSeparator4, f.TextVremeBack1, f.TextVremeBack2, f.Label3, f.Label4,
                                 f.UpDown1, f.UpDown2};
     }},
    {&Form3::Check13, &Form3::Label18,
     [](Form3 &f) {
         // The duration group mirrors the time group, with UpDown5 and UpDown6 as its spinners.
         return QList<QWidget *>{f.TextTraenjeH1, f.TextTraenjeM1, f.TextTraenjeS1, f.TextTraenjeH2,
                                 f.TextTraenjeM2, f.TextTraenjeS2, f.TextTraenjeSeparator1, f.TextTraenjeSeparator2,
                                 f.TextTraenjeSeparator3, f.TextTraenjeSeparator4, f.TextTraenjeBack1,
                                 f.TextTraenjeBack2, f.Label7, f.Label8, f.UpDown5, f.UpDown6};
     }},
    {&Form3::Check2, &Form3::Label13, [](Form3 &f) { return QList<QWidget *>{f.Label9, f.Label10, f.Text4, f.Text5}; }},
    {&Form3::Check3, &Form3::Label14,
     [](Form3 &f) {
         // The class group shows the six class boxes Check4 to Check9, their labels Label19 to
         // Label24, and the prefix field Text2.
         return QList<QWidget *>{f.Check4,  f.Check5,  f.Check6,  f.Check7,  f.Check8,  f.Check9, f.Label19,
                                 f.Label20, f.Label21, f.Label22, f.Label23, f.Label24, f.Text2};
     }},
    {&Form3::Check10, &Form3::Label15,
     [](Form3 &f) { return QList<QWidget *>{f.Label5, f.Label6, f.DBCombo1, f.Text3}; }},
};

// Each group starts hidden with its box enabled. Ticking the box shows every listed control, and
// each click on the label flips the tick together with the controls.
TEST_F(SearchForm, GroupsShowWithTheirBoxOrLabelAndKeepTheirValues) {
    auto f = shown();
    // The size is taken before any group is toggled and compared at the end, so showing groups
    // must never resize the form.
    const QSize loaded = f->size();
    auto shownCount = [&](const QList<QWidget *> &controls) {
        // Counts how many of a group's controls are visible. The test compares this count with 0
        // or with the list size, never with anything in between.
        return std::count_if(controls.begin(), controls.end(), [&](QWidget *w) { return visible(*f, w); });
    };
    for (const Group &g : Groups) {
        QCheckBox *box = (*f).*g.box;
        QLabel *label = (*f).*g.label;
        const QList<QWidget *> controls = g.controls(*f);
        // The trace names the failing group by its caption.
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_TRUE(visible(*f, box));
        EXPECT_TRUE(visible(*f, label));
        EXPECT_TRUE(box->isEnabled());
        EXPECT_EQ(shownCount(controls), 0);
        box->setChecked(true);
        EXPECT_EQ(shownCount(controls), controls.size());
        QTest::mouseClick(label, Qt::LeftButton); // the label clears it
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(shownCount(controls), 0);
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(shownCount(controls), controls.size());
    }
    // Values entered stay while a group is hidden.
    f->Text4->setText("1.5");
    f->TextVremeM2->setText("30");
    f->Check5->setChecked(true);
    f->DBCombo2->setCurrentIndex(1);
    // The groups are hidden and then shown again in the same order. Nothing is typed or selected
    // in between.
    for (QCheckBox *b : {f->Check2, f->Check12, f->Check3, f->Check1}) b->setChecked(false);
    for (QCheckBox *b : {f->Check2, f->Check12, f->Check3, f->Check1}) b->setChecked(true);
    EXPECT_EQ(f->Text4->text(), "1.5");
    EXPECT_EQ(f->TextVremeM2->text(), "30");
    EXPECT_TRUE(f->Check5->isChecked());
    EXPECT_EQ(f->DBCombo2->currentIndex(), 1);
    // The form keeps its size.
    EXPECT_EQ(f->size(), loaded);
}

// The class boxes after a sequence of clicks: ticks and enabled states of
// Check4 .. Check9 (in that order) and Text2's enabled state.
struct ClassCase {
    // The name also chooses an extra check: the "9 after 8" case is later matched by this exact
    // text.
    const char *name;
    std::function<void(Form3 &)> clicks;
    // Six characters, one per box from Check4 to Check9, where '1' means ticked.
    const char *ticked;
    // Same order as ticked, where '1' means enabled.
    const char *enabled;
    bool text2Enabled;
};

// Each case starts from a fresh shown form with the class group ticked, then applies its clicks
// and compares the six ticks, the six enabled states and Text2.
TEST_F(SearchForm, ClassRules) {
    const ClassCase cases[] = {
        {"fresh", [](Form3 &) {}, "000000", "111111", true},
        {"any of 4, 5, 6, 8",
         [](Form3 &f) {
             // Any mix of Check4, 5, 6 and 8 can be ticked together, giving "111010".
             for (QCheckBox *c : {f.Check4, f.Check5, f.Check6, f.Check8}) c->setChecked(true);
         },
         "111010", "111111", true},
        {"7 clears and disables 8",
         [](Form3 &f) {
             f.Check8->setChecked(true);
             // Ticking Check7 clears and disables Check8 and also disables Text2, leaving only
             // Check7 ticked.
             f.Check7->setChecked(true);
         },
         "000100", "111101", false},
        {"7 cleared again: 8 enabled, still clear",
         [](Form3 &f) {
             f.Check8->setChecked(true);
             f.Check7->setChecked(true);
             // Clearing Check7 enables Check8 again, but the tick it lost is not given back.
             f.Check7->setChecked(false);
         },
         "000000", "111111", true},
        {"9 after 7 clears and disables the five",
         [](Form3 &f) {
             f.Check4->setChecked(true);
             f.Check7->setChecked(true);
             // Check9 clears and disables all five other boxes, including the Check7 ticked just
             // before, so only Check9 is left enabled and ticked.
             f.Check9->setChecked(true);
         },
         "000001", "000001", false},
        {"9 after 8",
         [](Form3 &f) {
             // Text2 is given a prefix before Check9. The loop later checks that "07" survives
             // even though Text2 ends up disabled.
             f.Text2->setText("07");
             f.Check9->setChecked(true);
         },
         "000001", "000001", false},
        {"9 cleared: the five enabled and clear",
         [](Form3 &f) {
             f.Check5->setChecked(true);
             f.Check9->setChecked(true);
             // Clearing Check9 re-enables the five boxes, which all stay clear.
             f.Check9->setChecked(false);
         },
         "000000", "111111", true},
        {"typing into Text2 ticks 8; emptying keeps it",
         [](Form3 &f) {
             // One typed character is enough to tick Check8, and emptying the field afterwards
             // does not clear it.
             QTest::keyClicks(f.Text2, "0");
             f.Text2->clear();
         },
         "000010", "111111", true},
        {"clicking the label of a disabled box changes nothing",
         [](Form3 &f) {
             f.Check7->setChecked(true);
             // Label23 is Check8's label. Check8 is disabled by Check7, so the click leaves it
             // clear.
             QTest::mouseClick(f.Label23, Qt::LeftButton);
         },
         "000100", "111101", false},
        {"the labels toggle like the boxes",
         [](Form3 &f) {
             // Trace of this sequence: 4 and 5 are ticked, then 7. Check9 then clears 4, 5 and 7,
             // and clearing it again leaves every box enabled and clear. Check6 is ticked last,
             // giving "001000".
             QTest::mouseClick(f.Label19, Qt::LeftButton); // Check4
             QTest::mouseClick(f.Label22, Qt::LeftButton); // Check5
             QTest::mouseClick(f.Label20, Qt::LeftButton); // Check7
             QTest::mouseClick(f.Label24, Qt::LeftButton); // Check9
             QTest::mouseClick(f.Label24, Qt::LeftButton);
             QTest::mouseClick(f.Label21, Qt::LeftButton); // Check6
         },
         "001000", "111111", true},
    };
    for (const ClassCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto f = shown();
        // The group is ticked before the clicks so that its boxes are visible and the mouse clicks
        // reach them.
        f->Check3->setChecked(true);
        c.clicks(*f);
        QString ticked, enabled;
        for (QCheckBox *b : {f->Check4, f->Check5, f->Check6, f->Check7, f->Check8, f->Check9}) {
            ticked += b->isChecked() ? '1' : '0';
            enabled += b->isEnabled() ? '1' : '0';
        }
        EXPECT_EQ(ticked, c.ticked);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(f->Text2->isEnabled(), c.text2Enabled);
        // Only the "9 after 8" case has a prefix to check.
        if (QString(c.name) == "9 after 8") {
            EXPECT_EQ(f->Text2->text(), "07"); // the prefix stays
        }
        // Unticking the group hides the class boxes with their ticks.
        f->Check3->setChecked(false);
        QString after;
        for (QCheckBox *b : {f->Check4, f->Check5, f->Check6, f->Check7, f->Check8, f->Check9})
            after += b->isChecked() ? '1' : '0';
        EXPECT_EQ(after, c.ticked);
        EXPECT_FALSE(visible(*f, f->Check4));
    }
}

// The fields: a text typed into a field, what it holds then and after the
// field is left.
TEST_F(SearchForm, FieldsWrapAndGetTheirLeadingZero) {
    struct Case {
        // The same field can appear in more than one case, because each case first clears what the
        // previous one left.
        QLineEdit *Form3::*field;
        // held is the text straight after typing, and left is the text once the focus has moved to
        // Command1.
        const char *typed, *held, *left;
    };
    // A time or duration field wraps any value past its range to 0, and -1 to the field's top
    // value: 24 hours becomes 0, -1 seconds becomes 59. A text shorter than two characters gets
    // one "0" in front when the field is left, so "7" becomes "07", "" becomes "0" and "x" becomes
    // "0x". Text with non-digits, such as "5a", is kept as typed.
    const Case cases[] = {
        {&Form3::TextVremeH1, "24", "0", "00"},    {&Form3::TextVremeH2, "23", "23", "23"},
        {&Form3::TextVremeM1, "60", "0", "00"},    {&Form3::TextTraenjeS2, "123", "0", "00"},
        {&Form3::TextTraenjeH1, "-1", "23", "23"}, {&Form3::TextVremeS1, "-1", "59", "59"},
        {&Form3::TextTraenjeM2, "7", "7", "07"},   {&Form3::TextVremeM2, "5a", "5a", "5a"},
        {&Form3::TextTraenjeM1, "", "", "0"},      {&Form3::TextVremeH1, "1 2", "1 2", "1 2"},
        {&Form3::TextTraenjeH2, "x", "x", "0x"},
    };
    auto f = shown();
    f->Check12->setChecked(true);
    f->Check13->setChecked(true);
    for (const Case &c : cases) {
        QLineEdit *field = (*f).*c.field;
        SCOPED_TRACE(field->objectName().toStdString() + " " + c.typed);
        // TabFocusReason enters the field as the keyboard would, and the field then selects its
        // whole text.
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(field->hasFocus());
        EXPECT_EQ(field->selectedText(), field->text()); // the whole text selected on entry
        // Backspace removes the selected text, so typing starts from an empty field.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(field->text(), c.held);
        // Moving the focus to Command1 is what makes the field apply its leading zero.
        f->Command1->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(field->text(), c.left);
    }
}

TEST_F(SearchForm, ArrowsAndSpinnersStepTheFocusedFieldAlone) {
    auto f = shown();
    f->Check12->setChecked(true);
    f->Check13->setChecked(true);
    struct Case {
        QLineEdit *Form3::*field;
        const char *start;
        int key; // 0: the spinner's arrow instead (up when step > 0)
        int step;
        Qt::KeyboardModifiers modifiers;
        const char *after;
    };
    // Each step is one whatever the modifier, and it wraps at both ends: Down from "00" hours
    // gives "23", and Up from 59 minutes gives "0". A stepped value gets no leading zero while the
    // field keeps the focus.
    const Case cases[] = {
        {&Form3::TextVremeH1, "00", Qt::Key_Down, -1, Qt::NoModifier, "23"},
        {&Form3::TextVremeM1, "00", Qt::Key_Down, -1, Qt::ShiftModifier, "59"},
        {&Form3::TextVremeH2, "23", Qt::Key_Up, 1, Qt::ControlModifier, "0"},
        {&Form3::TextTraenjeM1, "59", Qt::Key_Up, 1, Qt::NoModifier, "0"},
        {&Form3::TextTraenjeS2, "4", Qt::Key_Up, 1, Qt::NoModifier, "5"},
        {&Form3::TextVremeS1, "00", 0, -1, Qt::NoModifier, "59"},
        {&Form3::TextTraenjeH2, "23", 0, 1, Qt::NoModifier, "0"},
        {&Form3::TextVremeM2, "10", 0, 1, Qt::NoModifier, "11"},
    };
    // The spinner cases use this table to find a field's own spinner: TextVremeS1 goes with
    // UpDown1, TextTraenjeH2 with UpDown6 and TextVremeM2 with UpDown2.
    const std::pair<QLineEdit *, platform::UpDown *> rows[] = {
        {f->TextVremeS1, f->UpDown1}, {f->TextTraenjeH2, f->UpDown6}, {f->TextVremeM2, f->UpDown2}};
    for (const Case &c : cases) {
        QLineEdit *field = (*f).*c.field;
        SCOPED_TRACE(field->objectName().toStdString());
        field->setText(c.start);
        field->setFocus(Qt::TabFocusReason);
        // A snapshot of three other fields, taken to prove that a step changes the focused field
        // alone.
        const QString neighbours = f->TextVremeH1->text() + f->TextTraenjeH1->text() + f->TextVremeH2->text();
        if (c.key) {
            QTest::keyClick(field, Qt::Key(c.key), c.modifiers);
        } else {
            platform::UpDown *spinner = nullptr;
            for (const auto &[fl, s] : rows)
                if (fl == field) spinner = s;
            ASSERT_TRUE(spinner);
            // A spinner is enabled only while a field of its row has the focus, so a disabled
            // spinner here means the focus did not arrive.
            ASSERT_TRUE(spinner->isEnabled());
            QTest::mouseClick(c.step > 0 ? spinner->UpArrow() : spinner->DownArrow(), Qt::LeftButton);
            EXPECT_TRUE(field->hasFocus()); // the arrow leaves the focus where it was
        }
        EXPECT_EQ(field->text(), c.after);
        // The neighbour check is skipped when the stepped field is itself one of the three in the
        // snapshot.
        if (field != f->TextVremeH1 && field != f->TextTraenjeH1 && field != f->TextVremeH2) {
            EXPECT_EQ(f->TextVremeH1->text() + f->TextTraenjeH1->text() + f->TextVremeH2->text(), neighbours);
        }
    }
}

TEST_F(SearchForm, SpinnersFollowTheFocusAndActivationDisablesThem) {
    auto f = shown();
    f->Check12->setChecked(true);
    f->Check13->setChecked(true);
    // Four flags in the order UpDown1, UpDown2, UpDown5, UpDown6, where '1' means enabled.
    auto spinners = [&] {
        QString s;
        for (platform::UpDown *u : {f->UpDown1, f->UpDown2, f->UpDown5, f->UpDown6}) s += u->isEnabled() ? '1' : '0';
        return s;
    };
    // No spinner is enabled until a field of its row gets the focus.
    EXPECT_EQ(spinners(), "0000");
    f->TextVremeH1->setFocus(Qt::TabFocusReason);
    // The first time row enables UpDown1 only.
    EXPECT_EQ(spinners(), "1000");
    QTest::keyClick(f->TextVremeH1, Qt::Key_Tab);
    EXPECT_TRUE(f->TextVremeM1->hasFocus());
    // Moving within a row keeps that row's spinner.
    EXPECT_EQ(spinners(), "1000");
    QTest::keyClick(f->TextVremeM1, Qt::Key_Tab);
    QTest::keyClick(f->TextVremeS1, Qt::Key_Tab);
    EXPECT_TRUE(f->TextVremeH2->hasFocus()); // row by row, past the display boxes and the spinners
    // The second time row hands over to UpDown2.
    EXPECT_EQ(spinners(), "0100");
    f->TextTraenjeM2->setFocus(Qt::TabFocusReason);
    // TextTraenjeM2 is in the second duration row, so UpDown6 alone is enabled.
    EXPECT_EQ(spinners(), "0001");
    // A click into a field selects its whole text.
    f->TextVremeM2->setText("42");
    QTest::mouseClick(f->TextVremeM2, Qt::LeftButton);
    EXPECT_TRUE(f->TextVremeM2->hasFocus());
    EXPECT_EQ(f->TextVremeM2->selectedText(), "42");
    // The click moves the focus to the second time row, so UpDown2 is enabled again.
    EXPECT_EQ(spinners(), "0100");
    // Coming back to the window disables them, the focus staying where it is.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(f->TextVremeM2->text(), "42");
    QApplication::setActiveWindow(f.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    EXPECT_EQ(spinners(), "0000");
    EXPECT_TRUE(f->TextVremeM2->hasFocus());
}

// After a load, the captions come from msg, the department and extension list is filled with typed
// keys, and the code holder list follows the Data1 recordset.
TEST_F(SearchForm, LoadCaptionsListsAndUsers) {
    auto f = loaded();
    EXPECT_EQ(f->windowTitle(), msg(251));
    EXPECT_EQ(f->Label12->text(), msg(100));
    EXPECT_EQ(f->Label18->text(), msg(250));
    EXPECT_EQ(f->Label20->text(), msg(111));
    EXPECT_EQ(f->Command1->text(), msg(116));
    // Command1 is the default button, so Return in a field runs the view. The later tests rely on
    // this.
    EXPECT_TRUE(f->Command1->isDefault());
    EXPECT_TRUE(f->Label13->font().bold());
    EXPECT_FALSE(f->Label16->font().bold());
    // Departments first, then extensions, each with its key.
    struct Entry {
        const char *text;
        ChosenExtension::Kind kind;
        long departmentId;
        const char *extensionNumber;
    };
    // Departments come first, then extensions. For a department the entry's textValue equals its
    // listed text and the extension number is empty. For an extension the department key is 0 and
    // the number is the extension itself, whatever code is shown.
    const Entry want[] = {{"@ Sales", ChosenExtension::Sektor, 7, ""},
                          {"@ ", ChosenExtension::Sektor, 8, ""},
                          {"* 201", ChosenExtension::Lokal, 0, "201"},
                          {"12", ChosenExtension::Lokal, 0, "202"},
                          {"* 203", ChosenExtension::Lokal, 0, "203"}};
    ASSERT_EQ(f->DBCombo2->count(), 5);
    // Nothing is chosen after the load, even though the list has entries.
    EXPECT_EQ(f->DBCombo2->currentIndex(), -1);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(want[i].text);
        const ChosenExtension choice = f->DBCombo2->itemData(i).value<ChosenExtension>();
        EXPECT_EQ(f->DBCombo2->itemText(i), want[i].text);
        EXPECT_EQ(choice.textValue, want[i].text);
        EXPECT_EQ(choice.kind, want[i].kind);
        EXPECT_EQ(choice.departmentId, want[i].departmentId);
        EXPECT_EQ(choice.extensionNumber, want[i].extensionNumber);
    }
    // The extension group is enabled because the Lokali table has rows.
    EXPECT_TRUE(f->Check1->isEnabled());
    // The code holders: names in the list, the note of the current one.
    ASSERT_EQ(f->DBCombo1->count(), 2);
    // The first holder is current after the load, and Text3 shows that holder's note.
    EXPECT_EQ(f->DBCombo1->currentText(), "Ana");
    EXPECT_EQ(f->Text3->text(), "first note");
    EXPECT_TRUE(f->Text3->isReadOnly());
    // Choosing Boris moves the Data1 recordset to his row, so Text3 follows with the empty note
    // and Access_code reads "2222".
    f->DBCombo1->setCurrentIndex(1);
    EXPECT_EQ(f->DBCombo1->currentText(), "Boris");
    EXPECT_EQ(f->Text3->text(), "");
    EXPECT_EQ(f->Data1->Recordset().Value("Access_code").toString(), "2222");
    EXPECT_TRUE(f->Check10->isEnabled());
}

// The check runs in both languages at font size 9: every label and both buttons must have a size
// hint no wider than their width.
TEST_F(SearchForm, EveryCaptionFitsInBothLanguages) {
    for (const char *language : {"Makedonski", "English"}) {
        SCOPED_TRACE(language);
        // The language is set before Definiraj_Font and before the load, so the captions and the
        // font are in place when the form is built.
        kvshared::state().Tekoven_Jazik = language;
        kvshared::Definiraj_Font();
        EXPECT_EQ(kvshared::state().Font_Golemina, 9);
        auto f = loaded();
        for (QLabel *l : f->findChildren<QLabel *>())
            EXPECT_LE(l->sizeHint().width(), l->width()) << l->text().toStdString();
        for (QPushButton *b : {f->Command1, f->Command2})
            EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString();
    }
}

// With empty Korisnici and Lokali tables, the code holder group is disabled, and a click on its
// label does not tick it.
TEST_F(SearchForm, EmptyTablesDisableTheirGroups) {
    exec("DELETE FROM Korisnici");
    exec("DELETE FROM Lokali");
    auto f = loaded();
    EXPECT_FALSE(f->Check10->isEnabled());
    EXPECT_FALSE(f->Label15->isEnabled());
    EXPECT_EQ(f->DBCombo1->count(), 0);
    QTest::mouseClick(f->Label15, Qt::LeftButton);
    EXPECT_FALSE(f->Check10->isChecked());
    // Departments are listed, but without an extension the group stays off.
    EXPECT_EQ(f->DBCombo2->count(), 2);
    EXPECT_FALSE(f->Check1->isEnabled());
    EXPECT_FALSE(f->Label12->isEnabled());
    // A first code holder without a name: an empty text and no message.
    exec("INSERT INTO Korisnici (Access_code, Ime, Zabeleska) VALUES ('3333', NULL, 'n')");
    platform::ScriptedResponder none;
    auto g = loaded();
    EXPECT_TRUE(g->Check10->isEnabled());
    EXPECT_EQ(g->DBCombo1->currentText(), "");
    EXPECT_EQ(g->Text3->text(), "n");
}

// On a first opening the proposed period runs from the first of today's month to today, and any
// remembered period is ignored. Otherwise the remembered period is proposed.
TEST_F(SearchForm, ProposedPeriod) {
    struct Case {
        QDate today;
        bool first;
        QDate from, to; // the last search's period
        QDate wantFrom, wantTo;
    };
    // The second case shows the edge: on 1 March the period is 1 March to 1 March, and the 2025
    // dates are not used.
    const Case cases[] = {
        {QDate(2026, 3, 15), true, {}, {}, QDate(2026, 3, 1), QDate(2026, 3, 15)},
        {QDate(2026, 3, 1), true, QDate(2025, 1, 1), QDate(2025, 1, 2), QDate(2026, 3, 1), QDate(2026, 3, 1)},
        {QDate(2026, 3, 15), false, QDate(2025, 12, 24), QDate(2026, 1, 6), QDate(2025, 12, 24), QDate(2026, 1, 6)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        // The time of day is 9:30, so only the date counts for the period.
        platform::SetClock(QDateTime(c.today, QTime(9, 30)));
        kolvex::state().Prvo_Otvoranje = c.first;
        kolvex::state().Period_Od = c.from;
        kolvex::state().Period_Do = c.to;
        auto f = loaded();
        EXPECT_EQ(f->Data_Start1->date(), c.wantFrom);
        EXPECT_EQ(f->Data_End1->date(), c.wantTo);
    }
}

// The view: the conditions go to a new call list window with the query;
// the next opening proposes this search's period.
TEST_F(SearchForm, ViewHandsOverTheSearchAndCancelChangesNothing) {
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    // Esc cancels: nothing changes.
    {
        // The SearchForms object counts the search forms shown while it lives and runs the given
        // step on each of them. Here the step cancels with Esc.
        SearchForms esc([](Form3 *f) { QTest::keyClick(f, Qt::Key_Escape); });
        g->meniPregledRazgovori_Click();
        EXPECT_EQ(esc.shown, 1);
    }
    // After a cancel, Prvo_Otvoranje, Tekoven_SQL and the period are all unchanged, and no call
    // list window exists.
    EXPECT_TRUE(kolvex::state().Prvo_Otvoranje);
    EXPECT_TRUE(kolvex::state().Tekoven_SQL.Empty());
    EXPECT_FALSE(kolvex::state().Period_Od.isValid());
    EXPECT_TRUE(g->findChildren<kolvex::Form2 *>().isEmpty());

    // Enter views.
    {
    // This search picks extension 202 through its listed code "12", February 2026, the current
    // holder Ana and the prefix "07". Return in Text2 then presses the default button.
    SearchForms enter([](Form3 *f) {
        f->Check1->setChecked(true);
        f->DBCombo2->setCurrentIndex(3); // "12", extension 202
        f->Check11->setChecked(true);
        f->Data_Start1->setDate(QDate(2026, 2, 1));
        f->Data_End1->setDate(QDate(2026, 2, 28));
        f->Check10->setChecked(true);
        f->Check3->setChecked(true);
        f->Text2->setText("07");
        f->Text2->setFocus();
        QTest::keyClick(f->Text2, Qt::Key_Return);
    });
    // The form is opened through the slikaNew picture this time.
    g->Slika_Click(g->slikaNew);
    EXPECT_EQ(enter.shown, 1);
    }
    const kolvex::State &s = kolvex::state();
    EXPECT_FALSE(s.Prvo_Otvoranje);
    EXPECT_EQ(s.Period_Od, QDate(2026, 2, 1));
    EXPECT_EQ(s.Period_Do, QDate(2026, 2, 28));
    // The condition uses the extension key 202 rather than its code. Dates appear as #m/d/yyyy#,
    // the prefix ends in *, and the holder filter uses Ana's access code '1111'.
    EXPECT_EQ(s.Tekoven_SQL.Condition, "[Izvor]='202' and ([Data] Between #2/1/2026# and #2/28/2026#) and "
                                   "[Dialed] like '07*' and Razgovori.Charge=True and Razgovori.Kod='1111'");
    EXPECT_EQ(s.Tekoven_SQL.Koloni, kolvex::Vrati_Lista_na_Koloni(kolvex::state().Koloni, false));
    const auto lists = g->findChildren<kolvex::Form2 *>();
    ASSERT_EQ(lists.size(), 1);
    // The list window carries the texts of the search: the extension as listed ("12"), the start
    // date in m/d/yyyy form, the prefix and the holder's name.
    const kolvex::CallConditions &u = *lists.front();
    EXPECT_TRUE(u.UslovLokal);
    EXPECT_EQ(u.UslovLokalBroj, "12");
    EXPECT_EQ(u.UslovDataStart, "2/1/2026");
    EXPECT_TRUE(u.UslovBrojKorisnicki);
    EXPECT_EQ(u.UslovBrojKorisnickiBroj, "07");
    EXPECT_EQ(u.UslovKorisnikIme, "Ana");

    // The next opening proposes that period; a view with the date group
    // clear still remembers the pickers' days.
    SearchForms again([](Form3 *f) {
        EXPECT_EQ(f->Data_Start1->date(), QDate(2026, 2, 1));
        EXPECT_EQ(f->Data_End1->date(), QDate(2026, 2, 28));
        f->Data_End1->setDate(QDate(2026, 2, 20));
        f->Command1_Click();
    });
    // This time the form opens through the menu action.
    g->meniPregledRazgovori->trigger();
    EXPECT_EQ(again.shown, 1);
    EXPECT_EQ(s.Period_Do, QDate(2026, 2, 20));
    EXPECT_TRUE(s.Tekoven_SQL.Condition.isEmpty());
}

// The chosen department is found by its key, not by its listed text.
TEST_F(SearchForm, ADepartmentIsSearchedByItsKey) {
    // The department is renamed and a second "Sales" is added after the form has loaded. The
    // condition must still cover exactly department 7's extensions.
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    auto f = shown();
    exec("UPDATE Sektori SET Opis = 'Renamed' WHERE Sifra = 7");
    exec("INSERT INTO Sektori (Sifra, Opis, Sopstvenik) VALUES (9, 'Sales', 0)");
    f->Check1->setChecked(true);
    f->DBCombo2->setCurrentIndex(0); // "@ Sales", department 7
    f->Command1_Click();
    EXPECT_EQ(kolvex::state().Tekoven_SQL.Condition, "([Izvor] IN ('201', '202'))");
    const auto lists = g->findChildren<kolvex::Form2 *>();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.front()->UslovLokalBroj, "12");
}

// "5a" in a ticked duration field stops the build with one type-mismatch message. The form stays
// open with its entries, and no state or window changes.
TEST_F(SearchForm, AFailedBuildKeepsTheFormAndMakesNoWindow) {
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    auto f = shown();
    f->Check13->setChecked(true);
    f->TextTraenjeM1->setText("5a");
    f->Check2->setChecked(true);
    f->Text4->setText("3");
    platform::ScriptedResponder ui;
    // The one expected message is answered with OK.
    ui.thenOk();
    f->Command1_Click();
    EXPECT_EQ(ui.texts(), QStringList({"Izgradi_SQL, me, Error number 13\nType mismatch"}));
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->Check13->isChecked());
    EXPECT_EQ(f->TextTraenjeM1->text(), "5a");
    EXPECT_EQ(f->Text4->text(), "3");
    EXPECT_TRUE(kolvex::state().Tekoven_SQL.Empty());
    EXPECT_TRUE(kolvex::state().Prvo_Otvoranje);
    EXPECT_FALSE(kolvex::state().Period_Od.isValid());
    EXPECT_TRUE(g->findChildren<kolvex::Form2 *>().isEmpty());
    // The same field in a clear group is ignored.
    f->Check13->setChecked(false);
    f->Command1_Click();
    EXPECT_FALSE(kolvex::state().Tekoven_SQL.Empty());
}

// Each call to ShowWithNumber makes a new non-modal form with the class group ticked and the date
// group clear. A number ticks Check8 and fills Text2. An empty number ticks Check9 instead, which
// disables Text2.
TEST_F(SearchForm, PresetInstances) {
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    QPointer<Form3> a = Form3::ShowWithNumber(g, "070123");
    QPointer<Form3> b = Form3::ShowWithNumber(g, "");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.data(), b.data());
    for (Form3 *f : {a.data(), b.data()}) {
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(f->isModal());
        EXPECT_TRUE(f->Check3->isChecked());
        EXPECT_FALSE(f->Check11->isChecked());
        for (QWidget *w : std::initializer_list<QWidget *>{f->Check4, f->Check9, f->Label19, f->Label24, f->Text2})
            EXPECT_TRUE(w->isVisible());
        // The start date is the first of the fixture clock's month.
        EXPECT_EQ(f->Data_Start1->date(), QDate(2026, 3, 1));
    }
    EXPECT_TRUE(a->Check8->isChecked());
    EXPECT_FALSE(a->Check9->isChecked());
    EXPECT_EQ(a->Text2->text(), "070123");
    EXPECT_TRUE(b->Check9->isChecked());
    EXPECT_FALSE(b->Check8->isChecked());
    EXPECT_FALSE(b->Text2->isEnabled());
    // Each goes when it is closed.
    b->close();
    a->Command2_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

TEST_F(SearchForm, TheMainWindowOpensItOnItsFirstActivationAndOnCommand) {
    int first = 0;
    // The callback runs for the form shown on the main window's first activation, and it closes
    // that form with Command2.
    MDIForma *g = shell_fixture::ShowMainWindow(1, [&](Form3 *f) {
        ++first;
        // The splash has gone and the no-child state is set by then.
        EXPECT_FALSE(kolvex::state().Prvo_Aktiviranje);
        // By then Prvo_Aktiviranje is false, status panel 1 shows msg(74), and the form's parent
        // is the Main window.
        EXPECT_EQ(kolvex::state().Main->StatusPanel(1)->text(), msg(74));
        EXPECT_EQ(f->parentWidget(), kolvex::state().Main.data());
        f->Command2_Click();
    });
    EXPECT_EQ(first, 1);
    // A later activation shows no form. After that, the menu action (Ctrl+N) and the slikaNew
    // picture each open one, for two in all.
    SearchForms later;
    g->MDIForm_Activate();
    EXPECT_EQ(later.shown, 0);
    EXPECT_TRUE(g->VoMeni(g->meniPregledRazgovori));
    EXPECT_EQ(g->meniPregledRazgovori->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_TRUE(g->slikaNew->isEnabled());
    g->meniPregledRazgovori->trigger();
    g->Slika_Click(g->slikaNew);
    EXPECT_EQ(later.shown, 2);
}

} // namespace

// Jet takes a range's bounds either way round: a reversed date, duration or
// price range finds the calls of the ordered one.
TEST_F(SearchForm, ReversedRangesFindTheCallsOfTheOrderedRange) {
    // Calls 2 to 6 around the ranges below; call 1 (10.02, 95 s, price 5)
    // comes from the fixture.
    exec("INSERT INTO Razgovori (Data, Vreme, Izvor, Destinacija, Traenje, Charge, Dialed, Cena) VALUES "
         "('2026-03-01', '08:00:00', '201', '1', 30, 1, '21', 1), "
         "('2026-03-15', '09:00:00', '201', '1', 60, 1, '22', 3), "
         "('2026-03-31', '23:59:59', '201', '1', 120, 1, '23', 5), "
         "('2026-04-01', '00:00:00', '201', '1', 121, 1, '24', 5.5), "
         "('2026-02-28', '12:00:00', '201', '1', 29, 1, '25', 0.5)");
    // Each case runs once ordered and once reversed, and both runs must find the same call
    // indices.
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    using Fill = std::function<void(Form3 &, bool reversed)>;
    // calls holds the Indeks values expected in the list window, in ascending order.
    struct Case {
        const char *range;
        Fill fill;
        QList<int> calls;
    } cases[] = {
        {"date 01.03 to 31.03",
         [](Form3 &f, bool reversed) {
             f.Check11->setChecked(true);
             f.Data_Start1->setDate(reversed ? QDate(2026, 3, 31) : QDate(2026, 3, 1));
             f.Data_End1->setDate(reversed ? QDate(2026, 3, 1) : QDate(2026, 3, 31));
         },
         {2, 3, 4}},
        {"duration 0:00:30 to 0:02:00",
         [](Form3 &f, bool reversed) {
             f.Check13->setChecked(true);
             f.TextTraenjeM1->setText(reversed ? "02" : "00");
             f.TextTraenjeS1->setText(reversed ? "00" : "30");
             f.TextTraenjeM2->setText(reversed ? "00" : "02");
             f.TextTraenjeS2->setText(reversed ? "30" : "00");
         },
         {1, 2, 3, 4}},
        {"price 1 to 5",
         [](Form3 &f, bool reversed) {
             f.Check2->setChecked(true);
             f.Text4->setText(reversed ? "5" : "1");
             f.Text5->setText(reversed ? "1" : "5");
         },
         {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        for (bool reversed : {false, true}) {
            // Each run uses a fresh form, so the reversed run does not inherit the ordered run's
            // fields.
            auto f = shown();
            c.fill(*f, reversed);
            f->Command1_Click();
            const auto lists = g->findChildren<kolvex::Form2 *>();
            ASSERT_EQ(lists.size(), 1) << c.range;
            dao::Recordset rs = lists.front()->Data2->Recordset();
            QList<int> found;
            // All rows of the list window's recordset are read and then sorted, so the order of
            // the rows does not matter.
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) found << rs.Value("Indeks").toInt();
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, c.calls) << c.range << (reversed ? ", reversed: " : ": ")
                                      << kolvex::state().Tekoven_SQL.Condition.toStdString();
            // The list window is deleted, so the next run again finds exactly one.
            delete lists.front();
        }
    }
}

namespace {

// Numbers no field can hold: beyond a Double, beyond 32 bits in hexadecimal
// and octal, and 400 digits.
const QStringList TooLarge = {"1e999", "&H1FFFFFFFFF", "&o77777777777", "-1e999", QString(400, QChar('9'))};

// Puts text into a field as a paste: the field's whole text is selected on
// entry, so the paste replaces it.
void paste(QLineEdit *field, const QString &text) {
    field->setFocus(Qt::TabFocusReason);
    // selectAll is called explicitly as well, so the paste replaces the whole text.
    field->selectAll();
    QApplication::clipboard()->setText(text);
    // Ctrl+V inserts the clipboard text in place of the selection.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

// Every too-large number is tried in each of the 14 numeric fields, both pasted and typed. The
// form must stay open with no list window, and at the end a build must still succeed.
TEST_F(SearchForm, OverflowingNumbersInEveryFieldGiveAMessageAndTheFormGoesOn) {
    MDIForma *g = shell_fixture::ShowMainWindow(5);
    auto f = shown();
    // The price, time and duration groups are all ticked, so every field is shown and read by the
    // build.
    for (QCheckBox *c : {f->Check2, f->Check12, f->Check13}) c->setChecked(true);
    const QString build6 = "Izgradi_SQL, me, Error number 6\nOverflow";
    const QString build13 = "Izgradi_SQL, me, Error number 13\nType mismatch";
    std::vector<QLineEdit *> fields;
    for (QLineEdit *field : {f->TextVremeH1, f->TextVremeM1, f->TextVremeS1, f->TextVremeH2, f->TextVremeM2,
                             f->TextVremeS2, f->TextTraenjeH1, f->TextTraenjeM1, f->TextTraenjeS1, f->TextTraenjeH2,
                             f->TextTraenjeM2, f->TextTraenjeS2, f->Text4, f->Text5})
        fields.push_back(field);
    for (const QString &number : TooLarge)
        for (QLineEdit *field : fields) {
            // After each field is tried, a time or duration field is reset to "00" and a price
            // field to empty, so the next field fails on its own text alone.
            const bool price = field == f->Text4 || field == f->Text5;
            const bool duration = field->objectName().startsWith("TextTraenje");
            const QString before = price ? QString() : QStringLiteral("00");
            SCOPED_TRACE(field->objectName().toStdString() + " " + number.left(20).toStdString());
            // The view's build ends with its own report: the time fields and
            // the prices overflow, a duration is no whole number.
            const QString build = duration ? build13 : build6;
            // Pasted: a time or duration field's range check cannot read it
            // and says so in its own name; the field keeps the text.
            {
                // A pasted time or duration field first reports an overflow from its own change
                // handler, named after the form and field, and then the build reports. A price
                // field gives only the build's report.
                const QStringList expected =
                    price ? QStringList{build}
                          : QStringList{"Form3_" + field->objectName() + "_Change. Error number 6. Overflow", build};
                platform::ScriptedResponder ui;
                // Each expected message is answered with OK.
                ui.thenOk(int(expected.size()));
                paste(field, number);
                EXPECT_EQ(field->text(), number);
                QTest::keyClick(field, Qt::Key_Return); // the view button
                EXPECT_EQ(ui.texts(), expected);
            }
            EXPECT_TRUE(f->isVisible());
            EXPECT_TRUE(g->findChildren<kolvex::Form2 *>().isEmpty());
            // Typed: a time or duration field wraps every digit into its
            // range as it comes, a price holds the number and the view says so.
            {
                platform::ScriptedResponder ui;
                if (price) ui.thenOk();
                field->setFocus(Qt::TabFocusReason);
                field->selectAll();
                // Typing goes one character at a time, so a time or duration field wraps after
                // each key and never holds the whole number.
                QTest::keyClicks(field, number);
                if (price) {
                    EXPECT_EQ(field->text(), number);
                    QTest::keyClick(field, Qt::Key_Return);
                    EXPECT_EQ(ui.texts(), QStringList{build6});
                } else {
                    EXPECT_TRUE(ui.texts().isEmpty());
                    // A typed time or duration value never shows a message and stays within 59 in
                    // absolute value.
                    EXPECT_LE(std::abs(platform::Val(field->text())), 59);
                }
            }
            // Reset before the next field, as described at the start of the loop.
            field->setText(before);
        }
    // The form still builds a search after all of it.
    f->Command1_Click();
    EXPECT_FALSE(kolvex::state().Tekoven_SQL.Empty());
}
