/*
 * Tests the error log written by Zapisi_Greska. With the Zapisuvaj_Log switch off nothing is
 * written; with it on, each entry is appended to LOG.TXT in the current folder with a short date,
 * a 12-hour time, the procedure, the error number and the text. The fixture points the current
 * folder at a fresh temporary folder for each case.
 */
#include "platform/clock.h"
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
    // The switch lives in shared state, so it is reset here and a case that turned it on cannot
    // leak into the next.
    void SetUp() override {
        oldCurrent_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        kvshared::state().Zapisuvaj_Log = false;
    }
    void TearDown() override {
        kvshared::state().Zapisuvaj_Log = false;
        QDir::setCurrent(oldCurrent_);
    }
    // A missing file reads as empty, so a comparison fails instead of throwing.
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
    platform::SetClock(QDateTime(QDate(2026, 3, 9), QTime(23, 59, 59)));
    Zapisi_Greska("Presmetaj", 94, "Invalid use of Null");
    // Going from 23:59:59 to the expected 12:00:00 AM on 10 March, both the date and AM/PM change.
    platform::AdvanceClock(1000); // the next day
    Zapisi_Greska("Presmetaj", 13, "Type mismatch");
    EXPECT_EQ(QString::fromUtf8(log()),
              "\r\n* ERROR *  " + platform::FormatShortDate(QDate(2026, 3, 9)) + " 11:59:59 PM. Presmetaj. Error number 94, "
              "Invalid use of Null\r\n"
              "\r\n* ERROR *  " + platform::FormatShortDate(QDate(2026, 3, 10)) + " 12:00:00 AM. Presmetaj. Error number 13, "
              "Type mismatch\r\n");
}

TEST_F(ErrorLog, WriteFailureGoesToTheCaller) {
    kvshared::state().Zapisuvaj_Log = true;
    // A folder named LOG.TXT makes opening the log for writing fail.
    QDir(dir_.path()).mkdir("LOG.TXT");
    EXPECT_THROW(Zapisi_Greska("Presmetaj", 94, "x"), platform::RuntimeError);
}

} // namespace
