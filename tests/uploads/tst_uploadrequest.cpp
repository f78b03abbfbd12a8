// Reading requests, the answers' bytes and the log lines of the upload server, without sockets.

#include "uploadlog.h"
#include "uploadpages.h"
#include "uploadrequest.h"

#include <QtTest>

using namespace UploadRequest;

namespace {

// Each header passed in must bring its own line end. The last CRLF is the blank line that closes
// the head, so without headers the text ends in two CRLFs.
QByteArray request(const QByteArray &line, const QByteArray &headers = {})
{
    return line + "\r\n" + headers + "\r\n";
}

} // namespace

// Apart from pages, each check is a pair: Qt Test calls the _data slot to fill a table, then runs
// the slot of the same name once per row. The functions under test get their input as arguments,
// so rows don't depend on one another.
class tst_UploadRequest : public QObject
{
    Q_OBJECT

private slots:
    void fileOrPage_data();
    void fileOrPage();
    void fileRequests_data();
    void fileRequests();
    void requestFileName_data();
    void requestFileName();
    void uploadRange_data();
    void uploadRange();
    void clientNames_data();
    void clientNames();
    void browsers_data();
    void browsers();
    void contentTypes_data();
    void contentTypes();
    void replyHeads_data();
    void replyHeads();
    void pages();
    void logLines_data();
    void logLines();
};

void tst_UploadRequest::fileOrPage_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("file");
    QTest::newRow("root") << QByteArray("GET / HTTP/1.0") << false;
    QTest::newRow("index") << QByteArray("GET /index.html HTTP/1.0") << false;
    QTest::newRow("favicon") << QByteArray("GET /favicon.ico HTTP/1.0") << false;
    // This path does not begin with /get/, so it counts as a page request, like the root.
    QTest::newRow("traversal") << QByteArray("GET /../../etc/passwd HTTP/1.0") << false;
    QTest::newRow("file") << QByteArray("GET /get/1/a.mp3 HTTP/1.0") << true;
    // The /get/ part is matched without regard to case.
    QTest::newRow("upper case") << QByteArray("GET /GET/1/a.mp3 HTTP/1.0") << true;
}

void tst_UploadRequest::fileOrPage()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, file);
    QCOMPARE(isFileRequest(request(line)), file);
}

