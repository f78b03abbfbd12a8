// The web page of shared files, rendered from small fixture tables.
#include "cfiletable.h"
#include "cwebpage.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// A fixed time, so that the rendered page can be compared literally; it shows up there as 1/2/24
// 03:04:05.
const QDateTime Now(QDate(2024, 1, 2), QTime(3, 4, 5));

// The directory is the same for all rows and does not appear in the expected pages. The size is
// text, as the table holds it, which lets a test pass one that is not a number. A row counts as
// available unless the caller says otherwise.
cFileRow fileRow(const QString &name, const QString &size, const QString &description = {},
                 const QString &available = QStringLiteral("t"))
{
    cFileRow row;
    row.name = name;
    row.directory = QStringLiteral("/srv/shared/");
    row.size = size;
    row.description = description;
    row.available = available;
    return row;
}

// The page itself takes row 0 with a size of 1 byte, so the first row a test adds is row 1. The
// link numbers and totals expected below build on this.
cFileTable tableWithPage()
{
    cFileTable table;
    table.addRow(fileRow(QStringLiteral("MyWebpage.html"), QStringLiteral("1"),
                         QStringLiteral("My Webpage")));
    return table;
}

QString render(const cFileTable &table, const QString &header = {},
               const QString &version = QStringLiteral("1.0"))
{
    // A refused page becomes a readable marker text, so a comparison fails with a message instead
    // of reading an empty optional.
    const std::optional<cWebPage::Page> page = cWebPage::render(table, header, version, Now);
    return page ? QString::fromUtf8(page->text) : QStringLiteral("(no page)");
}

// The inverse of the page's text escaping.
QString unescapeHtml(QString text)
{
    static const QRegularExpression reference(QStringLiteral("&#(\\d+);"));
    QString decoded;
    // End of the previous match. In "a&#39;b" the match spans 1 to 6: "a" is copied, the
    // apostrophe is added, last becomes 6, and the "b" left over is appended after the loop.
    qsizetype last = 0;
    for (const QRegularExpressionMatch &match : reference.globalMatch(text)) {
        decoded += text.mid(last, match.capturedStart() - last);
        // Going through UCS-4 turns a code point above 0xFFFF into the surrogate pair QString
        // needs.
        const char32_t codePoint = match.captured(1).toUInt();
        decoded += QString::fromUcs4(&codePoint, 1);
        last = match.capturedEnd();
    }
    decoded += text.mid(last);
    // The ampersand must come last. The escaped form of a literal "&lt;" is "&amp;lt;"; decoding
    // the ampersand first would turn it into a bare angle bracket and hide an escaping error.
    return decoded.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

} // namespace

// Each test builds its own table, so apart from the locale set up front they do not depend on each
// other. Rendering is static and takes the time as an argument; writing goes through an object,
// which remembers the totals of the last page it wrote.
class tst_WebPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageWithOnlyItself();
    void listsAvailableRowsWithTheirRowNumbers();
    void headerAndVersion();
    void escapeForURL();
    void hostileNames_data();
    void hostileNames();
    void failedWriteKeepsPageAndTotals();
};

