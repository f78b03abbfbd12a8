#pragma once

#include "heldfolder.h"

#include <QString>

// A folder outside the data folder that a program writes in for its user, as the desktop's
// autostart folder: used only where the running user owns it, reached only through links that
// user or the system (root) made, and made only in a folder the user owns. Root's run with a
// user's HOME so writes, makes and removes nothing under that user's folders.
class OwnFolder
{
public:
    enum class Missing
    {
        Fail,
        Make
    };
    // Opens the folder at the absolute path; a missing one is made with Missing::Make.
    explicit OwnFolder(const QString &path, Missing missing = Missing::Fail);
    ~OwnFolder();
    OwnFolder(const OwnFolder &) = delete;
    OwnFolder &operator=(const OwnFolder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why the folder is not used; empty when it is open.
    QString failure() const { return m_failure; }
    // A name in the folder, for the kept-file routines.
    HeldFolder::Place placeOf(const QByteArray &name) const { return {m_fd, name}; }

private:
    int m_fd = -1;
    QString m_failure;
};
