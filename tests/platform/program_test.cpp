// The start of a program (display check, window fonts), the hashes of
// secrets, the texts and password boxes of the forms helpers, and the modes
// of database files.
#include "platform/crypto.h"
#include "platform/dao.h"
#include "platform/forms.h"
#include "platform/program.h"

#include "common/fixture.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QStyleOption>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

using namespace platform;

namespace {

// Sets environment variables for one case and puts the old values back.
class Environment {
public:
    // Each call pushes one entry holding the variable's state before this call (its value, or
    // nullopt when unset), even when the same name is set twice; a nullopt value unsets the
    // variable.
    void set(const char *name, const std::optional<QByteArray> &value) {
        saved_.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        if (value) qputenv(name, *value);
        else qunsetenv(name);
    }
    // Restores in the reverse order of the set calls, so when a name was set more than once, the
    // state it had before the first call is the one left in place.
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) qputenv(it->first, *it->second);
            else qunsetenv(it->first);
        }
    }
private:
    // The names are kept only as pointers, so they must outlive the object; string literals do.
    std::vector<std::pair<const char *, std::optional<QByteArray>>> saved_;
};

// An X display number no server listens on.
QByteArray unusedDisplay() {
    // Tries :97 up to :199 and returns the first display whose socket file under /tmp/.X11-unix
    // does not exist, for example ":97" when that file is absent; if every file exists it still
    // returns ":199".
    for (int n = 97; n < 200; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) return ":" + QByteArray::number(n);
    return ":199";
}

} // namespace

TEST(DisplayCheck, APlatformWithoutAWindowSystemOrAReachableDisplayIsTold) {
    // Computed once so that the DISPLAY value the case sets and the display named in its expected
    // message are the same.
    const QByteArray unused = unusedDisplay();
    struct Case {
        const char *what;
        std::optional<QByteArray> platform, display, wayland;
        std::vector<const char *> args;
        QString problem; // empty: the windows can be shown
    } cases[] = {
        {"nothing set", std::nullopt, std::nullopt, std::nullopt, {}, "no display (DISPLAY is not set)"},
        {"X asked for without a display", "xcb", std::nullopt, std::nullopt, {}, "no display (DISPLAY is not set)"},
        {"an X display nobody serves", std::nullopt, unused, std::nullopt, {},
         "the X display \"" + QString::fromLatin1(unused) + "\" cannot be reached"},
        {"Wayland without a display", "wayland", std::nullopt, std::nullopt, {},
         "no Wayland display (WAYLAND_DISPLAY is not set)"},
        {"offscreen", "offscreen", std::nullopt, std::nullopt, {}, ""},
        {"offscreen with options", "offscreen:fontengine=freetype", std::nullopt, std::nullopt, {}, ""},
        {"a list whose second entry works", "xcb;offscreen", std::nullopt, std::nullopt, {}, ""},
        {"the command line wins", "xcb", std::nullopt, std::nullopt, {"-platform", "offscreen"}, ""},
        {"the command line with two dashes", std::nullopt, std::nullopt, std::nullopt, {"--platform", "minimal"}, ""},
    };
    // Each case gets its own Environment, so all three variables are restored at the end of the
    // iteration, before the next case sets them.
    for (const Case &c : cases) {
        Environment env;
        env.set("QT_QPA_PLATFORM", c.platform);
        env.set("DISPLAY", c.display);
        env.set("WAYLAND_DISPLAY", c.wayland);
        // Builds an argv shaped like main's: the program name, the case's arguments, then a null
        // terminator. The count passed leaves out the terminator, so {"-platform", "offscreen"}
        // gives 3.
        std::vector<char *> argv{const_cast<char *>("prog")};
        for (const char *a : c.args) argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        // Streaming the case's description makes a failure name the case it came from.
        EXPECT_EQ(DisplayProblem(int(argv.size() - 1), argv.data()), c.problem) << c.what;
    }
    // The one-line message is the program name, "cannot show its windows", the problem, and then a
    // hint to use the offscreen platform.
    EXPECT_EQ(DisplayProblemLine("prelin", "no display (DISPLAY is not set)"),
              "prelin: cannot show its windows: no display (DISPLAY is not set); set QT_QPA_PLATFORM=offscreen to "
              "run it without a window.");
}

