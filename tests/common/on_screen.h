// What the screen shows of a widget's place: the pixels of its window as
// the window system holds them (the backing store on the offscreen
// platform, the X server's screen under X), not a fresh drawing of the
// widgets, so what a hidden control left behind shows.
#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QScreen>
#include <QSet>
#include <QWidget>

namespace on_screen {

// The pixels of w's window on the screen now.
inline QImage WindowPixels(const QWidget *w) {
    const QWidget *top = w->window();
    QScreen *screen = top->screen() ? top->screen() : QGuiApplication::primaryScreen();
    return screen->grabWindow(top->winId()).toImage();
}

// The place of w in its window's pixels (as far as they reach).
inline QRect PlaceIn(const QImage &pixels, const QWidget *w) {
    const qreal ratio = pixels.devicePixelRatio();
    const QRect r(w->mapTo(w->window(), QPoint(0, 0)) * ratio, w->size() * ratio);
    return r & pixels.rect();
}

// How many colours the screen shows in the place of `area` (hidden or not),
// leaving out the place of `over` (a control drawn over it) when that is
// shown: 1 for a plain background, more where anything is drawn.
inline int ColoursIn(const QWidget *area, const QWidget *over = nullptr) {
    const QImage pixels = WindowPixels(area);
    const QRect r = PlaceIn(pixels, area);
    const QRect skip = over && over->isVisible() ? PlaceIn(pixels, over) : QRect();
    QSet<QRgb> colours;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (!skip.contains(x, y)) colours.insert(pixels.pixel(x, y));
    return int(colours.size());
}

} // namespace on_screen
