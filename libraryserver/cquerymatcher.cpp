/*
 * Turns the bytes of a query into the lower-case UTF-8 words a name must hold, has the search
 * index find the matching rows, and joins their records into one answer. DoSearch and DoSearch2
 * differ in the words they take from the text; both then cap the number of rows through
 * answerLimit and end in join. DoWholeList goes around the index and the caller's limit, walking
 * the file table itself and handing back as many batches as it takes.
 */
#include "cquerymatcher.h"

#include "cfiletable.h"
#include "csearchindex.h"

#include <QStringDecoder>

namespace {

void append(cQueryMatcher::Answer &answer, const QByteArray &record)
{
    answer.hits += record;
    ++answer.count;
}

} // namespace

qint16 cQueryMatcher::answerLimit(qint16 maxHits)
{
    return maxHits >= 1 && maxHits <= MaxRecordsPerAnswer ? maxHits : MaxRecordsPerAnswer;
}

bool cQueryMatcher::isWholeListQuery(const QByteArray &query)
{
    // To be asked before a search: DoSearch would make one empty word of four spaces, which every
    // name holds, and stop at the answer limit.
    return query == QByteArrayLiteral("    ");
}

QString cQueryMatcher::lowerQuery(const QByteArray &query)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(query);
    if (utf8.hasError())
        text = QString::fromLatin1(query);
    return text.toLower();
}

QList<QByteArray> cQueryMatcher::DoSearchWords(const QByteArray &query)
{
    const QString q = lowerQuery(query);
    const qsizetype space = q.indexOf(QLatin1Char(' '));
    // A query that begins with a space gets an empty first word, which rules out no name; a first
    // word of one or two characters is kept, unlike the further ones.
    QList<QByteArray> words{(space < 0 ? q : q.left(space)).toUtf8()};
    if (space >= 0)
        words += SplitSearchWords(q.mid(space + 1));
    return words;
}

std::optional<QList<QByteArray>> cQueryMatcher::DoSearch2Words(const QByteArray &query)
{
    const QString q = lowerQuery(query);
    if (q.isEmpty())
        return std::nullopt;
    QList<QByteArray> words;
    for (const QString &word : q.split(QLatin1Char(' ')))
        words.append(word.toUtf8());
    return words;
}

cQueryMatcher::Answer cQueryMatcher::join(const cSearchIndex &index, const QList<qint32> &rows)
{
    // One allocation for the answer: a growing one would ask the allocator again and again.
    qsizetype bytes = 0;
    for (const qint32 row : rows)
        bytes += index.record(row).size();
    Answer answer;
    answer.hits.reserve(bytes);
    for (const qint32 row : rows)
        append(answer, index.record(row));
    return answer;
}

cQueryMatcher::Answer cQueryMatcher::DoSearch(const cSearchIndex &index, const QByteArray &query,
                                              qint16 maxHits)
{
    return join(index, index.matchingRows(DoSearchWords(query), answerLimit(maxHits)));
}

cQueryMatcher::Answer cQueryMatcher::DoSearch2(const cSearchIndex &index, const QByteArray &query,
                                               qint16 maxHits)
{
    const std::optional<QList<QByteArray>> words = DoSearch2Words(query);
    if (!words)
        return {};
    return join(index, index.matchingRows(*words, answerLimit(maxHits)));
}

QList<QByteArray> cQueryMatcher::SplitSearchWords(const QString &rest)
{
    QList<QByteArray> words;
    for (const QString &word : rest.split(QLatin1Char(' '))) {
        if (word.size() < MinFurtherWordLength)
            continue;
        words.append(word.toLower().toUtf8());
        // Counts the words kept, so a short one uses up none of the four places.
        if (words.size() == MaxFurtherWords)
            break;
    }
    return words;
}

QList<cQueryMatcher::Answer> cQueryMatcher::DoWholeList(const cFileTable &table)
{
    QList<Answer> answers;
    Answer batch;
    for (qint32 r = 0; r < table.FileIDMax(); ++r) {
        if (!table.isAvailable(r))
            continue;
        const cFileRow &row = table.row(r);
        append(batch, cFileTable::hitRecord(r, row.size.toInt(), row.name, QString()));
        // 600 available files give batches of 255, 255 and 90, the last one appended after the
        // loop.
        if (batch.count == MaxRecordsPerAnswer) {
            answers.append(batch);
            batch = Answer();
        }
    }
    if (batch.count > 0)
        answers.append(batch);
    return answers;
}
