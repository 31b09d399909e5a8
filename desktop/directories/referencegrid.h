// The reference grids: child windows that edit one reference table of the
// call database in a bound grid (tariff zones Form12, user access codes
// Form16, outgoing lines Form17). One window class; what differs between the
// three is a row of one table (ReferenceGridKind). Rows are written through
// the grid's recordset, which keeps the database the window was opened on:
// a window left open while File > Open chooses another call database goes on
// writing to its own.
#pragma once

#include "platform/boundgrid.h"

#include <QPointer>
#include <QWidget>
#include <vector>

namespace kolvex {

class MainWindow;
class ReferenceGrid;

// What one reference grid shows and how it writes.
struct ReferenceGridKind {
    const char *name;            // the window's name, the start of its error reports
    const char *recordSource;
    long caption;                // message of the window caption
    std::vector<long> columnCaptions;
    int leftAlignedColumn;       // aligned left on Load; -1 none
    std::vector<int> cutLengths; // column i's text is cut to cutLengths[i] before a write; empty: no cut
    std::vector<double> widthDivisors; // columns but the last: W / divisor
    int keyColumn;               // the column of the row's key: no row without it; the engine refuses a
                                 // duplicate where the table's index on it is unique
    ReferenceGrid *(*create)(MainWindow *mainWindow); // the window of the kind
    std::vector<platform::Figure> figures; // what each column holds; a text column past the end
};

// The rows: tariff zones, user access codes, outgoing lines.
const ReferenceGridKind &TariffZones();
const ReferenceGridKind &UserCodes();
const ReferenceGridKind &OutgoingLines();

class ReferenceGrid : public QWidget {
    Q_OBJECT
public:
    ReferenceGrid(const ReferenceGridKind &kind, MainWindow *mainWindow, QWidget *parent = nullptr);
    ~ReferenceGrid() override;

    platform::DataControl *Data1;
    platform::DBGrid *DBGrid1;
    const ReferenceGridKind &Kind() const { return kind_; }

    // False when the window closed itself (Cancel at a locked table).
    bool Form_Load();
    void Form_Activate();
    void Form_Resize();
    // A key released in the window: F5 saves the cell being typed, then
    // reads the rows again.
    void Form_KeyUp(int keyCode);
    void DBGrid1_BeforeUpdate(int *cancel);
    void DBGrid1_Error(const dao::Error &e, int *response);
    void Form_Unload();

    // The open window of a kind, if any.
    static ReferenceGrid *Opened(const ReferenceGridKind &kind);
    // The menu command: activates the open window of the kind, or opens one
    // as a child of the main window.
    static void ShowWindow(MainWindow *mainWindow, const ReferenceGridKind &kind);

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QString procedure(const char *event) const;
    const ReferenceGridKind &kind_;
    QPointer<MainWindow> main_;
    QString pendingKey_; // the key of the row being written, for the duplicate message
};

// The three windows by their names.
class Form12 : public ReferenceGrid {
    Q_OBJECT
public:
    explicit Form12(MainWindow *mainWindow, QWidget *parent = nullptr) : ReferenceGrid(TariffZones(), mainWindow, parent) {}
    static void ShowWindow(MainWindow *mainWindow) { ReferenceGrid::ShowWindow(mainWindow, TariffZones()); }
};
class Form16 : public ReferenceGrid {
    Q_OBJECT
public:
    explicit Form16(MainWindow *mainWindow, QWidget *parent = nullptr) : ReferenceGrid(UserCodes(), mainWindow, parent) {}
    static void ShowWindow(MainWindow *mainWindow) { ReferenceGrid::ShowWindow(mainWindow, UserCodes()); }
};
class Form17 : public ReferenceGrid {
    Q_OBJECT
public:
    explicit Form17(MainWindow *mainWindow, QWidget *parent = nullptr) : ReferenceGrid(OutgoingLines(), mainWindow, parent) {}
    static void ShowWindow(MainWindow *mainWindow) { ReferenceGrid::ShowWindow(mainWindow, OutgoingLines()); }
};

} // namespace kolvex
