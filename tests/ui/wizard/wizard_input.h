// Typing into and picking from the wizard's controls as a user does: the
// signals a real edit sends, so the wizard's handlers run. Header-only.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QString>

#include <gtest/gtest.h>

inline void enter(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    emit edit->textEdited(text);
    emit edit->editingFinished();
}

inline void enter(QComboBox* combo, const QString& text)
{
    combo->setEditText(text);
    emit combo->lineEdit()->textEdited(text);
    emit combo->lineEdit()->editingFinished();
}

inline void pick(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text, Qt::MatchExactly);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}
