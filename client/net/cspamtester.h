#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Judges arriving queries and answers the block-list lookups. One per process.
class cSpamTester
{
public:
    static cSpamTester &instance();
    // Starts the counts over (tests).
    static void reset();

    // The query's text as it arrived (one character per byte). Every spam verdict is counted.
    bool TestSearchForSpamness(const QByteArray &query);
    // True when the text's first 10 characters are a banned query's key, in any letter case.
    static bool IsItBanned(const QString &text);
    // The bare dotted address, without a port.
    static bool BlackListed(const QString &address);
    // The servent identifier that a known worm puts in its query hits.
    static bool IsWormServentID(const QByteArray &serventID);

    qint64 SearchesBlocked() const { return m_searchesBlocked; }
    void IncrementSearchesBlocked() { ++m_searchesBlocked; }

    // Query hits and files dropped as the worm's (the query-hit handler and the searches).
    qint64 VirusBlocked = 0;

private:
    static bool isSpam(const QString &text);

    qint64 m_searchesBlocked = 0;
};
