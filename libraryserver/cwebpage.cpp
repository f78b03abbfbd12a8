/*
 * Builds the HTML page of the available shared files and puts it in place of the former one.
 * render makes the whole text and both totals in memory without touching the object.
 * WriteMyWebpage saves that text and takes over the totals only after the save succeeded, so the
 * totals belong to the last page written. A file name goes through two different escapes:
 * EscapeForURL inside the link and escapeHtml in the visible text.
 */
#include "cwebpage.h"

#include "cfiletable.h"
#include "numberformat.h"
#include "saveslock.h"
#include "savewholefile.h"

#include <QFileInfo>
#include <QLocale>
#include <QUrl>

namespace {

const QString Crlf = QStringLiteral("\r\n");
const QString MakerAddress = QStringLiteral("https://corvalen.invalid/");

// The product name, five lines drawn with "_" and "/".
const char *const Banner[] = {
    "     _____  ____   ____          ____          _____",
    "   /      /    / /    / /    / /    / /      /      //   /",
    "  /      /    / /____/ /    / /____/ /      /____  / /  /",
    " /      /    / /   /   /  /  /    / /      /      /  / /",
    "/_____ /____/ /    /   //   /    / /_____ /_____ /   //",
};

} // namespace

QByteArray cWebPage::EscapeForURL(const QString &name)
{
    // The last argument adds "-" to what is encoded, which Qt would otherwise leave as it is: "a-b
    // c.mp3" becomes "a%2Db%20c.mp3". A "/" becomes "%2F", so the name stays a single part of the
    // link's path.
    return QUrl::toPercentEncoding(name, QByteArray(), QByteArrayLiteral("-"));
}

QString cWebPage::escapeHtml(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    // Goes by whole code points, not by QChar: a character beyond U+FFFF is two QChars, and a
    // reference to each half would be invalid. U+1F600 gives the one reference "&#128512;".
    for (const uint codePoint : text.toUcs4()) {
        switch (codePoint) {
        case '&':
            escaped += QLatin1String("&amp;");
            break;
        case '<':
            escaped += QLatin1String("&lt;");
            break;
        case '>':
            escaped += QLatin1String("&gt;");
            break;
        case '"':
            escaped += QLatin1String("&quot;");
            break;
        case '\'':
            escaped += QLatin1String("&#39;");
            break;
        default:
            if (codePoint < 0x80)
                escaped += QChar(char16_t(codePoint));
            else
                escaped += QLatin1String("&#") + QString::number(codePoint) + QLatin1Char(';');
        }
    }
    return escaped;
}

