#include "cextensionfilter.h"

cExtensionFilter::cExtensionFilter(const QString &fileExtensions, bool scanAll) : m_scanAll(scanAll)
{
    for (const QString &entry : fileExtensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString extension = entry.trimmed();
        // Users type ".mp3" as often as "mp3": one leading dot is not part of the extension.
        if (extension.startsWith(QLatin1Char('.')))
            extension.remove(0, 1);
        if (!extension.isEmpty())
            m_extensions.append(extension);
    }
}

bool cExtensionFilter::accepts(const QString &fileName) const
{
    if (m_scanAll)
        return true;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == fileName.size() - 1)
        return false;
    return m_extensions.contains(QStringView(fileName).mid(dot + 1), Qt::CaseInsensitive);
}
