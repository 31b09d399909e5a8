#include "platform/errors.h"
#include "platform/format.h"
#include "shared/errlog.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvshared;

namespace {

// Runs each case in an empty current folder with the switch off.
class ErrorLog : public ::testing::Test {
protected:
    void SetUp() override {
        oldCurrent_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        kvshared::state().Zapisuvaj_Log = false;
    }
    void TearDown() override {
        kvshared::state().Zapisuvaj_Log = false;
        QDir::setCurrent(oldCurrent_);
    }
    QByteArray log() const {
        QFile f(dir_.filePath("LOG.TXT"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir_;
    QString oldCurrent_;
};

TEST_F(ErrorLog, SwitchOffWritesNothing) {
    Zapisi_Greska("Presmetaj", 94, "Invalid use of Null");
    EXPECT_FALSE(QFile::exists(dir_.filePath("LOG.TXT")));
}

TEST_F(ErrorLog, EntriesAreAppendedInTheCurrentFolder) {
    kvshared::state().Zapisuvaj_Log = true;
    const QDate before = QDate::currentDate();
    Zapisi_Greska("Presmetaj", 94, "Invalid use of Null");
    Zapisi_Greska("Presmetaj", 13, "Type mismatch");
    const QDate after = QDate::currentDate();

    const QString text = QString::fromUtf8(log());
    static const QRegularExpression entry(
        R"(^\r\n\* ERROR \*  (\S+) (\d{1,2}:\d\d:\d\d [AP]M)\. Presmetaj\. Error number 94, Invalid use of Null\r\n)"
        R"(\r\n\* ERROR \*  \S+ \S+ [AP]M\. Presmetaj\. Error number 13, Type mismatch\r\n$)");
    const QRegularExpressionMatch m = entry.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_TRUE(m.captured(1) == platform::FormatShortDate(before) ||
                m.captured(1) == platform::FormatShortDate(after));
}

TEST_F(ErrorLog, WriteFailureGoesToTheCaller) {
    kvshared::state().Zapisuvaj_Log = true;
    QDir(dir_.path()).mkdir("LOG.TXT");
    EXPECT_THROW(Zapisi_Greska("Presmetaj", 94, "x"), platform::RuntimeError);
}

} // namespace
