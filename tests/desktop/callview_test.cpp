// The main window's commands on its active child reach the two call views
// through their shared base: what re-pricing, the export, the printout and
// the meter-pulse window take of each view.
#include "calllist_fixture.h"

#include "desktop/calls/callview.h"
#include "desktop/calls/form11.h"
#include "desktop/common/printout.h"
#include "desktop/interactive/interaktiven_pregled.h"
#include "desktop/common/departments.h"
#include "shared/tariffs.h"

#include <QMdiSubWindow>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

using kolvex::CallView;

class CallViews : public calllist_fixture::CallList {
protected:
    void SetUp() override {
        CallList::SetUp();
        // A pulse price, so that the meter-pulse window counts at once.
        dao::Database db = calls();
        db.Execute("UPDATE Tarifi SET Sekundi_impuls = 0.127 WHERE Broj = '-'");
        kvshared::Napolni_Tarifi(db);
        db.Close();
    }

public:
    // The call list of extension 101's calls.
    CallView *list() {
        QPointer<kolvex::Form2> f =
            search([](kolvex::SearchState &s) {
                s.extension = true;
                s.extensionNumber = {kolvex::ChosenExtension::Lokal, 0, QStringLiteral("101"), QStringLiteral("R1")};
            });
        EXPECT_TRUE(f);
        return f;
    }
    // The interactive view showing extension 101's calls.
    CallView *view() {
        g->meniPregledRazgovoriInteraktivno_Click();
        kolvex::Interaktiven_Pregled *v = kolvex::Interaktiven_Pregled::Opened();
        EXPECT_TRUE(v);
        if (!v) return nullptr;
        for (QTreeWidgetItemIterator it(v->Drvo1); *it; ++it)
            if (kolvex::Nodes::KeyOf(*it) == QLatin1String("Lokali_101")) v->Drvo1_NodeClick(*it);
        return v;
    }
    CallView *active() {
        QMdiSubWindow *w = g->MdiArea->activeSubWindow();
        return w ? qobject_cast<CallView *>(w->widget()) : nullptr;
    }
};

struct ViewCase {
    const char *name;
    CallView *(CallViews::*open)();
    bool meterPulses;
};
const ViewCase kViews[] = {{"call list", &CallViews::list, true}, {"interactive view", &CallViews::view, false}};

TEST_F(CallViews, TheActiveChildsCommandsReachEachViewThroughItsBase) {
    for (const ViewCase &c : kViews) {
        SCOPED_TRACE(c.name);
        CallView *v = (this->*c.open)();
        ASSERT_TRUE(v);
        ASSERT_EQ(active(), v);
        EXPECT_TRUE(qobject_cast<kolvex::Printable *>(v));
        // Re-pricing: the view's condition (extension 101 alone) in the
        // view's own call database.
        const kolvex::RepricingTarget t = v->Repricing();
        EXPECT_TRUE(t.condition.contains(QStringLiteral("101"))) << t.condition.toStdString();
        EXPECT_EQ(t.condition, v->RepricingCondition());
        EXPECT_FALSE(t.filePath.isEmpty());
        EXPECT_EQ(t.filePath, v->CallDatabasePath());
        // The meter-pulse window counts the call list's query only.
        EXPECT_EQ(v->MeterQuery() != nullptr, c.meterPulses);
        // The export: the view's full result, the sides its figures count,
        // the active child's caption, its closed state, and the mark that
        // keeps it busy.
        const kolvex::ExportSource s = v->Source();
        EXPECT_EQ(s.window, v);
        EXPECT_EQ(s.Data2, v->Data2);
        EXPECT_TRUE(s.NoCalls.outgoing && s.NoCalls.incoming);
        EXPECT_EQ(s.Caption(), v->windowTitle());
        EXPECT_FALSE(v->IsBusy());
        {
            const std::shared_ptr<void> busy = s.MarkBusy();
            EXPECT_TRUE(v->IsBusy());
        }
        EXPECT_FALSE(s.WindowGone());
        v->Frame()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(s.WindowGone());
        EXPECT_EQ(s.Caption(), QString());
    }
}

TEST_F(CallViews, TheMeterWindowCountsTheCallListAndNotTheInteractiveView) {
    for (const ViewCase &c : kViews) {
        SCOPED_TRACE(c.name);
        CallView *v = (this->*c.open)();
        ASSERT_TRUE(v);
        kolvex::Form11 f(g);
        f.Form_Load();
        // Extension 101's charged calls are on lines L1 and L2.
        EXPECT_EQ(f.Linii().size(), c.meterPulses ? 2u : 0u);
        v->Frame()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
