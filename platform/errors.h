// Run-time errors and the two forms of error handler the programs use:
// "report and continue with the next statement" and "report and return".
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>

namespace platform {

// Error numbers of the run time that the programs test or report.
enum RuntimeErrorNumber : long {
    errInvalidCall = 5,
    errOverflow = 6,
    errTypeMismatch = 13,
    errBadFileName = 52,
    errFileNotFound = 53,
    errFileAlreadyOpen = 55,
    errDeviceIO = 57,
    errDiskFull = 61,
    errPermissionDenied = 70,
    errPathFileAccess = 75,
    errPathNotFound = 76,
    errObjectNotSet = 91,
    errInvalidUseOfNull = 94,
    errObjectUnloaded = 364,
    errInvalidPropertyValue = 380,
    errCannotCreateObject = 429,
    errPrinter = 482,
    errPrinterInfo = 484,
    errCancel = 32755,
};

// A run-time error: its number and description, as Err.Number and
// Err.Description give them.
struct RuntimeError : std::runtime_error {
    long Number;
    QString Description;
    RuntimeError(long number, const QString &description)
        : std::runtime_error(description.toStdString()), Number(number), Description(description) {}
};

// The standard description of a run-time error number ("File not found").
QString ErrorText(long number);

// Raises a run-time error; without a description the standard one is used.
[[noreturn]] void Raise(long number, const QString &description = QString());

// The error an exception stands for: a RuntimeError as it is, anything else
// as error 5 with its text.
RuntimeError ToRuntimeError(const std::exception &e);

// The text with which a procedure reports an error. Every form begins with
// the procedure's name (which may carry more words, "Definiraj_Font. Error
// reading specified string"):
enum class ReportForm {
    Dot,          // "<proc>. Error number <n>. <description>"
    NewLine,      // "<proc>. Error number <n>" LF "<description>"
    Comma,        // "<proc>. Error number <n>, <description>" (the error logs)
    ErrorNumber,  // "<proc>. Greska broj <n>. <description>"
    RunTimeColon, // "<proc>. Run-time greska broj <n>: <description>"
    CommaNewLine, // "<proc>, Error number <n>" LF "<description>" (the search form)
};
QString ErrorReport(const QString &procedure, long number, const QString &description,
                    ReportForm form = ReportForm::Dot);
inline QString ErrorReport(const QString &procedure, const RuntimeError &e, ReportForm form = ReportForm::Dot) {
    return ErrorReport(procedure, e.Number, e.Description, form);
}

// "On Error GoTo handler ... Resume Next": each step runs under the handler;
// when a step fails the handler is told and the next step runs.
//
//     platform::ResumeNext on([&](const RuntimeError &e) { ReportError("Proc", e); });
//     on([&] { step1(); });
//     on([&] { step2(); });
class ResumeNext {
public:
    using Handler = std::function<void(const RuntimeError &)>;
    explicit ResumeNext(Handler handler) : handler_(std::move(handler)) {}

    // Runs one step; returns false when it failed (after the handler ran).
    template <class F> bool operator()(F &&step) {
        try {
            std::forward<F>(step)();
            return true;
        } catch (const RuntimeError &e) {
            fail(e);
        } catch (const std::exception &e) {
            fail(ToRuntimeError(e));
        }
        return false;
    }
    // Whether any step has failed, and the last error.
    bool failed() const { return failed_; }
    long lastNumber() const { return lastNumber_; }

private:
    void fail(const RuntimeError &e) {
        failed_ = true;
        lastNumber_ = e.Number;
        handler_(e);
    }
    Handler handler_;
    bool failed_ = false;
    long lastNumber_ = 0;
};

// "On Error GoTo handler ... Exit Sub": runs the body; when it fails the
// handler is told and the procedure returns. Returns false on failure.
template <class F, class H> bool ReportAndReturn(F &&body, H &&handler) {
    try {
        std::forward<F>(body)();
        return true;
    } catch (const RuntimeError &e) {
        handler(e);
    } catch (const std::exception &e) {
        handler(ToRuntimeError(e));
    }
    return false;
}

} // namespace platform
