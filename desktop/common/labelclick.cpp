/*
 * Turns a release of the chosen mouse buttons over a widget into a call of the handler under the
 * named event procedure, through an event filter that the widget owns; the release is consumed and
 * other events pass on.
 */
#include "desktop/common/labelclick.h"

#include "platform/forms.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace kolvex {

namespace {

// Watches the one label it belongs to.
class ClickFilter : public QObject {
public:
    // The label is the parent, so the filter goes when the label goes.
    ClickFilter(QWidget *label, QString procedure, std::function<void()> handler, Qt::MouseButtons buttons)
        : QObject(label), procedure_(std::move(procedure)), handler_(std::move(handler)), buttons_(buttons) {}

    bool eventFilter(QObject *watched, QEvent *e) override {
        // Anything but a release of a listed button takes the default path.
        if (e->type() != QEvent::MouseButtonRelease || !(static_cast<QMouseEvent *>(e)->button() & buttons_))
            return QObject::eventFilter(watched, e);
        // Copies: the handler may close the window, and the label with it.
        const QString procedure = procedure_;
        const std::function<void()> handler = handler_;
        platform::RunEventProcedure(procedure, handler);
        return true;
    }

private:
    QString procedure_;
    std::function<void()> handler_;
    Qt::MouseButtons buttons_;
};

} // namespace

void OnLabelClick(QWidget *label, const QString &procedure, std::function<void()> handler, Qt::MouseButtons buttons) {
    label->installEventFilter(new ClickFilter(label, procedure, std::move(handler), buttons));
}

} // namespace kolvex
