// Long names (a file name may be 255 bytes, a path far more) in the
// windows' one-line controls and tool tips, which grew as wide as the name:
// a window with such a control went off a 1024x768 screen, and a tool tip
// wider than the screen lost the middle of its name.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QString>

// `text` broken into lines that fit a tool tip on a 1024-pixel screen: at
// spaces and separators where it can, anywhere where it must. Every
// character stays, in order; nothing is added but line breaks.
QString WrappedToolTip(const QString& text);

// A one-line label that never widens its window: it asks for no more width
// than its minimum, whatever its text, and a text longer than it is drawn
// without its middle -- the words before a quoted name stay whole
// ("Convert stopped; saved as \""), the name loses its middle, so its end
// (its extension, its " (2)") stays in sight. text() stays whole.
class ElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // What the label shows at its present width.
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A combo box of names whose width does not follow its items: the current
// item shows without its middle when it does not fit, and whole as the
// box's tool tip.
class ElidedComboBox final : public QComboBox {
public:
    explicit ElidedComboBox(QWidget* parent = nullptr);
    // What the box shows at its present width.
    QString shown_text() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
