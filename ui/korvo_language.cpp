/*
 * Parses language text line by line into a tree of named leaves and nodes, and pushes that tree
 * onto window objects. Load splits the text into lines and hands each one to ParseLine. ParseLine
 * keeps a stack of open sections, with the innermost at index 0, and adds leaves to it, creating
 * nodes for section names and for the parts of dotted keys as it meets them. After a load, strings
 * points at the root's "Strings" node, which GetString searches. Apply walks the tree through the
 * window side installed by SetLanguageApplyTarget, and without one it sets nothing.
 */
#include "ui/korvo_language.h"

#include <cstring>

namespace {

// Characters that may end a bare value or a section name: a blank, the start of a ';' comment, or
// the end of the line.
bool ends_value(char c) { return c == ' ' || c == '\t' || c == ';' || c == '\0'; }

// A new node for `name`: "Columns" (exactly) makes the column node.
KorvoMultiObj* new_node(const std::string& name)
{
    KorvoMultiObj* node = name == "Columns" ? new KorvoMultiColumns : new KorvoMultiObj;
    node->name.SetString(name.c_str());
    return node;
}

// The child node `name` of `parent`, appended when missing; null when a leaf
// has that name.
KorvoMultiObj* child_node(KorvoMultiObj& parent, const std::string& name)
{
    KorvoMultiProperty* child = parent.FindChild(name.c_str());
    if (!child) {
        KorvoMultiObj* node = new_node(name);
        parent.children.Append(node);
        return node;
    }
    // node is 1 only on objects built as KorvoMultiObj, so the cast matches the object's real
    // type.
    return child->node ? static_cast<KorvoMultiObj*>(child) : nullptr;
}

// The value after "=" and its blanks.
bool parse_value(char* text, LangValue& value)
{
    const char quote = text[0];
    if (quote == '"' || quote == '\'') {
        // A backslash takes the next character with it, so an escaped
        // quote does not close the text and an escaped backslash before the
        // quote does not hide it.
        std::size_t end = 1;
        while (text[end] != quote) {
            if (text[end] == '\0')
                return false;
            if (text[end] == '\\' && text[end + 1] != '\0')
                ++end;
            ++end;
        }
        // Only the characters between the quotes are unescaped; for example 'a\'b' gives a'b.
        value = UnescapeLangText(text + 1, end - 1);
        return true;
    }

    // A bare value is a run of identifier characters with at most one '.', so 12, 1.5, .5 and 0x1F
    // all pass this scan.
    std::size_t pos = 0;
    while (IsLangIdentifierChar(text[pos]))
        ++pos;
    bool real = false;
    if (text[pos] == '.') {
        real = true;
        ++pos;
        while (IsLangIdentifierChar(text[pos]))
            ++pos;
    }
    if (!ends_value(text[pos]))
        return false;
    // Cuts the text at the value's end, so the number parsers, which read up to the NUL, never see
    // a trailing comment.
    text[pos] = '\0';
    // An empty value, as in "key =" or "key = ; note", stores the integer 0.
    if (pos == 0) {
        value = std::int32_t{0};
        return true;
    }
    if (real) {
        double number;
        if (!ParseLangReal(text, number))
            return false;
        value = number;
        return true;
    }
    std::int32_t number;
    // A 0x or 0X prefix picks hexadecimal; letters anywhere else, as in 12ab, make the decimal
    // parse fail.
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (!(hex ? ParseLangHex(text, number) : ParseLangDecimal(text, number)))
        return false;
    value = number;
    return true;
}

// The window side that every Apply below uses; null until SetLanguageApplyTarget installs one.
LanguageApplyTarget* apply_target = nullptr;

}  // namespace

// A one-character buffer holding only the NUL, so name.c_str() is the empty text until SetString
// runs.
KorvoMultiProperty::KorvoMultiProperty() : name(1)
{
    name.Data()[0] = '\0';
}

