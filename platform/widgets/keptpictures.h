#pragma once

#include <QHash>
#include <QIcon>

#include <functional>

// Pictures by number, each built once and handed out again. Qt keeps the copy of a picture that
// a tray or a window scales to its size under that picture's own key: a picture built afresh at
// every change of an icon would leave one more copy in its cache each time.
class KeptPictures
{
public:
    using Build = std::function<QIcon(int number)>;

    explicit KeptPictures(Build build) : m_build(std::move(build)) {}

    const QIcon &icon(int number);

private:
    Build m_build;
    QHash<int, QIcon> m_icons;
};