TEST(WindowFonts, TheDocumentsFontsAreTheMetricCompatibleOnes) {
    MapWindowFonts();
    MapWindowFonts(); // a second call adds nothing
    const struct {
        const char *asked, *shown;
    } map[] = {{"Tahoma", "Liberation Sans"},
               {"MS Sans Serif", "Liberation Sans"},
               {"Arial", "Liberation Sans"},
               {"Courier New", "Liberation Mono"}};
    for (const auto &m : map) {
        // QFontInfo reports the family that was actually resolved, so this checks that the
        // substitution takes effect, not only that it was registered.
        EXPECT_EQ(QFontInfo(QFont(m.asked, 8)).family(), m.shown) << m.asked;
        // Exactly one matching substitute means the repeated MapWindowFonts call did not append
        // the same family again.
        EXPECT_EQ(QFont::substitutes(m.asked).filter(m.shown, Qt::CaseInsensitive).size(), 1) << m.asked;
    }
    // Narrower than the fallback the names got before.
    QFont tahoma("Tahoma", 8), dejavu("DejaVu Sans", 8);
    const QString caption = "RTS/CTS and XON/XOFF";
    // Compares rendered widths at the same point size: the mapped face must be strictly narrower
    // than DejaVu Sans for this caption.
    EXPECT_LT(QFontMetrics(tahoma).horizontalAdvance(caption), QFontMetrics(dejavu).horizontalAdvance(caption));
}

TEST(SecretHashes, DerivationMatchesPublishedVectorsAndOldCountsStillVerify) {
    const struct {
        int iterations;
        const char *hex;
    } vectors[] = {
        {1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    };
    // Derives from "password" with salt "salt" at 1, 2 and 4096 iterations; each result, as hex,
    // must match the listed value.
    for (const auto &v : vectors)
        EXPECT_EQ(Pbkdf2Sha256("password", "salt", v.iterations).toHex(), QByteArray(v.hex)) << v.iterations;

    // A hash stored at 20,000 iterations by earlier versions.
    const QString old = "pbkdf2-sha256$20000$faba6b847305799d317a68c1a4bab4ba$"
                        "b54f63f60795ea170ddcbdd5a10fa8863ea585631b620e7c3669ae0c126e4e40";
    EXPECT_TRUE(VerifySecret(old, "galin"));
    // Verification is case-sensitive: a change in one letter's case must fail.
    EXPECT_FALSE(VerifySecret(old, "Galin"));
    // A stored count below the default needs rehashing. With 20000 passed as the threshold it does
    // not, and a string that does not parse as a hash is never flagged.
    EXPECT_TRUE(NeedsRehash(old));
    EXPECT_FALSE(NeedsRehash(old, 20000));
    EXPECT_FALSE(NeedsRehash("not a hash"));

    // New hashes record their iteration count in the prefix, here 600000.
    const QString now = HashSecret("Secret5");
    EXPECT_TRUE(now.startsWith("pbkdf2-sha256$600000$"));
    EXPECT_FALSE(NeedsRehash(now));
    // One check derives the stored count once, no more.
    const qint64 before = DerivedIterations();
    EXPECT_TRUE(VerifySecret(now, "Secret5"));
    EXPECT_EQ(DerivedIterations() - before, DefaultHashIterations) << "one check at the current count";
    EXPECT_FALSE(VerifySecret(now, "secret5"));
    // These are malformed forms: a zero count, a non-numeric count, an empty last field and a
    // different scheme name. Each must fail, even with an empty password.
    for (const QString &bad : {QString("pbkdf2-sha256$0$00$00"), QString("pbkdf2-sha256$x$00$00"),
                               QString("pbkdf2-sha256$10$00$"), QString("md5$10$00$00")})
        EXPECT_FALSE(VerifySecret(bad, "")) << bad.toStdString();
}

TEST(BoxTexts, ALoneCarriageReturnBreaksTheLineLikeTheOtherLineEnds) {
    const struct {
        QString given, shown;
    } cases[] = {
        {"one\rtwo", "one\ntwo"},
        {"one\r\ntwo", "one\ntwo"},
        {"one\ntwo", "one\ntwo"},
        {"a\r\r\nb\n\rc", "a\n\nb\n\nc"},
        {"no break", "no break"},
    };
    // A "\r\n" pair is one break and a lone "\r" is one break. So "a\r\r\nb\n\rc" becomes "a" +
    // "\n\n" (the "\r", then "\r\n") + "b" + "\n\n" (the "\n", then "\r") + "c".
    for (const auto &c : cases) EXPECT_EQ(BoxText(c.given), c.shown) << c.given.toStdString();
}

TEST(PasswordBoxes, EchoAnAsterisk) {
    QLineEdit box;
    SetPasswordChar(&box);
    box.setText("abc");
    // Polishing applies the style before its password-character hint is queried.
    box.ensurePolished();
    EXPECT_EQ(box.echoMode(), QLineEdit::Password);
    QStyleOptionFrame option;
    option.initFrom(&box);
    // styleHint returns the character code as an int, hence the comparison with int('*').
    EXPECT_EQ(box.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, &box), int('*'));
    EXPECT_EQ(box.displayText(), "***");
}

