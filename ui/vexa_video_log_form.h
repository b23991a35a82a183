// The codec-log window: shows the main window's codec log and follows it
// while it grows. Modeless; closing it only hides it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <QWidget>

class QKeyEvent;
class QPlainTextEdit;
class QTimer;

class TVexaVideoLogForm final : public QWidget {
    Q_OBJECT
public:
    // `lines` and `lock` are the main window's codec log; `owner` is the main
    // window, which deletes this window with itself.
    TVexaVideoLogForm(QWidget* owner, const std::vector<std::string>& lines, std::mutex& lock);

    QPlainTextEdit* VideoCodecMemo;
    QTimer* Timer1;

    // Copies the lines the memo does not show yet and scrolls to the last.
    void Timer1Timer();
    // Lines shown so far.
    std::size_t shown() const { return shown_; }

protected:
    // Esc closes (hides) it, as it closes every other window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    const std::vector<std::string>& lines_;
    std::mutex& lock_;
    // Counted here, not read from the memo: a memo counts a line's own line
    // feed as one more line.
    std::size_t shown_ = 0;
};
