#include "platform/codepage.h"
#include "platform/errors.h"
#include "shared/scramble.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kvshared;

namespace {

QString printable() {
    QString s;
    for (int c = 32; c <= 126; ++c) s += QChar(c);
    return s;
}

// A key of the length the start-up tag's key has (the installation's own is
// a setting; see startupuser.h).
QString testKey() {
    QString k;
    for (int i = 0; i < 112; ++i) k += QChar(33 + (i * 37) % 94);
    return k;
}

long errorOf(const std::function<void()> &call) {
    try {
        call();
    } catch (const platform::RuntimeError &e) {
        return e.Number;
    }
    return 0;
}

TEST(Scramble, EmptyTextsStayEmpty) {
    EXPECT_EQ(encode(""), "");
    EXPECT_EQ(Decode(""), "");
    EXPECT_EQ(Kodiraj_so_Kluc("", ""), "");
}

TEST(Scramble, PrintableTextComesBackAndNeverBecomesALineBreakOrSpace) {
    const QString all = printable();
    const QString scrambled = encode(all);
    ASSERT_EQ(scrambled.size(), all.size());
    EXPECT_EQ(Decode(scrambled), all);
    EXPECT_EQ(Decode(encode("Mrd2004kvx")), "Mrd2004kvx");
    for (QChar ch : scrambled) {
        const int e = ch.unicode();
        EXPECT_GE(e, 1);
        EXPECT_LT(e, Modulus);
        EXPECT_NE(e, '\r');
        EXPECT_NE(e, '\n');
        EXPECT_NE(e, ' ');
    }
    EXPECT_NE(scrambled, all);
}

TEST(Scramble, EachCharacterIsScrambledOnItsOwn) {
    EXPECT_EQ(encode("admin" + QString("secret")), encode("admin") + encode("secret"));
    const QString s = encode("abca");
    EXPECT_EQ(s[0], s[3]);
    EXPECT_NE(s[0], s[1]);
}

TEST(Scramble, CyrillicWorksOnWindows1251CodesAndComparesInScrambledForm) {
    // Ж is 0xC6 in Windows-1251: 198 * 2 - 22 = 374, 374 mod 251 = 123.
    EXPECT_EQ(encode(QString::fromUtf8("Ж")), QString(QChar(123)));
    // Letters beyond 7 bits wrap to odd codes, which no printable 7-bit
    // character gives: a Cyrillic text never scrambles like a Latin one.
    const QString login = QString::fromUtf8("петар"), other = QString::fromUtf8("петра");
    const QString scrambled = encode(login);
    ASSERT_EQ(scrambled.size(), login.size());
    for (QChar ch : scrambled) {
        EXPECT_LT(ch.unicode(), Modulus);
        EXPECT_EQ(ch.unicode() % 2, 1);
    }
    EXPECT_EQ(encode(login), scrambled);
    EXPECT_NE(encode(other), scrambled);
    // The other single-byte characters of the page scramble too.
    EXPECT_EQ(encode(QString::fromUtf8("€№ЃЏ")).size(), 4);
}

TEST(Scramble, DecodeUndoesEncodeForEveryCodeItAccepts) {
    int accepted = 0;
    for (int c = 0; c < 256; ++c) {
        const QChar ch = platform::AnsiChar(c);
        if (ch == QChar(QChar::ReplacementCharacter)) continue; // 0x98: no character
        QString scrambled;
        try {
            scrambled = encode(QString(ch));
        } catch (const platform::RuntimeError &) {
            EXPECT_LT(c, 11) << c;
            continue;
        }
        ++accepted;
        EXPECT_EQ(Decode(scrambled), QString(ch)) << "code " << c << " scrambled to " << int(scrambled[0].unicode());
    }
    EXPECT_EQ(accepted, 256 - 11 - 1);
    // Logins as the program users table holds them; the codes 136 (€, the
    // last that does not wrap), 137 (‰, the first that does) and 255 (я).
    for (const char *login : {"petar", "петар", "марија_2", "ѓорѓи", "љубица", "ѕвезда", "џон", "€‰я", "Pera-Жика 7",
                              "ivan.ПЕТРОВ", "o'brien"}) {
        const QString plain = QString::fromUtf8(login);
        EXPECT_EQ(Decode(encode(plain)), plain) << login;
        EXPECT_EQ(Decode(encode(plain.toLower())), plain.toLower()) << login;
    }
}

TEST(Scramble, ScrambledCodesNeedNotBeCharactersOfTheCodePage) {
    // W gives 0x98, the one code Windows-1251 leaves undefined: it stays a
    // byte of the scrambled string and comes back.
    EXPECT_EQ(encode("W"), QString(QChar(0x98)));
    EXPECT_EQ(Decode(encode("Wall")), "Wall");
}

TEST(Scramble, CodesEncodeNeverGivesDecodeByRoundingHalvesToEven) {
    // (d + 22) / 2, halfway between two whole numbers for odd d.
    struct Case { int scrambled, plain; } cases[] = {
        {239, 130}, // 130.5
        {241, 132}, // 131.5
        {243, 132}, // 132.5
        {255, 138}, // 138.5
        {252, 137}, // even, not a result of encode (137 wraps to 1)
        {254, 138},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Decode(QString(QChar(c.scrambled))), QString(platform::AnsiChar(c.plain))) << c.scrambled;
    // Codes encode gives come back exactly, odd ones included.
    EXPECT_EQ(Decode(QString(QChar(1))), QString(platform::AnsiChar(137)));
    EXPECT_EQ(Decode(QString(QChar(237))), QString(platform::AnsiChar(255)));
    EXPECT_EQ(Decode(QString(QChar(42))), QString(QChar(32)));
}

TEST(Scramble, InvalidCharactersRaiseError5) {
    EXPECT_EQ(errorOf([] { encode("ab\tc"); }), platform::errInvalidCall);
    EXPECT_EQ(errorOf([] { encode(QString(QChar(10))); }), platform::errInvalidCall);
    EXPECT_EQ(errorOf([] { encode(QString(QChar(11))); }), 0); // the lowest code that scrambles
    EXPECT_EQ(errorOf([] { encode(QString::fromUtf8("Жарко")); }), 0);
    // A character without a code in Windows-1251 is named in the error.
    try {
        encode(QString::fromUtf8("ab密"));
        ADD_FAILURE() << "no error";
    } catch (const platform::RuntimeError &e) {
        EXPECT_EQ(e.Number, platform::errInvalidCall);
        EXPECT_EQ(e.Description,
                  QString::fromUtf8("The character \"密\" (U+5BC6) has no code in the Windows Cyrillic code page (Windows-1251)."));
    }
    EXPECT_EQ(errorOf([] { Kodiraj_so_Kluc(QString::fromUtf8("密"), "12345"); }), platform::errInvalidCall);
    // A scrambled value is a byte string: a character above 255 is none.
    EXPECT_EQ(errorOf([] { Decode(QString::fromUtf8("Ж")); }), platform::errInvalidCall);
}

TEST(EncodeWithKey, TagIsPrintableWithoutSpacesAndKeepsTheLength) {
    const QString key = testKey();
    ASSERT_EQ(key.size(), 112);
    QString text = printable();
    text += text.left(112 - text.size());
    const QString tag = Kodiraj_so_Kluc(text, key);
    ASSERT_EQ(tag.size(), text.size());
    for (QChar ch : tag) {
        EXPECT_GE(ch.unicode(), DatabaseKey);
        EXPECT_LT(ch.unicode(), DatabaseKey + 64);
        EXPECT_GT(ch.unicode(), ' ');
        EXPECT_LE(ch.unicode(), 126);
    }
    // A tag is printable 7-bit text, so its scrambled form comes back whole.
    EXPECT_EQ(Decode(encode(tag)), tag);
    EXPECT_EQ(Kodiraj_so_Kluc(text, key), tag);
}

TEST(EncodeWithKey, AChangedCharacterChangesItsTagCharacterAndTheRest) {
    const QString key = testKey();
    const QString a = Kodiraj_so_Kluc("korisnikLozinka1", key);
    const QString b = Kodiraj_so_Kluc("korisnikLozinka2", key);
    const QString c = Kodiraj_so_Kluc("korisnjkLozinka1", key);
    EXPECT_EQ(a.left(15), b.left(15));
    EXPECT_NE(a[15], b[15]);
    EXPECT_EQ(a.left(6), c.left(6));
    EXPECT_NE(a[6], c[6]);
    EXPECT_NE(a.mid(7), c.mid(7));
    // Not a per-character map: equal characters give different tag characters.
    const QString same = Kodiraj_so_Kluc("aaaaaaaa", key);
    EXPECT_NE(same, QString(8, same[0]));
}

TEST(EncodeWithKey, KeyDecidesTheTagAndMustCoverTheText) {
    const QString key = testKey();
    EXPECT_NE(Kodiraj_so_Kluc("admin", key), Kodiraj_so_Kluc("admin", key.mid(1)));
    EXPECT_EQ(Kodiraj_so_Kluc("admin", "12345").size(), 5);
    EXPECT_EQ(errorOf([] { Kodiraj_so_Kluc("admin", "1234"); }), platform::errInvalidCall);
}

} // namespace