// Rows appear in table order. A single available row whose size is not a number gives up the whole
// page, so no page with wrong totals comes out.
std::optional<cWebPage::Page> cWebPage::render(const cFileTable &table,
                                               const QString &webpageHeader,
                                               const QString &versionNumber, const QDateTime &now)
{
    QString page;
    page += QLatin1String("<html><head><title>Corvalen Web Interface</title></head><BODY "
                          "BGCOLOR=\"#EEEEEE\" TEXT=\"Gray\" "
                          "ALINK=\"#7EC3EA\" VLINK=\"#30506F\" LINK=\"#4978A3\">");
    page += Crlf;
    page += QLatin1String(
        "<TABLE ALIGN=\"Center\"><TR><TD ALIGN=\"left\"><PRE><FONT COLOR=\"#088AD4\">");
    // The lines stand inside PRE, which keeps their spaces and line ends, and hold no markup
    // characters, so they need no escaping.
    for (const char *line : Banner)
        page += QLatin1String(line) + Crlf;
    page += QLatin1String("</FONT></PRE></TD></TR></TABLE>");
    page += QLatin1String("<TABLE ALIGN=\"center\" CELLSPACING=\"1\">");
    page += QLatin1String("<TR><TD COLSPAN=\"4\"><CENTER>");
    if (!webpageHeader.isEmpty())
        page += webpageHeader + QLatin1String("<BR>"); // the owner's own markup
    page += QLatin1String("VERSION ") + escapeHtml(versionNumber);
    page += QLatin1String("<BR><A href=\"") + MakerAddress + QLatin1String("\">") + MakerAddress +
            QLatin1String("</A><BR><BR>");
    // The date follows the default locale's short form, while the time has a fixed 24-hour form.
    const QLocale locale;
    page += locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
            now.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1String("<BR>");
    page += QLatin1String("You can drag and drop these links (or those from other Gnutella "
                          "Webpages) into your download list "
                          "or queue. </BR>");
    page += QLatin1String("</CENTER></TD></TR>");
    page += QLatin1String(
        "<TR><TD BGCOLOR=\"Gray\" COLSPAN=\"2\"> &nbsp &nbsp &nbsp &nbsp &nbsp <FONT "
        "FACE=\"Tahoma\" "
        "COLOR=\"White\"> File Name </FONT> &nbsp &nbsp &nbsp </TD><TD BGCOLOR=\"Gray\" "
        "ALIGN=\"center\"> "
        "&nbsp &nbsp &nbsp <FONT FACE=\"Tahoma\" COLOR=\"White\"> Description</FONT> &nbsp "
        "</TD><TD "
        "BGCOLOR=\"Gray\"> &nbsp &nbsp &nbsp <FONT FACE=\"Tahoma\" COLOR=\"White\"> File Size "
        "[bytes]</FONT> &nbsp </TD></TR>");
    page += Crlf;

    Page result;
    qint64 listed = 0;
    for (qint32 r = 0; r < table.FileCount(); ++r) {
        const cFileRow &row = table.row(r);
        // Comes before the size is read: an allocated row without a file has an empty size, which
        // would otherwise end the page below. "T" counts as available too.
        if (row.available.compare(QLatin1String("t"), Qt::CaseInsensitive) != 0)
            continue;
        bool numeric = false;
        const double size = row.size.toDouble(&numeric);
        if (!numeric)
            return std::nullopt;
        // Counts the rows shown, while the link carries the table's row number r. With rows 0 and
        // 2 available and row 1 not, the page shows 1 and 2 but links to "get/0/" and "get/2/".
        ++listed;
        result.totalFileSize += size;
        page += QLatin1String("<TR ALIGN=\"right\"><TD>") + QString::number(listed);
        page += QLatin1String("</TD><TD ALIGN=\"left\"> <A HREF=\"");
        // Without a leading slash or host the link is relative: a browser resolves it against the
        // address it loaded the page from.
        page += QLatin1String("get/") + QString::number(r) + QLatin1Char('/') +
                QString::fromLatin1(EscapeForURL(row.name));
        page += QLatin1String("\">") + escapeHtml(row.name) + QLatin1String("</A></TD><TD>");
        page += escapeHtml(row.description) + QLatin1String("</TD><TD>");
        page +=
            formatNumber(size, QStringLiteral("###,###,###")) + QLatin1String(" </TD></TR>") + Crlf;
    }
    // Set after the loop from the same counter that numbers the rows, so it equals the number of
    // the last row shown, or 0 for an empty list.
    result.availableFileCount = double(listed);

    page +=
        QLatin1String("<TR><TD BGCOLOR=\"Gray\" ALIGN=\"left\" COLSPAN=\"3\"><FONT FACE=\"Tahoma\" "
                      "COLOR=\"White\">");
    page += QString::number(listed);
    page += QLatin1String(" files total </FONT></TD><TD BGCOLOR=\"Gray\" ALIGN=\"right\"><FONT "
                          "FACE=\"Tahoma\" COLOR=\"White\">");
    page += formatNumber(result.totalFileSize, QStringLiteral("###,###,###,###"));
    page += QLatin1String("   </FONT></TD></TR></TABLE></body></html>") + Crlf;
    // The owner's header went in unescaped, so any non-ASCII characters in it leave here as UTF-8
    // bytes.
    result.text = page.toUtf8();
    return result;
}

bool cWebPage::WriteMyWebpage(const QString &path, const cFileTable &table,
                              const QString &webpageHeader, const QString &versionNumber)
{
    // Rendered before the lock is taken: a row that cannot be shown leaves the file untouched, and
    // the lock is held for the save alone.
    const std::optional<Page> page =
        render(table, webpageHeader, versionNumber, QDateTime::currentDateTime());
    if (!page)
        return false;
    {
        // A start of the client takes the temporary file of a save of the page that it finds
        // for one killed before its rename, under this lock: this one is not.
        const SavesLock saving(QFileInfo(path).absolutePath());
        if (!saveWholeFile(path, page->text).saved())
            return false;
    }
    // Reached only after a successful save; both early returns leave the former totals.
    m_totalFileSize = page->totalFileSize;
    m_availableFileCount = page->availableFileCount;
    return true;
}
