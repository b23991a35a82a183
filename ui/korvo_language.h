// The language tree: leaves (one key, one value), nodes (sections and the
// parts of dotted keys) and the owner that parses a language file into it
// and looks up the numbered texts of its "Strings" section.
#pragma once

#include <cstdint>

#include "base/shared_containers.h"
#include "ui/language_scanner.h"

class QObject;  // the target of Apply; only the window side looks inside it

// A leaf: one key with one value.
class KorvoMultiProperty {
public:
    KorvoMultiProperty();
    KorvoMultiProperty(const KorvoMultiProperty&) = delete;
    KorvoMultiProperty& operator=(const KorvoMultiProperty&) = delete;
    virtual ~KorvoMultiProperty() = default;
    // Sets the target's property named like this leaf to its value; false
    // when that fails or no window side is installed.
    virtual bool Apply(QObject* target);

    _bufferPtr<char> name;
    LangValue value;
    std::int32_t node = 0;  // 1 for a KorvoMultiObj
};

// A node: owns its children, kept in the order they were first met.
class KorvoMultiObj : public KorvoMultiProperty {
public:
    KorvoMultiObj();
    ~KorvoMultiObj() override;
    // Applies every leaf to the target and every node to the target's direct
    // child of the node's name (a "Columns" node without such a child to the
    // target's columns, when it is a list view). Always true.
    bool Apply(QObject* target) override;

    // The first child named exactly `name`, or null.
    KorvoMultiProperty* FindChild(const char* name) const;
    // Deletes every child and empties the list.
    void ClearChildren();

    _Array<KorvoMultiProperty*> children{512};
};

// A node named exactly "Columns": applied to a list view, its children named
// "0", "1", ... apply their leaves to those columns.
class KorvoMultiColumns : public KorvoMultiObj {
public:
    bool Apply(QObject* target) override;
};

// The tree's owner.
class KorvoMultiLanguage {
public:
    KorvoMultiLanguage() = default;
    KorvoMultiLanguage(const KorvoMultiLanguage&) = delete;
    KorvoMultiLanguage& operator=(const KorvoMultiLanguage&) = delete;
    ~KorvoMultiLanguage() { Clear(); }

    // Parses a whole NUL-terminated text, overwriting its line ends. Any
    // earlier tree is dropped first; on failure the partial tree is dropped
    // too, and error and line tell what and where.
    bool Load(char* text);
    // One logical line; error is 2 unless the line is accepted.
    bool ParseLine(char* line, _Array<KorvoMultiObj*>& sections);
    void Clear();
    // The text under `key` in the "Strings" section, else the default (the
    // empty text for null).
    _bufferPtr<char> GetString(const char* key, const char* fallback) const;

    KorvoMultiObj root;
    KorvoMultiObj* strings = nullptr;  // root's node "Strings" after a load
    std::int32_t error = 0;  // 0 accepted, 1 line too long, 2 grammar
    std::int32_t line = 0;   // the logical line being parsed, from 1

    // A line holds at most this many characters.
    static constexpr std::int32_t kMaxLineLength = 4096;
};

// What Apply needs from the window side; ui/qt_language_apply.cpp installs
// the Qt one. The parser and its tests never need it.
class LanguageApplyTarget {
public:
    virtual ~LanguageApplyTarget() = default;
    virtual bool set_property(QObject* target, const char* name, const LangValue& value) = 0;
    // The target's direct child of that object name, or null.
    virtual QObject* find_component(QObject* target, const char* name) = 0;
    // The number of columns when the target is a list view, else -1.
    virtual int column_count(QObject* target) = 0;
    virtual bool set_column_property(QObject* target, int column, const char* name,
                                     const LangValue& value) = 0;
};

// Installs the window side of Apply; returns the previous one.
LanguageApplyTarget* SetLanguageApplyTarget(LanguageApplyTarget* target);
