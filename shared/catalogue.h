// The message catalogue (table Poraki of the main database, one text column
// per interface language) and the font of the interface language (table
// Poraki_Font).
#pragma once

#include "platform/dao.h"
#include "platform/errors.h"
#include "shared/state.h"

#include <QFont>
#include <QList>
#include <QString>

class QWidget;

namespace kvshared {

// Reads the language ("Makedonski" when none is configured) and the alphabet
// number from the configuration file, then the font. No handler of its own.
void Definiraj_Jazik();

// Sets the four font values of Tekoven_Jazik (defaults when it has no row).
void Definiraj_Font();

// The font row of a language in an open database's Poraki_Font (through its
// index Jazik) read into the four values, each step under the handler, so a
// value that cannot be read keeps what it had; a language without a row is
// told in a box. The capture service reads its own database's row with it.
void ReadFont(dao::Database &db, const QString &jazik, platform::ResumeNext &on, QString &nameText, short &codePage,
              short &fontSize, bool &bold);

// The text of a message in the current language: "" when the message does not
// exist, " " when it has no text in this language (both after a message box).
// A closing ellipsis character comes back as "...".
QString Citaj_Poraka(long sifra);

// Stores the first 255 characters of the text as the message in the current
// language. No handler of its own: failures go to the caller.
void Snimi_Poraka(long sifra, const QString &textValue);

// The language font on top of a base font: the family when one is set, the
// size and the weight. (Qt fonts carry no character set: text is Unicode.)
QFont LanguageFont(const QFont &base);
// Applies the language font to a widget and every widget inside it.
void ApplyFont(QWidget *widget);

// The language font on a window's controls, in two steps so that each window
// says which controls take the language's bold: SetLanguageFont gives
// them its name, and its size unless fontSize is false, and leaves the weight
// alone; SetLanguageBold gives them its bold setting; SetRegularWeight
// gives the controls that never follow it their regular weight.
void SetLanguageFont(const QList<QWidget *> &controlList, bool fontSize = true);
void SetLanguageBold(const QList<QWidget *> &controlList);
void SetRegularWeight(const QList<QWidget *> &controls);

} // namespace kvshared
