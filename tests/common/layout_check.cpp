/*
 * Finds layout faults a person would see in a widget tree and returns each as a readable line
 * naming the widget. Faults polishes the window and runs a Checker on it. run checks the window
 * against the screen, then collect walks the visible widgets once, checking each one's place in
 * its parent and filling controls_ for the text checks and leaves_ for the overlap checks. The
 * text checks measure each control's text, table and tree cells included, against the room the
 * style gives it; overlaps then compares every pair of leaves. Each MDI subwindow gets a Checker
 * of its own, and its faults follow the parent's.
 */
#include "common/layout_check.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

namespace layout_check {
namespace {

// The characters a cut text shows at the least.
constexpr int kLeastText = 12;

// Newlines become spaces so a fault stays on one line; a 40-character text shows as its first 29
// characters and an ellipsis.
QString shown(QString text) {
    text.replace('\n', ' ').replace('\r', ' ');
    return text.size() > 30 ? text.left(29) + QChar(0x2026) : text;
}

// The control's own text, when it has one a person reads.
QString textOf(const QWidget *w) {
    if (auto *l = qobject_cast<const QLabel *>(w)) return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w)) return b->text();
    if (auto *g = qobject_cast<const QGroupBox *>(w)) return g->title();
    if (auto *c = qobject_cast<const QComboBox *>(w)) return c->currentText();
    if (auto *s = qobject_cast<const QAbstractSpinBox *>(w)) return s->text();
    return {};
}

// The object name if set, else the class name with the shortened text, e.g. QPushButton "OK".
QString nameOf(const QWidget *w) {
    if (!w->objectName().isEmpty()) return w->objectName();
    const QString text = textOf(w);
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!text.isEmpty()) name += " \"" + shown(text) + '"';
    return name;
}

QString size(int w, int h) { return QStringLiteral("%1x%2").arg(w).arg(h); }
QString rectText(const QRect &r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The text as drawn: mnemonics shown, rich text as its plain lines.
QString plain(const QString &text, Qt::TextFormat format) {
    // Rich text is measured as the plain text it renders, so "<b>Name</b>" counts as Name, not its
    // tags.
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setHtml(text);
        return doc.toPlainText();
    }
    return text;
}

QSize textSize(const QFontMetrics &fm, const QString &text) {
    // TextShowMnemonic leaves the ampersand out of the width, so &Save measures as Save.
    return fm.size(Qt::TextShowMnemonic | Qt::TextExpandTabs, text);
}

// Widgets whose inner parts are theirs alone: a person sees one control.
bool isWhole(const QWidget *w) {
    // Scroll and MDI areas are ruled out first, because QScrollArea is itself a
    // QAbstractScrollArea and its content must still be walked.
    if (qobject_cast<const QScrollArea *>(w) || qobject_cast<const QMdiArea *>(w)) return false;
    return qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QAbstractButton *>(w) ||
           qobject_cast<const QTabBar *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QProgressBar *>(w) || qobject_cast<const QMenuBar *>(w) ||
           qobject_cast<const QLabel *>(w) || qobject_cast<const QScrollBar *>(w) ||
           qobject_cast<const QStatusBar *>(w);
}

// A plain frame without children only draws a line or a box behind others.
bool isDecoration(const QWidget *w) {
    // Class names are compared exactly, so a subclass of QFrame or QWidget counts as a control in
    // its own right; only leaves are asked, so a group box here has no visible children.
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    return cls == "QFrame" || cls == "QWidget" || cls == "QStackedWidget" || cls == "QMdiArea" ||
           qobject_cast<const QScrollArea *>(w) || qobject_cast<const QGroupBox *>(w) ||
           qobject_cast<const QMdiSubWindow *>(w);
}

class Checker {
public:
    explicit Checker(QWidget *root) : root_(root) {}

    // Order matters: collect fills controls_, leaves_ and children_ before the text and overlap
    // checks read them.
    QStringList run() {
        if (root_->isWindow()) windowOnScreen();
        collect(root_, nullptr);
        for (QWidget *w : controls_) text(w);
        overlaps();
        for (QMdiSubWindow *child : children_) faults_ += Checker(child).run();
        return faults_;
    }

private:
    struct Control {
        QWidget *w;
        const QWidget *scroller; // the scroll content it moves with (none: fixed)
    };
    QWidget *root_;
    QStringList faults_;
    QList<QWidget *> controls_;
    // Controls compared with each other for overlap; decoration is left out.
    QList<Control> leaves_;
    // Subwindows are placed here, but their insides are left to a Checker of their own.
    QList<QMdiSubWindow *> children_;

