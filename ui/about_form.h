// The about box: the product's title and version.
#pragma once

#include <QDialog>

class TAboutForm final : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner);
};
