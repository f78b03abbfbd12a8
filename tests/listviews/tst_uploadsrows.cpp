/*
 * Checks the texts, icon codes and colour that UploadsListRows gives for an upload record, and the
 * widths it proposes for columns. Each test starts on a new pool, upload manager and row source,
 * adds at most one record through add(), and reads it back by row or column index. The size format
 * is a global, so cleanup() resets the globals to keep one test's format out of the next.
 */
#include "cupload.h"
#include "cuploadmanager.h"
#include "globals.h"
#include "poolfixture.h"
#include "uploadslistrows.h"

#include <QtTest>

// What a row of the uploads list shows of its record, by state and size format, and the
// widths that fit the columns.
class tst_UploadsRows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void byState_data();
    void byState();
    void sizeFormats_data();
    void sizeFormats();
    void rowOutsideTheOrder();
    void bestWidth();

private:
    cUpload *add(qint32 state, qint64 position = 1, qint64 total = 100);

    // Each of these is built on the one above it, so the declaration order matters: implicit
    // destruction runs from the last to the first, as cleanup() does.
    std::unique_ptr<PoolFixture> m_net;
    std::unique_ptr<cUploadManager> m_uploads;
    std::unique_ptr<UploadsListRows> m_rows;
};

void tst_UploadsRows::init()
{
    m_net = std::make_unique<PoolFixture>();
    m_uploads = std::make_unique<cUploadManager>(*m_net->pool);
    m_rows = std::make_unique<UploadsListRows>(*m_uploads);
}

void tst_UploadsRows::cleanup()
{
    m_rows.reset();
    m_uploads.reset();
    m_net.reset();
    resetGlobals();
}

// Name, agent and address are fixed here because the tests compare them as literals. Their lengths
// also feed the sums in bestWidth().
cUpload *tst_UploadsRows::add(qint32 state, qint64 position, qint64 total)
{
    cUpload *upload = m_uploads->AddNewUploadToList(
        QStringLiteral("song.mp3"), QStringLiteral("made"), -1, QStringLiteral("10.0.0.9"), state,
        total, QStringLiteral("Agent"), position);
    upload->upCurrentPosition = position;
    return upload;
}

void tst_UploadsRows::byState_data()
{
    QTest::addColumn<qint32>("state");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("icon");
    QTest::addColumn<quint32>("colour");
    const quint32 grey = RowColours::Grey;
    QTest::newRow("no web server") << 0 << "No Web Server" << 8 << grey;
    QTest::newRow("not found") << 1 << "File Not Found" << 11 << grey;
    QTest::newRow("server full") << 3 << "Server Full" << 10 << grey;
    QTest::newRow("browser blocked") << 6 << "Browser Blocked" << 10 << grey;
    QTest::newRow("pushing") << 7 << "Pushing" << 9 << RowColours::Black;
    QTest::newRow("accepted") << 8 << "Pushing" << 9 << RowColours::Black;
    QTest::newRow("ended before") << 9 << "Incomplete" << 12 << RowColours::Red;
    // The status is a number only here: it is the 45.5 that byState() puts in upPercentDone.
    QTest::newRow("sending") << 10 << "45.5" << 7 << RowColours::Green;
    QTest::newRow("incomplete") << 12 << "Incomplete" << 12 << RowColours::Red;
    QTest::newRow("complete") << 13 << "Complete" << 8 << RowColours::Blue;
    QTest::newRow("range not satisfiable") << 14 << "Range Not Satisfiable" << 11 << grey;
}

void tst_UploadsRows::byState()
{
    QFETCH(qint32, state);
    QFETCH(QString, status);
    QFETCH(int, icon);
    QFETCH(quint32, colour);
    cUpload *upload = add(state);
    // Set for every state, so the other rows also prove that the percentage stays out of their
    // status text.
    upload->upPercentDone = 45.5f;
    const RowDisplay row = m_rows->GetRowDisplay(0);
    QCOMPARE(row.texts.size(), 9);
    QCOMPARE(row.texts.at(0), QStringLiteral("song.mp3"));
    QCOMPARE(row.codes.at(0), icon);
    QCOMPARE(row.texts.at(1), status);
    QCOMPARE(row.codes.at(1), state == cUpload::Sending ? RowDisplay::PercentBar : 0);
    QCOMPARE(row.colour, colour);
    QCOMPARE(row.texts.at(7), QStringLiteral("Agent"));
    QCOMPARE(row.texts.at(8), QStringLiteral("10.0.0.9"));
    // No location looked up: no flag.
    QVERIFY(row.codes.at(6) < 0);
}

void tst_UploadsRows::sizeFormats_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("bytes") << 0 << "1,536 of 3,000,000";
    // Units are powers of 1000: 1536 / 1000 = 1.536 shows as 1.54, and 3000000 / 1000 as 3,000.0.
    // In megabytes 0.001536 rounds to 0.0.
    QTest::newRow("kilobytes") << 1 << "1.54 KB of 3,000.0 KB";
    QTest::newRow("megabytes") << 2 << "0.0 MB of 3.0 MB";
}

void tst_UploadsRows::sizeFormats()
{
    QFETCH(int, format);
    QFETCH(QString, text);
    globals().FileSizeDisplay = format;
    add(cUpload::Sending, 1536, 3000000);
    QCOMPARE(m_rows->GetRowDisplay(0).texts.at(2), text);
}

void tst_UploadsRows::rowOutsideTheOrder()
{
    add(cUpload::Complete);
    // One record means only row 0 exists. Row 1 must still give a row with a first text and code
    // to read, both blank.
    const RowDisplay row = m_rows->GetRowDisplay(1);
    QCOMPARE(row.colour, RowColours::Black);
    QVERIFY(row.texts.at(0).isEmpty());
    QCOMPARE(row.codes.at(0), 0);
}

void tst_UploadsRows::bestWidth()
{
    // Ten units per character instead of real font metrics, so the expected widths can be worked
    // out by hand.
    const auto width = [](const QString &text) { return int(text.size()) * 10; };
    // The title alone, and a margin of 12.
    QCOMPARE(m_rows->GetBestColumnWidth(8, width), 2 * 10 + 12);
    add(cUpload::Complete);
    // The file column draws an icon: 31 more.
    QCOMPARE(m_rows->GetBestColumnWidth(0, width), 8 * 10 + 31 + 12);
    QCOMPARE(m_rows->GetBestColumnWidth(8, width), 8 * 10 + 12);
}

QTEST_GUILESS_MAIN(tst_UploadsRows)
#include "tst_uploadsrows.moc"