void tst_UploadRequest::fileRequests_data()
{
    // A name is decoded in two ways. DecodeURL turns back a few escapes, among them blank, comma
    // and slash, and leaves others such as %5f as text; decodeAllEscapes turns back all those used
    // here. Both results come out in lower case.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("decoded");
    QTest::addColumn<QByteArray>("fullyDecoded");

    QTest::newRow("plain") << QByteArray("GET /get/12/song.mp3 HTTP/1.0") << true << 12
                           << QByteArray("song.mp3") << QByteArray("song.mp3");
    QTest::newRow("blank and comma")
        << QByteArray("GET /get/7/My%20Song%2C%20Live.mp3 HTTP/1.0") << true << 7
        << QByteArray("my song, live.mp3") << QByteArray("my song, live.mp3");
    QTest::newRow("underscore stays escaped")
        << QByteArray("GET /get/7/a%5fb.mp3 HTTP/1.0") << true << 7 << QByteArray("a%5fb.mp3")
        << QByteArray("a_b.mp3");
    // A raw blank does not end the name; it runs on to the blank before HTTP.
    QTest::newRow("raw blank") << QByteArray("GET /get/2/a b.mp3 HTTP/1.0") << true << 2
                               << QByteArray("a b.mp3") << QByteArray("a b.mp3");
    QTest::newRow("page link, UTF-8 and bracket")
        << QByteArray("GET /get/3/%C3%A9t%C3%A9%20%5B1%5D.mp3 HTTP/1.1") << true << 3
        << QByteArray("%c3%a9t%c3%a9 %5b1%5d.mp3") << QByteArray("\xc3\xa9t\xc3\xa9 [1].mp3");
    // The path is split at real slashes before decoding, so %2f stays inside the name and becomes
    // a slash only in the decoded text.
    QTest::newRow("escaped slash and dots")
        << QByteArray("GET /get/1/..%2f..%2fetc%2fpasswd HTTP/1.0") << true << 1
        << QByteArray("../../etc/passwd") << QByteArray("../../etc/passwd");
    // HTTP inside a name must not be taken for the version. A search for the bare letters would
    // cut this name down to "my".
    QTest::newRow("name holds HTTP")
        << QByteArray("GET /get/3/myHTTPguide.zip HTTP/1.0") << true << 3
        << QByteArray("myhttpguide.zip") << QByteArray("myhttpguide.zip");
    // Scheme and host ahead of the path do not shift the pieces: the index is still 3, and the
    // leading http: is not taken for the version.
    QTest::newRow("absolute form")
        << QByteArray("GET http://127.0.0.1:6346/get/3/myHTTPguide.zip HTTP/1.1") << true << 3
        << QByteArray("myhttpguide.zip") << QByteArray("myhttpguide.zip");
    // A minus sign still makes a number, so a parsed request says nothing about whether its index
    // lies within a list.
    QTest::newRow("negative index") << QByteArray("GET /get/-3/a.mp3 HTTP/1.0") << true << -3
                                    << QByteArray("a.mp3") << QByteArray("a.mp3");
    // Unlike /get/, the version is matched by case: http/1.0 is not recognised, and the request
    // has no value.
    QTest::newRow("lower-case version")
        << QByteArray("GET /get/1/a.mp3 http/1.0") << false << 0 << QByteArray() << QByteArray();
    QTest::newRow("no version") << QByteArray("GET /get/1/a.mp3") << false << 0 << QByteArray()
                                << QByteArray();
    // The name needs a blank and a version after it. Here HTTP follows the slash directly, so
    // nothing marks where the name ends.
    QTest::newRow("name starts with HTTP")
        << QByteArray("GET /get/1/HTTP/1.0") << false << 0 << QByteArray() << QByteArray();
    QTest::newRow("index not a number")
        << QByteArray("GET /get/x1/a.mp3 HTTP/1.0") << false << 0 << QByteArray() << QByteArray();
    // 99999999999 is above 2147483647, the largest 32-bit int, so the conversion fails and the
    // whole request is refused rather than the index wrapping round.
    QTest::newRow("huge index") << QByteArray("GET /get/99999999999/a.mp3 HTTP/1.0") << false << 0
                                << QByteArray() << QByteArray();
    // Without the index there is one slash too few, and HTTP1.0 has none to make up for it.
    QTest::newRow("too few pieces")
        << QByteArray("GET /get/a.mp3 HTTP1.0") << false << 0 << QByteArray() << QByteArray();
}

void tst_UploadRequest::fileRequests()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    QFETCH(int, index);
    QFETCH(QByteArray, decoded);
    QFETCH(QByteArray, fullyDecoded);

    const std::optional<FileRequest> parsed = parseFileRequest(request(line));
    QCOMPARE(parsed.has_value(), valid);
    // Rows that must not parse end here, because the checks below dereference the optional.
    if (!valid)
        return;
    // Served rather than answered with the page, and recorded under the same name.
    QVERIFY(isFileRequest(request(line)));
    // Both functions give the name still escaped; decoding is a separate step on that text.
    QCOMPARE(GetRequestFileName(request(line)), parsed->name);
    QCOMPARE(parsed->index, index);
    QCOMPARE(DecodeURL(parsed->name), decoded);
    QCOMPARE(decodeAllEscapes(parsed->name), fullyDecoded);
}

