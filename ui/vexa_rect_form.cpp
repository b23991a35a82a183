/*
 * A modal dialog that edits four integers, the edges of a rectangle. The constructor keeps the
 * caller's values in the public fields, builds one spin box per edge and copies the fields into
 * them through FormCreate. OK reads the spin boxes back into the fields and accepts. Cancel
 * rejects and leaves the fields as given, so a caller reads them only after exec reports
 * acceptance.
 */
#include "ui/vexa_rect_form.h"

#include <climits>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/ui_texts.h"

namespace {

// The full int range means setValue never clamps what a caller passes. With the QSpinBox default
// of 0 to 99, a left edge of -5 would show, and come back, as 0.
QSpinBox* unlimited_spin(QWidget* parent, const char* name)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(INT_MIN, INT_MAX);
    spin->setMinimumWidth(90);
    return spin;
}

// The label and spin box share one zero-margin row widget, so each grid cell holds a single item.
QWidget* labelled(QWidget* parent, const char* text, QSpinBox* spin)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(text, box));
    layout->addWidget(spin);
    return box;
}

}  // namespace

TVexaRectForm::TVexaRectForm(QWidget* owner, int left, int top, int right, int bottom)
    : QDialog(owner), left(left), top(top), right(right), bottom(bottom)
{
    setObjectName("TVexaRectForm");
    setWindowTitle(ui_text::kSetRectangle);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    TopSpinEdit = unlimited_spin(this, "TopSpinEdit");
    LeftSpinEdit = unlimited_spin(this, "LeftSpinEdit");
    RightSpinEdit = unlimited_spin(this, "RightSpinEdit");
    BottomSpinEdit = unlimited_spin(this, "BottomSpinEdit");
    OkButton = new QPushButton(ui_text::kOk, this);
    OkButton->setObjectName("OkButton");
    // As the default button, OK is what Enter in any spin box presses, which runs OkButtonClick.
    OkButton->setDefault(true);
    CancelButton = new QPushButton(ui_text::kCancel, this);
    CancelButton->setObjectName("CancelButton");

    // Laid out as a cross: Top above, Left and Right side by side, Bottom below.
    auto* cross = new QGridLayout;
    cross->addWidget(labelled(this, ui_text::kTop, TopSpinEdit), 0, 1, Qt::AlignCenter);
    cross->addWidget(labelled(this, ui_text::kLeft, LeftSpinEdit), 1, 0);
    cross->addWidget(labelled(this, ui_text::kRight, RightSpinEdit), 1, 2);
    cross->addWidget(labelled(this, ui_text::kBottom, BottomSpinEdit), 2, 1, Qt::AlignCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(cross);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog border

    // Tab walks the edges top, left, right, bottom, then the buttons, whatever order they were
    // created in.
    setTabOrder(TopSpinEdit, LeftSpinEdit);
    setTabOrder(LeftSpinEdit, RightSpinEdit);
    setTabOrder(RightSpinEdit, BottomSpinEdit);
    setTabOrder(BottomSpinEdit, OkButton);
    setTabOrder(OkButton, CancelButton);

    connect(OkButton, &QPushButton::clicked, this, &TVexaRectForm::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // This runs last because FormCreate writes into the spin boxes created above.
    FormCreate();
}

void TVexaRectForm::FormCreate()
{
    TopSpinEdit->setValue(top);
    BottomSpinEdit->setValue(bottom);
    LeftSpinEdit->setValue(left);
    RightSpinEdit->setValue(right);
}

void TVexaRectForm::OkButtonClick()
{
    // A value still being typed counts as entered.
    for (QSpinBox* spin : {TopSpinEdit, BottomSpinEdit, LeftSpinEdit, RightSpinEdit})
        spin->interpretText();
    top = TopSpinEdit->value();
    bottom = BottomSpinEdit->value();
    left = LeftSpinEdit->value();
    right = RightSpinEdit->value();
    accept();
}
