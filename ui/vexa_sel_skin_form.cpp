/*
 * A dialog listing the named rows of a skin table and applying the one the user picks. Each list
 * item keeps its table row in Qt::UserRole. SkinListBoxListBoxClick resolves the selected item to
 * that row, loads its sheet, and stores the name only when loading succeeds. A selection change
 * triggers it directly. A viewport event filter records the selection at mouse press, so a click
 * on the already selected row triggers it again.
 */
#include "ui/vexa_sel_skin_form.h"

#include <QEvent>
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

    connect(SkinListBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { clicked(SkinListBox->row(item)); });
    // The selection, not the current row: focusing the list makes its first
    // row current without choosing it.
    connect(SkinListBox, &QListWidget::itemSelectionChanged, this, &TVexaSelSkinForm::SkinListBoxListBoxClick);
    // Mouse presses reach the list's viewport, not the list itself, so the filter sits there.
    SkinListBox->viewport()->installEventFilter(this);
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
    // The dialog opens with no row current or selected, so no skin looks chosen and the first pick
    // emits a selection change.
    SkinListBox->setCurrentRow(-1);
    SkinListBox->clearSelection();
}

bool TVexaSelSkinForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SkinListBox->viewport() && event->type() == QEvent::MouseButtonPress)
        selected_at_press_ = selected_row();
    return QDialog::eventFilter(watched, event);
}

void TVexaSelSkinForm::clicked(int row)
{
    // Example: with row 2 selected, a click on row 2 finds 2 recorded at press and reapplies it. A
    // click on row 4 finds 2, and the selection change has already applied row 4.
    if (row == selected_at_press_)
        SkinListBoxListBoxClick();
    selected_at_press_ = -1;
}

int TVexaSelSkinForm::selected_row() const
{
    const QList<QListWidgetItem*> selected = SkinListBox->selectedItems();
    return selected.isEmpty() ? -1 : SkinListBox->row(selected.front());
}

void TVexaSelSkinForm::SkinListBoxListBoxClick()
{
    const QListWidgetItem* item = SkinListBox->item(selected_row());
    if (!item)
        return;
    const _SKIN_ENTRY& entry = skin_table_[item->data(Qt::UserRole).toInt()];
    // A row with no sheet, or one whose sheet fails to load, leaves the stored name unchanged.
    if (!entry.skin || !LoadSkinSheet(entry.skin))
        return;
    SaveSkinName(settings_, entry.name);
}
