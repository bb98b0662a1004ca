/*
 * Draws the window's pictures with antialiased QPainter calls onto pixmaps cleared to transparent.
 * PaintDevice draws into any painter within a save/restore pair, so it can also be used on a
 * scaled painter, and DevicePicture renders it at DevicePictureSize. WasteBinPicture stacks
 * sheets, bin, rim and three arcs with arrowheads, each drawn over the last.
 */
#include "platform/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace {

QPixmap Blank(int width, int height)
{
    QPixmap pixmap(width, height);
    // A new QPixmap's contents are undefined, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A solid arrowhead at `tip` pointing along `angle` degrees (0 = right,
// counter-clockwise, y axis pointing down on screen).
void ArrowHead(QPainter& painter, QPointF tip, qreal angle, qreal size)
{
    const qreal a = qDegreesToRadians(angle);
    // The direction is (cos a, -sin a) because screen y grows downward; back points the opposite
    // way and side is perpendicular to it. For angle 0, back is (-size, 0) and side is (0,
    // 0.6·size), giving a triangle that points right with a base 1.2·size wide.
    const QPointF back(-std::cos(a) * size, std::sin(a) * size);
    const QPointF side(std::sin(a) * size * 0.6, std::cos(a) * size * 0.6);
    painter.drawPolygon(QPolygonF{tip, tip + back + side, tip + back - side});
}

}  // namespace

void PaintDevice(QPainter& painter)
{
    // save and restore leave the caller's pen, brush and transform as they were.
    painter.save();
    // Corners of the box: the top face A-B-C-D, the lower edge A'-D'-C'.
    const QPointF a(1.5, 15.5), b(41.5, 4.5), c(65.5, 13.5), d(25.5, 25.5);
    const qreal depth = 11;
    const QPointF down(0, depth);

    painter.setPen(QPen(QColor(0x1E, 0x1E, 0x1E), 1));
    painter.setBrush(QColor(0x3C, 0x3C, 0x3C));  // front
    // The front and right side go first, so the lid drawn over them covers their shared edges.
    painter.drawPolygon(QPolygonF{a, d, d + down, a + down});
    painter.setBrush(QColor(0x2E, 0x2E, 0x2E));  // right side
    painter.drawPolygon(QPolygonF{d, c, c + down, d + down});

    QLinearGradient top(a, c);
    top.setColorAt(0, QColor(0x6E, 0x6E, 0x6E));
    top.setColorAt(1, QColor(0x50, 0x50, 0x50));
    painter.setBrush(top);
    painter.drawPolygon(QPolygonF{a, b, c, d});

    // Light catching the front edges of the lid.
    painter.setPen(QPen(QColor(0x9A, 0x9A, 0x9A), 1));
    painter.drawLine(a, d);
    painter.drawLine(d, c);

    // A name plate on the lid.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x8C, 0x8C, 0x8C));
    const QPointF p(18, 15);
    painter.drawPolygon(QPolygonF{p, p + QPointF(16, -4.4), p + QPointF(19, -3.3), p + QPointF(3, 1.1)});

    // Lamps along the front.
    const QColor lamps[] = {QColor(0x3C, 0xE0, 0x3C), QColor(0x3C, 0xE0, 0x3C),
                            QColor(0xFF, 0xB0, 0x20), QColor(0x3C, 0xE0, 0x3C)};
    for (int i = 0; i < 4; ++i) {
        // The lamps sit at 0.25, 0.42, 0.59 and 0.76 of the way from A to D, moved 5 pixels down
        // onto the front face.
        const QPointF lamp = a + (d - a) * (0.25 + 0.17 * i) + QPointF(0, 5);
        painter.setBrush(lamps[i]);
        painter.drawEllipse(lamp, 1.3, 1.3);
    }

    // Sockets on the side.
    painter.setBrush(QColor(0x12, 0x12, 0x12));
    for (int i = 0; i < 4; ++i) {
        // The sockets sit at 0.15, 0.35, 0.55 and 0.75 of the way from D to C, moved 3.5 pixels
        // down onto the side face.
        const QPointF s = d + (c - d) * (0.15 + 0.2 * i) + QPointF(0, 3.5);
        painter.drawPolygon(QPolygonF{s, s + QPointF(5, -1.5), s + QPointF(5, 2.5), s + QPointF(0, 4)});
    }
    painter.restore();
}

