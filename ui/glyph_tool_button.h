// A tool-bar button whose icon is the shape of one of the style's standard
// icons drawn in the skin's own text colour, so it shows on every skin's
// bar (a black glyph vanishes on a dark bar, a silver disc on a light one).
// The glyph is drawn again whenever the skin changes.
#pragma once

#include <QStyle>
#include <QToolButton>

class GlyphToolButton final : public QToolButton {
    Q_OBJECT
public:
    GlyphToolButton(QStyle::StandardPixmap shape, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;

private:
    void draw_glyph();

    QStyle::StandardPixmap shape_;
    bool drawing_ = false;
};

// The colour of a disabled glyph: `text` moved toward `ground` as far as it
// keeps 4.5:1 against it (the bar's shading takes some of that away), so it
// is still seen but plainly not enabled.
QColor DisabledGlyphColour(const QColor& text, const QColor& ground);
