// The skin chooser: lists the skins the program carries; a click applies
// the skin to every window at once and stores its name. Closing undoes
// nothing.
#pragma once

#include <QDialog>

#include "ui/skin_table.h"

class QListWidget;
class QPushButton;
class SettingsStore;

class TVexaSelSkinForm final : public QDialog {
    Q_OBJECT
public:
    // `table` (not owned) ends with a row without a name; null offers none.
    TVexaSelSkinForm(QWidget* owner, const _SKIN_ENTRY* table, SettingsStore& settings);

    QListWidget* SkinListBox;
    QPushButton* CloseButton;

    void SkinListBoxListBoxClick();

private:
    void FormCreate();

    const _SKIN_ENTRY* skin_table_;
    SettingsStore& settings_;
};