QPixmap DevicePicture()
{
    QPixmap pixmap = Blank(DevicePictureSize.width(), DevicePictureSize.height());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintDevice(painter);
    return pixmap;
}

QPixmap WasteBinPicture()
{
    QPixmap pixmap = Blank(36, 40);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor outline(0x70, 0x70, 0x78);

    // Paper standing out of the bin.
    painter.setPen(QPen(outline, 0.8));
    const struct {
        qreal x, y, angle;
        QColor colour;
    } sheets[] = {
        {7, 4, -20, QColor(0xFF, 0xFF, 0xF4)},
        {17, 2, 8, QColor(0xF4, 0xF4, 0xF4)},
        {11, 3, -4, QColor(0xFF, 0xFF, 0xFF)},
        {21, 5, 26, QColor(0xFF, 0xF8, 0xE0)},
    };
    for (const auto& sheet : sheets) {
        painter.save();
        // Moving the origin to the sheet's centre before rotating turns each sheet about its own
        // middle. The sheets come before the bin, so its body hides their lower parts.
        painter.translate(sheet.x + 4, sheet.y + 6);
        painter.rotate(sheet.angle);
        painter.setBrush(sheet.colour);
        painter.drawRect(QRectF(-4, -6, 9, 12));
        painter.setPen(QPen(QColor(0xB0, 0xB0, 0xB8), 0.6));
        for (qreal y = -3.5; y < 5; y += 2.5)
            painter.drawLine(QPointF(-2.5, y), QPointF(3.5, y));
        painter.restore();
    }

    // The bin, a little wider at the top.
    QPolygonF body{QPointF(3.5, 13.5), QPointF(32.5, 13.5), QPointF(29.5, 39.5), QPointF(6.5, 39.5)};
    QLinearGradient shade(0, 0, 36, 0);
    shade.setColorAt(0, QColor(0xE6, 0xE6, 0xEC));
    shade.setColorAt(0.4, QColor(0xFF, 0xFF, 0xFF));
    shade.setColorAt(1, QColor(0xD4, 0xD4, 0xDC));
    painter.setPen(QPen(outline, 1));
    painter.setBrush(shade);
    painter.drawPolygon(body);
    painter.setBrush(QColor(0xF6, 0xF6, 0xFA));
    // The rim is drawn after the body so it covers the body's top edge.
    painter.drawRoundedRect(QRectF(2.5, 11.5, 31, 3.5), 1.5, 1.5);  // rim

    // The recycling arrow: three arrows chasing each other round the middle.
    const QPointF centre(18, 27.5);
    const qreal radius = 7;
    const QColor blue(0x1C, 0x5F, 0xD0);
    // Flat caps keep the arc ends exactly where the 70° sweeps stop.
    painter.setPen(QPen(blue, 2.4, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    for (int i = 0; i < 3; ++i) {
        // Qt's arc angles run counter-clockwise from three o'clock. The arcs start at 100°, 220°
        // and 340° and each sweeps 70°, leaving 50° gaps for the heads.
        const qreal start = 90 + 120 * i + 10;
        QPainterPath arc;
        arc.arcMoveTo(circle, start);
        arc.arcTo(circle, start, 70);
        painter.drawPath(arc);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(blue);
    for (int i = 0; i < 3; ++i) {
        const qreal end = 90.0 + 120 * i + 10 + 70;
        // Each tip sits 14° past its arc's end, with y negated because screen y grows downward.
        // The head points along the counter-clockwise tangent (angle + 90) turned a further 7°.
        // For i = 0 the end is 170°, the tip is at 184° and the head points at 267°, almost
        // straight down on the circle's left side.
        const QPointF tip(centre.x() + radius * std::cos(qDegreesToRadians(end + 14)),
                          centre.y() - radius * std::sin(qDegreesToRadians(end + 14)));
        ArrowHead(painter, tip, end + 90 + 7, 4.5);
    }
    return pixmap;
}
