// The skin chooser: lists the skins the program carries; choosing one, by
// a click or by moving the selection with the keyboard, applies the skin
// to every window at once and stores its name. Closing undoes nothing.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void clicked(int row);
    int selected_row() const;

    // The selected row when the mouse went down: a click that changes the
    // selection has applied its skin through the change already, a click on
    // the selected row applies it again.
    int selected_at_press_ = -1;

    const _SKIN_ENTRY* skin_table_;
    SettingsStore& settings_;
};
