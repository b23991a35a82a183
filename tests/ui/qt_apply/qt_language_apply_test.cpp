// Apply on a small widget tree, offscreen.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include "ui/korvo_language.h"
#include "ui/qt_language_apply.h"

namespace {

// Copies the text into a string that lives for the whole call and hands Load a pointer to its
// characters; the result is whatever Load returns.
bool load(KorvoMultiLanguage& language, std::string text) { return language.Load(text.data()); }

class QtApply : public testing::Test {
protected:
    // Runs before every test, so the Qt side is installed again even after the last test here has
    // cleared it with SetLanguageApplyTarget(nullptr).
    void SetUp() override { UseQtLanguageApply(); }
};

TEST_F(QtApply, SetsPublishedPropertiesOfDirectChildrenByName)
{
    QWidget form;
    form.setObjectName("MainForm");
    auto* ok = new QPushButton(&form);
    ok->setObjectName("OkButton");
    auto* check = new QCheckBox(&form);
    check->setObjectName("Remember");
    auto* panel = new QWidget(&form);
    auto* nested = new QPushButton(panel);  // a grandchild: not reached by name
    nested->setObjectName("Deep");

    KorvoMultiLanguage language;
    // ":+MainForm" opens a section named after the form and ":-" closes it. An entry without a dot
    // sets the form's own property, and "Name.property" sets a property of the direct child with
    // that object name.
    ASSERT_TRUE(load(language,
                     ":+MainForm\n"
                     "windowTitle = 'Lumadra'\n"
                     "OkButton.text = '&OK'\n"
                     "OkButton.minimumHeight = 33\n"
                     "OkButton.noSuchProperty = 'x'\n"
                     "Remember.checked = 1\n"
                     "Deep.text = 'never'\n"
                     ":-\n"));
    auto* section = static_cast<KorvoMultiObj*>(language.root.FindChild("MainForm"));
    ASSERT_NE(section, nullptr);
    // The section reports true even though two of its entries could not be set: the unknown
    // property and the grandchild.
    EXPECT_TRUE(section->Apply(&form));

    EXPECT_EQ(form.windowTitle(), "Lumadra");
    EXPECT_EQ(ok->text(), "&OK");
    EXPECT_EQ(ok->minimumHeight(), 33);
    // A plain QObject::setProperty with an undeclared name would add a dynamic property, so this
    // shows that only declared properties are written.
    EXPECT_FALSE(ok->property("noSuchProperty").isValid()) << "no dynamic property is added";
    // The integer 1 is converted to the bool that the checked property takes.
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(nested->text(), "");

    // A leaf reports whether its property was set.
    auto* button = static_cast<KorvoMultiObj*>(section->FindChild("OkButton"));
    // Looks up single leaves under the OkButton entry so each reports its own outcome.
    EXPECT_TRUE(button->FindChild("text")->Apply(ok));
    EXPECT_FALSE(button->FindChild("noSuchProperty")->Apply(ok));
}

TEST_F(QtApply, ColumnsSetCaptionsAndWidthsOfATreeWidget)
{
    QWidget form;
    auto* list = new QTreeWidget(&form);
    list->setObjectName("SourceList");
    list->setColumnCount(2);

    KorvoMultiLanguage language;
    // Under a Columns section, each entry name is a column index. Index 5 is past the two columns
    // and "x" is not a number, so both are skipped without failing the section.
    ASSERT_TRUE(load(language,
                     ":+Form\n:+SourceList\n:+Columns\n"
                     "0.Caption = 'Source'\n0.Width = 150\n"
                     "1.Caption = 'Duration'\n"
                     "5.Caption = 'past the last column'\n"
                     "x.Caption = 'not a number'\n"
                     ":-\n:-\n:-\n"));
    auto* section = static_cast<KorvoMultiObj*>(language.root.FindChild("Form"));
    EXPECT_TRUE(section->Apply(&form));
    EXPECT_EQ(list->headerItem()->text(0), "Source");
    EXPECT_EQ(list->headerItem()->text(1), "Duration");
    EXPECT_EQ(list->header()->sectionSize(0), 150);
    // The entry for index 5 does not add columns: the count stays at the 2 set above.
    EXPECT_EQ(list->columnCount(), 2);
}

TEST_F(QtApply, WithoutTheQtSideLeavesReportFalse)
{
    // Only this test runs without the Qt side, because SetUp reinstalls it before the next one.
    SetLanguageApplyTarget(nullptr);
    QPushButton button;
    KorvoMultiLanguage language;
    ASSERT_TRUE(load(language, "text = 'x'"));
    EXPECT_FALSE(language.root.FindChild("text")->Apply(&button));
    // The root still reports true, although its one leaf set nothing.
    EXPECT_TRUE(language.root.Apply(&button));
    EXPECT_EQ(button.text(), "");
}

}  // namespace

// Widgets need a QApplication for the whole run, made before the tests and
// destroyed before the program's static objects.
int main(int argc, char** argv)
{
    // Made before InitGoogleTest, so any widget created during the run has an application.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
