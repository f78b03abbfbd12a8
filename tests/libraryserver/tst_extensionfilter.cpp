// Which file names the extension list shares, as the user typed the list.
#include "cextensionfilter.h"

#include <QTest>

// Checks cExtensionFilter::accepts() against a table of extension lists and file names. Qt Test
// runs the check once for each row, and a new filter is built from that row's list and share-all
// flag, so rows do not affect each other. Together the rows require that entries are parted by
// ";", compared whole and without regard to case, and that empty or blank entries share nothing.
class tst_ExtensionFilter : public QObject
{
    Q_OBJECT

private slots:
    void accepts_data();
    void accepts();
};

void tst_ExtensionFilter::accepts_data()
{
    QTest::addColumn<QString>("extensions");
    QTest::addColumn<bool>("scanAll");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shared");
    QTest::newRow("plain entry") << "txt;mp3;" << false << "a.mp3" << true;
    QTest::newRow("entry with a dot") << ".mp3;" << false << "a.mp3" << true;
    QTest::newRow("dotted entry, other case") << ".MP3;" << false << "a.Mp3" << true;
    QTest::newRow("dotted entry, other extension") << ".mp3;" << false << "a.mp2" << false;
    // Dropping one dot from "..mp3" leaves ".mp3", which differs from the extension "mp3".
    QTest::newRow("only one dot is ignored") << "..mp3;" << false << "a.mp3" << false;
    QTest::newRow("a lone dot shares nothing") << ".;" << false << "a." << false;
    QTest::newRow("dotted entry, no fragment match") << ".p3;" << false << "a.mp3" << false;
    QTest::newRow("dotted entry among others") << "txt;.avi;ogg;" << false << "film.avi" << true;
    QTest::newRow("empty entry, no extension") << "txt;;mp3;" << false << "README" << false;
    QTest::newRow("empty entry, name ends in a dot") << ";;" << false << "a." << false;
    QTest::newRow("blank entry, no extension") << "txt; ;" << false << "Makefile" << false;
    QTest::newRow("empty list") << "" << false << "a.txt" << false;
    // With share-all on, the list no longer decides.
    QTest::newRow("empty list, share all") << "" << true << "a.txt" << true;
}

void tst_ExtensionFilter::accepts()
{
    QFETCH(QString, extensions);
    QFETCH(bool, scanAll);
    QFETCH(QString, name);
    QFETCH(bool, shared);
    QCOMPARE(cExtensionFilter(extensions, scanAll).accepts(name), shared);
}

QTEST_GUILESS_MAIN(tst_ExtensionFilter)
#include "tst_extensionfilter.moc"
