// The rectangle dialog, the skin chooser and the about box, offscreen.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/fake_window_services.h"
#include "tests/support/hang_guard.h"
#include "ui/about_form.h"
#include "ui/skin_loader.h"
#include "ui/skin_table.h"
#include "ui/vexa_rect_form.h"
#include "ui/vexa_sel_skin_form.h"

namespace {

// The defaulted operator== lets all four edges be compared in one expectation against a braced
// expected value.
struct Rect {
    int left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};

// Reads the dialog's public edge fields, not its spin boxes, because the fields are what a caller
// gets back and they change only when OK is pressed.
Rect fields(const TVexaRectForm& form) { return {form.left, form.top, form.right, form.bottom}; }

// The constructor takes the edges in left, top, right, bottom order. Spin box edits reach the
// fields on OK, including values at the int extremes: -5 for left and INT_MAX for bottom here.
TEST(RectDialog, OpensWithTheGivenValuesAndReturnsTheEditedOnesOnOk)
{
    TVexaRectForm form(nullptr, 2, 4, 6, 8);
    EXPECT_EQ(form.windowTitle(), "Set Rectangle");
    EXPECT_EQ(form.LeftSpinEdit->value(), 2);
    EXPECT_EQ(form.TopSpinEdit->value(), 4);
    EXPECT_EQ(form.RightSpinEdit->value(), 6);
    EXPECT_EQ(form.BottomSpinEdit->value(), 8);
    form.LeftSpinEdit->setValue(-5);
    form.BottomSpinEdit->setValue(2147483647);
    form.OkButton->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(fields(form), (Rect{-5, 4, 6, 2147483647}));
}

// Typed text must count as well as setValue.
TEST(RectDialog, TypedTextCountsOnOk)
{
    TVexaRectForm form(nullptr, 0, 0, 0, 0);
    // Showing the dialog gives the spin box a real window, so focus and key events reach it.
    form.show();
    form.TopSpinEdit->setFocus();
    // Selecting all first makes the keystrokes replace the current 0. The field then ends at
    // INT_MIN, not at text run together with the old value.
    form.TopSpinEdit->selectAll();
    QTest::keyClicks(form.TopSpinEdit, "-2147483648");
    form.OkButton->click();
    EXPECT_EQ(fields(form), (Rect{0, -2147483648, 0, 0}));
}

// Cancel rejects and leaves all four fields at their constructor values, whatever the spin boxes
// were changed to.
TEST(RectDialog, CancelLeavesTheFields)
{
    TVexaRectForm form(nullptr, 2, 4, 6, 8);
    form.LeftSpinEdit->setValue(-5);
    form.TopSpinEdit->setValue(99);
    form.CancelButton->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(fields(form), (Rect{2, 4, 6, 8}));
}

// Walks the focus chain once round, starting and stopping at the top box, so the chain must close
// on itself.
TEST(RectDialog, TabOrderIsTopLeftRightBottom)
{
    TVexaRectForm form(nullptr, 0, 0, 0, 0);
    std::vector<QSpinBox*> order;
    QWidget* at = form.TopSpinEdit;
    do {
        // A spin box repeated back to back is kept once, so each box counts once per visit in the
        // recorded order.
        if (auto* spin = qobject_cast<QSpinBox*>(at); spin && (order.empty() || order.back() != spin))
            order.push_back(spin);
        at = at->nextInFocusChain();
    } while (at != form.TopSpinEdit);
    EXPECT_EQ(order, (std::vector<QSpinBox*>{form.TopSpinEdit, form.LeftSpinEdit, form.RightSpinEdit,
                                             form.BottomSpinEdit}));
    // No limits either way.
    EXPECT_EQ(form.LeftSpinEdit->minimum(), INT_MIN);
    EXPECT_EQ(form.LeftSpinEdit->maximum(), INT_MAX);
}

// Clicks the centre of the row's visual rectangle on the viewport, as a user would, so the list's
// own click handling runs. The list must be shown for the row to have a rectangle.
void click_row(QListWidget* list, int row)
{
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Returns the sheet's text, or an empty string if it cannot be opened, for comparison with the
// application's current style sheet.
QString sheet_text(const char* path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The chooser opens with no current row, so opening it applies nothing. Each click, even on the
// row already chosen, writes the setting once and loads that row's sheet: row 1 is clicked twice
// and writes go from 1 to 2. Close accepts and keeps the last choice.
TEST(SkinChooser, OpensWithNothingSelectedAndEachClickLoadsAndSaves)
{
    FakeWindowServices fakes;
    const SkinTableRows table = FilledSkinTable();
    TVexaSelSkinForm chooser(nullptr, table.data(), fakes.settings);
    chooser.show();
    EXPECT_EQ(chooser.windowTitle(), "Select Skin ...");
    ASSERT_EQ(chooser.SkinListBox->count(), kSkinCount);
    EXPECT_EQ(chooser.SkinListBox->item(0)->text(), "Morden");
    EXPECT_EQ(chooser.SkinListBox->item(12)->text(), "Exclusive");
    EXPECT_TRUE(chooser.SkinListBox->selectedItems().isEmpty());
    EXPECT_EQ(chooser.SkinListBox->currentRow(), -1);

    click_row(chooser.SkinListBox, 1);
    EXPECT_EQ(fakes.settings.writes, 1);
    EXPECT_EQ(fakes.settings.values["SkinName"], "Green Morph");
    EXPECT_EQ(qApp->styleSheet(), sheet_text(":/skins/GreenMorph.qss"));
    click_row(chooser.SkinListBox, 1);
    EXPECT_EQ(fakes.settings.writes, 2);
    click_row(chooser.SkinListBox, 6);
    EXPECT_EQ(fakes.settings.values["SkinName"], "Sky");
    EXPECT_EQ(qApp->styleSheet(), sheet_text(":/skins/skyfi2.qss"));
    EXPECT_TRUE(chooser.isVisible());
    chooser.CloseButton->click();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(fakes.settings.values["SkinName"], "Sky");
}

// Arrow keys move the selection, and with it the skin and the setting;
// focusing the list alone chooses nothing.
TEST(SkinChooser, KeyboardSelectionAppliesAndSavesTheSkin)
{
    FakeWindowServices fakes;
    const SkinTableRows table = FilledSkinTable();
    // A known sheet is loaded first, so a change made by the keys is visible against it.
    ASSERT_TRUE(LoadSkinSheet(":/skins/Modern.qss"));
    TVexaSelSkinForm chooser(nullptr, table.data(), fakes.settings);
    chooser.show();
    // Key clicks reach the list only once the chooser is the active window; the wait makes that
    // certain before focusing.
    QApplication::setActiveWindow(&chooser);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    chooser.SkinListBox->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(fakes.settings.writes, 0);
    EXPECT_TRUE(chooser.SkinListBox->selectedItems().isEmpty());
    QTest::keyClick(chooser.SkinListBox, Qt::Key_Down);
    EXPECT_EQ(chooser.SkinListBox->currentRow(), 1);
    EXPECT_EQ(fakes.settings.values["SkinName"], "Green Morph");
    EXPECT_EQ(qApp->styleSheet(), sheet_text(":/skins/GreenMorph.qss"));
    for (int down = 0; down < 3; ++down)
        QTest::keyClick(chooser.SkinListBox, Qt::Key_Down);
    EXPECT_EQ(chooser.SkinListBox->currentRow(), 4);
    EXPECT_EQ(fakes.settings.values["SkinName"], "X Factor");
    EXPECT_EQ(qApp->styleSheet(), sheet_text(":/skins/XFactor2.qss"));
    // One Down to row 1 and three more to row 4 give four writes, one for each row the selection
    // passed.
    EXPECT_EQ(fakes.settings.writes, 4);
    QTest::keyClick(chooser.SkinListBox, Qt::Key_End);
    EXPECT_EQ(fakes.settings.values["SkinName"], "Exclusive");
    EXPECT_EQ(qApp->styleSheet(), sheet_text(":/skins/Exclusive2.qss"));
    // End jumps to the last row, 12, which is a fifth move and a fifth write.
    EXPECT_EQ(fakes.settings.writes, 5);
    // A click on the row the keys chose applies it once more, as any click.
    click_row(chooser.SkinListBox, 12);
    EXPECT_EQ(fakes.settings.writes, 6);
}

// The table ends at a row of two nulls, so two rows are listed. One row has no sheet path and the
// other a path that does not load; clicking either, or calling the slot directly, neither writes
// the setting nor replaces the loaded sheet.
TEST(SkinChooser, EntryWithoutASkinChangesNothing)
{
    FakeWindowServices fakes;
    const _SKIN_ENTRY table[] = {{"Nothing", nullptr}, {"Missing", ":/skins/none.qss"}, {nullptr, nullptr}};
    ASSERT_TRUE(LoadSkinSheet(":/skins/chrome.qss"));
    TVexaSelSkinForm chooser(nullptr, table, fakes.settings);
    chooser.show();
    ASSERT_EQ(chooser.SkinListBox->count(), 2);
    click_row(chooser.SkinListBox, 0);
    click_row(chooser.SkinListBox, 1);
    chooser.SkinListBoxListBoxClick();
    EXPECT_EQ(fakes.settings.writes, 0);
    EXPECT_EQ(qApp->styleSheet(), sheet_text(":/skins/chrome.qss"));
}

// A null table gives an empty list, and the click slot then has nothing to apply or save.
TEST(SkinChooser, NoTableOffersNothing)
{
    FakeWindowServices fakes;
    TVexaSelSkinForm chooser(nullptr, nullptr, fakes.settings);
    EXPECT_EQ(chooser.SkinListBox->count(), 0);
    chooser.SkinListBoxListBoxClick();
    EXPECT_EQ(fakes.settings.writes, 0);
}

TEST(AboutBox, ShowsTheProductAndItsVersion)
{
    TAboutForm about(nullptr);
    EXPECT_EQ(about.windowTitle(), "About Lumadra");
    EXPECT_EQ(about.findChild<QLabel*>("TitleLabel")->text(), "Lumadra");
    // The version label is "Version " joined to the build's version macro.
    EXPECT_EQ(about.findChild<QLabel*>("VersionLabel")->text(), QString("Version ") + LUMADRA_VERSION);
}

}  // namespace

int main(int argc, char** argv)
{
    // QApplication must exist before any widget is made, so it comes before the tests are set up
    // and run.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Every test here may wait on a window, a box or a worker.
    HangGuardEveryTest::Install(std::chrono::seconds(60));
    return RUN_ALL_TESTS();
}
