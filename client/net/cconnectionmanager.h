#pragma once

#include "cconnection.h"
#include "clvmanager.h"
#include "connectionreceiver.h"
#include "listowner.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class cHosts;
class frmSockets;

// Owns one cConnection per messaging connection (outgoing, incoming and helper), keeps the
// configured number of connections up from the host cache, counts them, and tells the status
// lights and the searches how the network stands.
//
// Made before the socket pool (the pool asks it as its ConnectionReceiver) and handed the pool
// with setPool() before anything connects.
class cConnectionManager : public QObject, public ConnectionReceiver, public ListOwner
{
    Q_OBJECT

public:
    // Status lights it drives, and their states.
    static constexpr int LightIncoming = 2;
    static constexpr int LightNetwork = 3;
    static constexpr int LightOutgoing = 4;
    static constexpr int LightActive = 1;
    static constexpr int LightFull = 2;
    static constexpr int LightWaiting = 3;
    static constexpr int LightOff = 4;

    static constexpr int DefaultPort = 6346;

    explicit cConnectionManager(cHosts &hosts, QObject *parent = nullptr);
    ~cConnectionManager() override;

    // Also gives the host cache its links to the pool and to the outgoing connections.
    void setPool(frmSockets *pool);
    cHosts &hosts() const { return m_hosts; }

    // Established connections the flood aims at: half the maximum rounded up while incoming
    // connections are allowed (room for them), else the maximum.
    static int floodTarget(int maximumConnections, bool allowIncoming);
    // The port of a "host:port" text: 1 to 65535 in decimal digits (leading zeros allowed),
    // else none.
    static std::optional<quint16> parsePort(const QString &text);

    // The counters.
    int ConnectionsOpen() const { return m_open; }
    int ConnectionsEstablished() const override { return m_established; }
    int IncomingConnections() const { return m_incoming; }
    int OutgoingConnections() const { return m_outgoing; }
    int TempConnections() const override { return m_temp; }

    // The settings.
    bool AutoConnect() const { return m_autoConnect; }
    void setAutoConnect(bool on);
    bool AllowIncoming() const override { return m_allowIncoming; }
    void setAllowIncoming(bool on);
    int MaximumConnections() const override { return m_maximumConnections; }
    void setMaximumConnections(int maximum);
    bool DisconnectFreeloaders() const { return m_disconnectFreeloaders; }
    void setDisconnectFreeloaders(bool on) { m_disconnectFreeloaders = on; }
    void InitHostStuff(bool disconnectFreeloaders, int maximumConnections, bool autoConnect,
                       bool allowIncoming);

    bool ClosingMode() const override { return m_closingMode; }
    // While the hosts screen is shown a closed connection stays listed until the list removes
    // it; otherwise it is removed at once.
    void setKeepClosedRows(bool keep) { m_keepClosedRows = keep; }
    quint32 Last_Time = 0;

    // A host, or a host, ":" and a port.
    void AddNewConnection(const QString &newHostIPPort);
    bool hasLinkFrom(const QString &address) const override;
    bool AddIncomingConnection(const QString &hostKey, int socketIndex, int connType) override;
    void UpdateConnectionStatus(const QString &listKey, int newStatus) override;
    void UpdateConnectionType(const QString &listKey, int newType);
    void KillaConnection(int socketIndex, int codeReason) override;
    void RemoveHostFromCollection(const QString &listKey, int codeReason);
    void RemoveHostFromCollectionFinal(const QString &listKey);
    bool AlreadyConnecting(const QString &hostToCheck) const;
    void FloodFromCatcher() override;
    void UpdateServerStatus();
    void UpdateStats(const QString &listKey);
    void ConnectionTimer_Tick();

    // The user's commands; those on the selection read it from the hosts list.
    void DisconnectSelected();
    void RemoveConnection(const QString &theHoster);
    void DisconnectFromNetwork();
    // Closes and removes every record, closed rows too, one after the other.
    void DisconnectAll();
    void RefreshNetwork();
    void RefreshHostCatcher();
    void PingSelected();
    // The address part of each selected key joins the blocked addresses; the link stays.
    void BlockSelected();
    // The first selected row's socket: its statistics (showSocketStats) or its web page.
    void ShowInfo();
    void ViewWebsite();
    // The finish-transfers closing mode: no new connections, every link closed, and the
    // program ends once no download or upload is left; connecting again ends the mode.
    void FinishTransferOnlyMode();
    void CloseAfterFinishTransfers() override;

