// The rectangle dialog: four whole numbers (left, top, right, bottom) for
// the option wizard's pad and crop edits. Any values pass; the wizard
// judges them.
#pragma once

#include <QDialog>

class QPushButton;
class QSpinBox;

class TVexaRectForm final : public QDialog {
    Q_OBJECT
public:
    TVexaRectForm(QWidget* owner, int left, int top, int right, int bottom);

    int left;
    int top;
    int right;
    int bottom;

    QSpinBox* TopSpinEdit;
    QSpinBox* LeftSpinEdit;
    QSpinBox* RightSpinEdit;
    QSpinBox* BottomSpinEdit;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void FormCreate();
    void OkButtonClick();
};
