#pragma once

#include "newscheck.h"

#include <QObject>

struct OptionsControls;

// The About page's news box and its "Get Latest News" button over the news check.
class NewsPage : public QObject
{
    Q_OBJECT

public:
    explicit NewsPage(const OptionsControls &controls, QObject *parent = nullptr);

    NewsCheck &news() { return m_news; }
    void cmdNews_Click() { m_news.cmdNews_Click(); }

private:
    const OptionsControls &m_c;
    NewsCheck m_news;
};