void tst_WebPage::initTestCase()
{
    // The page's short date and its thousands separators follow the default locale. Without this,
    // the expected "1/2/24" and "1,234,567" would depend on the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_WebPage::pageWithOnlyItself()
{
    // The whole page, character for character. The adjacent literals join without any separator,
    // so the page's line breaks are just the written CR LF pairs, and where a literal is split has
    // no meaning. The listed number starts at 1, while the link carries the table row, here 0.
    const QString expected = QStringLiteral(
        "<html><head><title>Corvalen Web Interface</title></head><BODY BGCOLOR=\"#EEEEEE\" "
        "TEXT=\"Gray\" "
        "ALINK=\"#7EC3EA\" VLINK=\"#30506F\" LINK=\"#4978A3\">\r\n"
        "<TABLE ALIGN=\"Center\"><TR><TD ALIGN=\"left\"><PRE><FONT COLOR=\"#088AD4\">"
        "     _____  ____   ____          ____          _____\r\n"
        "   /      /    / /    / /    / /    / /      /      //   /\r\n"
        "  /      /    / /____/ /    / /____/ /      /____  / /  /\r\n"
        " /      /    / /   /   /  /  /    / /      /      /  / /\r\n"
        "/_____ /____/ /    /   //   /    / /_____ /_____ /   //\r\n"
        "</FONT></PRE></TD></TR></TABLE><TABLE ALIGN=\"center\" CELLSPACING=\"1\"><TR><TD "
        "COLSPAN=\"4\"><CENTER>"
        "VERSION 1.0<BR><A href=\"https://corvalen.invalid/\">https://corvalen.invalid/</A><BR><BR>"
        "1/2/24 03:04:05<BR>"
        "You can drag and drop these links (or those from other Gnutella Webpages) into your "
        "download list or "
        "queue. </BR></CENTER></TD></TR>"
        "<TR><TD BGCOLOR=\"Gray\" COLSPAN=\"2\"> &nbsp &nbsp &nbsp &nbsp &nbsp <FONT "
        "FACE=\"Tahoma\" "
        "COLOR=\"White\"> File Name </FONT> &nbsp &nbsp &nbsp </TD><TD BGCOLOR=\"Gray\" "
        "ALIGN=\"center\"> &nbsp "
        "&nbsp &nbsp <FONT FACE=\"Tahoma\" COLOR=\"White\"> Description</FONT> &nbsp </TD><TD "
        "BGCOLOR=\"Gray\"> "
        "&nbsp &nbsp &nbsp <FONT FACE=\"Tahoma\" COLOR=\"White\"> File Size [bytes]</FONT> &nbsp "
        "</TD></TR>\r\n"
        "<TR ALIGN=\"right\"><TD>1</TD><TD ALIGN=\"left\"> <A "
        "HREF=\"get/0/MyWebpage.html\">MyWebpage.html</A>"
        "</TD><TD>My Webpage</TD><TD>1 </TD></TR>\r\n"
        "<TR><TD BGCOLOR=\"Gray\" ALIGN=\"left\" COLSPAN=\"3\"><FONT FACE=\"Tahoma\" "
        "COLOR=\"White\">1 files total "
        "</FONT></TD><TD BGCOLOR=\"Gray\" ALIGN=\"right\"><FONT FACE=\"Tahoma\" COLOR=\"White\">1  "
        " "
        "</FONT></TD></TR></TABLE></body></html>\r\n");
    QCOMPARE(render(tableWithPage()), expected);
}

void tst_WebPage::listsAvailableRowsWithTheirRowNumbers()
{
    // Rows 0 to 6, of which 1 and 3 are unavailable. The listed numbers run 1 to 5 without gaps,
    // but the links keep the table rows 0, 2, 4, 5 and 6, since a download is requested by row.
    // The upper-case "F" and "T" check that the flag is read regardless of case.
    cFileTable table = tableWithPage();
    table.addRow(
        fileRow(QStringLiteral("gone.txt"), QStringLiteral("500"), {}, QStringLiteral("f")));
    table.addRow(fileRow(QStringLiteral("big.bin"), QStringLiteral("1234567")));
    table.addRow(
        fileRow(QStringLiteral("hidden.txt"), QStringLiteral("7"), {}, QStringLiteral("F")));
    // A size of zero is listed with a blank size cell, yet the file still counts towards the total
    // number of files.
    table.addRow(fileRow(QStringLiteral("empty.txt"), QStringLiteral("0")));
    table.addRow(
        fileRow(QStringLiteral("upper.txt"), QStringLiteral("10"), {}, QStringLiteral("T")));
    table.addRow(fileRow(QStringLiteral("My Song (Live) - 2.mp3"), QStringLiteral("4000000"),
                         QStringLiteral("128kbps 44kHz 4:10")));

    const std::optional<cWebPage::Page> page =
        cWebPage::render(table, {}, QStringLiteral("1.0"), Now);
    QVERIFY(page);
    const QStringList lines = QString::fromUtf8(page->text).split(QStringLiteral("\r\n"));
    // Of the page's table rows, just the file lines are right-aligned as a whole, so this leaves
    // out the heading and the footer.
    const QStringList fileLines = lines.filter(QStringLiteral("<TR ALIGN=\"right\">"));
    QCOMPARE(fileLines, (QStringList{
                            "<TR ALIGN=\"right\"><TD>1</TD><TD ALIGN=\"left\"> <A "
                            "HREF=\"get/0/MyWebpage.html\">MyWebpage.html"
                            "</A></TD><TD>My Webpage</TD><TD>1 </TD></TR>",
                            "<TR ALIGN=\"right\"><TD>2</TD><TD ALIGN=\"left\"> <A "
                            "HREF=\"get/2/big.bin\">big.bin</A></TD><TD>"
                            "</TD><TD>1,234,567 </TD></TR>",
                            "<TR ALIGN=\"right\"><TD>3</TD><TD ALIGN=\"left\"> <A "
                            "HREF=\"get/4/empty.txt\">empty.txt</A></TD>"
                            "<TD></TD><TD> </TD></TR>",
                            "<TR ALIGN=\"right\"><TD>4</TD><TD ALIGN=\"left\"> <A "
                            "HREF=\"get/5/upper.txt\">upper.txt</A></TD>"
                            "<TD></TD><TD>10 </TD></TR>",
                            "<TR ALIGN=\"right\"><TD>5</TD><TD ALIGN=\"left\"> <A "
                            "HREF=\"get/6/My%20Song%20%28Live%29%20%2D%202.mp3\">My Song (Live) - "
                            "2.mp3</A></TD><TD>128kbps "
                            "44kHz 4:10</TD><TD>4,000,000 </TD></TR>",
                        }));
    QVERIFY(lines.last().isEmpty()); // the footer line ends with CR LF too
    // The text ends with CR LF, so the last piece of the split is empty and the footer is the one
    // before it.
    QVERIFY(lines.at(lines.size() - 2).contains(QLatin1String(">5 files total </FONT>")));
    QVERIFY(lines.at(lines.size() - 2).contains(QLatin1String(">5,234,578   </FONT>")));
    // The returned totals must agree with the footer: 1 + 1234567 + 0 + 10 + 4000000 = 5234578.
    // The 500 and 7 bytes of the unavailable rows are left out.
    QCOMPARE(page->availableFileCount, 5.0);
    QCOMPARE(page->totalFileSize, 5234578.0);
}

void tst_WebPage::headerAndVersion()
{
    // The header is the owner's own markup and goes in unchanged, followed by a line break; the
    // version is plain text and gets escaped.
    const QString withHeader = render(tableWithPage(), QStringLiteral("<i>Owner's</i> files"),
                                      QStringLiteral("2.0 <b>beta</b>"));
    QVERIFY(withHeader.contains(QLatin1String(
        "<CENTER><i>Owner's</i> files<BR>VERSION 2.0 &lt;b&gt;beta&lt;/b&gt;<BR><A href=")));
    // Without a header its line break is missing too: the version follows the opening tag
    // directly.
    QVERIFY(render(tableWithPage()).contains(QLatin1String("<CENTER>VERSION 1.0<BR>")));
}

void tst_WebPage::escapeForURL()
{
    QCOMPARE(cWebPage::EscapeForURL(QStringLiteral("My Song (Live) - 2.mp3")),
             QByteArray("My%20Song%20%28Live%29%20%2D%202.mp3"));
    // The ASCII characters from space to slash, without the percent sign and the dot. All of these
    // are encoded, even the hyphen, which URLs would allow as it is.
    QCOMPARE(cWebPage::EscapeForURL(QStringLiteral(" !\"#$&'()*+,-/")),
             QByteArray("%20%21%22%23%24%26%27%28%29%2A%2B%2C%2D%2F"));
    // The percent sign must be encoded itself, or decoding the link would not give the name back.
    QCOMPARE(cWebPage::EscapeForURL(QStringLiteral("100%.txt")), QByteArray("100%25.txt"));
    // Encoding works on the UTF-8 bytes, so the one accented letter becomes two escapes, while
    // underscore, tilde and dot pass through.
    QCOMPARE(cWebPage::EscapeForURL(QStringLiteral("<é>_~.mp3")), QByteArray("%3C%C3%A9%3E_~.mp3"));
}

void tst_WebPage::hostileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("script") << "<script>alert(1)</script>.txt"
                            << "<b onmouseover=\"x\">desc</b>";
    // The name already looks percent-encoded. Left alone, "%41" would decode to "A" and the link
    // would lead to another name.
    QTest::newRow("percent") << "100%25 sure %41.txt"
                             << "50% off";
    QTest::newRow("quotes") << "say \"hi\" it's.txt"
                            << "\"quoted\" 'single'";
    // Text that looks escaped already must be escaped once more, or it would read back as a plain
    // ampersand.
    QTest::newRow("ampersand") << "rock & roll &amp; more.mp3"
                               << "a&b";
    // The note sign lies beyond 0xFFFF: two UTF-16 units in the name, four bytes in the link.
    QTest::newRow("utf-8") << QString::fromUtf8("Café – 日本 🎵.mp3") << QString::fromUtf8("Größe");
}

