#pragma once

#include <QObject>
#include <QString>

#include <array>

class QAction;
class QMenu;
class cDownload;
class cDownloadManager;
class frm_Main;

// The downloads screen's own controls: its three picture buttons and the plain buttons while
// it is shown, "Auto-retry", the box for the downloads at once, and the downloads menu with
// its "Change Hosts" submenu. Every command is the download manager's.
class DownloadScreenControls : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxDownloadsCap = 100;
    static constexpr int ItemCount = 17;
    // Items of mnuDownloads whose caption or visibility the preparation sets.
    static constexpr int ChangeHosts = 0;
    static constexpr int TempFile = 2;
    static constexpr int AutoClear = 12;

    explicit DownloadScreenControls(frm_Main &window);

    QMenu &mnuDownloadsPop() const { return *m_menu; }
    QMenu &mnuDownloadHosts() const { return *m_hostsMenu; }
    QAction *mnuDownloads(int index) const;
    // The download whose sources the submenu lists (the menu's tag).
    const QString &hostsTag() const { return m_hostsTag; }

    // Captions, visibility, checks and tags for the focused download, before the menu opens.
    void prepareMenu();

    void Butt_Downloads_Click(int Index);
    void cmdArray_Click(int Index);
    void mnuDownloads_Click(int Index);
    void mnuDownloadHosts_Click(int Index);

private:
    void createMenu();
    cDownload *focusedDownload() const;
    void fillHosts(const cDownload &download);
    void chkAutoRetryDownload_Click(bool checked);
    void txt_MaxDL_Change(qint64 value);

    frm_Main &m_window;
    cDownloadManager &m_downloads;
    QMenu *m_menu = nullptr;
    QMenu *m_hostsMenu = nullptr;
    std::array<QAction *, ItemCount> m_items{};
    QString m_hostsTag;
};
