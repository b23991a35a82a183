#include "ui/skin_loader.h"

#include <QApplication>
#include <QFile>

// The sheets are compiled into this static library, whose resource
// registration a linker would drop unless something names it.
static void register_skin_sheets()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(skins);
        return true;
    }();
    (void)registered;
}

bool LoadSkinSheet(const char* sheet)
{
    register_skin_sheets();
    if (!sheet)
        return false;
    QFile file(QString::fromUtf8(sheet));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}
