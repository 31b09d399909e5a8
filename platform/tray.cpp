/*
 * Keeps the picture, tip, menu and added flag in the object; Add, Modify and Delete only set them
 * and call sync, which alone creates, updates or hides the real QSystemTrayIcon. Clicks on the
 * real icon pass through Activate into the clicked, doubleClicked and contextRequested signals.
 */
#include "platform/tray.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace platform {

TrayIcon::TrayIcon(QObject *parent) : QObject(parent) {}

TrayIcon::~TrayIcon() {
    if (icon_tray_) icon_tray_->hide();
}

namespace {
// This function-local static is shared by every TrayIcon. While it is empty, Available asks Qt on
// each call.
std::optional<bool> &availableAnswer() {
    static std::optional<bool> answer;
    return answer;
}
} // namespace

bool TrayIcon::Available() { return availableAnswer().value_or(QSystemTrayIcon::isSystemTrayAvailable()); }

void TrayIcon::SetAvailable(std::optional<bool> answer) { availableAnswer() = answer; }

// A 100-character tip keeps its first 63 characters, and a shorter tip passes unchanged.
QString TrayIcon::CutTip(const QString &tip) { return tip.left(MaxTipLength); }

void TrayIcon::Add(const QIcon &icon, const QString &tip) {
    icon_ = icon;
    tip_ = CutTip(tip);
    added_ = true;
    sync();
}

void TrayIcon::Modify(const QIcon &icon, const QString &tip) {
    icon_ = icon;
    tip_ = CutTip(tip);
    sync();
}

void TrayIcon::Modify(const QIcon &icon) {
    icon_ = icon;
    sync();
}

void TrayIcon::Modify(const QString &tip) {
    tip_ = CutTip(tip);
    sync();
}

void TrayIcon::ShowMessage(const QString &title, const QString &text) {
    lastMessage_ = text;
    // The balloon shows only for an added icon on screen where the platform supports messages;
    // otherwise only lastMessage_ records the text.
    if (added_ && icon_tray_ && icon_tray_->isVisible() && QSystemTrayIcon::supportsMessages())
        icon_tray_->showMessage(title, text, QSystemTrayIcon::Warning);
}

void TrayIcon::Delete() {
    added_ = false;
    sync();
}

void TrayIcon::setMenu(QMenu *menu) {
    menu_ = menu;
    if (icon_tray_) icon_tray_->setContextMenu(menu);
}

bool TrayIcon::Visible() const { return added_ && icon_tray_ && icon_tray_->isVisible(); }

void TrayIcon::Activate(Activation what) {
    switch (what) {
    case LeftClick: emit clicked(); break;
    case DoubleClick: emit doubleClicked(); break;
    case RightClick: emit contextRequested(); break;
    // A middle click emits nothing.
    case MiddleClick: break;
    }
}

// Brings the real icon in line with the kept state. The real icon is made
// only when a notification area exists: elsewhere it would warn and show
// nothing.
void TrayIcon::sync() {
    if (!icon_tray_) {
        // This asks Qt directly rather than Available, so SetAvailable does not change whether a
        // real icon is made. Before Add, nothing is created.
        if (!added_ || !QSystemTrayIcon::isSystemTrayAvailable()) return;
        icon_tray_ = new QSystemTrayIcon(this);
        if (menu_) icon_tray_->setContextMenu(menu_);
        connect(icon_tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
            case QSystemTrayIcon::Trigger: Activate(LeftClick); break;
            case QSystemTrayIcon::DoubleClick: Activate(DoubleClick); break;
            case QSystemTrayIcon::Context: Activate(RightClick); break;
            case QSystemTrayIcon::MiddleClick: Activate(MiddleClick); break;
            default: break;
            }
        });
    }
    if (!added_) {
        icon_tray_->hide();
        return;
    }
    icon_tray_->setIcon(icon_);
    icon_tray_->setToolTip(tip_);
    // With a null picture the icon stays hidden; a later Modify that brings a picture shows it.
    if (!icon_tray_->isVisible() && !icon_.isNull()) icon_tray_->show();
}

} // namespace platform
