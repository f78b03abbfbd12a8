/*
 * Keeps the records of the messaging connections: dials hosts from the cache, takes in accepted
 * peers, follows their status and counts them out when their sockets close. Records stand in
 * m_connections in order of arrival, while m_order maps list rows to positions there, so sorting
 * moves indexes and not records. The counters go up when a record is added or connects and down in
 * RemoveHostFromCollection; FloodFromCatcher compares them with its limits before each dial.
 * setPool has to supply a socket pool before anything can be dialled.
 */
#include "cconnectionmanager.h"

#include "chosts.h"
#include "cinifile.h"
#include "cmessages.h"
#include "csocket.h"
#include "cstat.h"
#include "frmsockets.h"
#include "globals.h"
#include "listcontrol.h"
#include "modglobalthings.h"
#include "modmain.h"
#include "socketcontrol.h"
#include "tickcount.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

QString addressOf(const QString &key)
{
    return key.left(key.lastIndexOf(QLatin1Char(':')));
}

// How the keys of an address's records begin: the colon keeps 1.2.3.4 from matching
// 11.2.3.4's or 1.2.3.45's records.
QString keyPrefix(const QString &address)
{
    return address + QLatin1Char(':');
}

// The number a shared text starts with ("12/3456 KB" gives 12); 0 for none.
double leadingNumber(const QString &text)
{
    qsizetype digits = 0;
    while (digits < text.size() && text.at(digits).isDigit())
        ++digits;
    return text.left(digits).toDouble();
}

// The sort key of a number column; nothing for a text column or one the list lacks.
std::optional<double> numberKey(const cConnection &record, int column)
{
    // Columns 3 to 7 are message counters 0 to 4 and columns 9 to 11 are bandwidth figures 0 to 2:
    // column 5 reads counter 2, the dropped messages, and column 10 reads figure 1, the total.
    switch (column) {
    case 2:
        return record.connStatus;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        return record.getMessage(column - 3);
    case 9:
    case 10:
    case 11:
        return record.getBW(column - 9);
    case 12:
        return record.connHosts;
    case 13:
        return record.connUptime;
    case 14:
        return leadingNumber(record.connShared);
    case 15:
        return record.connHits;
    default:
        return std::nullopt;
    }
}

// Serves columns 0, 1 and 8, which numberKey leaves out. Together the two cover columns 0 to 15,
// the range DoSorting lets through.
std::optional<QString> textKey(const cConnection &record, int column)
{
    switch (column) {
    case 0:
        // An unknown location sorts as the text "Z".
        return record.connLocationName.isEmpty() ? QStringLiteral("Z") : record.connLocationName;
    case 1:
        return record.connConnectionAddy;
    case 8:
        return record.connKey;
    default:
        return std::nullopt;
    }
}

// Why a host of the cache is not tried; empty when it is.
QString refusalOf(const QString &host)
{
    // A host without a colon skips the port check, and left(-1) then hands its whole text to the
    // address check. AddNewConnection fills in the default port for it later.
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0 && !cConnectionManager::parsePort(host.mid(colon + 1)))
        return QStringLiteral("not a port");
    return modMain::UnroutableReason(host.left(colon));
}

} // namespace

cConnectionManager::cConnectionManager(cHosts &hosts, QObject *parent)
    : QObject(parent), m_hosts(hosts)
{
}

cConnectionManager::~cConnectionManager()
{
    // The host cache may outlive us: it must not call back into a manager that is gone.
    m_hosts.setLinks({});
}

// Connects the manager and the host cache to the socket pool. The sending and counting lambdas
// hold the bare pool pointer, so before a pool goes away setPool has to be called again with
// another one or with null, which leaves only outgoingKeys linked.
void cConnectionManager::setPool(frmSockets *pool)
{
    m_pool = pool;
    cHosts::Links links;
    links.outgoingKeys = [this] { return outgoingKeys(); };
    if (pool) {
        links.send = [pool](int socketIndex, const QByteArray &bytes) {
            SocketControl *control = pool->Sock(socketIndex);
            return control && control->sendData(bytes);
        };
        links.countOwnPongs = [pool](int socketIndex, int messages, qint64 bytes) {
            cSocket *socket = pool->Sockets(socketIndex);
            if (!socket)
                return;
            // The socket's counters take the whole batch at once, while cStat is told of one
            // message per call. For 3 pongs of 120 bytes together, both message counters grow by
            // 3, the loop runs three times and the bytes are added once.
            socket->mvarPongOutMine += messages;
            socket->mvarMessagesOut += messages;
            socket->mvarBytesOut += bytes;
            cStat &stat = cStat::instance();
            for (int i = 0; i < messages; ++i) {
                stat.SentMyPongBack();
                stat.NewMessageOut();
            }
            stat.SentBytes(bytes);
        };
    }
    m_hosts.setLinks(std::move(links));
}