// Marks the object as a node; code tests node before casting a KorvoMultiProperty* to
// KorvoMultiObj*.
KorvoMultiObj::KorvoMultiObj() { node = 1; }

KorvoMultiObj::~KorvoMultiObj() { ClearChildren(); }

KorvoMultiProperty* KorvoMultiObj::FindChild(const char* wanted) const
{
    for (KorvoMultiProperty* child : children)
        if (std::strcmp(child->name.c_str(), wanted) == 0)
            return child;
    return nullptr;
}

void KorvoMultiObj::ClearChildren()
{
    // Deleting through the virtual destructor also frees the children of nested nodes.
    for (KorvoMultiProperty* child : children)
        delete child;
    children.Clear();
}

void KorvoMultiLanguage::Clear()
{
    // strings points into root's children, so it is reset before they are freed.
    strings = nullptr;
    root.ClearChildren();
}

bool KorvoMultiLanguage::Load(char* text)
{
    // The stack of open sections, innermost at index 0; it lives only for this load, so sections
    // still open at the end of the text are simply dropped.
    _Array<KorvoMultiObj*> sections(512);
    // Room for one line plus its NUL; ParseLine reads and writes this copy.
    _bufferPtr<char> buffer(kMaxLineLength + 1);
    buffer.Data()[0] = '\0';
    Clear();
    // line counts only the lines handed to ParseLine, so the empty LF lines skipped below do not
    // advance it.
    line = 1;
    error = 0;
    if (!text)
        return true;  // no text: an empty tree, like an empty file

    char* rest = text;
    for (;;) {
        // A line ends at its first CR or LF; the LFs right after are skipped,
        // so CR LF, CR and LF files read alike and empty LF lines vanish.
        const std::size_t length = std::strcspn(rest, "\r\n");
        const bool last = rest[length] == '\0';
        // A line of exactly 4096 characters still fits the buffer; 4097 fails with error 1.
        if (length > static_cast<std::size_t>(kMaxLineLength)) {
            error = 1;
            Clear();
            return false;
        }
        std::memcpy(buffer.Data(), rest, length);
        buffer.Data()[length] = '\0';
        if (!last) {
            rest[length] = '\0';
            rest += length + 1;
            while (*rest == '\n')
                ++rest;
        }
        if (!ParseLine(buffer.Data(), sections)) {
            Clear();
            return false;
        }
        // A text that ends in line ends stops here, without parsing a final empty line.
        if (last || *rest == '\0')
            break;
        ++line;
    }

    KorvoMultiProperty* found = root.FindChild("Strings");
    // A leaf named Strings at the root leaves strings null, so GetString then returns only
    // defaults.
    strings = found && found->node ? static_cast<KorvoMultiObj*>(found) : nullptr;
    return true;
}