    void fault(const QWidget *w, const QString &what) { faults_ << nameOf(w) + ": " + what; }

    void windowOnScreen() {
        // Falls back to the primary screen, and with no screen at all the window is not checked.
        // frameGeometry includes the title bar, so that must fit too.
        QScreen *screen = root_->screen() ? root_->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect area = screen->availableGeometry(), frame = root_->frameGeometry();
        if (!area.contains(frame))
            fault(root_, "window " + rectText(frame) + " outside the screen " + rectText(area));
    }

    static bool visibleIn(QWidget *w, QWidget *root) { return w->isVisibleTo(root) && !w->isHidden(); }

    // Walks the visible widgets below `parent`: each one's place, and the
    // controls a person sees as one.
    void collect(QWidget *parent, const QWidget *scroller) {
        for (QObject *o : parent->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            // Separate windows are skipped, as is anything not shown within the root.
            if (!w || w->isWindow() || !visibleIn(w, root_)) continue;
            if (auto *child = qobject_cast<QMdiSubWindow *>(w)) {
                placed(child);
                children_ << child;
                continue;
            }
            placed(w);
            controls_ << w;
            const QWidget *inner = scroller;
            // A scroll area's content widget sits in the viewport, whose parent is the area. That
            // widget then becomes the scroller for itself and everything below it.
            if (auto *area = qobject_cast<QScrollArea *>(parent->parentWidget()); area && area->widget() == w)
                inner = w;
            // A whole control is a leaf even with children; any other widget is one only when no
            // visible child widget lies under it.
            bool leaf = isWhole(w);
            if (!leaf) {
                leaf = true;
                for (QObject *c : w->children())
                    if (auto *cw = qobject_cast<QWidget *>(c); cw && !cw->isWindow() && visibleIn(cw, root_))
                        leaf = false;
            }
            // A leaf that only decorates joins no overlap check; a whole control's inner parts are
            // never walked.
            if (leaf) {
                if (!isDecoration(w)) leaves_ << Control{w, inner};
            } else if (!isWhole(w)) {
                collect(w, inner);
            }
        }
    }

    // The part of its parent a child may use: the parent's rectangle, and
    // in a scroll area's viewport what scrolling reaches.
    static QRect reach(const QWidget *parent) {
        // Outside a scroll area's viewport, the parent's own rectangle is the space. In a
        // viewport, each scroll bar not set always-off widens it by its range, starting where
        // scrolling has moved it: a 200x100 viewport with a vertical bar of 0..300 at 50 gives
        // 0,-50 200x400.
        QRect r = parent->rect();
        auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
        if (!area || area->viewport() != parent) return r;
        auto extend = [](const QScrollBar *bar, Qt::ScrollBarPolicy policy, int &start, int &length) {
            if (policy == Qt::ScrollBarAlwaysOff) return;
            start -= bar->value() - bar->minimum();
            length += bar->maximum() - bar->minimum();
        };
        int x = 0, y = 0, w = r.width(), h = r.height();
        extend(area->horizontalScrollBar(), area->horizontalScrollBarPolicy(), x, w);
        extend(area->verticalScrollBar(), area->verticalScrollBarPolicy(), y, h);
        return {x, y, w, h};
    }

    void placed(QWidget *w) {
        const QWidget *parent = w->parentWidget();
        const QRect space = reach(parent);
        // geometry is in the parent's coordinates, the same as reach's rectangle.
        if (!space.contains(w->geometry()))
            fault(w, "at " + rectText(w->geometry()) + " outside " + nameOf(parent) + " " + rectText(space));
    }

    // ---- text ----

    void text(QWidget *w) {
        // The first matching type decides the check; a widget of none of these types has no text
        // check.
        if (auto *l = qobject_cast<QLabel *>(w)) return label(l);
        if (auto *c = qobject_cast<QCheckBox *>(w)) return checkable(c, QStyle::SE_CheckBoxContents);
        if (auto *r = qobject_cast<QRadioButton *>(w)) return checkable(r, QStyle::SE_RadioButtonContents);
        if (auto *b = qobject_cast<QPushButton *>(w)) return pushButton(b);
        if (auto *t = qobject_cast<QToolButton *>(w)) return toolButton(t);
        if (auto *t = qobject_cast<QTabBar *>(w)) return tabs(t);
        if (auto *c = qobject_cast<QComboBox *>(w)) return combo(c);
        if (auto *s = qobject_cast<QAbstractSpinBox *>(w)) return spin(s);
        if (auto *g = qobject_cast<QGroupBox *>(w)) return group(g);
        if (auto *v = qobject_cast<QAbstractItemView *>(w)) return view(v);
        if (auto *e = qobject_cast<QLineEdit *>(w)) return lineEdit(e);
    }

