/*
 * Each call opens its own QSettings on the same organisation and application, reading or writing
 * one string value.
 */
#include "platform/qt_settings_store.h"

#include <QSettings>

std::optional<std::string> QtSettingsStore::read(const std::string& name)
{
    QSettings settings("Vexaware", "Lumadra");
    const QVariant value = settings.value(QString::fromStdString(name));
    // A missing key, or a value with no string form, reads as nothing.
    if (!value.isValid() || !value.canConvert<QString>())
        return std::nullopt;
    return value.toString().toStdString();
}

int QtSettingsStore::write(const std::string& name, const std::string& value)
{
    QSettings settings("Vexaware", "Lumadra");
    settings.setValue(QString::fromStdString(name), QString::fromStdString(value));
    settings.sync();
    // Zero means written; any other value is the QSettings status.
    return settings.status() == QSettings::NoError ? 0 : static_cast<int>(settings.status());
}
