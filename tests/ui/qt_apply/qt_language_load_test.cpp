// The main window's language loading, offscreen.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "ui/korvo_language.h"
#include "ui/language_engine_strings.h"
#include "ui/qt_language_load.h"

namespace {

// Presses OK on the next modal message box and records its texts.
void accept_next_box(QString& text, QString& caption, bool& owned)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, &text, &caption, &owned] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        text = box->text();
        caption = box->windowTitle();
        owned = box->parentWidget() != nullptr;
        timer->stop();
        timer->deleteLater();
        box->button(QMessageBox::Ok)->click();
    });
    timer->start();
}

TEST(WindowLanguage, EmbeddedFileLoadsAndServesTheEngine)
{
    QWidget window;
    KorvoMultiLanguage language;
    EXPECT_TRUE(LoadWindowLanguage(language, &window));
    EXPECT_EQ(EngineStringLookup("13"), "Can't read");
    SetEngineLanguage(nullptr);
}

TEST(WindowLanguage, BrokenFileShowsTheBoxAndLeavesDefaults)
{
    QWidget window;
    KorvoMultiLanguage language;
    const unsigned char broken[] = ":+Strings\r\n13 = -1\r\n:-";
    QString text, caption;
    bool owned = false;
    accept_next_box(text, caption, owned);
    EXPECT_FALSE(LoadWindowLanguage(language, &window, broken, sizeof broken - 1));
    EXPECT_EQ(text, "Failed to load language!");
    EXPECT_EQ(caption, "ERROR");
    EXPECT_TRUE(owned);
    EXPECT_EQ(language.error, 2);
    EXPECT_EQ(language.line, 2);
    EXPECT_EQ(EngineStringLookup("13"), "");
    SetEngineLanguage(nullptr);
    EXPECT_EQ(EngineStringLookup("13"), "Can't read");
}

}  // namespace
