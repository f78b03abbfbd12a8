#pragma once

#include <QWidget>

class cLanguageTexts;

// "About ...": the program's picture, its name banner and its version. No taskbar button.
class cAboutBox : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *Version = "1.2.6";

    explicit cAboutBox(const cLanguageTexts &texts, QWidget *parent = nullptr);
};