// The name is the fourth piece of the text split at slashes. In "GET /get/12/song.mp3 HTTP/1.0"
// the pieces before it are the method, get and 12.
void tst_UploadRequest::requestFileName_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("file") << request("GET /get/12/song.mp3 HTTP/1.0") << QByteArray("song.mp3");
    // This line has two slashes and so three pieces. The result is then the prefix and the request
    // line, with nothing added.
    QTest::newRow("no fourth piece")
        << request("GET / HTTP/1.0") << QByteArray("Bad Request:GET / HTTP/1.0");
    QTest::newRow("fourth piece from a header") << request("GET / HTTP/1.0", "Accept: a/b/c\r\n")
                                                << QByteArray("Bad Request:GET / HTTP/1.0b");
}

void tst_UploadRequest::requestFileName()
{
    // The text is a complete request, not a bare line, because slashes in the headers count
    // towards the pieces too. With "Accept: a/b/c" the fourth piece is the b, which ends up behind
    // the request line.
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, name);
    QCOMPARE(GetRequestFileName(text), name);
}

void tst_UploadRequest::uploadRange_data()
{
    // Of a 5000-byte file; first and last 1-based, 0 and 0 when it cannot be served.
    QTest::addColumn<QByteArray>("headers");
    // True where the header itself fixes an end, which makes the range a Span.
    QTest::addColumn<bool>("span");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::newRow("none") << QByteArray() << false << qint64(1) << qint64(5000);
    QTest::newRow("0-") << QByteArray("Range: bytes=0-\r\n") << false << qint64(1) << qint64(5000);
    // The header counts bytes from 0 and the result from 1, so 1- starts at 2.
    QTest::newRow("1-") << QByteArray("Range: bytes=1-\r\n") << false << qint64(2) << qint64(5000);
    QTest::newRow("4999-") << QByteArray("Range: bytes=4999-\r\n") << false << qint64(5000)
                           << qint64(5000);
    // The last byte of 5000 is number 4999 in the header, so 4999- still yields one byte and 5000-
    // starts past the end.
    QTest::newRow("5000-") << QByteArray("Range: bytes=5000-\r\n") << false << qint64(0)
                           << qint64(0);
    // Both ends shift by one, 1000-2000 becoming 1001 to 2001, and a blank does in place of the
    // equals sign.
    QTest::newRow("blank for =") << QByteArray("Range: bytes 1000-2000\r\n") << true << qint64(1001)
                                 << qint64(2001);
    QTest::newRow("header case") << QByteArray("RANGE: BYTES=1000-\r\n") << false << qint64(1001)
                                 << qint64(5000);
    // A leading dash asks for the final bytes: 5000 - 500 + 1 gives 4501 as the first.
    QTest::newRow("-500") << QByteArray("Range: bytes=-500\r\n") << true << qint64(4501)
                          << qint64(5000);
    // A range that cannot be read, from a stray letter or a missing dash, is treated as if no
    // header had come: the whole file from byte 1.
    QTest::newRow("letters") << QByteArray("Range: bytes=1x-\r\n") << false << qint64(1)
                             << qint64(5000);
    QTest::newRow("no dash") << QByteArray("Range: bytes=100\r\n") << false << qint64(1)
                             << qint64(5000);
}

void tst_UploadRequest::uploadRange()
{
    QFETCH(QByteArray, headers);
    QFETCH(bool, span);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    const UploadRange range = GetUploadRange(request("GET /get/1/a.mp3 HTTP/1.0", headers), 5000);
    // For a range that cannot be served the kind is all that is checked; first and last carry no
    // promise then.
    if (first == 0) {
        QCOMPARE(range.kind, UploadRange::Kind::Unsatisfiable);
        return;
    }
    // The kind is checked apart from the numbers, since -500 is a Span although it too ends at the
    // file's last byte.
    QCOMPARE(range.kind, span ? UploadRange::Kind::Span : UploadRange::Kind::ToTheEnd);
    QCOMPARE(range.first, first);
    QCOMPARE(range.last, last);
}

