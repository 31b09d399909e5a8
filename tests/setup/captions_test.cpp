// Every caption of every window of both programs fits its control, in both
// languages, with the fonts the windows name mapped as at a program's start.
#include "capture/form1.h"
#include "capture/form2.h"
#include "capture/frmlogin.h"
#include "capture/frmterminal.h"
#include "capture/izlez.h"
#include "capture/windows_fixture.h"
#include "settings_fixture.h"
#include "setup/form10.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QStyleOption>
#include <gtest/gtest.h>

namespace {

// The widest line of a caption, without its access-key marks.
int captionWidth(const QFontMetrics &fm, QString text) {
    // A doubled ampersand is a literal one, so it is parked as \x01 while single marks are
    // removed, then put back: "Save && &Quit" measures as "Save & Quit".
    text.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(u'&').replace(u'\x01', u'&');
    int widest = 0;
    // A caption with line breaks is as wide as its longest line, not the sum of its lines.
    for (const QString &line : text.split(u'\n')) widest = qMax(widest, fm.horizontalAdvance(line));
    return widest;
}

// Every caption of the window (labels, buttons, check and option boxes,
// list entries of combo boxes) that is wider than the room its control gives.
QStringList clippedCaptions(QWidget *window) {
    QStringList out;
    // A caption is reported only when it needs more pixels than its control offers; a control
    // without an object name is named by its class.
    const auto tell = [&](QWidget *w, const QString &text, int need, int room) {
        if (need > room)
            out << QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName(), text).arg(need).arg(room);
    };
    for (QLabel *l : window->findChildren<QLabel *>()) {
        // Word-wrapped labels wrap instead of clipping, and picture labels show no text, so
        // neither is measured.
        if (l->text().isEmpty() || l->wordWrap() || !l->pixmap().isNull()) continue;
        // The margin and indent are taken off both sides of the contents rectangle.
        const int room = l->contentsRect().width() - 2 * l->margin() - 2 * l->indent();
        tell(l, l->text(), captionWidth(l->fontMetrics(), l->text()), room);
    }
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (b->text().isEmpty()) continue;
        // A push button offers its whole width to the caption.
        int room = b->width();
        // For check and option boxes the style's contents rectangle leaves out the indicator, so
        // the room is what remains beside the box or circle.
        if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b)) {
            QStyleOptionButton o;
            o.initFrom(b);
            const auto element = qobject_cast<QCheckBox *>(b) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
            room = b->style()->subElementRect(element, &o, b).width();
        }
        tell(b, b->text(), captionWidth(b->fontMetrics(), b->text()), room);
    }
    for (QComboBox *c : window->findChildren<QComboBox *>()) {
        QStyleOptionComboBox o;
        o.initFrom(c);
        // Whether the box is editable changes the style's edit field rectangle.
        o.editable = c->isEditable();
        const int room = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c).width();
        // Every list entry is measured against the edit field, not only the current one, because
        // any entry can be chosen.
        for (int i = 0; i < c->count(); ++i) tell(c, c->itemText(i), c->fontMetrics().horizontalAdvance(c->itemText(i)), room);
    }
    return out;
}

class PrelinCaptions : public settings_fixture::SettingsWindow {};

TEST_F(PrelinCaptions, LoginWindowShowsEveryCaptionWhole) {
    prelin::Form10 login;
    login.Form_Load();
    EXPECT_EQ(clippedCaptions(&login), QStringList());
}

// Open: the handshake list's widest entry, "RTS/CTS and XON/XOFF", needs
// 127 px where its box leaves 111.
TEST_F(PrelinCaptions, SettingsWindowShowsEveryCaptionWhole) {
    prelin::Form1 &w = load();
    // Each tab page is made current before its check, so a clipped caption is reported with its
    // page number.
    for (int page = 0; page < w.TabStrip1->count(); ++page) {
        w.TabStrip1->setCurrentIndex(page);
        EXPECT_EQ(clippedCaptions(&w), QStringList()) << "page " << page;
        // When SUITE_SHOTS names a folder, a picture of each page is saved there.
        if (!qEnvironmentVariableIsEmpty("SUITE_SHOTS"))
            w.grab().save(qEnvironmentVariable("SUITE_SHOTS") + "/prelin-" + QString::number(page) + ".png");
    }
}

class SentrelCaptions : public windows_fixture::CaptureWindows, public ::testing::WithParamInterface<const char *> {
protected:
    fixture::Pty pty;
    void SetUp() override {
        CaptureWindows::SetUp();
        ASSERT_FALSE(pty.slavePath.isEmpty());
        // The program's COM1 is a link to the pseudo-terminal's slave side, so the main window's
        // port has a device to open.
        ASSERT_TRUE(QFile::link(pty.slavePath, pf.file("COM1")));
        auto s = [](const QString &v) { return kvshared::encode(v); };
        // Each setting is stored encoded, as the capture program reads it.
        pf.writeIni("KVL.INI", {{"option1", s(fixture::CallsPassword())}, {"PBX", s("SMDR Fixed")}, {"system", s("1")},
                                {"system1", s("9600")}, {"system2", s("N")}, {"system3", s("8")}, {"system4", s("1")},
                                {"system5", s("0")}});
        // The language is set before the fonts are defined, so each parameter gets the fonts the
        // program maps at its start in that language.
        sentrel::Tekoven_Jazik = GetParam();
        sentrel::Definiraj_Font();
    }
};

TEST_P(SentrelCaptions, MainWindowShowsEveryCaptionWhole) {
    platform::ScriptedResponder quiet;
    sentrel::Form1 main;
    main.Form_Load();
    EXPECT_EQ(clippedCaptions(&main), QStringList());
    if (!qEnvironmentVariableIsEmpty("SUITE_SHOTS"))
        main.grab().save(qEnvironmentVariable("SUITE_SHOTS") + "/sentrel-" + GetParam() + ".png");
    // Izlez_Dozvolen is set true before Zatvori is called on the main window.
    sentrel::Izlez_Dozvolen = true;
    main.Zatvori();
    quiet.clear();
}

TEST_P(SentrelCaptions, SmallWindowsShowEveryCaptionWhole) {
    platform::ScriptedResponder quiet;
    sentrel::Form2 about;
    EXPECT_EQ(clippedCaptions(&about), QStringList()) << "Form2";
    sentrel::frmLogin login;
    EXPECT_EQ(clippedCaptions(&login), QStringList()) << "frmLogin";
    sentrel::frmTerminal terminal;
    EXPECT_EQ(clippedCaptions(&terminal), QStringList()) << "frmTerminal";
    sentrel::Izlez stop;
    EXPECT_EQ(clippedCaptions(&stop), QStringList()) << "Izlez";
    quiet.clear();
}

// Each SentrelCaptions test runs twice, once in Makedonski and once in English.
INSTANTIATE_TEST_SUITE_P(BothLanguages, SentrelCaptions, ::testing::Values("Makedonski", "English"));

} // namespace
