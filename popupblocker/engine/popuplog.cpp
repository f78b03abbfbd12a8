#include "popuplog.h"

qsizetype PopupLog::rowFor(const QString &title)
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).title.compare(title, Qt::CaseInsensitive) == 0)
            return i;
    }
    m_rows.append({title, {}, {}, {}, {}});
    emit rowAdded(m_rows.size() - 1);
    return m_rows.size() - 1;
}

void PopupLog::clear()
{
    m_rows.clear();
    emit cleared();
}