void tst_UploadRequest::clientNames_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QString>("client");
    // The name stops at the opening bracket and loses the blank before it, so the compatibility
    // note in brackets never reaches the result.
    QTest::newRow("browser") << QByteArray("User-Agent: Mozilla/4.0 (compatible; MSIE 5.5)\r\n")
                             << QStringLiteral("Mozilla/4.0");
    // Words are put in proper case, which turns the inner capital of LimeWire into a small letter.
    // Code comparing client names has to allow for that.
    QTest::newRow("proper case") << QByteArray("User-Agent: LimeWire 1.8\r\n")
                                 << QStringLiteral("Limewire 1.8");
    QTest::newRow("bracket") << QByteArray("User-Agent: Gnucleus 1.8 [beta]\r\n")
                             << QStringLiteral("Gnucleus 1.8");
    // Without a User-Agent the Server header supplies the name.
    QTest::newRow("server header")
        << QByteArray("Server: corvalen 1.0.5\r\n") << QStringLiteral("Corvalen 1.0.5");
    // QCOMPARE treats a null and an empty QString as equal, so this row promises just that the
    // name is empty.
    QTest::newRow("none") << QByteArray() << QString();
}

void tst_UploadRequest::clientNames()
{
    QFETCH(QByteArray, headers);
    QFETCH(QString, client);
    QCOMPARE(GetClientVersion(request("GET / HTTP/1.0", headers)), client);
}

void tst_UploadRequest::browsers_data()
{
    // The names are lower case here, whereas GetClientVersion returns them in proper case.
    QTest::addColumn<QString>("client");
    QTest::addColumn<bool>("browser");
    QTest::newRow("mozilla") << QStringLiteral("mozilla/4.0") << true;
    QTest::newRow("links") << QStringLiteral("links 2.1") << true;
    QTest::newRow("go!zilla") << QStringLiteral("go!zilla 3") << true;
    QTest::newRow("da 4.0") << QStringLiteral("da 4.0") << true;
    // Command-line fetchers do not count as browsers, and neither do servents.
    QTest::newRow("curl") << QStringLiteral("curl/8.5.0") << false;
    QTest::newRow("wget") << QStringLiteral("wget/1.21") << false;
    QTest::newRow("servent") << QStringLiteral("limewire 1.8") << false;
}

void tst_UploadRequest::browsers()
{
    QFETCH(QString, client);
    QFETCH(bool, browser);
    QCOMPARE(isBrowser(client), browser);
}

void tst_UploadRequest::contentTypes_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("mp3") << QStringLiteral("mp3") << QByteArray("Content-type: audio/x-mpeg");
    QTest::newRow("htm") << QStringLiteral("htm") << QByteArray("Content-type: text/html");
    QTest::newRow("mpe") << QStringLiteral("mpe") << QByteArray("Content-type: video/mpeg");
    QTest::newRow("m3u") << QStringLiteral("m3u") << QByteArray("Content-type: audio/x-mpegurl");
    QTest::newRow("other") << QStringLiteral("ogg")
                           << QByteArray("Content-type: application/binary");
    // Extensions are matched as given, so a caller has to pass them in lower case to get the type
    // it expects.
    QTest::newRow("upper case is other")
        << QStringLiteral("MP3") << QByteArray("Content-type: application/binary");
}

void tst_UploadRequest::contentTypes()
{
    QFETCH(QString, extension);
    QFETCH(QByteArray, line);
    // The result is a header line without its CRLF; whoever builds the head adds that.
    QCOMPARE(GetContentType(extension), line);
}