void tst_WebPage::hostileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    cFileTable table = tableWithPage();
    // An unavailable filler in row 1: it is not listed, so the name under test is the second line
    // shown but sits in row 2.
    table.addRow(
        fileRow(QStringLiteral("other.txt"), QStringLiteral("1"), {}, QStringLiteral("f")));
    table.addRow(fileRow(name, QStringLiteral("42"), description));

    const QString page = render(table);
    // The captured texts may not contain angle brackets or double quotes, so a character left
    // unescaped breaks the match instead of slipping into a capture.
    static const QRegularExpression line(
        QStringLiteral("^<TR ALIGN=\"right\"><TD>2</TD><TD ALIGN=\"left\"> <A "
                       "HREF=\"get/(\\d+)/([^\"]*)\">([^<>\"]*)</A></TD>"
                       "<TD>([^<>\"]*)</TD><TD>42 </TD></TR>$"));
    // value() gives an empty string when there is no second file line, so the check below fails
    // with a message rather than an out-of-range access.
    const QString fileLine =
        page.split(QStringLiteral("\r\n")).filter(QStringLiteral("<TR ALIGN=\"right\">")).value(1);
    const QRegularExpressionMatch match = line.match(fileLine);
    QVERIFY2(match.hasMatch(), qPrintable(fileLine));

    // The link leads to the right row and, decoded, to the exact name.
    QCOMPARE(match.captured(1), QStringLiteral("2"));
    static const QRegularExpression linkAlphabet(QStringLiteral("^[A-Za-z0-9._~%]*$"));
    // Checked before the conversion to Latin-1 below: once the link is known to be plain ASCII,
    // that conversion loses nothing.
    QVERIFY(linkAlphabet.match(match.captured(2)).hasMatch());
    QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(match.captured(2).toLatin1())),
             name);
    // The shown texts carry no markup and read back as given.
    QCOMPARE(unescapeHtml(match.captured(3)), name);
    QCOMPARE(unescapeHtml(match.captured(4)), description);
    // Searches the whole page, as the checks above cover just the one file line.
    QVERIFY(!page.contains(QLatin1String("<script>")));
}

