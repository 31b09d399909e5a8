// The program's icon in the desktop's notification area: add, modify and
// delete, with a tip, a context menu on the right button and a signal for a
// double click.
//
// Where the desktop has no notification area (no tray host, the offscreen
// platform) nothing is shown and nothing fails: the object still keeps the
// picture and the tip it was given, and a later Add or Modify that finds a
// notification area shows them.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <optional>
#include <QPointer>
#include <QString>

class QSystemTrayIcon;

namespace platform {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // The notification area keeps a tip of 64 single-byte characters, the
    // last one its terminator; a longer tip is cut.
    static constexpr int MaxTipLength = 63;

    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop offers a notification area now. Tests may answer
    // for the desktop (SetAvailable(true/false)); std::nullopt asks it again.
    static bool Available();
    static void SetAvailable(std::optional<bool> answer);

    // Puts the icon into the notification area with its picture and tip.
    // Adding an icon that is already there only modifies it.
    void Add(const QIcon &icon, const QString &tip);
    // Changes the picture, the tip or both; before Add (or after Delete) the
    // values are kept for the next Add.
    void Modify(const QIcon &icon, const QString &tip);
    void Modify(const QIcon &icon);
    void Modify(const QString &tip);
    // A balloon beside the icon that closes by itself, where the
    // notification area shows them; the text is kept either way.
    void ShowMessage(const QString &title, const QString &text);
    QString LastMessage() const { return lastMessage_; }
    // Removes the icon; deleting an icon that is not there does nothing.
    void Delete();

    // The menu shown when the icon is clicked with the right button. The
    // owner keeps the menu; its default action is shown in bold.
    void setMenu(QMenu *menu);
    QMenu *menu() const { return menu_; }

    QString Tip() const { return tip_; }
    QIcon Icon() const { return icon_; }
    // Added: between Add and Delete. Visible: also shown in a real
    // notification area.
    bool Added() const { return added_; }
    bool Visible() const;

    // What the notification area reports about the mouse on the icon.
    // Connected to the real icon; a test may call it to stand for the user.
    enum Activation { LeftClick, DoubleClick, RightClick, MiddleClick };
    void Activate(Activation what);

    // The tip as the notification area keeps it.
    static QString CutTip(const QString &tip);

signals:
    void clicked();
    void doubleClicked();
    // The right button on the icon (the menu is shown by the notification
    // area itself when one is set).
    void contextRequested();

private:
    void sync();
    QSystemTrayIcon *icon_tray_ = nullptr; // created once a notification area exists
    QPointer<QMenu> menu_;
    QIcon icon_;
    QString tip_;
    QString lastMessage_;
    bool added_ = false;
};

} // namespace platform