bool KorvoMultiLanguage::ParseLine(char* text, _Array<KorvoMultiObj*>& sections)
{
    // Set first so that every early false below reports a grammar error; each accepted path resets
    // it to 0.
    error = 2;
    std::size_t pos = 0;
    SkipLangBlanks(text, pos);
    // Sections nest: ":+ A" followed by ":+ B" opens the node B inside A.
    KorvoMultiObj& current = sections.Count() ? *sections[0] : root;

    if (text[pos] == '\0' || text[pos] == ';') {
        error = 0;
        return true;
    }

    // ":-" closes the innermost section and fails when none is open; ":+ Name" opens the node Name
    // under the current section, creating it when absent.
    if (text[pos] == ':') {
        if (text[pos + 1] == '-') {
            if (sections.Count() == 0)
                return false;
            sections.Delete(0);
            error = 0;
            return true;
        }
        if (text[pos + 1] != '+')
            return false;
        pos += 2;
        SkipLangBlanks(text, pos);
        const std::string section = ReadLangIdentifier(text, pos);
        if (section.empty() || !ends_value(text[pos]))
            return false;
        KorvoMultiObj* node = child_node(current, section);
        // Null means current already has a leaf called Name.
        if (!node)
            return false;
        sections.Insert(0, node);
        error = 0;
        return true;
    }

    // key = value, where every component of a dotted key but the last names
    // a node.
    KorvoMultiObj* parent = &current;
    // For example, "a.b.c = 1" makes or reuses the nodes a and a.b and stores the leaf c under b;
    // "a..b" or ".a" fails on its empty component.
    std::string key = ReadLangIdentifier(text, pos);
    for (;;) {
        if (key.empty())
            return false;
        if (text[pos] != '.')
            break;
        ++pos;
        parent = child_node(*parent, key);
        if (!parent)
            return false;
        key = ReadLangIdentifier(text, pos);
    }
    SkipLangBlanks(text, pos);
    if (text[pos] != '=')
        return false;
    ++pos;
    SkipLangBlanks(text, pos);
    LangValue value;
    if (!parse_value(text + pos, value))
        return false;

    // A repeated key overwrites the earlier value and keeps its position; a key that names a node
    // fails.
    KorvoMultiProperty* leaf = parent->FindChild(key.c_str());
    if (leaf && leaf->node)
        return false;
    if (!leaf) {
        leaf = new KorvoMultiProperty;
        leaf->name.SetString(key.c_str());
        parent->children.Append(leaf);
    }
    leaf->value = std::move(value);
    error = 0;
    return true;
}

_bufferPtr<char> KorvoMultiLanguage::GetString(const char* key, const char* fallback) const
{
    _bufferPtr<char> result;
    // Without a loaded Strings node, or with a null key, the fallback is returned.
    const KorvoMultiProperty* found = strings && key ? strings->FindChild(key) : nullptr;
    if (found)
        result.SetString(LangValueText(found->value).c_str());
    else
        result.SetString(fallback ? fallback : "");
    return result;
}

LanguageApplyTarget* SetLanguageApplyTarget(LanguageApplyTarget* target)
{
    LanguageApplyTarget* previous = apply_target;
    apply_target = target;
    return previous;
}

bool KorvoMultiProperty::Apply(QObject* target)
{
    // Without a window side or a target, a leaf reports failure, while a node reports true.
    if (!apply_target || !target)
        return false;
    return apply_target->set_property(target, name.c_str(), value);
}

bool KorvoMultiObj::Apply(QObject* target)
{
    if (!apply_target || !target)
        return true;
    // Leaf results are ignored, so one failed property does not stop the rest.
    for (KorvoMultiProperty* child : children) {
        if (!child->node) {
            child->Apply(target);
            continue;
        }
        // A child node goes to the component of its name. When no such component exists, only a
        // node named exactly Columns on a list view goes to the target itself, where
        // KorvoMultiColumns applies it. Other unmatched nodes are skipped.
        if (QObject* component = apply_target->find_component(target, child->name.c_str()))
            child->Apply(component);
        else if (std::strcmp(child->name.c_str(), "Columns") == 0 && apply_target->column_count(target) >= 0)
            child->Apply(target);
    }
    return true;
}

bool KorvoMultiColumns::Apply(QObject* target)
{
    const int count = apply_target && target ? apply_target->column_count(target) : -1;
    // Not a list view: the children are handled like any node's, so child "0" goes to a component
    // named 0.
    if (count < 0)
        return KorvoMultiObj::Apply(target);
    for (KorvoMultiProperty* child : children) {
        std::int32_t column;
        // With 3 columns, for example, child "2" or "02" sets column 2 and "3" is skipped; leaves
        // directly under Columns are skipped as well.
        if (!child->node || !ParseLangDecimal(child->name.c_str(), column) || column < 0 || column >= count)
            continue;
        // The column's own leaves (Caption, Width, ...) go to that column.
        for (KorvoMultiProperty* property : static_cast<KorvoMultiObj*>(child)->children)
            if (!property->node)
                apply_target->set_column_property(target, column, property->name.c_str(), property->value);
    }
    return true;
}
