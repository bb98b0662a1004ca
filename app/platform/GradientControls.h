// Gradient panel and gradient push button, painted with Qt.
#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>

// Colours of a panel: a vertical fill from From (top) to To (bottom), framed
// by a light upper-left edge and a dark lower-right edge.
struct TXiPanelScheme {
    QColor From, To, Light, Dark;
};

// Colours of a button: its face fill at rest and under the pointer, and its
// border.
struct TXiButtonScheme {
    QColor From, To, HotFrom, HotTo, Border;
};

extern const TXiPanelScheme csSky;      // white to #C1E0FF
extern const TXiPanelScheme csDesert;   // white to #FFE1A4
extern const TXiButtonScheme csNeoSky;     // #DDEEFF to #6CB6FF, border #0059B3
extern const TXiButtonScheme csNeoDesert;  // orange

// A panel painted with a vertical colour gradient under its centred caption.
class TXiPanel : public QWidget {
    Q_OBJECT
public:
    explicit TXiPanel(const TXiPanelScheme& scheme, QWidget* parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TXiPanelScheme Scheme;
    QString FCaption;
};

// A push button with a gradient face that lights up under the pointer.
class TXiButton : public QPushButton {
    Q_OBJECT
public:
    TXiButton(const QString& text, const TXiButtonScheme& scheme, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TXiButtonScheme Scheme;
};
