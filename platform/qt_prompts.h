// Everything a window asks the user through a modal platform dialog: boxes,
// file and folder choosers. Windows reach them only through this interface,
// so tests answer them without a modal loop.
#pragma once

#include <optional>
#include <string>

class QWidget;
class QString;

class Prompts {
public:
    virtual ~Prompts() = default;
    // `type` is the platform's box type (MB_OK | MB_ICONERROR ...); returns
    // IDOK, IDYES, IDNO or IDCANCEL.
    virtual int message_box(QWidget* owner, const std::string& text, const std::string& caption,
                            unsigned type) = 0;
    // `filter` in the form "Name(*.ext)|*.ext|...". Nothing when cancelled.
    virtual std::optional<std::string> open_file(QWidget* owner, const std::string& filter) = 0;
    // Asks before replacing an existing file.
    virtual std::optional<std::string> save_file(QWidget* owner, const std::string& filter,
                                                 const std::string& start) = 0;
    virtual std::optional<std::string> choose_folder(QWidget* owner, const std::string& title,
                                                     const std::string& start) = 0;
};

class QtPrompts final : public Prompts {
public:
    int message_box(QWidget* owner, const std::string& text, const std::string& caption, unsigned type) override;
    std::optional<std::string> open_file(QWidget* owner, const std::string& filter) override;
    std::optional<std::string> save_file(QWidget* owner, const std::string& filter, const std::string& start) override;
    std::optional<std::string> choose_folder(QWidget* owner, const std::string& title,
                                             const std::string& start) override;
};

// "IFO file(*.ifo)|*.ifo|*.*|*.*" as a Qt name filter list
// "IFO file (*.ifo *.IFO);;*.* (*)": each pattern also in capitals, because
// the files of a DVD are named in capitals; patterns already written into a
// name are replaced by the list.
QString QtFilterFromPairs(const std::string& filter);
