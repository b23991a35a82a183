// The Qt side of the language objects' Apply: published properties by name,
// direct children by object name, and a tree widget's columns.
#pragma once

// Installs the Qt side for KorvoMultiProperty::Apply and its subclasses.
void UseQtLanguageApply();
