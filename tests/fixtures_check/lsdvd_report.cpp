/*
 * Reads the dict-and-list literal that lsdvd prints into an LsdvdValue tree, and looks values up
 * in it without throwing. parse_lsdvd_report skips to the report's opening brace and hands the
 * rest to ReportParser, a recursive-descent reader that moves one cursor through the text.
 * run_lsdvd captures lsdvd's standard output through popen and passes it to parse_lsdvd_report.
 */
#include "tests/fixtures_check/lsdvd_report.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Default-constructed, so its kind is Missing. Both operator[] overloads return a reference to it,
// which lets a chain such as v["a"][3]["b"] go on past an absent step.
const LsdvdValue missing_value;

class ReportParser {
public:
    explicit ReportParser(const std::string& text) : text_(text) {}

    bool parse(LsdvdValue& out) { return value(out); }

private:
    void skip_blanks()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }
    bool eat(char c)
    {
        skip_blanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // 'text' as lsdvd writes it, or "text" as JSON does (neither escapes).
    bool quoted(std::string& out)
    {
        skip_blanks();
        if (pos_ >= text_.size() || (text_[pos_] != '\'' && text_[pos_] != '"'))
            return false;
        const char quote = text_[pos_++];
        // No escapes are read: the text ends at the next quote of the same kind, and with none
        // left the parse fails.
        const size_t end = text_.find(quote, pos_);
        if (end == std::string::npos)
            return false;
        out = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        return true;
    }
    bool value(LsdvdValue& out)
    {
        skip_blanks();
        if (pos_ >= text_.size())
            return false;
        const char c = text_[pos_];
        if (c == '\'' || c == '"') {
            out.kind = LsdvdValue::Kind::Text;
            return quoted(out.text);
        }
        if (c == '[' || c == '{') {
            const bool dict = c == '{';
            const char close = dict ? '}' : ']';
            ++pos_;
            out.kind = dict ? LsdvdValue::Kind::Dict : LsdvdValue::Kind::List;
            // Each pass reads one element. eat(close) also ends an empty container such as "[ ]"
            // at once. When the text runs out, quoted or value fails, so an unclosed container
            // fails the whole parse.
            while (!eat(close)) {
                if (dict) {
                    std::string key;
                    if (!quoted(key) || !eat(':'))
                        return false;
                    if (!value(out.fields[key]))
                        return false;
                } else {
                    out.items.emplace_back();
                    if (!value(out.items.back()))
                        return false;
                }
                // The comma is optional, so elements with no comma between them are accepted too.
                eat(',');  // lsdvd leaves a comma after the last element too
            }
            return true;
        }
        // Anything else is a bare token of letters, digits, '.' and '-'. For example 4.000 gives
        // text "4.000" and number 4.0.
        const size_t start = pos_;
        while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
                                       text_[pos_] == '.' || text_[pos_] == '-'))
            ++pos_;
        if (pos_ == start)
            return false;
        out.kind = LsdvdValue::Kind::Number;
        out.text = text_.substr(start, pos_ - start);
        out.number = std::strtod(out.text.c_str(), nullptr);
        return true;
    }

    // A reference, so the parser must not outlive the string it was given.
    const std::string& text_;
    size_t pos_ = 0;
};

}  // namespace

const LsdvdValue& LsdvdValue::operator[](const std::string& key) const
{
    if (kind != Kind::Dict)
        return missing_value;
    auto it = fields.find(key);
    return it == fields.end() ? missing_value : it->second;
}

const LsdvdValue& LsdvdValue::operator[](size_t index) const
{
    return kind == Kind::List && index < items.size() ? items[index] : missing_value;
}

LsdvdValue parse_lsdvd_report(const std::string& report)
{
    // lsdvd prints libdvdread's CSS banner on stdout before the report.
    const size_t start = report.find("lsdvd = {");
    LsdvdValue root;
    if (start == std::string::npos)
        return root;
    // start + 8 is the index of the "{" in "lsdvd = {", so parsing begins at the report's outer
    // dict.
    const std::string body = report.substr(start + 8);
    ReportParser parser(body);
    // root may be partly filled when parsing stops, so a fresh Missing value is returned instead.
    if (!parser.parse(root))
        return LsdvdValue{};
    return root;
}

LsdvdValue run_lsdvd(const std::filesystem::path& path, const std::string& options)
{
    // The path goes in single quotes for the shell, and lsdvd's standard error is discarded.
    const std::string command = "lsdvd " + options + " -Oy '" + path.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return LsdvdValue{};
    std::string report;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0)
        report.append(chunk, got);
    return parse_lsdvd_report(report);
}
