// The recording periods: a read-only child window over Periodi_na_snimanje,
// oldest first, the newest current. One window at a time.
#pragma once

#include "platform/boundgrid.h"

#include <QWidget>

namespace kolvex {

class MainWindow;

class Form6 : public QWidget {
    Q_OBJECT
public:
    explicit Form6(QWidget *parent = nullptr);
    ~Form6() override;

    platform::DataControl *Data1;
    platform::DBGrid *DBGrid1;
    bool Empty = false; // the table had no row

    // False when the window closed itself (empty table, or no database).
    bool Form_Load();
    void Form_Activate();
    void Form_Resize();
    void Form_Unload();

    // The open window, if any.
    static Form6 *Opened();

    // The periods command: activates the open window, or opens one as a
    // child of the main window.
    static void ShowWindow(MainWindow *mainWindow);

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
};

} // namespace kolvex