    // A box shows its text whole when the text fits inside its frame and
    // the box's own small margin.
    void lineEdit(QLineEdit *e) {
        // displayText gives what is drawn, so a password box is measured by its mask characters.
        const QString text = e->displayText();
        if (text.isEmpty()) return;
        QStyleOptionFrame opt;
        opt.initFrom(e);
        // initFrom does not fill the frame width, so it is set here from the style when the box
        // has a frame, letting the style see the frame the box has.
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        const QRect space =
            e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
        // The need is the ink width plus the box's 2-pixel margin on each side, so text with ink
        // 50 wide needs 54, with the font's full height.
        const QFontMetrics fm(e->font());
        constexpr int margin = 2; // the box's own, each side
        // Measured by its ink: a colon in a narrow separator box shows whole.
        needs(e, "text \"" + shown(text) + "\" ", {fm.boundingRect(text).width() + 2 * margin, fm.height()}, space.size());
    }

    void needs(const QWidget *w, const QString &what, QSize need, QSize has) {
        // Either side too small is a fault, reported as e.g. text "OK" needs 30x16, has 28x20.
        if (need.width() > has.width() || need.height() > has.height())
            fault(w, what + "needs " + size(need.width(), need.height()) + ", has " + size(has.width(), has.height()));
    }

    void label(QLabel *l) {
        // A label showing a picture has no text to check.
        if (l->text().isEmpty() || !l->pixmap().isNull()) return;
        const QString text = plain(l->text(), l->textFormat());
        const int m = l->margin();
        QRect space = l->contentsRect().adjusted(m, m, -m, -m);
        const QFontMetrics fm(l->font());
        // A framed label without an indent of its own indents by half an x.
        const int indent = l->indent() >= 0 ? l->indent() : (l->frameWidth() > 0 ? fm.horizontalAdvance(u'x') / 2 : 0);
        if (indent > 0) {
            if (l->alignment() & (Qt::AlignLeft | Qt::AlignRight)) space.setWidth(space.width() - indent);
            else if (l->alignment() & (Qt::AlignTop | Qt::AlignBottom)) space.setHeight(space.height() - indent);
        }
        if (l->wordWrap()) {
            // Wrapped text is laid out at the available width with nearly unlimited height, so
            // mostly the height it comes to is what can fail.
            const QRect need = fm.boundingRect(QRect(0, 0, space.width(), 100000),
                                               Qt::TextWordWrap | Qt::TextShowMnemonic | Qt::TextExpandTabs, text);
            needs(l, "text \"" + shown(text) + "\" ", {std::max(need.width(), 0), need.height()}, space.size());
        } else {
            needs(l, "text \"" + shown(text) + "\" ", textSize(fm, text), space.size());
        }
    }

    void checkable(QAbstractButton *b, QStyle::SubElement contents) {
        if (b->text().isEmpty()) return;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        const QRect space = b->style()->subElementRect(contents, &opt, b);
        const QSize text = textSize(b->fontMetrics(), b->text());
        // The room is the contents rect's own width, beside the indicator, with the button's full
        // height.
        needs(b, "text \"" + shown(b->text()) + "\" ", text, {space.right() + 1 - space.left(), b->height()});
    }

    void pushButton(QPushButton *b) {
        if (b->text().isEmpty()) return;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        // The default-button feature is passed so the style can size the contents rect as it draws
        // that button.
        opt.features = b->isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
        const QRect space = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        QSize need = textSize(b->fontMetrics(), b->text());
        // An icon adds its width and 4 pixels of spacing to what the text needs.
        if (!b->icon().isNull()) need.rwidth() += b->iconSize().width() + 4;
        needs(b, "text \"" + shown(b->text()) + "\" ", need, space.size());
    }

