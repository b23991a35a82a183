// Runs lsdvd and reads its Python-literal report (-Oy) into a small tree, so
// tests can compare our title lists with a reader nobody here wrote.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct LsdvdValue {
    enum class Kind { Missing, Text, Number, List, Dict };
    Kind kind = Kind::Missing;
    std::string text;  // Text, and the literal of a Number
    double number = 0;
    std::vector<LsdvdValue> items;
    std::map<std::string, LsdvdValue> fields;

    // A Missing value when the key or index is absent, so chains never throw.
    const LsdvdValue& operator[](const std::string& key) const;
    const LsdvdValue& operator[](size_t index) const;
    size_t size() const { return kind == Kind::List ? items.size() : fields.size(); }
    int as_int() const { return static_cast<int>(number); }
};

// Parses the text from "lsdvd = {" on; Missing when there is none or it is
// malformed. Texts may be in single (lsdvd) or double (JSON) quotes.
LsdvdValue parse_lsdvd_report(const std::string& report);

// Runs `lsdvd OPTIONS -Oy PATH` and parses its report.
LsdvdValue run_lsdvd(const std::filesystem::path& path, const std::string& options = "-x");
