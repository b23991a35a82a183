#include "platform/qt_long_text.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QStringList>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTextLayout>
#include <QToolTip>

namespace {

// The widest line of a tool tip: with its margins well inside the smallest
// screen the windows must fit (1024 pixels), wherever it is shown.
constexpr int kToolTipTextWidth = 600;
// The least a combo box of names shows, in characters.
constexpr int kComboNameCharacters = 24;

}  // namespace

QString WrappedToolTip(const QString& text)
{
    const QFont font = QToolTip::font();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(kToolTipTextWidth);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return lines.join(QLatin1Char('\n'));
}

QSize ElidedLabel::sizeHint() const { return {minimumWidth(), QLabel::sizeHint().height()}; }

QSize ElidedLabel::minimumSizeHint() const { return {minimumWidth(), QLabel::minimumSizeHint().height()}; }

QString ElidedLabel::shown_text() const
{
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QFontMetrics metrics = fontMetrics();
    const QString whole = text();
    if (metrics.horizontalAdvance(whole) <= area.width())
        return whole;
    // Without room for the words and some of the name, the whole text
    // loses its middle.
    const int quote = int(whole.indexOf('"'));
    const QString head = whole.left(quote + 1);
    const int room = area.width() - metrics.horizontalAdvance(head);
    return quote >= 0 && room > 8 * metrics.averageCharWidth()
               ? head + metrics.elidedText(whole.mid(quote + 1), Qt::ElideMiddle, room)
               : metrics.elidedText(whole, Qt::ElideMiddle, area.width());
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    // The frame and the skin's ground as a label draws them; the text here.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shown_text(), foregroundRole());
}

ElidedComboBox::ElidedComboBox(QWidget* parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(kComboNameCharacters);
    view()->setTextElideMode(Qt::ElideMiddle);
}

// The tool tip follows the current item however it was chosen (a window
// may choose it with the box's signals blocked).
bool ElidedComboBox::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip || currentText().isEmpty())
        return QComboBox::event(event);
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), WrappedToolTip(currentText()), this);
    return true;
}

QString ElidedComboBox::shown_text() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, field.width());
}

// As QComboBox paints itself, but with the current item's text elided.
void ElidedComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shown_text();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
