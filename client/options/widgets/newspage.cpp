/*
 * Passes the news button's click to NewsCheck and its text to a read-only box; the callback reads
 * WebSite when called, not here.
 */
#include "newspage.h"

#include "globals.h"
#include "optionscontrols.h"

#include <QPlainTextEdit>
#include <QPushButton>

NewsPage::NewsPage(const OptionsControls &controls, QObject *parent)
    : QObject(parent), m_c(controls)
{
    m_news.setWebSite([] { return globals().WebSite; });
    m_c.txtNews->setReadOnly(true);
    connect(m_c.cmdNews, &QPushButton::clicked, this, &NewsPage::cmdNews_Click);
    connect(&m_news, &NewsCheck::newsChanged, m_c.txtNews, &QPlainTextEdit::setPlainText);
}
