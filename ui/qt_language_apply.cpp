/*
 * Implements the language-apply target with Qt's meta-object system and installs it once through
 * UseQtLanguageApply. set_property converts the text, 32-bit integer or double a LangValue holds
 * into a QVariant and writes only declared properties. find_component searches direct children by
 * object name. column_count and set_column_property act only on a QTreeWidget and give -1 or false
 * for any other object.
 */
#include "ui/qt_language_apply.h"

#include <QHeaderView>
#include <QMetaProperty>
#include <QObject>
#include <QTreeWidget>
#include <QVariant>

#include "ui/korvo_language.h"

namespace {

// Any alternative of LangValue other than these three gives an empty QVariant.
QVariant to_variant(const LangValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return QString::fromStdString(*text);
    if (const auto* integer = std::get_if<std::int32_t>(&value))
        return *integer;
    if (const auto* real = std::get_if<double>(&value))
        return *real;
    return {};
}

class QtLanguageApply final : public LanguageApplyTarget {
public:
    // Only a declared property is set: QObject::setProperty would otherwise
    // add a dynamic property, where the language file names a published one.
    bool set_property(QObject* target, const char* name, const LangValue& value) override
    {
        const QMetaObject* meta = target->metaObject();
        const int index = meta->indexOfProperty(name);
        if (index < 0)
            return false;
        // False when Qt refuses the write, for example on a read-only property.
        return meta->property(index).write(target, to_variant(value));
    }

    QObject* find_component(QObject* target, const char* name) override
    {
        // A grandchild with the same object name is not found; null when no direct child matches.
        return target->findChild<QObject*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
    }

    int column_count(QObject* target) override
    {
        auto* view = qobject_cast<QTreeWidget*>(target);
        // -1 tells a target that is no tree widget apart from one with zero columns.
        return view ? view->columnCount() : -1;
    }

    bool set_column_property(QObject* target, int column, const char* name, const LangValue& value) override
    {
        auto* view = qobject_cast<QTreeWidget*>(target);
        if (!view || column < 0 || column >= view->columnCount())
            return false;
        const QByteArray property(name);
        // A caption takes any value, turned into text by LangValueText; a width is taken only from
        // an integer, so a text "100" is refused.
        if (property == "Caption") {
            view->headerItem()->setText(column, QString::fromStdString(LangValueText(value)));
            return true;
        }
        if (property == "Width" && std::holds_alternative<std::int32_t>(value)) {
            view->header()->resizeSection(column, std::get<std::int32_t>(value));
            return true;
        }
        return false;
    }
};

}  // namespace

void UseQtLanguageApply()
{
    // A function-local static outlives every caller, so the pointer handed over stays valid;
    // repeated calls install the same object.
    static QtLanguageApply apply;
    SetLanguageApplyTarget(&apply);
}
