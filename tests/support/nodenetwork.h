#pragma once

#include "nodeprocess.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

class QTemporaryDir;

// What the multi-process tests of corvnode share: a data folder per node and waiting for the
// node's printed lines.

// A data folder for a node on the address: a LAN, the address forced as its own, no host
// names looked up, and connections only where the test says. extraSettings are further
// "key=value" lines of the [Shared] section.
bool writeNodeSettings(const QTemporaryDir &home, const QString &address, bool autoConnect,
                       int maximumHosts, const QStringList &extraSharedSettings = {});

// A pattern that must match a whole line.
QRegularExpression nodeLine(const QString &pattern);

// Starts a node listening on the address, on a port the system picks, and waits until it
// listens: the port it bound, or an empty text when it did not start.
QString startNode(NodeProcess &node, const QString &home, const QString &address,
                  const QStringList &more = {});
QString startNode(NodeProcess &node, const QTemporaryDir &home, const QString &address,
                  const QStringList &more = {});

// The first line that matches the pattern; on time-out an empty text, and the node's whole
// output as a warning.
QString waitLine(NodeProcess &node, const QString &pattern,
                 int timeoutMs = NodeProcess::DefaultTimeoutMs);
