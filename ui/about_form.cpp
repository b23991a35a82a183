#include "ui/about_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/ui_texts.h"

#ifndef LUMADRA_VERSION
#error "LUMADRA_VERSION comes from the build"
#endif

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner)
{
    setObjectName("TAboutForm");
    setWindowTitle(ui_text::kAboutCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* title = new QLabel(ui_text::kProductTitle, this);
    title->setObjectName("TitleLabel");
    QFont big = title->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    title->setFont(big);
    auto* version = new QLabel(QString("Version %1").arg(LUMADRA_VERSION), this);
    version->setObjectName("VersionLabel");
    auto* text = new QLabel(ui_text::kAboutText, this);
    auto* copyright = new QLabel(ui_text::kAboutCopyright, this);
    auto* ok = new QPushButton(ui_text::kOk, this);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    for (QLabel* label : {title, version, text, copyright}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    layout->addSpacing(12);
    layout->addLayout(buttons);
    layout->setContentsMargins(32, 20, 32, 16);
    // With SetFixedSize the dialog takes its layout's size hint and cannot be resized, so it
    // always fits its texts and margins.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