    void toolButton(QToolButton *b) {
        if (b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
        const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        // Icon-only buttons show no text and are skipped. The need is the text plus the frame on
        // each side, with the icon's width and 4 pixels beside it or its height under it, measured
        // against the whole button.
        QSize need = textSize(b->fontMetrics(), b->text()) + QSize(2 * frame, 2 * frame);
        if (b->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) need.rwidth() += b->iconSize().width() + 4;
        if (b->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) need.rheight() += b->iconSize().height();
        needs(b, "text \"" + shown(b->text()) + "\" ", need, b->size());
    }

    void group(QGroupBox *g) {
        if (g->title().isEmpty()) return;
        // The title needs its text plus both frame widths and 8 pixels, measured against the whole
        // box.
        const QSize need = textSize(g->fontMetrics(), g->title()) +
                           QSize(2 * g->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, g) + 8, 0);
        needs(g, "title \"" + shown(g->title()) + "\" ", need, g->size());
    }

    void tabs(QTabBar *t) {
        const int pad = t->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, t);
        for (int i = 0; i < t->count(); ++i) {
            if (!t->isTabVisible(i)) continue;
            const QRect r = t->tabRect(i);
            const QSize text = textSize(t->fontMetrics(), t->tabText(i));
            const QString what = "tab \"" + shown(t->tabText(i)) + "\" ";
            // Each visible tab needs its text plus the style's horizontal tab space within its own
            // rectangle.
            needs(t, what, {text.width() + pad, text.height()}, r.size());
            // Tabs may reach over the bar's base line; sideways they must fit.
            if (r.left() < 0 || r.right() >= t->width())
                fault(t, what + "at " + rectText(r) + " outside the bar " + rectText(t->rect()));
        }
    }

    void combo(QComboBox *c) {
        const QString text = c->currentText();
        if (text.isEmpty()) return;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        opt.currentText = text;
        // The room is the edit field rectangle the style gives the combo box.
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        // The style draws the shown entry a pixel in from each side.
        const QSize need = textSize(c->fontMetrics(), text) + QSize(2, 0);
        needs(c, "text \"" + shown(text) + "\" ", need, field.size());
    }

    void spin(QAbstractSpinBox *s) {
        // The box's own minimum size hint stands for what its text needs.
        const QSize need = s->minimumSizeHint();
        needs(s, "text \"" + shown(s->text()) + "\" ", need, s->size());
    }

    // Headings of a view's columns and its cells in the rows shown.
    void view(QAbstractItemView *v) {
        // Only tables and trees are checked, since only they give a header to take columns from,
        // and a view without a model has nothing to show. Headings are checked only while the
        // header is shown; cells always.
        QAbstractItemModel *model = v->model();
        if (!model) return;
        QHeaderView *header = nullptr;
        auto *table = qobject_cast<QTableView *>(v);
        auto *tree = qobject_cast<QTreeView *>(v);
        if (table) header = table->horizontalHeader();
        if (tree) header = tree->header();
        if (!header) return;
        if (!header->isHidden()) headings(v, header);
        figures(v, header, tree);
    }

    void headings(const QWidget *v, QHeaderView *h) {
        QAbstractItemModel *model = h->model();
        QStyle *style = h->style();
        const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        const int mark = style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h);
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i) || h->sectionSize(i) == 0) continue;
            const QString text = model->headerData(i, h->orientation(), Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            const QVariant f = model->headerData(i, h->orientation(), Qt::FontRole);
            const QFontMetrics fm(f.canConvert<QFont>() ? f.value<QFont>() : h->font());
            // The sort mark and a margin count only on the section the sort indicator sits on.
            const int sort = h->isSortIndicatorShown() && h->sortIndicatorSection() == i ? mark + margin : 0;
            QSize need = fm.size(Qt::TextExpandTabs, text) + QSize(2 * margin + sort, 0);
            // A heading too wide for its column may take a second line,
            // broken between words, where the header is high enough.
            for (qsizetype s = text.indexOf(u' '); need.width() > h->sectionSize(i) && s > 0; s = text.indexOf(u' ', s + 1)) {
                const QSize two = fm.size(Qt::TextExpandTabs, text.left(s) + '\n' + text.mid(s + 1)) + QSize(2 * margin + sort, 0);
                if (two.width() <= h->sectionSize(i) && two.height() <= h->height()) need = two;
            }
            needs(v, "heading \"" + shown(text) + "\" ", need, {h->sectionSize(i), h->height()});
        }
    }

    static bool isFigure(const QVariant &value, const QVariant &alignment) {
        // Right-aligned values count as figures whatever they hold.
        if (alignment.isValid() && (Qt::Alignment(alignment.toInt()) & Qt::AlignRight)) return true;
        // Text that reads as a figure: digits with their separators (a
        // number, code, date or time, "11:00:00 PM").
        static const QRegularExpression figure(QStringLiteral("^[-+]?\\d[\\d .,:/-]*(\\s?[AaPp][Mm])?$"));
        // A string is checked before the switch, since QString is not a user type and would fall
        // to the default: "-12,5" and "11:00:00 PM" match, "A12" does not.
        if (value.metaType().id() == QMetaType::QString) return figure.match(value.toString().trimmed()).hasMatch();
        switch (value.metaType().id()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        case QMetaType::Long: case QMetaType::ULong:
        case QMetaType::QDate: case QMetaType::QTime: case QMetaType::QDateTime:
            return true;
        default:
            // Types of our own that convert to a number (money) count too.
            return value.metaType().id() >= QMetaType::User && value.canConvert<double>();
        }
    }

    void figures(QAbstractItemView *v, QHeaderView *header, QTreeView *tree) {
        QAbstractItemModel *model = v->model();
        // The margin is the focus frame's horizontal margin plus one pixel, taken from each side
        // of a cell.
        const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
        const QRect port = v->viewport()->rect();
        QList<QModelIndex> rows;
        if (tree) {
            // A tree's rows are walked with indexBelow from the top-left index until one starts
            // below the viewport, so collapsed children are never looked at.
            for (QModelIndex i = tree->indexAt(QPoint(0, 0)); i.isValid() && tree->visualRect(i).top() < port.bottom();
                 i = tree->indexBelow(i))
                rows << i;
        } else {
            const QModelIndex root = v->rootIndex();
            // A table starts at the first row in view. The break leaves out rows past the bottom
            // but always keeps the first one, and hidden rows are skipped.
            const int first = std::max(0, v->indexAt(QPoint(0, 0)).row());
            for (int r = first; r < model->rowCount(root); ++r) {
                const QModelIndex i = model->index(r, 0, root);
                if (v->visualRect(i).top() > port.bottom() && r > first) break;
                if (auto *t = qobject_cast<QTableView *>(v); t && t->isRowHidden(r)) continue;
                rows << i;
            }
        }
        // A table that scrolls sideways is looked at column by column as
        // scrolling brings each into sight.
        auto *table = tree ? nullptr : qobject_cast<QTableView *>(v);
        // Only a table whose horizontal scroll bar has range is scrolled; the bar's value is saved
        // so the view is left as it was found.
        QScrollBar *sideways = table && table->horizontalScrollBar()->maximum() > 0 ? table->horizontalScrollBar() : nullptr;
        const int scrolled = sideways ? sideways->value() : 0;
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c) || header->sectionSize(c) == 0) continue;
            // scrollTo brings column c into view, using the first row shown, before its position
            // is read.
            if (sideways && !rows.isEmpty()) table->scrollTo(rows.first().siblingAtColumn(c));
            // The part of the column the view shows: one that crosses the
            // view's edge is cut there.
            const int left = header->sectionViewportPosition(c);
            // A column that starts left of the view counts from 0: left -20 and width 100 in a
            // 300-wide view leave 80.
            const int right = std::min(left + header->sectionSize(c), port.width());
            if (right <= 0 || left >= port.width()) continue;
            for (const QModelIndex &row : rows) {
                const QModelIndex i = row.siblingAtColumn(c);
                const QVariant value = i.data(Qt::DisplayRole);
                if (!value.isValid()) continue;
                const bool figure = isFigure(value, i.data(Qt::TextAlignmentRole));
                auto *delegate = qobject_cast<QStyledItemDelegate *>(v->itemDelegateForIndex(i));
                // The delegate's displayText formats the value as the view draws it, in the view's
                // locale.
                const QString whole = delegate ? delegate->displayText(value, v->locale()) : value.toString();
                if (whole.isEmpty()) continue;
                // A text may be cut, but never below its first twelve
                // characters (and the cut mark).
                const QString text = figure || whole.size() <= kLeastText ? whole : whole.left(kLeastText) + QChar(0x2026);
                const QVariant f = i.data(Qt::FontRole);
                const QFontMetrics fm(f.canConvert<QFont>() ? f.value<QFont>() : v->font());
                int has = right - std::max(0, left);
                // The first visual column of a tree loses one indentation per ancestor, plus one
                // more when the root is decorated: indentation 20 at depth 1 with decoration takes
                // 40.
                if (tree && c == header->logicalIndex(0)) {
                    int depth = 0;
                    for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) ++depth;
                    has -= tree->indentation() * (depth + (tree->rootIsDecorated() ? 1 : 0));
                }
                // A picture before the text takes its width and a margin.
                if (i.data(Qt::DecorationRole).isValid()) {
                    // Without a valid icon size, the style's small icon size is used for the
                    // width.
                    const QSize icon = v->iconSize().isValid()
                                           ? v->iconSize()
                                           : QSize(v->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, v), 0);
                    has -= icon.width() + 2 * margin;
                }
                QString wrong; // what is wrong with the cell, if anything
                if (!figure) {
                    // A text as the view cuts it (the grid line beside it).
                    const int room = has - 2 * margin - (qobject_cast<QTableView *>(v) && !tree ? 1 : 0);
                    QString cut = fm.elidedText(whole, Qt::ElideRight, room);
                    // A table that wraps words cuts after the last whole word.
                    if (auto *t = qobject_cast<QTableView *>(v); t && t->wordWrap() && cut != whole &&
                                                                 whole.at(cut.size() - 1) != u' ') {
                        const qsizetype space = cut.lastIndexOf(u' ');
                        if (space >= 0) cut = cut.left(space + 1) + QChar(0x2026);
                    }
                    // A cut text fails when it shows fewer than twelve characters, or fewer than
                    // the whole text has: "Telephone exchange" cut to Telephone and an ellipsis
                    // shows 9 and fails.
                    if (cut != whole && cut.size() - 1 < std::min<qsizetype>(kLeastText, whole.size()))
                        wrong = QStringLiteral("shows \"%1\" in %2").arg(cut).arg(has);
                } else if (const int need = fm.horizontalAdvance(text) + 2 * margin; need > has) {
                    wrong = QStringLiteral("needs %1, has %2").arg(need).arg(has);
                }
                // Rows are reported counting from 1, with the column's heading.
                if (!wrong.isEmpty())
                    fault(v, QStringLiteral("cell \"%1\" (row %2, \"%3\") %4")
                                 .arg(shown(text))
                                 .arg(i.row() + 1)
                                 .arg(shown(model->headerData(c, Qt::Horizontal).toString()), wrong));
            }
        }
        // Puts the sideways scroll back where it was before the columns were scrolled into view.
        if (sideways) sideways->setValue(scrolled);
    }

    // ---- overlaps ----

    QRect inRoot(const Control &c) const {
        // Controls in scrolled content keep their full place, so two from the same content are
        // compared even where scrolled out of sight.
        QRect r(c.w->mapTo(root_, QPoint(0, 0)), c.w->size());
        if (c.scroller) return r; // compared with its own content's controls as placed
        // Clipped by every ancestor.
        for (QWidget *p = c.w->parentWidget(); p && p != root_; p = p->parentWidget())
            r &= QRect(p->mapTo(root_, QPoint(0, 0)), p->size());
        return r;
    }

    // A box without text that takes no input, drawn behind the fields it
    // frames (a date's day, month and year boxes on one background).
    static bool isBackdrop(const QWidget *w, const QRect &r, const QRect &other) {
        auto *box = qobject_cast<const QLineEdit *>(w);
        // A backdrop is excused only when it wholly contains the other control.
        return box && box->text().isEmpty() && (!box->isEnabled() || box->isReadOnly()) && r.contains(other);
    }

    void overlaps() {
        for (qsizetype i = 0; i < leaves_.size(); ++i) {
            for (qsizetype j = i + 1; j < leaves_.size(); ++j) {
                const Control &a = leaves_[i], &b = leaves_[j];
                QRect ra, rb;
                // Each pair is compared once. Pairs in the same scroll content use their
                // rectangles as placed, and two fixed controls are clipped as usual. Other pairs
                // are both clipped to what their ancestors show, so content scrolled under a fixed
                // control counts only where it is in view.
                if (a.scroller == b.scroller) {
                    ra = inRoot(a);
                    rb = inRoot(b);
                } else {
                    ra = inRoot({a.w, nullptr});
                    rb = inRoot({b.w, nullptr});
                }
                const QRect both = ra & rb;
                if (both.isEmpty() || isBackdrop(a.w, ra, rb) || isBackdrop(b.w, rb, ra)) continue;
                faults_ << nameOf(a.w) + ": overlaps " + nameOf(b.w) + " by " + rectText(both);
            }
        }
    }
};

} // namespace

QStringList Faults(QWidget *window) {
    // A null window has no faults; polishing first settles the style and fonts the measurements
    // rely on.
    if (!window) return {};
    window->ensurePolished();
    return Checker(window).run();
}

} // namespace layout_check
