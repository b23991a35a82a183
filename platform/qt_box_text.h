// The text of a message box. Qt's own label breaks lines only between
// words, so a 255-byte file name (no space to break at) ran past the box's
// right edge on a 1024x768 screen and hid its end -- the extension, the
// " (2)" that says where an output went. This text breaks a line that is
// too long anywhere, keeps the box within a small screen (scrolling a very
// long text) and can be selected and copied whole.
#pragma once

#include <QTextEdit>

class QMessageBox;

class BoxText final : public QTextEdit {
public:
    BoxText(const QString& text, QWidget* parent);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int natural_width() const;
    int height_limit() const;
};

// Shows the box's text through a BoxText in place of Qt's label; call it
// once the box has its icon and buttons.
void UseWrappingText(QMessageBox& box);
