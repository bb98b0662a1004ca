/*
 * Paints a panel and a push button with vertical linear gradients whose colours come from a scheme
 * copied in at construction. The panel adds a bevelled frame and an optional caption; SetCaption
 * stores it and calls update for a repaint. The button draws its face from the pointer, pressed,
 * default and focus states that QPushButton already tracks.
 */
#include "platform/GradientControls.h"

#include <QLinearGradient>
#include <QPainter>

// Colours are given in field order: the panel's From, To, Light and Dark, then the button's From,
// To, HotFrom, HotTo and Border.
const TPanelScheme csSky{QColor(0xFF, 0xFF, 0xFF), QColor(0xC1, 0xE0, 0xFF),
                           QColor(0x4D, 0x96, 0xF0), QColor(0x00, 0x59, 0xB3)};
const TPanelScheme csDesert{QColor(0xFF, 0xFF, 0xFF), QColor(0xFF, 0xE1, 0xA4),
                              QColor(0xF0, 0xB0, 0x4D), QColor(0xB3, 0x6B, 0x00)};
const TButtonScheme csNeoSky{QColor(0xDD, 0xEE, 0xFF), QColor(0x6C, 0xB6, 0xFF),
                               QColor(0xFF, 0xFF, 0xFF), QColor(0x9C, 0xCE, 0xFF),
                               QColor(0x00, 0x59, 0xB3)};
const TButtonScheme csNeoDesert{QColor(0xFF, 0xF1, 0xD6), QColor(0xFF, 0xB5, 0x4C),
                                  QColor(0xFF, 0xFF, 0xFF), QColor(0xFF, 0xCE, 0x85),
                                  QColor(0xB3, 0x6B, 0x00)};

TGradientPanel::TGradientPanel(const TPanelScheme& scheme, QWidget* parent)
    : QWidget(parent), Scheme(scheme)
{
}

void TGradientPanel::SetCaption(const QString& caption)
{
    FCaption = caption;
    update();
}

void TGradientPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();

    // The gradient runs from y 0 to the full height with x fixed, so the colour changes only from
    // top to bottom.
    QLinearGradient fill(0, 0, 0, area.height());
    fill.setColorAt(0, Scheme.From);
    fill.setColorAt(1, Scheme.To);
    painter.fillRect(area, fill);

    // rect() ends at width-1 and height-1, so these lines lie on the outermost pixels. Drawing the
    // top and left in Light and the bottom and right in Dark makes the panel look raised.
    painter.setPen(Scheme.Light);
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(Scheme.Dark);
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());

    if (!FCaption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, Qt::AlignCenter, FCaption);
    }
}

TGradientButton::TGradientButton(const QString& text, const TButtonScheme& scheme, QWidget* parent)
    : QPushButton(text, parent), Scheme(scheme)
{
    setAttribute(Qt::WA_Hover);  // repaint when the pointer comes and goes
}

void TGradientButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts a 1-pixel antialiased pen on pixel centres, so the border stays
    // sharp. A default button's 2-pixel pen is inset another half pixel so its stroke still fits
    // inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    const bool hot = underMouse() && isEnabled();
    QLinearGradient face(0, 0, 0, height());
    // When pressed, the rest gradient is swapped so the face looks sunk, and the hover colours are
    // ignored.
    if (isDown()) {
        face.setColorAt(0, Scheme.To);
        face.setColorAt(1, Scheme.From);
    } else {
        face.setColorAt(0, hot ? Scheme.HotFrom : Scheme.From);
        face.setColorAt(1, hot ? Scheme.HotTo : Scheme.To);
    }
    painter.setBrush(face);
    painter.setPen(QPen(Scheme.Border, isDefault() ? 2.0 : 1.0));
    painter.drawRoundedRect(isDefault() ? area.adjusted(0.5, 0.5, -0.5, -0.5) : area, 3, 3);

    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Scheme.Border, 1, Qt::DotLine));
        // Without antialiasing, drawRect with a 1-pixel pen covers one extra pixel to the right
        // and below. That is why the right and bottom are pulled in by 5, giving a 4-pixel inset
        // on all sides.
        painter.drawRect(rect().adjusted(4, 4, -5, -5));
    }

    painter.setPen(isEnabled() ? palette().color(QPalette::ButtonText)
                               : palette().color(QPalette::Disabled, QPalette::ButtonText));
    QRect textArea = rect();
    // Shifting the text by one pixel while pressed matches the sunk face.
    if (isDown())
        textArea.translate(1, 1);
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}