void tst_UploadRequest::replyHeads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("head");
    // A start of 1 means the file from its first byte and gives status 200. A later start gives
    // 206.
    QTest::newRow("whole") << QStringLiteral("song.mp3") << qint64(1) << qint64(5000)
                           << QByteArray("HTTP/1.0 200 OK\r\nServer: Corvalen 1.0.5\r\n"
                                         "Content-type: audio/x-mpeg\r\nContent-Length: 5000\r\n"
                                         "Content-Range: bytes 0-4999/5000\r\n\r\n");
    // Length is size - start + 1, so 5000 - 1001 + 1 = 4000, while Content-Range counts from 0 and
    // begins at 1000. MP3 in capitals still gets the audio type, although GetContentType itself
    // knows just the small letters.
    QTest::newRow("tail") << QStringLiteral("Song.MP3") << qint64(1001) << qint64(5000)
                          << QByteArray("HTTP/1.0 206 OK\r\nServer: Corvalen 1.0.5\r\n"
                                        "Content-type: audio/x-mpeg\r\nContent-Length: 4000\r\n"
                                        "Content-Range: bytes 1000-4999/5000\r\n\r\n");
    // With no dot in the name there is no extension, and the Content-type line is left out
    // altogether. A start equal to the size leaves one byte to send.
    QTest::newRow("last byte, no dot")
        << QStringLiteral("README") << qint64(5000) << qint64(5000)
        << QByteArray("HTTP/1.0 206 OK\r\nServer: Corvalen 1.0.5\r\nContent-Length: 1\r\n"
                      "Content-Range: bytes 4999-4999/5000\r\n\r\n");
    QTest::newRow("one byte") << QStringLiteral("one.bin") << qint64(1) << qint64(1)
                              << QByteArray(
                                     "HTTP/1.0 200 OK\r\nServer: Corvalen 1.0.5\r\n"
                                     "Content-type: application/binary\r\n"
                                     "Content-Length: 1\r\nContent-Range: bytes 0-0/1\r\n\r\n");
}

void tst_UploadRequest::replyHeads()
{
    QFETCH(QString, name);
    QFETCH(qint64, start);
    QFETCH(qint64, size);
    QFETCH(QByteArray, head);
    QCOMPARE(UploadPages::replyHead(name, start, size), head);
}

void tst_UploadRequest::pages()
{
    using UploadPages::Answer;
    // The pages are compared byte for byte, so any change to the markup has to be made here too.
    // This opening part is shared, and each answer adds its own text and the closing tags.
    const QByteArray body =
        "<html><head><meta http-equiv=\"refresh\" content=\"3;url=https://corvalen.invalid/\">"
        "<title>Corvalen</title></head><BODY BGCOLOR=\"#EEEEEE\" TEXT=\"Gray\" "
        "ALINK=\"#7EC3EA\" VLINK=\"#30506F\" LINK=\"#4978A3\">\r\n"
        "<H1><A href=\"https://corvalen.invalid/\">CORVALEN</A></H1><BR>";
    // No Content-Length is sent with a page, so a client learns where it ends from the connection
    // closing.
    const QByteArray head = "Server: Corvalen 1.0.5\r\nContent-type: text/html\r\n\r\n";
    QCOMPARE(UploadPages::page(Answer::NotFound),
             "HTTP/1.0 404\r\n" + head + body + "File Not Found</body></html>");
    // A blocked browser gets status 200, not an error, with the notice as an ordinary page.
    QCOMPARE(UploadPages::page(Answer::BrowserBlocked),
             "HTTP/1.0 200\r\n" + head + body +
                 "Browser Blocked, Try Sharing with Corvalen</body></html>");
    // The 503 answers state their reason in the status line as well as in the page, and the two
    // wordings differ here.
    QCOMPARE(UploadPages::page(Answer::TotalFull),
             "HTTP/1.0 503 Total Maximum Uploads Reached\r\n" + head + body +
                 "Total maximum reached</body></html>");
    QCOMPARE(UploadPages::page(Answer::HostFull),
             "HTTP/1.0 503 Maximum Uploads for YOU Reached\r\n" + head + body +
                 "Maximum per person reached</body></html>");
    QCOMPARE(UploadPages::page(Answer::Duplicate), "HTTP/1.0 503 Duplicate Request\r\n" + head +
                                                       body + "Duplicate Request</body></html>");
    // This answer differs from the others in its title too. If the title in the shared text
    // changes, the search text here must follow, or replace finds nothing and the comparison
    // fails.
    QByteArray webBody = body;
    webBody.replace("<title>Corvalen</title>", "<title>Corvalen Web Interface</title>");
    QCOMPARE(UploadPages::page(Answer::NoWebServer),
             "HTTP/1.0 200 OK\r\n" + head + webBody + "Web Interface Not Enabled</body></html>");
}

