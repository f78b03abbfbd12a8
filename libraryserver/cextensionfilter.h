#pragma once

#include <QString>
#include <QStringList>

// Which files are shared: every file when scanAll is set, else those whose extension
// equals one of the ";"-separated entries without regard to case; one leading dot of an
// entry is ignored, so ".mp3" shares mp3 files. A name without an extension, or ending in
// ".", is shared only with scanAll.
class cExtensionFilter
{
public:
    cExtensionFilter(const QString &fileExtensions, bool scanAll);

    bool accepts(const QString &fileName) const;

private:
    QStringList m_extensions;
    bool m_scanAll;
};
