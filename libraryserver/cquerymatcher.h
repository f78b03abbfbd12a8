#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class cFileTable;
class cSearchIndex;

// Matches one query against the search index and joins the hit records of the matches.
// A query hit counts its records in one byte, so no answer holds more than 255.
class cQueryMatcher
{
public:
    static constexpr qint16 MaxRecordsPerAnswer = 255;
    static constexpr qsizetype MaxFurtherWords = 4;
    static constexpr qsizetype MinFurtherWordLength = 3;

    struct Answer
    {
        QByteArray hits;
        qint16 count = 0;
    };

    // The records one answer may hold: maxHits when it is 1 to 255, else 255.
    static qint16 answerLimit(qint16 maxHits);
    // Four spaces ask for the whole list of available files.
    static bool isWholeListQuery(const QByteArray &query);
    // The query as lower-case text: UTF-8 when it is valid UTF-8, else Latin-1.
    static QString lowerQuery(const QByteArray &query);

    // The first word (up to the first space) must occur in the name; so must up to four
    // further words of three characters or more.
    static Answer DoSearch(const cSearchIndex &index, const QByteArray &query, qint16 maxHits);
    // Every word between single spaces must occur in the name; the empty query matches
    // nothing.
    static Answer DoSearch2(const cSearchIndex &index, const QByteArray &query, qint16 maxHits);
    // The words a name must hold to match query in DoSearch.
    static QList<QByteArray> DoSearchWords(const QByteArray &query);
    // The words a name must hold to match query in DoSearch2; none when nothing matches.
    static std::optional<QList<QByteArray>> DoSearch2Words(const QByteArray &query);
    // The further words of a query: lower case, at least three characters, at most four.
    static QList<QByteArray> SplitSearchWords(const QString &rest);
    // The hit records of rows, joined in that order.
    static Answer join(const cSearchIndex &index, const QList<qint32> &rows);
    // Every available row in use, in batches of at most 255 records without descriptions.
    static QList<Answer> DoWholeList(const cFileTable &table);
};
