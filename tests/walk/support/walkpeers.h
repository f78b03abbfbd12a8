#pragma once

#include "nodeprocess.h"
#include "walksetup.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// The walk's two peers: corvnode B and C, connected to each other, each sharing through its
// own library server the same song made with lame, B also a second, longer one; both upload
// at 20 KB a second at most.
class WalkPeers
{
public:
    // The peers' folders go under folder; program is corvnode.
    WalkPeers(const QString &folder, const QString &program);
    ~WalkPeers();

    // Makes the songs, starts both peers and waits until they have scanned their files and
    // are connected; fills the setup's peer fields. False with errorString() otherwise.
    bool start(WalkSetup &setup);
    // A console line for C ("query TEXT").
    void tellC(const QString &line);
    void stop();
    QString errorString() const { return m_error; }

private:
    bool makeSongs(WalkSetup &setup);
    bool fail(const QString &error);

    QString m_folder;
    std::unique_ptr<QTemporaryDir> m_homeB;
    std::unique_ptr<QTemporaryDir> m_homeC;
    NodeProcess m_b;
    NodeProcess m_c;
    QString m_error;
};