void tst_UploadRequest::logLines_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("code");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QByteArray>("logged");

    // Blanks within the name are written as %20, which leaves the quoted request with just the two
    // blanks that separate method, path and version.
    QTest::newRow("example") << QStringLiteral("24.1.2.3")
                             << QByteArray("GET /get/12/My Song.mp3 HTTP/1.0") << 200 << qint64(512)
                             << QStringLiteral("Limewire 1.8")
                             << QByteArray("24.1.2.3 - - [13/Dec/2001:21:06:13 -0000] "
                                           "\"GET /get/12/My%20Song.mp3 HTTP/1.0\" 200 512 - "
                                           "\"Limewire 1.8 \"");
    QTest::newRow("two blanks") << QStringLiteral("h")
                                << QByteArray("GET /get/3/a b  c.mp3 HTTP/1.0") << 200 << qint64(1)
                                << QString()
                                << QByteArray(
                                       "h - - [13/Dec/2001:21:06:13 -0000] "
                                       "\"GET /get/3/a%20b%20%20c.mp3 HTTP/1.0\" 200 1 - \" \"");
    // The method is put in capitals, but a version in small letters is not recognised as one, so
    // it stays part of the path and its blank is escaped.
    QTest::newRow("lower case") << QStringLiteral("h") << QByteArray("get /get/3/x.mp3 http/1.0")
                                << 404 << qint64(300) << QString()
                                << QByteArray("h - - [13/Dec/2001:21:06:13 -0000] "
                                              "\"GET /get/3/x.mp3%20http/1.0\" 404 300 - \" \"");
    // An empty client still leaves one blank between the quotes, since a blank follows the name
    // whether or not there is one.
    QTest::newRow("page") << QStringLiteral("h") << QByteArray("GET / HTTP/1.0") << 200 << qint64(0)
                          << QString()
                          << QByteArray("h - - [13/Dec/2001:21:06:13 -0000] "
                                        "\"GET / HTTP/1.0\" 200 0 - \" \"");
    // Quotes and backslashes get a backslash in front, and control bytes become \x with two
    // capital hex digits, as 7F shows. Otherwise a quote sent by the client would end the quoted
    // field early.
    QTest::newRow("escapes") << QStringLiteral("h") << QByteArray("POST /\"a\\b\"\x01 HTTP/1.0")
                             << 404 << qint64(5) << QStringLiteral("Evil\" \x7f")
                             << QByteArray("h - - [13/Dec/2001:21:06:13 -0000] "
                                           "\"POST /\\\"a\\\\b\\\"\\x01 HTTP/1.0\" 404 5 - "
                                           "\"Evil\\\" \\x7F \"");
}

void tst_UploadRequest::logLines()
{
    QFETCH(QString, host);
    QFETCH(QByteArray, line);
    QFETCH(int, code);
    QFETCH(qint64, size);
    QFETCH(QString, client);
    QFETCH(QByteArray, logged);
    // A fixed local time. The expected lines repeat 21:06:13 beside -0000, so they match only if
    // the clock time is written as given, without a shift to UTC.
    const QDateTime when(QDate(2001, 12, 13), QTime(21, 6, 13));
    QCOMPARE(UploadLog::line(host, line, code, size, client, when), logged);
}

// The class is declared in a source file, so the output of moc for its Q_OBJECT has to be included
// below it.
QTEST_GUILESS_MAIN(tst_UploadRequest)
#include "tst_uploadrequest.moc"
