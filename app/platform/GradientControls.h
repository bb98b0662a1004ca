// Gradient panel and gradient push button, painted with Qt.
#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>

// Colours of a panel: a vertical fill from From (top) to To (bottom), framed
// by a light upper-left edge and a dark lower-right edge.
struct TPanelScheme {
    QColor From, To, Light, Dark;
};

// Colours of a button: its face fill at rest and under the pointer, and its
// border.
struct TButtonScheme {
    QColor From, To, HotFrom, HotTo, Border;
};

extern const TPanelScheme csSky;      // white to #C1E0FF
extern const TPanelScheme csDesert;   // white to #FFE1A4
extern const TButtonScheme csNeoSky;     // #DDEEFF to #6CB6FF, border #0059B3
extern const TButtonScheme csNeoDesert;  // orange

// A panel painted with a vertical colour gradient under its centred caption.
class TGradientPanel : public QWidget {
    Q_OBJECT
public:
    explicit TGradientPanel(const TPanelScheme& scheme, QWidget* parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TPanelScheme Scheme;
    QString FCaption;
};

// A push button with a gradient face that lights up under the pointer.
class TGradientButton : public QPushButton {
    Q_OBJECT
public:
    TGradientButton(const QString& text, const TButtonScheme& scheme, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TButtonScheme Scheme;
};
