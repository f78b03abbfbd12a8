#pragma once

#include <QObject>

class ListServerSync;
class PopupEngine;
class frmMain;

// The Synchronize pane's behaviour: its boxes and buttons forward to the synchronisation run,
// whose texts it shows; the proxy and consent dialogs; the Banned pane's Upload and the
// Synchronize menu entries.
class SyncPane : public QObject
{
    Q_OBJECT

public:
    SyncPane(frmMain &window, PopupEngine &engine, const QString &settingsFile, bool administrator);

    ListServerSync &sync() const { return *m_sync; }
    bool running() const;

    void mnuOpSyncClick();
    void cmdProxyClick();
    // Hover help: both descriptions grey, the one of the box under the pointer black.
    void DimSyncLabels();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateStart();
    void runningChanged(bool running);
    void showCounters();

    frmMain &m_window;
    PopupEngine &m_engine;
    QString m_settingsFile;
    bool m_administrator;
    ListServerSync *m_sync;
};
