#include "platform/qt_box_text.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTextDocument>

namespace {

// The widest text line: with the icon, the margins and the buttons below,
// a box stays well inside a 1024x768 screen.
constexpr int kMaxTextWidth = 560;
// The tallest text before it scrolls: room for the title bar, the buttons
// and the margins on a 768-pixel screen.
constexpr int kMaxTextHeight = 440;
// Pixels a line of a text edit keeps free beside its text.
constexpr int kCursorRoom = 4;
// What a screen keeps around the text: icon, margins, buttons, title bar.
constexpr int kScreenMarginWidth = 200;
constexpr int kScreenMarginHeight = 240;

QSize available_screen(const QWidget& widget)
{
    const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}

}  // namespace

BoxText::BoxText(const QString& text, QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("BoxText"));
    setPlainText(text);
    setReadOnly(true);
    // The whole name can be selected and copied (the context menu's Copy);
    // the keyboard stays with the buttons.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    // It reads as the label it stands for, on every skin.
    setStyleSheet(QStringLiteral("QTextEdit#BoxText { background: transparent; border: none; }"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int BoxText::natural_width() const
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString& line : toPlainText().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The document lays out in whole pixels and may need one more; the
    // text edit keeps its cursor's room beside.
    return widest + 1 + kCursorRoom;
}

int BoxText::height_limit() const
{
    return std::max(fontMetrics().lineSpacing(),
                    std::min(kMaxTextHeight, available_screen(*this).height() - kScreenMarginHeight));
}

int BoxText::heightForWidth(int width) const
{
    const std::unique_ptr<QTextDocument> laid_out(document()->clone());
    laid_out->setDefaultFont(font());
    QTextOption option = laid_out->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    laid_out->setDefaultTextOption(option);
    laid_out->setDocumentMargin(0);
    // The text edit keeps room for its cursor on each line: laid out a
    // little narrower, the text takes as many lines as it will there, or
    // one more, and never needs a scroll bar it was not given room for.
    laid_out->setTextWidth(std::max(1, width - kCursorRoom));
    const int height = int(std::ceil(laid_out->size().height()));
    return std::min(height, height_limit());
}

QSize BoxText::minimumSizeHint() const
{
    const int limit = std::max(fontMetrics().averageCharWidth() * 20,
                               std::min(kMaxTextWidth, available_screen(*this).width() - kScreenMarginWidth));
    const int width = std::min(natural_width(), limit);
    return {width, heightForWidth(width)};
}

QSize BoxText::sizeHint() const { return minimumSizeHint(); }

void UseWrappingText(QMessageBox& box)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label || !box.layout())
        return;
    auto* text = new BoxText(box.text(), &box);
    QLayoutItem* replaced = box.layout()->replaceWidget(label, text);
    // A Qt whose box lays its label out otherwise keeps its own label.
    if (!replaced) {
        delete text;
        return;
    }
    delete replaced;
    label->hide();
}