    // nullptr when no record has the key.
    cConnection *connection(const QString &key) const;
    // The records in the order they were made.
    QList<const cConnection *> connections() const;
    // The keys of the records that hold an outgoing messaging socket; in the closing mode,
    // which drops every link, those that held one when it began, for the next run.
    QStringList outgoingKeys() const;

    // The hosts list: the records in the order they were made, the layout of its columns.
    cLVManager lvManager;
    void setListControl(ListControl *list) override { m_list = list; }
    int SortVal(int row) const override;
    void DoSorting(int column, int direction, int on) override;
    void ResetSort();
    bool keepsSelection() const override { return true; }
    void GetSelected() override;
    void SetSelected() override;
    void InitListView() override;
    void SaveListView() override;
    // The once-a-second refresh while the list is shown: closed rows age out, figures, sort,
    // selection, row count.
    void UpdateListview();

    int connType(const QString &listKey) const override;
    int connStatus(const QString &listKey) const override;
    void setBWProblem(const QString &listKey, bool problem) override;
    qint32 hostCacheCount() const override;
    void setHostName(const QString &listKey, const QString &name) override;

signals:
    void lightChanged(int light, int state, int blinkNumber);
    // AutoConnect or AllowIncoming was written, for the boxes that show them. A network
    // refresh, which only pauses auto-connect, and the restore on the way out say nothing.
    void connectFlagsChanged();
    // Whether searching is worth starting (half the configured connections established),
    // written to the search manager on every status update.
    void searchGoodWritten(bool good);
    // For whoever watches the connections.
    void statusChanged(const QString &key, int socketIndex, int status);
    void connectionClosed(const QString &key, int socketIndex, int reason);
    void hostNameResolved(const QString &key, const QString &name);
    // A host of the host cache that is not tried because of its address, and why.
    void hostRefused(const QString &host, const QString &reason);
    // BlockSelected added an address that was not blocked yet.
    void blockedAddressAdded(const QString &address);
    void showSocketStats(int socketIndex);
    // CloseAfterFinishTransfers: the program ends the orderly way.
    void shutdownRequested();

private:
    // A flag written as its setter writes it, the closing mode left as it stands: the mode's
    // own start switches both off.
    void writeAutoConnect(bool on);
    void writeAllowIncoming(bool on);
    // The user connects again: the program stays, and the links the mode dropped go back
    // into the host cache.
    void endClosingMode();
    void refreshFigures(cConnection &record, quint32 now);
    // The address the record's socket is connected to; empty before it is.
    QString remoteAddress(const cConnection &record) const;
    void appendRecord(std::unique_ptr<cConnection> record);
    // The records of the selected rows, in row order.
    QList<cConnection *> selectedRecords() const;
    cConnection *recordAtRow(int row) const;
    // Rows i and i + 1 stand the wrong way round for the column's sort.
    bool outOfOrder(int column, int direction, const cConnection &a, const cConnection &b) const;
    void setLight(int light, int state, int blinkNumber)
    {
        emit lightChanged(light, state, blinkNumber);
    }

    cHosts &m_hosts;
    frmSockets *m_pool = nullptr;
    std::vector<std::unique_ptr<cConnection>> m_connections;
    int m_open = 0;
    int m_established = 0;
    int m_incoming = 0;
    int m_outgoing = 0;
    int m_temp = 0;
    bool m_autoConnect = false;
    bool m_allowIncoming = false;
    int m_maximumConnections = 0;
    bool m_disconnectFreeloaders = false;
    bool m_closingMode = false;
    bool m_keepClosedRows = false;
    bool m_flooding = false;
    ListControl *m_list = nullptr;
    // Display row to position in m_connections.
    std::vector<int> m_order;
    bool m_writesSettings = false;
    bool m_closingAllowIncoming = false;
    bool m_closingAutoConnect = false;
    QStringList m_closingLinks;
    bool m_sortOn = false;
    int m_sortColumn = 0;
    int m_sortDirection = 0;
};
