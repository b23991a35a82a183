#include "ui/vexa_sel_skin_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/main_window_settings.h"
#include "ui/skin_loader.h"
#include "ui/ui_texts.h"

TVexaSelSkinForm::TVexaSelSkinForm(QWidget* owner, const _SKIN_ENTRY* table, SettingsStore& settings)
    : QDialog(owner), skin_table_(table), settings_(settings)
{
    setObjectName("TVexaSelSkinForm");
    setWindowTitle(ui_text::kSelectSkin);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    SkinListBox = new QListWidget(this);
    SkinListBox->setObjectName("SkinListBox");
    SkinListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    SkinListBox->setSortingEnabled(false);
    SkinListBox->setMinimumSize(220, 260);
    CloseButton = new QPushButton(ui_text::kClose, this);
    CloseButton->setObjectName("CloseButton");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(ui_text::kSkinList, this));
    layout->addWidget(SkinListBox);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(SkinListBox, &QListWidget::itemClicked, this, &TVexaSelSkinForm::SkinListBoxListBoxClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate();
}

void TVexaSelSkinForm::FormCreate()
{
    if (skin_table_) {
        for (int row = 0; skin_table_[row].name; ++row) {
            auto* item = new QListWidgetItem(QString::fromUtf8(skin_table_[row].name), SkinListBox);
            item->setData(Qt::UserRole, row);
        }
    }
    SkinListBox->setCurrentRow(-1);
    SkinListBox->clearSelection();
}

void TVexaSelSkinForm::SkinListBoxListBoxClick()
{
    const QList<QListWidgetItem*> selected = SkinListBox->selectedItems();
    if (selected.isEmpty())
        return;
    const _SKIN_ENTRY& entry = skin_table_[selected.front()->data(Qt::UserRole).toInt()];
    if (!entry.skin || !LoadSkinSheet(entry.skin))
        return;
    SaveSkinName(settings_, entry.name);
}
