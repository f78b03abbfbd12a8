#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

class cFileTable;

// The HTML page that lists every available shared file with a download link, its
// description and size, and the totals. The page is itself row 0 of the table.
class cWebPage
{
public:
    static constexpr auto FileName = "MyWebpage.html";

    // Writes the page for the table's available rows to path and takes its totals.
    // The file is replaced only when the whole page was written; a failure keeps the
    // old page and the old totals.
    bool WriteMyWebpage(const QString &path, const cFileTable &table, const QString &webpageHeader,
                        const QString &versionNumber);

    double TotalFileSize() const { return m_totalFileSize; }
    double AvailableFileCount() const { return m_availableFileCount; }

    // The page text, or nothing when a row's size is not a number.
    struct Page
    {
        QByteArray text;
        double totalFileSize = 0;
        double availableFileCount = 0;
    };
    static std::optional<Page> render(const cFileTable &table, const QString &webpageHeader,
                                      const QString &versionNumber, const QDateTime &now);

    // The link to a file: every byte of its UTF-8 name percent-encoded except letters,
    // digits, ".", "_" and "~".
    static QByteArray EscapeForURL(const QString &name);
    // Text placed into the page: markup characters and every non-ASCII character as
    // character references, so the page reads the same in any encoding.
    static QString escapeHtml(const QString &text);

private:
    double m_totalFileSize = 0;
    double m_availableFileCount = 0;
};
