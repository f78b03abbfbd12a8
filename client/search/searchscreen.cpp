/*
 * Stores the texts of the boxes and the found label, and signals a box change only when the text
 * differs.
 */
#include "searchscreen.h"

namespace {

bool replace(QString &held, const QString &text)
{
    // Stopping at equal text ends the round trip in which boxesChanged makes a panel set its
    // boxes, which report the same text back.
    if (held == text)
        return false;
    held = text;
    return true;
}

} // namespace

void SearchScreen::setQueryText(int tab, const QString &text)
{
    if (replace(m_query.at(size_t(tab)), text))
        emit boxesChanged();
}

void SearchScreen::setTypeText(int tab, const QString &text)
{
    if (replace(m_type.at(size_t(tab)), text))
        emit boxesChanged();
}

void SearchScreen::setMinSpeedText(const QString &text)
{
    if (replace(m_minSpeed, text))
        emit boxesChanged();
}

void SearchScreen::setMinSizeText(const QString &text)
{
    if (replace(m_minSize, text))
        emit boxesChanged();
}

void SearchScreen::setFoundLabel(const QString &text)
{
    m_found = text;
    emit foundLabelChanged(text);
}