TEST(PasswordBoxes, LoginBoxesShowTheirEchoAndTakeAtMostTheirLength) {
    const struct {
        Echo echo;
        int maxLength;
        QString typed, kept, shown;
    } cases[] = {
        {Echo::Plain, 0, "a login of twenty ch", "a login of twenty ch", "a login of twenty ch"},
        {Echo::Password, 0, "secret", "secret", "******"},
        {Echo::Plain, 15, "a login of twenty ch", "a login of twen", "a login of twen"},
        {Echo::Password, 15, "sixteen letters!", "sixteen letters", "***************"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " / " + std::to_string(c.maxLength));
        QWidget window;
        QLineEdit *box = LoginBox(&window, c.echo, c.maxLength);
        // The box is created as a child of the given widget, which then owns and deletes it.
        EXPECT_EQ(box->parent(), &window);
        box->ensurePolished();
        // Keys are typed one at a time, so characters past maxLength are dropped. For example,
        // "sixteen letters!" with a limit of 15 keeps "sixteen letters".
        QTest::keyClicks(box, c.typed);
        EXPECT_EQ(box->text(), c.kept);
        EXPECT_EQ(box->displayText(), c.shown);
        // A paste keeps its start.
        box->clear();
        box->insert(c.typed + c.typed);
        // The doubled text is cut to maxLength, or kept whole at 2 × size when the limit is 0.
        EXPECT_EQ(box->text().size(), c.maxLength > 0 ? c.maxLength : 2 * c.typed.size());
        EXPECT_TRUE((c.typed + c.typed).startsWith(box->text()));
    }
}

TEST(PasswordBoxes, EnterRunsTheBoxsProcedureAndStillReachesTheDefaultButton) {
    // Runs once with a procedure and once with an empty std::function; Return must reach the
    // default button in both runs.
    for (const bool withProcedure : {true, false}) {
        SCOPED_TRACE(withProcedure);
        QDialog dialog;
        int entered = 0, clicked = 0;
        QLineEdit *box = LoginBox(&dialog, Echo::Password, 0, withProcedure ? std::function<void()>([&] { ++entered; })
                                                                          : std::function<void()>());
        // Parented to the dialog, which deletes it.
        auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, [&] { ++clicked; });
        // The dialog is shown so that the focus and the default button take effect for the key
        // events.
        dialog.show();
        box->setFocus();
        // One Return must call the procedure at most once and click OK exactly once.
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(entered, withProcedure ? 1 : 0);
        EXPECT_EQ(clicked, 1);
        // Other keys are typing.
        QTest::keyClick(box, Qt::Key_A);
        EXPECT_EQ(entered, withProcedure ? 1 : 0);
        EXPECT_EQ(box->text(), "a");
    }
}

// An opening never narrows a database's mode: a file shared with a group
// (or with everybody, or kept read-only) keeps its bits through an opening
// for writing and for reading, under the programs' umask 077; while it is
// open its log and shared-memory files have at least the file's bits, so
// that those it is shared with can open them too; its own user's file
// stays its own.
TEST(DatabaseFiles, AnOpeningKeepsTheFilesModeAndItsLogsTakeIt) {
    fixture::ProgramFolder folder;
    const QString path = folder.makeCallsDb();
    // Under umask 077 a newly created file gets no group or other bits, so any such bits on -wal
    // or -shm must come from the opening code. The old mask is restored after the loop.
    const mode_t umask = ::umask(077);
    for (const int mode : {0600, 0640, 0660, 0644, 0666, 0444}) {
        SCOPED_TRACE(QString::number(mode, 8).toStdString());
        // Dropping every connection before chmod means each mode starts from a closed database.
        dao::ReleaseConnections();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        for (const bool readOnly : {false, true}) {
            dao::Database db = dao::OpenDatabase(path, false, readOnly, ";PWD=" + fixture::CallsPassword());
            // A successful count from the table shows that the opening worked.
            EXPECT_EQ(db.OpenRecordset("SELECT count(*) AS n FROM Poraki").Value("n").toInt() > 0, true);
            EXPECT_EQ(fixture::FileMode(path), mode);
            for (const char *suffix : {"-wal", "-shm"})
                if (QFile::exists(path + suffix)) {
                    // The log file must carry every read and write bit the database has. For
                    // example, 0640 requires (log & 0640) == 0640. The check is made only for
                    // files that exist.
                    EXPECT_EQ(fixture::FileMode(path + suffix) & mode & 0666, mode & 0666) << suffix;
                }
            db.Close();
        }
        // With every connection released, the database's mode must still be the one it was given.
        dao::ReleaseConnections();
        EXPECT_EQ(fixture::FileMode(path), mode);
    }
    ::umask(umask);
}
