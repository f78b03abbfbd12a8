#pragma once

#include <QObject>
#include <QPointer>

class QListWidget;
class cLibrary;
class cNetworkEngine;
struct OptionsControls;

// The Shared Files page over the library's folder and extension lists: add and remove
// entries, rescan, the scan state, and the upload-log tools. The two check boxes are the
// share-all and watch switches the next rescan hands over.
class SharedFilesPage : public QObject
{
    Q_OBJECT

public:
    // parent: the dialog, whose showing shows the lists again.
    SharedFilesPage(const OptionsControls &controls, cNetworkEngine &engine, QWidget *parent);

    // The list boxes and the scan state from the library.
    void FillSharedDirs();
    // The check boxes' state to the library, then its rescan.
    void RescanFiles();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The engine's library, followed once it exists.
    cLibrary *library();
    void showState();
    void removeSelected(QListWidget *list, bool folders);

    const OptionsControls &m_c;
    cNetworkEngine &m_engine;
    QPointer<cLibrary> m_followed;
};
