#pragma once

#include <QHash>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class MainListView;
class MonitorList;
class ListModel;
class ListOwner;
class ListRows;
class cConnectionManager;
class cLibrary;

// The window the lists live in until the main window exists: the main list, the monitor list
// below it (shown with the library), one list per owner shown by owner, and a once-a-second tick
// that refreshes the hosts list while it is shown.
class MainWindowStub : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindowStub(QWidget *parent = nullptr);
    ~MainWindowStub() override;

    MainListView &mainList() const { return *m_mainList; }
    MonitorList &monitorList() const { return *m_monitorList; }

    // A list of the main view over rows the caller keeps alive.
    ListModel &addList(ListRows &rows);
    ListModel *list(ListOwner &owner) const;
    // The shown list saves its layout, the owner's list shows its own.
    void showList(ListOwner &owner);

    // The hosts and library lists, their layouts from the loaded settings.
    void setHosts(cConnectionManager &connections);
    void setLibrary(cLibrary &library);

    // What closing the window keeps: the shown list's layout first, then the settings file.
    void saveSettings();

    QTimer &tick() { return m_tick; }

private:
    void onTick();

    MainListView *m_mainList;
    MonitorList *m_monitorList;
    std::vector<std::unique_ptr<ListRows>> m_ownRows;
    QHash<ListOwner *, ListModel *> m_lists;
    cConnectionManager *m_connections = nullptr;
    cLibrary *m_library = nullptr;
    QTimer m_tick;
};
