// The news and version check on any reply of the update host, read by the news check as it
// reads a fetch's whole reply, once as a program of the newest version and once of the
// oldest. Checked: a question comes only for a version newer than ours, and its text and the
// news box name that version; a Yes opens only the download page of our own web site; and the
// news shown is the same whatever our version, apart from the lines that announce a newer one.

#include "fuzzinput.h"
#include "globals.h"
#include "newscheck.h"
#include "prompt.h"
#include "urlopener.h"

namespace {

const QString Site = QStringLiteral("http://site.example");
const QString Newest = QStringLiteral("1048575.1048575.1048575");
const QString Oldest = QStringLiteral("0.0.0");

// What the news box shows for the reply to a program of the version; questions asked.
QString newsFor(const QByteArray &reply, const QString &version, int *questions)
{
    globals().Version = version;
    *questions = 0;
    Prompt::setAsker([&](const Prompt::Question &question, Prompt::Reply answer) {
        ++*questions;
        const QString latest = QStringLiteral("Latest Version:");
        const qsizetype from = question.text.indexOf(latest) + latest.size();
        const QString announced =
            question.text.mid(from, question.text.indexOf(u'\r', from) - from);
        const std::optional<quint64> theirs = NewsCheck::versionNumber(announced);
        FuzzInput::require(theirs && *theirs > *NewsCheck::versionNumber(version),
                           "a question comes only for a version newer than ours");
        answer(Prompt::Answer::Yes);
    });
    NewsCheck check;
    check.setWebSite([] { return Site; });
    check.judge(reply);
    Prompt::setAsker({});
    return check.txtNews();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput::ensureApplication();
    resetGlobals();
    UrlOpener::setHandler([](const QUrl &url) {
        FuzzInput::require(url == QUrl(Site + QStringLiteral("/download.phtml")),
                           "a Yes opens only the download page of our own web site");
        return true;
    });
    const QByteArray reply = FuzzInput::whole(data, size);
    int questions = 0;
    const QString news = newsFor(reply, Newest, &questions);
    FuzzInput::require(questions == 0, "nothing is newer than the newest version");
    const QString shown = newsFor(reply, Oldest, &questions);
    if (questions == 0) {
        FuzzInput::require(shown == news, "the news is the same whatever our version");
        return 0;
    }
    const QString announcement = QStringLiteral("NEW VERSION AVAILABLE: ");
    const qsizetype lineEnd = shown.indexOf(u'\n');
    const QString announced = shown.mid(announcement.size(), lineEnd - announcement.size());
    FuzzInput::require(questions == 1 && shown.startsWith(announcement) &&
                           shown == announcement + announced +
                                        QStringLiteral("\nPLEASE UPGRADE at ") + Site +
                                        QStringLiteral("\n\n") + news,
                       "a newer version is announced above the same news");
    return 0;
}
