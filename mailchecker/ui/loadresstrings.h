#pragma once

class QWidget;
class cLanguageTexts;

// Replaces the placeholder captions ("res1NN") of a window and its controls by the texts of
// the user's language: window title, labels, buttons, group boxes, tab captions, menu
// items, and combo box items (the combo box is then left with no selection). Text boxes and
// option buttons are left as they are.
void LoadResStrings(QWidget *form, const cLanguageTexts &texts);
