#include "cquerymatcher.h"

#include "cfiletable.h"
#include "csearchindex.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace {

bool containsAll(const QByteArray &name, const QList<QByteArray> &words)
{
    return std::all_of(words.cbegin(), words.cend(),
                       [&](const QByteArray &word) { return name.contains(word); });
}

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

cQueryMatcher::Answer cQueryMatcher::DoSearch(const cSearchIndex &index, const QByteArray &query,
                                              qint16 maxHits)
{
    const QString q = lowerQuery(query);
    const qsizetype space = q.indexOf(QLatin1Char(' '));
    const QByteArray firstWord = (space < 0 ? q : q.left(space)).toUtf8();
    // Split only once some name holds the first word.
    std::optional<QList<QByteArray>> furtherWords;
    const qint16 limit = answerLimit(maxHits);
    Answer answer;
    for (qsizetype i = 0; i < index.size() && answer.count < limit; ++i) {
        const QByteArray &name = index.name(i);
        if (name.isEmpty() || !name.contains(firstWord))
            continue;
        if (!furtherWords)
            furtherWords = space < 0 ? QList<QByteArray>() : SplitSearchWords(q.mid(space + 1));
        if (containsAll(name, *furtherWords))
            append(answer, index.record(i));
    }
    return answer;
}

cQueryMatcher::Answer cQueryMatcher::DoSearch2(const cSearchIndex &index, const QByteArray &query,
                                               qint16 maxHits)
{
    const QString q = lowerQuery(query);
    Answer answer;
    if (q.isEmpty())
        return answer;
    QList<QByteArray> words;
    for (const QString &word : q.split(QLatin1Char(' ')))
        words.append(word.toUtf8());
    const qint16 limit = answerLimit(maxHits);
    for (qsizetype i = 0; i < index.size() && answer.count < limit; ++i) {
        const QByteArray &name = index.name(i);
        if (!name.isEmpty() && containsAll(name, words))
            append(answer, index.record(i));
    }
    return answer;
}

QList<QByteArray> cQueryMatcher::SplitSearchWords(const QString &rest)
{
    QList<QByteArray> words;
    for (const QString &word : rest.split(QLatin1Char(' '))) {
        if (word.size() < MinFurtherWordLength)
            continue;
        words.append(word.toLower().toUtf8());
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
        if (batch.count == MaxRecordsPerAnswer) {
            answers.append(batch);
            batch = Answer();
        }
    }
    if (batch.count > 0)
        answers.append(batch);
    return answers;
}