// How many established connections dialling aims for. With incoming peers allowed it is about half
// the maximum, which leaves room for them: a maximum of 8 gives 4.1, rounded to 4, and a maximum
// of 5 gives 2.6, rounded to 3.
int cConnectionManager::floodTarget(int maximumConnections, bool allowIncoming)
{
    if (!allowIncoming)
        return maximumConnections;
    return int(std::lround(maximumConnections / 2.0 + 0.1));
}

// Accepts one to five ASCII digits with a value from 1 to 65535. The length limit means 99999 is
// the largest number that reaches the range check, so toUInt cannot overflow; "0" and "70000" pass
// the digit loop and fail on the range.
std::optional<quint16> cConnectionManager::parsePort(const QString &text)
{
    const QString digits = modMain::PlainPort(text);
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const uint port = digits.toUInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

// The closing mode has to end first: that puts the links it dropped back into the host cache, from
// which writeAutoConnect may dial straight away.
void cConnectionManager::setAutoConnect(bool on)
{
    endClosingMode();
    writeAutoConnect(on);
}

// Changes the flag without ending the closing mode, so FinishTransferOnlyMode can use it while
// entering that mode or when asked again during it.
void cConnectionManager::writeAutoConnect(bool on)
{
    m_autoConnect = on;
    emit connectFlagsChanged();
    if (on) {
        setLight(LightOutgoing, LightWaiting, 2);
        FloodFromCatcher();
    } else {
        setLight(LightOutgoing, LightOff, 2);
    }
}

void cConnectionManager::setAllowIncoming(bool on)
{
    endClosingMode();
    writeAllowIncoming(on);
}

void cConnectionManager::writeAllowIncoming(bool on)
{
    m_allowIncoming = on;
    emit connectFlagsChanged();
    if (on) {
        setLight(LightIncoming, LightWaiting, 2);
    } else {
        setLight(LightIncoming, LightOff, 2);
        // Without incoming peers the dialling target rises from about half the maximum to all of
        // it, so more hosts may be wanted now. With a maximum of 10 it goes from 5 to 10.
        FloodFromCatcher();
    }
}

void cConnectionManager::setMaximumConnections(int maximum)
{
    // A higher maximum may start new dials at once. A lower one closes nothing: the loop in
    // FloodFromCatcher just does not start until enough connections have gone.
    m_maximumConnections = maximum;
    FloodFromCatcher();
}

// Takes the settings in by setting the members directly, so nothing is dialled from here, unlike
// the setters, which may call FloodFromCatcher.
void cConnectionManager::InitHostStuff(bool disconnectFreeloaders, int maximumConnections,
                                       bool autoConnect, bool allowIncoming)
{
    m_disconnectFreeloaders = disconnectFreeloaders;
    m_maximumConnections = maximumConnections;
    m_autoConnect = autoConnect;
    m_allowIncoming = allowIncoming;
    emit connectFlagsChanged();
    // From here on the live flags are what the settings file keeps; in the closing mode,
    // which switches them off only until the program ends, those from before it, whatever
    // ends the program.
    if (!m_writesSettings) {
        // Registered once, even if the settings are taken in again. The lambda reads the members
        // when the settings are written, so later changes of the flags are included.
        m_writesSettings = true;
        cIniFile::instance().addWriteSource(this, [this] {
            globals().AutoConnect = m_closingMode ? m_closingAutoConnect : m_autoConnect;
            globals().AllowIncoming = m_closingMode ? m_closingAllowIncoming : m_allowIncoming;
        });
    }
    setLight(LightIncoming, allowIncoming ? LightWaiting : LightOff, 0);
    setLight(LightOutgoing, autoConnect ? LightWaiting : LightOff, 0);
}

// Dials a host given as address or address:port, with DefaultPort when there is no colon. The
// record, its counter and the socket's fields are set before connectSocket, so anything the
// connect reports can find the record by its key. An unreadable address or port, a missing pool or
// no free socket ends the call without a new record.
void cConnectionManager::AddNewConnection(const QString &newHostIPPort)
{
    endClosingMode();
    const qsizetype colon = newHostIPPort.indexOf(QLatin1Char(':'));
    const QString host =
        modMain::PlainAddress(colon < 0 ? newHostIPPort : newHostIPPort.left(colon));
    const std::optional<quint16> port =
        colon < 0 ? std::optional<quint16>(DefaultPort) : parsePort(newHostIPPort.mid(colon + 1));
    if (host.isEmpty() || !port || !m_pool)
        return;
    const QString key = host + QLatin1Char(':') + QString::number(*port);
    if (const cConnection *existing = connection(key)) {
        if (existing->connActiveCSocket) {
            // This host is linked or being dialled already, so others from the cache are tried
            // instead. When FloodFromCatcher itself is the caller, m_flooding turns this call into
            // a no-op.
            FloodFromCatcher();
            return;
        }
        // A closed row kept for display gives way.
        RemoveHostFromCollectionFinal(key);
    }
    const int index = m_pool->GetNewSocket();
    if (index < 0)
        return;
    auto record = std::make_unique<cConnection>();
    record->connActiveCSocket = true;
    record->connSocketNumber = qint16(index);
    record->connStatus = cConnection::StatusConnecting;
    record->connType = cConnection::TypeOutgoing;
    record->connConnectionAddy = key;
    record->connKey = key;
    appendRecord(std::move(record));
    // A dialled record counts as open at once, but as established and outgoing only after
    // UpdateConnectionStatus sees it connected. This way pending dials also hold FloodFromCatcher
    // back.
    ++m_open;

    cSocket *socket = m_pool->Sockets(index);
    socket->setSocketType(cSocket::KindOutgoing);
    socket->mvarSockIndex = qint16(index);
    socket->mvarListKey = key;
    socket->mvarStartTime = GetTickCount();
    emit statusChanged(key, index, cConnection::StatusConnecting);
    m_pool->connectSocket(index, host, *port);

    UpdateServerStatus();
    setLight(LightOutgoing, LightActive, 2);
}

// Whether an active record, dialled or accepted, leads to this address on whatever port. Closed
// rows do not count, and the socket is asked only when the key does not match.
bool cConnectionManager::hasLinkFrom(const QString &address) const
{
    const QString prefix = keyPrefix(address);
    return std::any_of(m_connections.cbegin(), m_connections.cend(), [&](const auto &record) {
        return record->connActiveCSocket &&
               (record->connKey.startsWith(prefix) || remoteAddress(*record) == address);
    });
}

QString cConnectionManager::remoteAddress(const cConnection &record) const
{
    // A host dialled by name has its address only on the socket, once connected.
    const SocketControl *control = m_pool ? m_pool->Sock(record.connSocketNumber) : nullptr;
    return control ? control->remoteHostIp() : QString();
}

// Takes in a peer that is already connected, one active link per address: a second one from the
// same address gives false and changes no record or counter. A helper counts in m_temp and m_open
// but not as established, so it does not use up the dialling target.
bool cConnectionManager::AddIncomingConnection(const QString &hostKey, int socketIndex,
                                               int connType)
{
    const QString address = addressOf(hostKey);
    if (hasLinkFrom(address))
        return false;
    // Closed rows kept for display never keep a peer out.
    const QString prefix = keyPrefix(address);
    // The keys are gathered first because removing a record erases from m_connections, which would
    // break the loop over it. hasLinkFrom has just shown that none of these records is active, so
    // no counter has to move.
    QStringList closedRows;
    for (const auto &record : m_connections) {
        if (record->connKey.startsWith(prefix))
            closedRows.append(record->connKey);
    }
    for (const QString &key : closedRows)
        RemoveHostFromCollectionFinal(key);
    if (connType == cConnection::TypeHelper) {
        ++m_temp;
        setLight(LightIncoming, LightFull, 2);
    } else {
        // Counted as established right here, because the record starts out connected and
        // UpdateConnectionStatus ignores a status that does not change.
        ++m_incoming;
        ++m_established;
        setLight(LightIncoming, LightActive, 2);
    }
    ++m_open;
    auto record = std::make_unique<cConnection>();
    record->connActiveCSocket = true;
    record->connSocketNumber = qint16(socketIndex);
    record->connStatus = cConnection::StatusConnected;
    record->connType = connType;
    record->connConnectionAddy = hostKey;
    record->connKey = hostKey;
    appendRecord(std::move(record));
    emit statusChanged(hostKey, socketIndex, cConnection::StatusConnected);
    UpdateServerStatus();
    return true;
}

// Counts a dialled connection in when it becomes connected. Counting out is left to
// RemoveHostFromCollection, which must look at the old status before this method overwrites it.
void cConnectionManager::UpdateConnectionStatus(const QString &listKey, int newStatus)
{
    cConnection *record = connection(listKey);
    // The same status again moves no counter.
    if (!record || record->connStatus == newStatus)
        return;
    if (newStatus == cConnection::StatusConnected) {
        ++m_established;
        ++m_outgoing;
    }
    record->connStatus = newStatus;
    emit statusChanged(listKey, record->connSocketNumber, newStatus);
}

void cConnectionManager::UpdateConnectionType(const QString &listKey, int newType)
{
    if (cConnection *record = connection(listKey))
        record->connType = newType;
}

// Does the bookkeeping for a socket that closes: its place in ConnectedSockets, its stored
// messages, the last figures, the signal and the counters. A socket whose record is closed or
// belongs to another socket changes none of these, and only the network light is worked out again.
void cConnectionManager::KillaConnection(int socketIndex, int codeReason)
{
    const cSocket *socket = m_pool ? m_pool->Sockets(socketIndex) : nullptr;
    const cConnection *record = socket ? connection(socket->mvarListKey) : nullptr;
    // Only the record that owns this very socket is closed: counting a record out twice
    // would skew every counter.
    if (record && record->connActiveCSocket && record->connSocketNumber == socketIndex) {
        // The key is copied because RemoveHostFromCollection may free the record, and the erase
        // still compares against the key it was given.
        const QString key = record->connKey;
        // The same key may stand for a different socket in ConnectedSockets, so the entry goes
        // only while it still points to this one.
        if (socket->mvarNegotiated && m_pool->ConnectedSockets().index(key) == socketIndex)
            m_pool->ConnectedSockets().Remove(key);
        if (socket->mvarMessagesIn > 0)
            cMessages::instance().RemoveDeadSocketsMessages(socketIndex);
        // The figures are read a last time while the record is active and tied to this socket. The
        // timer passes over closed records, so a row kept on display goes on showing these.
        UpdateStats(key);
        emit connectionClosed(key, socketIndex, codeReason);
        RemoveHostFromCollection(key, codeReason);
        setLight(socket->mvarSocketType == cSocket::KindIncoming ? LightIncoming : LightOutgoing,
                 LightOff, 2);
    }
    UpdateServerStatus();
}

// Counts a record out, undoing what adding and connecting counted in, and marks it closed. It must
// run once for an active record, which both callers check through connActiveCSocket. A dialled
// record that had not connected takes one off m_open and leaves the other counters alone.
void cConnectionManager::RemoveHostFromCollection(const QString &listKey, int codeReason)
{
    cConnection *record = connection(listKey);
    if (!record)
        return;
    --m_open;
    const bool connected = record->connStatus == cConnection::StatusConnected;
    switch (record->connType) {
    case cConnection::TypeHelper:
        --m_temp;
        break;
    case cConnection::TypeOutgoing:
        if (connected) {
            --m_established;
            --m_outgoing;
        }
        break;
    case cConnection::TypeIncoming:
        if (connected) {
            --m_established;
            --m_incoming;
        }
        break;
    default:
        break;
    }
    const int status = codeReason == frmSockets::ReasonTimeOut     ? cConnection::StatusTimedOut
                       : codeReason == SocketControl::ErrorRefused ? cConnection::StatusRefused
                                                                   : cConnection::StatusClosed;
    // The new status is one of the three closed ones, so this call moves no counter; it stores the
    // status and announces it.
    UpdateConnectionStatus(listKey, status);
    record->connActiveCSocket = false;
    record->connRemoveMe = 1;
    if (!m_keepClosedRows)
        RemoveHostFromCollectionFinal(listKey);
}

// Erases the record for good without touching a counter, so an active one has to pass through
// RemoveHostFromCollection first. The positions behind the erased record shift down, which makes
// m_order wrong until ResetSort rebuilds it.
void cConnectionManager::RemoveHostFromCollectionFinal(const QString &listKey)
{
    if (std::erase_if(m_connections, [&listKey](const std::unique_ptr<cConnection> &record) {
            return record->connKey == listKey;
        }) != 0)
        ResetSort();
}

// Both vectors must grow together, since rows are read through m_order. The old size is the new
// record's position, and its row comes last until the next sort.
void cConnectionManager::appendRecord(std::unique_ptr<cConnection> record)
{
    m_order.push_back(int(m_connections.size()));
    m_connections.push_back(std::move(record));
}

// The text has to equal the key in full, port included; a closed row kept for display does not
// count.
bool cConnectionManager::AlreadyConnecting(const QString &hostToCheck) const
{
    const cConnection *record = connection(hostToCheck);
    return record && record->connActiveCSocket;
}

// Dials hosts from the cache until the open records reach the maximum or the established ones
// reach the target. With a maximum of 8 and incoming peers allowed the target is 4, but 8 open
// records stop the loop even if just one of them has connected. m_flooding keeps AddNewConnection
// from starting a second run inside this one.
void cConnectionManager::FloodFromCatcher()
{
    if (m_flooding || globals().ShuttingDown || !m_autoConnect || !m_pool)
        return;
    m_flooding = true;
    const int target = floodTarget(m_maximumConnections, m_allowIncoming);
    while (m_open < m_maximumConnections && m_established < target) {
        // With the cache empty the host is one of the bootstrap hosts, which rotate for ever:
        // one of them is tried per run.
        const bool fromBootstrap = m_hosts.getCount() == 0;
        const QString host = m_hosts.getHost();
        if (host.isEmpty())
            break;
        // A host with ".com" in its name is treated like a bootstrap host: one attempt, without
        // asking refusalOf, and the run is over.
        if (host.contains(QLatin1String(".com")) || fromBootstrap) {
            if (!AlreadyConnecting(host))
                AddNewConnection(host);
            break;
        }
        const QString refusal = refusalOf(host);
        if (refusal.isEmpty())
            AddNewConnection(host);
        else
            emit hostRefused(host, refusal);
    }
    m_flooding = false;
}

// Sets the network light by the number of established connections and reports searching as good
// from half the maximum upwards. The half is an integer division: with a maximum of 5, two
// connections are enough.
void cConnectionManager::UpdateServerStatus()
{
    const int established = m_established;
    const int maximum = m_maximumConnections;
    bool good = true;
    if (established >= maximum) {
        setLight(LightNetwork, LightFull, 0);
    } else if (established >= maximum / 2) {
        setLight(LightNetwork, LightActive, 0);
    } else {
        setLight(LightNetwork, m_autoConnect || m_allowIncoming ? LightWaiting : LightOff, 0);
        good = false;
    }
    emit searchGoodWritten(good);
}

// Refreshes one record outside the timer. Last_Time stays as it is because all records share it:
// moving it here would shorten the span the others' rates are worked out over.
void cConnectionManager::UpdateStats(const QString &listKey)
{
    if (cConnection *record = connection(listKey))
        refreshFigures(*record, GetTickCount());
}

// One clock reading serves all active records, and Last_Time moves only after the loop, because
// the rates need the time of the previous tick.
void cConnectionManager::ConnectionTimer_Tick()
{
    const quint32 now = GetTickCount();
    for (const auto &record : m_connections) {
        if (record->connActiveCSocket)
            refreshFigures(*record, now);
    }
    Last_Time = now;
}

// Copies the socket's counters into the record and works out the rates from the bytes added since
// the last reading. The indexes follow cConnection: bandwidth 0 is in, 1 total and 2 out, and
// message counter 4 adds up the dead messages of five kinds.
void cConnectionManager::refreshFigures(cConnection &record, quint32 now)
{
    cSocket *socket = m_pool ? m_pool->Sockets(record.connSocketNumber) : nullptr;
    if (!socket)
        return;
    record.setMessage(0, qint32(socket->mvarMessagesOut));
    record.setMessage(1, qint32(socket->mvarMessagesIn));
    record.setMessage(2, qint32(socket->mvarMessagesDropped));
    record.setMessage(3, qint32(socket->mvarMessagesBad));
    record.setMessage(4, qint32(socket->mvarPingOutTTLDead + socket->mvarPongOutTTLDead +
                                socket->mvarPushOutTTLDead + socket->mvarSearchOutTTLDead +
                                socket->mvarSearchHitOutTTLDead));
    using modGlobalThings::CalcRate;
    record.setBW(0, CalcRate(socket->mvarBytesIn, socket->mvarBytesInLast, now, Last_Time));
    record.setBW(2, CalcRate(socket->mvarBytesOut, socket->mvarBytesOutLast, now, Last_Time));
    record.setBW(1, CalcRate(socket->mvarBytesIn + socket->mvarBytesOut,
                             socket->mvarBytesInLast + socket->mvarBytesOutLast, now, Last_Time));
    // The last readings move up only after all three rates are done; earlier, the total would be
    // worked out from a difference of zero.
    socket->mvarBytesInLast = socket->mvarBytesIn;
    socket->mvarBytesOutLast = socket->mvarBytesOut;
    // Ticks are milliseconds, so a difference of 90500 is stored as 90.5 seconds.
    record.connUptime = tickDiff(now, socket->mvarStartTime) / 1000.0;
    record.connHits = qint32(socket->mvarSearchHitInMine + socket->mvarSearchHitInOther);
}

// Looks the key up from front to back and gives null when there is none. The pointer survives new
// records being added, since the vector holds owning pointers, but not the removal of its own
// record.
cConnection *cConnectionManager::connection(const QString &key) const
{
    for (const auto &record : m_connections) {
        if (record->connKey == key)
            return record.get();
    }
    return nullptr;
}

QList<const cConnection *> cConnectionManager::connections() const
{
    QList<const cConnection *> records;
    for (const auto &record : m_connections)
        records.append(record.get());
    return records;
}

// In the closing mode the links are already dropped, so the remembered ones are given instead. The
// host cache, which asks through its links, then still learns of them.
QStringList cConnectionManager::outgoingKeys() const
{
    if (m_closingMode)
        return m_closingLinks;
    QStringList keys;
    for (const auto &record : m_connections) {
        if (record->connActiveCSocket && record->connType == cConnection::TypeOutgoing)
            keys.append(record->connKey);
    }
    return keys;
}

// The position counted from 1, with 0 for a row that does not exist: if m_order holds 4 for row 0,
// the result is 5, and recordAtRow takes the one off again.
int cConnectionManager::SortVal(int row) const
{
    return row >= 0 && size_t(row) < m_order.size() ? m_order[size_t(row)] + 1 : 0;
}

cConnection *cConnectionManager::recordAtRow(int row) const
{
    const int position = SortVal(row);
    return position > 0 && size_t(position) <= m_connections.size()
               ? m_connections[size_t(position - 1)].get()
               : nullptr;
}

// Puts the rows back in order of arrival and brings m_order to the size of m_connections, which is
// needed after every erase.
void cConnectionManager::ResetSort()
{
    m_order.resize(m_connections.size());
    std::iota(m_order.begin(), m_order.end(), 0);
}

// Whether a has to stand after b. Direction 0 sorts column 0 descending but column 5 ascending,
// and direction 1 turns both round. The comparisons are strict, so two equal keys are not out of
// order.
bool cConnectionManager::outOfOrder(int column, int direction, const cConnection &a,
                                    const cConnection &b) const
{
    // Location, host and status run the other way round to the rest.
    const bool descending = (column <= 2) == (direction == 0);
    if (const std::optional<double> left = numberKey(a, column)) {
        // Whether there is a key depends on the column alone, so b has one whenever a has, and the
        // dereference holds. The same goes for textKey below.
        const double right = *numberKey(b, column);
        return descending ? *left < right : *left > right;
    }
    if (const std::optional<QString> left = textKey(a, column)) {
        const int order = QString::compare(*left, *textKey(b, column), Qt::CaseSensitive);
        return descending ? order < 0 : order > 0;
    }
    return false;
}

// The choice is stored before the early returns, so a sort chosen while the list is empty takes
// effect at a later refresh. Only a value of 1 sorts now; others put the rows back in order of
// arrival.
void cConnectionManager::DoSorting(int column, int direction, int on)
{
    m_sortOn = on != 0;
    m_sortColumn = column;
    m_sortDirection = direction;
    if (m_list && m_list->GetItemCount() == 0)
        return;
    if (on != 1) {
        ResetSort();
        return;
    }
    if (column < 0 || column > 15 || m_order.size() < 2)
        return;
    // A bubble sort: only neighbours strictly out of order change places, so equal keys keep
    // the order of the last refresh.
    int last = int(m_order.size()) - 1;
    bool swapped;
    do {
        // Lowered before the first pass because a pass compares row i with row i + 1. With 4 rows,
        // i runs up to 2, then 1, then 0, as each pass leaves its last row in its final place.
        --last;
        swapped = false;
        for (int i = 0; i <= last; ++i) {
            const cConnection &a = *m_connections[size_t(m_order[size_t(i)])];
            const cConnection &b = *m_connections[size_t(m_order[size_t(i + 1)])];
            if (outOfOrder(column, direction, a, b)) {
                std::swap(m_order[size_t(i)], m_order[size_t(i + 1)]);
                swapped = true;
            }
        }
    } while (swapped);
}

// Moves the selection and the focus from the list's rows into the records, so that they stay with
// the connection when rows are sorted or erased. It has to run while the rows still match what the
// list shows.
void cConnectionManager::GetSelected()
{
    if (!m_list)
        return;
    // The list may still have the row count of the last refresh. The smaller number keeps every
    // row in the loop below within m_order, where recordAtRow finds a record.
    const int rows = std::min(m_list->GetItemCount(), int(m_order.size()));
    for (int row = 0; row < rows; ++row)
        recordAtRow(row)->connSelected = 0;
    for (const int row : m_list->GetSelectedRows()) {
        if (cConnection *record = recordAtRow(row))
            record->connSelected = ListControl::StateSelected;
    }
    // The two states are separate bits, as the test in SetSelected shows, so a row that is both
    // selected and focused holds their sum.
    if (cConnection *record = recordAtRow(m_list->GetFocusedRow()))
        record->connSelected += ListControl::StateFocused;
}

// The counterpart of GetSelected: clears the list's marks, then marks whichever row each record
// has now and scrolls to the focused one.
void cConnectionManager::SetSelected()
{
    if (!m_list)
        return;
    m_list->SetRowState(-1, 0);
    for (int row = 0; size_t(row) < m_order.size(); ++row) {
        const int state = recordAtRow(row)->connSelected;
        if (state <= 0)
            continue;
        m_list->SetRowState(row, state);
        if (state & ListControl::StateFocused)
            m_list->EnsureVisible(row);
    }
}

// One refresh of the list, in a fixed order: the selection is saved before rows move, expired rows
// go, the figures are renewed, the sort works on the new figures, and the marks return to the rows
// where the records ended up.
void cConnectionManager::UpdateListview()
{
    GetSelected();
    QStringList expired;
    for (const auto &record : m_connections) {
        // Closing sets connRemoveMe to 1, and each refresh adds one: 2, 3, then 4, so a closed row
        // goes at the third refresh. Active records hold 0 and are not counted up.
        if (record->connRemoveMe > 0 && ++record->connRemoveMe > 3)
            expired.append(record->connKey);
    }
    for (const QString &key : expired)
        RemoveHostFromCollectionFinal(key);
    ConnectionTimer_Tick();
    // Repeated at every refresh, because an erase has put the rows back in order of arrival and
    // the new figures may have changed the keys.
    if (m_sortOn)
        DoSorting(m_sortColumn, m_sortDirection, 1);
    SetSelected();
    if (m_list)
        m_list->UpdateItemCount(int(m_connections.size()));
}

void cConnectionManager::InitListView()
{
    if (!m_list)
        return;
    lvManager.ShowTheListview(*m_list);
    // The sort choice is only taken over here; the rows are put in that order by the next
    // UpdateListview.
    m_sortOn = lvManager.SortOn();
    m_sortColumn = lvManager.SortColumn();
    m_sortDirection = lvManager.SortDirection();
    m_list->SetItemCount(int(m_connections.size()));
    SetSelected();
}

void cConnectionManager::SaveListView()
{
    if (!m_list)
        return;
    lvManager.SaveSettings(*m_list);
    // Keeps the marks in the records, from where InitListView can put them back when the list is
    // shown again.
    GetSelected();
}

QList<cConnection *> cConnectionManager::selectedRecords() const
{
    QList<cConnection *> records;
    if (!m_list)
        return records;
    for (const int row : m_list->GetSelectedRows()) {
        if (cConnection *record = recordAtRow(row))
            records.append(record);
    }
    return records;
}

void cConnectionManager::DisconnectSelected()
{
    const QList<cConnection *> records = selectedRecords();
    if (records.isEmpty())
        return;
    // Keys are carried through the closing instead of pointers, because closing one connection can
    // free its record.
    QStringList keys;
    for (const cConnection *record : records)
        keys.append(record->connKey);
    for (const QString &key : keys)
        RemoveConnection(key);
    FloodFromCatcher();
}

// Only asks the pool to close the socket; counting the record out is the work of KillaConnection.
// An unknown key, a closed row or a missing pool makes this a no-op.
void cConnectionManager::RemoveConnection(const QString &theHoster)
{
    const cConnection *record = connection(theHoster);
    if (record && record->connActiveCSocket && m_pool)
        m_pool->KillThisSocket(record->connSocketNumber, frmSockets::ReasonClosedByUser);
}

// The flags go off before the closing starts, so that FloodFromCatcher dials no replacement for a
// link that has just been dropped.
void cConnectionManager::DisconnectFromNetwork()
{
    m_autoConnect = false;
    m_allowIncoming = false;
    emit connectFlagsChanged();
    DisconnectAll();
}

void cConnectionManager::DisconnectAll()
{
    // Closing runs no event loop, so nothing can add a record in between.
    while (!m_connections.empty()) {
        const QString key = m_connections.front()->connKey;
        RemoveConnection(key);
        // RemoveConnection does nothing for a closed row or without a pool, and a closed row may
        // be kept for display. Erasing what is left here means that each round removes the front
        // record, so the loop comes to an end.
        if (const cConnection *record = connection(key)) {
            // A record that held no socket was never counted out.
            if (record->connActiveCSocket)
                RemoveHostFromCollection(key, frmSockets::ReasonClosedByUser);
            RemoveHostFromCollectionFinal(key);
        }
    }
    if (m_list && m_list->isShown())
        m_list->ClearList();
}

// Auto-connect is off while the links close and the cache is emptied, so no host of the old cache
// is dialled in between. No flag signal is sent, because the flag ends with the value it had.
void cConnectionManager::RefreshNetwork()
{
    const bool wasOn = m_autoConnect;
    m_autoConnect = false;
    DisconnectAll();
    m_hosts.ClearAll();
    if (wasOn) {
        m_autoConnect = true;
        FloodFromCatcher();
    }
}

void cConnectionManager::RefreshHostCatcher()
{
    m_hosts.RefreshList();
    for (const auto &record : m_connections)
        record->connHosts = 0;
}

void cConnectionManager::PingSelected()
{
    // What a ping of the selection would send is not settled: the command only reads it.
    selectedRecords();
}

// Takes the address from the key up to its first colon and announces it only when the block list
// reports it as added. The connection itself is not closed here.
void cConnectionManager::BlockSelected()
{
    for (const cConnection *record : selectedRecords()) {
        const QString address = record->connKey.section(QLatin1Char(':'), 0, 0);
        if (globals().BlockedIPList.add(address))
            emit blockedAddressAdded(address);
    }
}

void cConnectionManager::ShowInfo()
{
    const QList<cConnection *> records = selectedRecords();
    // Only the first selected row counts, and it must be active: the socket number of a closed row
    // may belong to another connection by now.
    if (!records.isEmpty() && records.first()->connActiveCSocket)
        emit showSocketStats(records.first()->connSocketNumber);
}

void cConnectionManager::ViewWebsite()
{
    const QList<cConnection *> records = selectedRecords();
    if (records.isEmpty() || !records.first()->connActiveCSocket || !m_pool)
        return;
    const int index = records.first()->connSocketNumber;
    const SocketControl *control = m_pool->Sock(index);
    const cSocket *socket = m_pool->Sockets(index);
    if (!control || !socket)
        return;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(control->remoteHostIp());
    // An incoming peer's listening port is not known: the usual one is assumed.
    url.setPort(socket->mvarSocketType == cSocket::KindIncoming ? DefaultPort
                                                                : control->remotePort());
    modGlobalThings::OpenURL(url.toString());
}

// Enters the closing mode: both flags go off and all links are dropped, while the earlier flags
// and outgoing links are remembered for the settings file and for endClosingMode.
void cConnectionManager::FinishTransferOnlyMode()
{
    // Asked again while the mode is on, the flags and the links are off already: what the
    // first time remembered stays.
    if (!m_closingMode) {
        m_closingAllowIncoming = m_allowIncoming;
        m_closingAutoConnect = m_autoConnect;
        // Must be read before the mode is switched on, as outgoingKeys then answers with
        // m_closingLinks itself, and before DisconnectFromNetwork drops the links.
        m_closingLinks = outgoingKeys();
    }
    writeAllowIncoming(false);
    writeAutoConnect(false);
    // Set only after the two writes: switching incoming peers off can dial through
    // FloodFromCatcher, and AddNewConnection would end the mode at once. Anything dialled that way
    // is closed by the next call.
    m_closingMode = true;
    DisconnectFromNetwork();
}

// Leaves the closing mode without switching the remembered flags back on; a caller that wants a
// flag on writes it afterwards.
void cConnectionManager::endClosingMode()
{
    if (!m_closingMode)
        return;
    // Cleared before the hosts are added, so that outgoingKeys reports the live links again and no
    // longer the ones being handed back.
    m_closingMode = false;
    // The links the mode dropped are the first hosts tried again, and are saved with the
    // cache while they are not linked.
    for (const QString &key : std::as_const(m_closingLinks))
        m_hosts.AddHostToCatcher(key, 0, 0);
    m_closingLinks.clear();
}

// Relies on FinishTransferOnlyMode having run, since the flags come from what it remembered. They
// are set directly, so nothing is dialled on the way out.
void cConnectionManager::CloseAfterFinishTransfers()
{
    // The settings written on the way out hold the flags from before the closing mode.
    m_allowIncoming = m_closingAllowIncoming;
    m_autoConnect = m_closingAutoConnect;
    emit shutdownRequested();
}

// An unknown key gives -1, which lies outside the type codes, as these start at 0. connStatus does
// the same for the status codes.
int cConnectionManager::connType(const QString &listKey) const
{
    const cConnection *record = connection(listKey);
    return record ? record->connType : -1;
}

int cConnectionManager::connStatus(const QString &listKey) const
{
    const cConnection *record = connection(listKey);
    return record ? record->connStatus : -1;
}

void cConnectionManager::setBWProblem(const QString &listKey, bool problem)
{
    if (cConnection *record = connection(listKey))
        record->mBWProblem = problem;
}

qint32 cConnectionManager::hostCacheCount() const
{
    return m_hosts.getCount();
}

// Changes only what is displayed: connKey stays as it was, so the record is still found under its
// old key. When the location is unknown, the location name is left alone, and an empty one sorts
// as "Z".
void cConnectionManager::setHostName(const QString &listKey, const QString &name)
{
    cConnection *record = connection(listKey);
    if (!record)
        return;
    record->connConnectionAddy = name;
    record->connLocationID = modMain::GetLocationID(name);
    if (record->connLocationID != -1)
        record->connLocationName = modMain::LocationName(record->connLocationID);
    emit hostNameResolved(listKey, name);
}
