// A main window over a small call database, and call list windows opened on
// it as the search form opens them: conditions and query set on the window,
// then ShowWindow.
#pragma once

#include "desktop/callmodel/columns.h"
#include "desktop/calls/form2.h"
#include "desktop/callmodel/querybuilder.h"
#include "platform/print.h"
#include "shell_fixture.h"

#include <QPointer>
#include <functional>

namespace calllist_fixture {

// Calls: index, date, time, extension, line, dialled, duration, charged, price
// ("~" for Null). In date and time order: 4, 2, 6, 1, 3, 5.
inline const char *const kCalls[][9] = {
    {"1", "2026-03-02", "12:00:00", "103", "L2", "~", "3600", "0", "~"},
    {"2", "2026-03-01", "09:00:00", "102", "L1", "0038923", "95", "1", "10"},
    {"3", "2026-03-03", "17:00:00", "101", "L1", "2123456", "0", "1", "1.5"},
    {"4", "2026-03-01", "08:00:00", "101", "L1", "070123", "30", "1", "3"},
    {"5", "2026-03-04", "06:30:00", "104", "L1", "~", "100", "0", "~"},
    {"6", "2026-03-02", "07:00:00", "101", "L2", "021234", "120", "1", "~"},
};
// The fields of kCalls, and those every call of the tests has alike.
inline const QStringList kCallFields{"Indeks", "Data", "Vreme", "Izvor", "Destinacija", "Dialed", "Traenje", "Charge", "Cena"};
inline const QList<std::pair<QString, QString>> kOutgoingFixed{{"Tip", "Outgoing"}, {"Centrala", "SMDR Fixed"}};

class CallList : public shell_fixture::Shell {
protected:
    kolvex::MDIForma *g = nullptr;

    void SetUp() override {
        Shell::SetUp();
        dao::Database db = withCalls(kCallFields, kCalls, kOutgoingFixed);
        db.Execute("INSERT INTO Lokali (Lokal, Kod, Sektor) VALUES ('101', 'R1', 1), ('102', 'R2', 1), ('103', 'R3', 2)");
        db.Close();
        g = shell_fixture::ShowMainWindow(5);
        g->resize(1000, 700);
    }

    // A search as the search form builds it: the form's conditions through
    // the query builder into a new window, the query handed over.
    QPointer<kolvex::Form2> search(const std::function<void(kolvex::SearchState &)> &conditions,
                                   const std::function<void(kolvex::Form2 &)> &before = {}) {
        kolvex::SearchState s;
        s.dataStart = QDate(2026, 1, 1);
        s.dataEnd = QDate(2026, 12, 31);
        if (conditions) conditions(s);
        auto *f = new kolvex::Form2;
        const auto r = kolvex::Izgradi_SQL(s, *f, kolvex::Vrati_Lista_na_Koloni(kolvex::state().Koloni, false), {});
        EXPECT_TRUE(r.success) << r.message.toStdString();
        f->FormQuery = r.query;
        if (before) before(*f);
        QPointer<kolvex::Form2> p(f);
        f->ShowWindow(g);
        return p;
    }
    // The lines of the one document a print from the main window (of its
    // active child) makes.
    QStringList printed() {
        platform::PrintRecorder recorder;
        {
            platform::ScriptedResponder ui;
            ui.then(shell_fixture::PrintDialog());
            g->meniPregledPecati_Click();
        }
        EXPECT_EQ(recorder.documents().size(), 1);
        return recorder.documents().isEmpty() ? QStringList() : recorder.documents()[0].lines();
    }
    // A list of every call (no hand-over).
    QPointer<kolvex::Form2> all(const std::function<void(kolvex::Form2 &)> &before = {}) {
        auto *f = new kolvex::Form2;
        if (before) before(*f);
        QPointer<kolvex::Form2> p(f);
        f->ShowWindow(g);
        return p;
    }
};

} // namespace calllist_fixture
