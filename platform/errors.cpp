// Run-time errors: the standard descriptions, raising and conversion.
#include "platform/errors.h"

#include <map>

namespace platform {

QString ErrorText(long number) {
    // The table is a function-local static, built on the first call; numbers not in it get the
    // generic application-defined text.
    static const std::map<long, const char *> texts = {
        {3, "Return without GoSub"},
        {5, "Invalid procedure call or argument"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {9, "Subscript out of range"},
        {10, "This array is fixed or temporarily locked"},
        {11, "Division by zero"},
        {13, "Type mismatch"},
        {14, "Out of string space"},
        {20, "Resume without error"},
        {28, "Out of stack space"},
        {35, "Sub or Function not defined"},
        {52, "Bad file name or number"},
        {53, "File not found"},
        {54, "Bad file mode"},
        {55, "File already open"},
        {57, "Device I/O error"},
        {58, "File already exists"},
        {61, "Disk full"},
        {62, "Input past end of file"},
        {67, "Too many files"},
        {68, "Device unavailable"},
        {70, "Permission denied"},
        {71, "Disk not ready"},
        {75, "Path/File access error"},
        {76, "Path not found"},
        {91, "Object variable or With block variable not set"},
        {92, "For loop not initialized"},
        {94, "Invalid use of Null"},
        {364, "Object was unloaded"},
        {380, "Invalid property value"},
        {429, "ActiveX component can't create object"},
        {438, "Object doesn't support this property or method"},
        {482, "Printer error"},
        {484, "Problem getting printer information from the system. Make sure the printer is set up correctly"},
        {32755, "Cancel was selected."},
    };
    const auto it = texts.find(number);
    return QString::fromLatin1(it != texts.end() ? it->second : "Application-defined or object-defined error");
}

void Raise(long number, const QString &description) {
    // An empty description, not only a missing one, is replaced by ErrorText, so Raise(53) carries
    // "File not found".
    throw RuntimeError(number, description.isEmpty() ? ErrorText(number) : description);
}

QString ErrorReport(const QString &procedure, long number, const QString &description, ReportForm form) {
    // The number is written in decimal with no padding, between the procedure and the description
    // in the layout the form picks.
    const QString n = QString::number(number);
    switch (form) {
    case ReportForm::Dot: return procedure + QStringLiteral(". Error number ") + n + QStringLiteral(". ") + description;
    case ReportForm::NewLine: return procedure + QStringLiteral(". Error number ") + n + QLatin1Char('\n') + description;
    case ReportForm::Comma: return procedure + QStringLiteral(". Error number ") + n + QStringLiteral(", ") + description;
    case ReportForm::ErrorNumber: return procedure + QStringLiteral(". Greska broj ") + n + QStringLiteral(". ") + description;
    case ReportForm::RunTimeColon:
        return procedure + QStringLiteral(". Run-time greska broj ") + n + QStringLiteral(": ") + description;
    case ReportForm::CommaNewLine: return procedure + QStringLiteral(", Error number ") + n + QLatin1Char('\n') + description;
    }
    // Reached only for a value outside the enum's named forms; it gives empty text.
    return QString();
}

RuntimeError ToRuntimeError(const std::exception &e) {
    // A RuntimeError is returned as a copy with its number and description; any other standard
    // exception becomes errInvalidCall with what() decoded from the local 8-bit encoding.
    if (const auto *runtime = dynamic_cast<const RuntimeError *>(&e))
        return *runtime;
    return RuntimeError(errInvalidCall, QString::fromLocal8Bit(e.what()));
}

} // namespace platform
