/*
 * Paints the desktop's artwork with QPainter at run time: a product picture, a round login picture
 * and three looks per tool button; it also fills four notice labels from catalogue messages.
 * Shapes are placed by fractions of the target rectangle, so each picture scales with the size
 * asked for. The helpers drawHandset, drawFolder and drawIcon take a painter opened by a public
 * function and change its pen, brush and hints without restoring them. ToolPictures builds its
 * looks in index order 0 normal, 1 raised, 2 pressed, the order of PictureButton's Look values.
 */
#include "desktop/shell/pictures.h"

#include "shared/catalogue.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kolvex {

namespace {

// A telephone handset, in a box of the given size.
void drawHandset(QPainter &g, const QRectF &box, const QColor &colour) {
    // The handle is one thick round-capped cubic stroke from upper left to lower right; the two
    // filled ellipses drawn after it, without a pen, cap its two ends.
    QPainterPath p;
    const qreal w = box.width(), h = box.height();
    p.moveTo(box.left() + w * 0.15, box.top() + h * 0.2);
    p.cubicTo(box.left() + w * 0.05, box.top() + h * 0.5, box.left() + w * 0.35, box.top() + h * 0.9,
              box.left() + w * 0.8, box.top() + h * 0.88);
    // Stroke width follows the box height: a box 60 pixels high gives a 9.6-pixel stroke.
    g.setPen(QPen(colour, h * 0.16, Qt::SolidLine, Qt::RoundCap));
    g.setBrush(Qt::NoBrush);
    g.drawPath(p);
    g.setPen(Qt::NoPen);
    g.setBrush(colour);
    g.drawEllipse(QPointF(box.left() + w * 0.16, box.top() + h * 0.18), w * 0.13, h * 0.12);
    g.drawEllipse(QPointF(box.left() + w * 0.82, box.top() + h * 0.86), w * 0.13, h * 0.12);
}

// The darker back panel with its tab is drawn first, then the lighter front over it.
void drawFolder(QPainter &g, const QRectF &r, bool open) {
    g.setPen(QPen(QColor(120, 90, 10), 1));
    g.setBrush(QColor(240, 200, 80));
    QPainterPath back;
    back.moveTo(r.left(), r.bottom());
    back.lineTo(r.left(), r.top() + r.height() * 0.15);
    back.lineTo(r.left() + r.width() * 0.35, r.top() + r.height() * 0.15);
    back.lineTo(r.left() + r.width() * 0.45, r.top() + r.height() * 0.3);
    back.lineTo(r.right(), r.top() + r.height() * 0.3);
    back.lineTo(r.right(), r.bottom());
    back.closeSubpath();
    g.drawPath(back);
    g.setBrush(QColor(252, 222, 120));
    QPainterPath front;
    // Open moves the front's top left corner right and its bottom right corner left by 18% of the
    // width, slanting it; a 20-pixel folder shifts 3.6 pixels.
    const qreal shift = open ? r.width() * 0.18 : 0;
    front.moveTo(r.left(), r.bottom());
    front.lineTo(r.left() + shift, r.top() + r.height() * 0.45);
    front.lineTo(r.right() + (open ? 0 : 0), r.top() + r.height() * 0.45);
    front.lineTo(r.right() - shift, r.bottom());
    front.closeSubpath();
    g.drawPath(front);
}

void drawIcon(QPainter &g, ToolPicture kind, const QRectF &r) {
    // Left on by every case; ToolPictures switches it off again before its edge lines.
    g.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case ToolPicture::NewSearch: {
        g.setPen(QPen(QColor(60, 60, 60), 1));
        g.setBrush(Qt::white);
        g.drawRect(r.adjusted(1, 0, -5, -1));
        g.setPen(QPen(QColor(150, 150, 150), 1));
        // Three grey rules at 1/5, 2/5 and 3/5 of the height, stopping 8 pixels short of the right
        // edge, under the lens drawn next.
        for (int i = 1; i <= 3; ++i) g.drawLine(QPointF(r.left() + 3, r.top() + i * r.height() / 5), QPointF(r.right() - 8, r.top() + i * r.height() / 5));
        g.setPen(QPen(QColor(30, 60, 140), 2));
        g.setBrush(QColor(200, 225, 255, 200));
        const QPointF c(r.left() + r.width() * 0.58, r.top() + r.height() * 0.55);
        g.drawEllipse(c, r.width() * 0.22, r.height() * 0.22);
        g.setPen(QPen(QColor(30, 60, 140), 3, Qt::SolidLine, Qt::RoundCap));
        // The handle starts on the lens rim at its lower right (0.22 × cos 45° ≈ 0.16 of the size)
        // and runs to the bottom right corner.
        g.drawLine(c + QPointF(r.width() * 0.16, r.height() * 0.16), QPointF(r.right() - 1, r.bottom() - 1));
        break;
    }
    case ToolPicture::Open:
        drawFolder(g, r.adjusted(1, 2, -1, -2), true);
        break;
    case ToolPicture::Print:
        g.setPen(QPen(QColor(50, 50, 50), 1));
        g.setBrush(Qt::white);
        g.drawRect(QRectF(r.left() + r.width() * 0.25, r.top() + 1, r.width() * 0.5, r.height() * 0.4));
        g.setBrush(QColor(170, 170, 180));
        g.drawRoundedRect(QRectF(r.left() + 1, r.top() + r.height() * 0.38, r.width() - 2, r.height() * 0.4), 2, 2);
        g.setBrush(Qt::white);
        g.drawRect(QRectF(r.left() + r.width() * 0.25, r.top() + r.height() * 0.65, r.width() * 0.5, r.height() * 0.33));
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(40, 170, 60));
        g.drawEllipse(QPointF(r.right() - 4, r.top() + r.height() * 0.5), 1.5, 1.5);
        break;
    case ToolPicture::NewFolder:
    case ToolPicture::DeleteFolder: {
        // Both kinds share the closed folder, made 4 pixels narrower on the right to leave room
        // for a mark of half-size s centred at c in the upper right.
        drawFolder(g, r.adjusted(1, 2, -4, -1), false);
        const QPointF c(r.right() - r.width() * 0.22, r.top() + r.height() * 0.28);
        const qreal s = r.width() * 0.16;
        if (kind == ToolPicture::NewFolder) {
            g.setPen(QPen(QColor(20, 140, 40), 3, Qt::SolidLine, Qt::RoundCap));
            g.drawLine(c - QPointF(s, 0), c + QPointF(s, 0));
            g.drawLine(c - QPointF(0, s), c + QPointF(0, s));
        } else {
            g.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
            g.drawLine(c - QPointF(s, s), c + QPointF(s, s));
            g.drawLine(c + QPointF(-s, s), c + QPointF(s, -s));
        }
        break;
    }
    }
}

} // namespace

