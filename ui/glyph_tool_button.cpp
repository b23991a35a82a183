/*
 * Tool buttons draw a standard style icon recoloured in the button's own text colour, and redraw
 * it whenever the style or palette changes. Each pixel's darkness sets how opaque it is. The
 * disabled icon takes the skin's disabled text colour when that differs from the normal one.
 * Otherwise it takes the text colour mixed toward the window's background, as far as a 4.5
 * contrast ratio allows.
 */
#include "ui/glyph_tool_button.h"

#include <cmath>

#include <QEvent>
#include <QImage>
#include <QPixmap>

namespace {

// One sRGB component (0 to 1) turned into linear light, with the standard 0.04045 cut between the
// linear and power parts.
double channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// Relative luminance and contrast ratio as accessible design defines them.
double luminance(const QColor& c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    // The ratio runs from 1 (equal colours) to 21 (black on white), and the 0.05 keeps the
    // division away from zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor mix(const QColor& a, const QColor& b, double toward_b)
{
    // The mix is straight interpolation of sRGB components: toward_b 0 gives a and 1 gives b.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * toward_b),
                            float(a.greenF() + (b.greenF() - a.greenF()) * toward_b),
                            float(a.blueF() + (b.blueF() - a.blueF()) * toward_b));
}

// The icon in one colour: its dark lines solid, its light fills faint, so a
// drawn box or drum keeps its inner lines instead of becoming a blot.
QPixmap glyph(const QPixmap& shape, const QColor& colour)
{
    QImage image = shape.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const double darkness = 1.0 - qGray(pixel) / 255.0;
            // A white pixel keeps 40% of its alpha, and any pixel at darkness 0.5 or more keeps
            // all of it. For example, gray 191 is darkness 0.25, which keeps 0.4 + 0.6 × 0.5 =
            // 70%.
            const int alpha = int(qAlpha(pixel) * (0.4 + 0.6 * std::min(1.0, darkness * 2.0)));
            line[x] = qRgba(colour.red(), colour.green(), colour.blue(), alpha);
        }
    }
    QPixmap out = QPixmap::fromImage(image);
    out.setDevicePixelRatio(shape.devicePixelRatio());
    return out;
}

}  // namespace

QColor DisabledGlyphColour(const QColor& text, const QColor& ground)
{
    constexpr double kKeep = 4.5;
    // Steps down from 70% toward the ground by 0.05 and returns the first, faintest mix that still
    // has 4.5 contrast. When no mix reaches it, the plain text colour is used.
    for (double toward = 0.7; toward > 0; toward -= 0.05) {
        const QColor candidate = mix(text, ground, toward);
        if (contrast(candidate, ground) >= kKeep)
            return candidate;
    }
    return text;
}

GlyphToolButton::GlyphToolButton(QStyle::StandardPixmap shape, QWidget* parent) : QToolButton(parent), shape_(shape)
{
    draw_glyph();
}

void GlyphToolButton::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        draw_glyph();
}

void GlyphToolButton::draw_glyph()
{
    // Setting the icon can itself announce a change.
    if (drawing_)
        return;
    drawing_ = true;
    // The pixmap is at least 32x32, even for a smaller icon size.
    const QSize size = iconSize().expandedTo(QSize(32, 32));
    const QPixmap shape = style()->standardIcon(shape_, nullptr, this).pixmap(size);
    const QColor text = palette().color(QPalette::Active, QPalette::ButtonText);
    // A skin may give the disabled glyph its own colour; else it is made.
    const QColor skin_disabled = palette().color(QPalette::Disabled, QPalette::ButtonText);
    const QColor disabled = skin_disabled != text
                                ? skin_disabled
                                : DisabledGlyphColour(text, window() ? window()->palette().color(QPalette::Window)
                                                                     : palette().color(QPalette::Window));
    QIcon icon;
    icon.addPixmap(glyph(shape, text), QIcon::Normal);
    icon.addPixmap(glyph(shape, text), QIcon::Active);
    icon.addPixmap(glyph(shape, disabled), QIcon::Disabled);
    setIcon(icon);
    drawing_ = false;
}
