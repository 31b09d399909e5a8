/*
 * Parses the built-in catalogue script once into a table keyed by message number, then by column
 * name, and answers lookups from that table. Script walks the text with one cursor. For each
 * INSERT into Poraki it reads the column list, the word VALUES and the value list. delivered()
 * builds the table on first use and keeps it for the rest of the run. A statement whose lists fail
 * to parse, differ in length, or have no numeric Sifra is skipped.
 */
#include "shared/builtintexts.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <optional>

namespace kvshared {

namespace {

using Texts = QHash<long, QHash<QString, QString>>;

// A reader of the script's statements, each
//   INSERT INTO Poraki (Sifra, <language>, ...) VALUES (<number>, '<text>', ...);
// with '' for a quote inside a text and NULL for no text.
class Script {
    using Items = QList<std::optional<QString>>;

public:
    explicit Script(const QString &text) : s_(text) {}

    // Each pass resumes after the statement just read, so a malformed statement costs only itself.
    // Later statements with the same number overwrite earlier texts column by column.
    Texts read() {
        Texts texts;
        for (;;) {
            const QLatin1String insert("INSERT INTO Poraki");
            const qsizetype at = s_.indexOf(insert, i_);
            if (at < 0) return texts;
            i_ = at + insert.size();
            const Items columns = list(false);
            if (!word(QLatin1String("VALUES"))) continue;
            const Items values = list(true);
            if (columns.isEmpty() || columns.size() != values.size()) continue;
            long sifra = 0;
            bool ok = false;
            for (qsizetype c = 0; c < columns.size(); ++c)
                if (*columns[c] == QLatin1String("Sifra") && values[c]) sifra = values[c]->toLong(&ok);
            // ok stays false when no column is named Sifra or its value is NULL or not a number,
            // so (Sifra, English) VALUES (NULL, 'x') is dropped.
            if (!ok) continue;
            for (qsizetype c = 0; c < columns.size(); ++c)
                if (*columns[c] != QLatin1String("Sifra") && values[c]) texts[sifra][*columns[c]] = *values[c];
        }
    }

private:
    void blanks() {
        while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
    }
    bool word(QLatin1String w) {
        blanks();
        if (!QStringView(s_).mid(i_).startsWith(w)) return false;
        i_ += w.size();
        return true;
    }
    // "(a, b, ...)": names, or values (a quoted text, a number, NULL as no
    // value); an empty list where the statement is not of that form.
    Items list(bool values) {
        Items out;
        blanks();
        if (i_ >= s_.size() || s_[i_] != u'(') return out;
        ++i_;
        for (;;) {
            blanks();
            if (i_ >= s_.size()) return {};
            // A doubled quote becomes one quote, so 'It''s' gives It's; a lone quote ends the
            // text.
            if (values && s_[i_] == u'\'') {
                QString text;
                for (++i_; i_ < s_.size(); ++i_) {
                    if (s_[i_] != u'\'') {
                        text += s_[i_];
                    } else if (i_ + 1 < s_.size() && s_[i_ + 1] == u'\'') {
                        text += u'\'';
                        ++i_;
                    } else {
                        break;
                    }
                }
                // An unterminated text leaves the cursor past the end, which the size check below
                // turns into an empty list.
                ++i_;
                out << std::optional<QString>(text);
            } else {
                const qsizetype start = i_;
                while (i_ < s_.size() && s_[i_] != u',' && s_[i_] != u')') ++i_;
                const QString item = s_.mid(start, i_ - start).trimmed();
                // NULL means no value only in a value list; in a column list it stays a name.
                if (values && item.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) out << std::nullopt;
                else out << std::optional<QString>(item);
            }
            blanks();
            if (i_ >= s_.size()) return {};
            if (s_[i_] == u')') {
                ++i_;
                return out;
            }
            if (s_[i_] != u',') return {};
            ++i_;
        }
    }

    QString s_;
    qsizetype i_ = 0;
};

const Texts &delivered() {
    static const Texts texts = Script(QString::fromUtf8(DeliveredCatalogue())).read();
    return texts;
}

} // namespace

QString BuiltInText(long sifra, const QString &language) {
    const auto message = delivered().constFind(sifra);
    return message == delivered().constEnd() ? QString() : message->value(language);
}

} // namespace kvshared