QPixmap ProductPicture(int width, int height) {
    QPixmap p(width, height);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, width, height);
    bg.setColorAt(0, QColor(12, 52, 110));
    bg.setColorAt(1, QColor(60, 140, 200));
    // The gradient covers every pixel of the unfilled pixmap, running diagonally from the top left
    // to the bottom right.
    g.fillRect(p.rect(), bg);
    // A handset over a sheet of call rows.
    const QRectF sheet(width * 0.52, height * 0.18, width * 0.34, height * 0.64);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(255, 255, 255, 230));
    g.drawRoundedRect(sheet, 6, 6);
    g.setPen(QPen(QColor(70, 110, 170), 2));
    // Six rows split the sheet into seven equal bands; rows 3 and 6 stop 40 pixels short of the
    // right edge instead of 10.
    for (int i = 1; i <= 6; ++i) {
        const qreal y = sheet.top() + i * sheet.height() / 7;
        g.drawLine(QPointF(sheet.left() + 10, y), QPointF(sheet.right() - (i % 3 == 0 ? 40 : 10), y));
    }
    drawHandset(g, QRectF(width * 0.1, height * 0.2, width * 0.36, height * 0.6), QColor(245, 245, 245));
    return p;
}

QPixmap LoginPicture(int size) {
    QPixmap p(size, size);
    // Transparent first, so the corners outside the circle show what lies behind the picture.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(40, 100, 170));
    g.drawEllipse(QRectF(0, 0, size, size));
    drawHandset(g, QRectF(size * 0.2, size * 0.22, size * 0.6, size * 0.56), Qt::white);
    return p;
}

std::array<QPixmap, 3> ToolPictures(ToolPicture kind, int width, int height) {
    std::array<QPixmap, 3> out;
    const QColor face = QColor(236, 236, 236);
    for (int look = 0; look < 3; ++look) {
        QPixmap p(width, height);
        // Pressed gets a face 12% darker than the normal and raised looks.
        p.fill(look == 2 ? face.darker(112) : face);
        QPainter g(&p);
        const int shift = look == 2 ? 1 : 0;
        // The icon box is inset 2 pixels on each side, and one more pixel right and down when
        // pressed: at width 24 it spans x 2 to 22, or 3 to 23 pressed.
        drawIcon(g, kind, QRectF(2 + shift, 2 + shift, width - 4, height - 4));
        // Off so the one-pixel edge lines fall on whole pixels; the normal look gets no edge at
        // all.
        g.setRenderHint(QPainter::Antialiasing, false);
        if (look != 0) {
            // Raised: light above and left, dark below and right; pressed the other way round.
            const QColor light = Qt::white, dark = QColor(120, 120, 120);
            g.setPen(look == 1 ? light : dark);
            g.drawLine(0, 0, width - 1, 0);
            g.drawLine(0, 0, 0, height - 1);
            g.setPen(look == 1 ? dark : light);
            g.drawLine(0, height - 1, width - 1, height - 1);
            g.drawLine(width - 1, 0, width - 1, height - 1);
        }
        out[look] = p;
    }
    return out;
}

void FillNoticeLabels(QLabel *label1, QLabel *label2, QLabel *label3, QLabel *label4) {
    using kvshared::Citaj_Poraka;
    // The catalogue's line breaks are carriage returns; a label breaks at LF.
    label1->setText(Citaj_Poraka(1) + '\n' + Citaj_Poraka(2));
    // Messages 1–2 go to label1, 3 to label2, 4–6 to label3 and 7 to label4, the multi-message
    // ones joined by LF.
    label2->setText(Citaj_Poraka(3));
    label3->setText(Citaj_Poraka(4) + '\n' + Citaj_Poraka(5) + '\n' + Citaj_Poraka(6));
    label4->setText(Citaj_Poraka(7));
    kvshared::SetLanguageFont({label1, label2, label3, label4});
    kvshared::SetLanguageBold({label1, label2, label3, label4});
    // The last line keeps its own face in the language's size and weight.
    QFont f = label4->font();
    // Done after the language calls; f starts from label4's current font, so only its family
    // differs from the others.
    f.setFamily(QStringLiteral("MS Sans Serif"));
    label4->setFont(f);
    // Black text and word wrap on all four, so long messages break at the label's width.
    for (QLabel *l : {label1, label2, label3, label4}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(p);
        l->setWordWrap(true);
    }
}

} // namespace kolvex