void tst_WebPage::failedWriteKeepsPageAndTotals()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QString::fromLatin1(cWebPage::FileName));
    cFileTable table = tableWithPage();
    table.addRow(fileRow(QStringLiteral("a.txt"), QStringLiteral("1000")));

    cWebPage webPage;
    QVERIFY(webPage.WriteMyWebpage(path, table, {}, QStringLiteral("1.0")));
    // 1 byte for the page's own row plus 1000 for a.txt.
    QCOMPARE(webPage.TotalFileSize(), 1001.0);
    QCOMPARE(webPage.AvailableFileCount(), 2.0);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // This call is given no fixed time, so the later comparison uses the bytes found on disk
    // instead of an expected text.
    const QByteArray before = written.readAll();
    // Closed so that the same QFile can be opened again at the end and read from its start.
    written.close();
    QVERIFY(before.contains("get/1/a.txt"));

    // A row whose size is not a number: nothing is written.
    cFileTable broken = table;
    // The number must be valid as a whole: reading "12x" as 12 would give a page with a total of
    // 1013. The target path is the existing page, so this also shows that a refused page does not
    // truncate the old one.
    broken.addRow(fileRow(QStringLiteral("b.txt"), QStringLiteral("12x")));
    QVERIFY(!webPage.WriteMyWebpage(path, broken, {}, QStringLiteral("1.0")));
    // A folder that does not exist: the page cannot be written.
    cFileTable bigger = table;
    // This table is valid and would total 1005 + 1 = 1006 bytes in 3 files. The object still
    // reporting 1001 and 2 below shows that totals are taken over after a successful write, not
    // after rendering.
    bigger.addRow(fileRow(QStringLiteral("c.txt"), QStringLiteral("5")));
    QVERIFY(!webPage.WriteMyWebpage(dir.filePath(QStringLiteral("missing/MyWebpage.html")), bigger,
                                    {}, {}));

    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), before);
    QCOMPARE(webPage.TotalFileSize(), 1001.0);
    QCOMPARE(webPage.AvailableFileCount(), 2.0);
}

QTEST_GUILESS_MAIN(tst_WebPage)
#include "tst_webpage.moc"
