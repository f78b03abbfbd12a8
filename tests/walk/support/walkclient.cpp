/*
 * Runs the application's startup inside the test process and plays the user. The constructor
 * installs handlers that answer prompts from queues and record what was asked and opened; start
 * then builds the startup sequence and its main window. Answers have to be queued before the
 * prompt appears. The handlers are shared by the whole process, so one client should exist at a
 * time.
 */
#include "walkclient.h"

#include "cfiledbproxy.h"
#include "frm_main.h"
#include "mainwindowstartup.h"
#include "startupsequence.h"
#include "urlopener.h"

#include <QHostAddress>

WalkClient::WalkClient(const WalkSetup &setup, QObject *parent) : QObject(parent), m_setup(setup)
{
    Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
        m_asked.append(question);
        // Answers queue up by title and are used in order: Yes then No for one title answers its
        // first prompt with Yes and its second with No. An empty queue falls back to the default.
        QList<Prompt::Answer> &queued = m_answers[question.title];
        const Prompt::Answer answer =
            queued.isEmpty() ? Prompt::defaultAnswer(question) : queued.takeFirst();
        qInfo("asked \"%s\": %s", qPrintable(question.title),
              qPrintable(Prompt::answerName(answer)));
        if (reply)
            reply(answer);
    });
    Prompt::setPathAsker([this](const Prompt::PathQuestion &question, Prompt::PathReply reply) {
        // Paths form one queue whatever the title, and an empty queue acts as a cancel.
        const std::optional<QString> path =
            m_paths.isEmpty() ? std::nullopt : std::optional<QString>(m_paths.takeFirst());
        qInfo("asked for a path \"%s\": %s", qPrintable(question.title),
              qPrintable(path.value_or(QStringLiteral("(cancelled)"))));
        if (reply)
            reply(path);
    });
    UrlOpener::setHandler([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
}

WalkClient::~WalkClient()
{
    // The startup goes first, while prompts it may raise can still be answered. The handlers hold
    // this object and must be cleared before it is gone.
    m_startup.reset();
    Prompt::setAsker({});
    Prompt::setPathAsker({});
    UrlOpener::setHandler({});
}

void WalkClient::start()
{
    m_startup = std::make_unique<StartupSequence>(
        StartupSequence::Options{m_setup.dataFolder,
                                 QHostAddress(QLatin1String(WalkSetup::ClientAddress)),
                                 cFileDBProxy::defaultProgram()},
        [this](cNetworkEngine &engine) {
            auto made = std::make_unique<MainWindowStartup>(engine);
            // A plain pointer is kept while the startup sequence takes ownership, so it is valid
            // only as long as m_startup lives.
            m_mainWindow = made.get();
            connect(&made->window(), &frm_Main::unloaded, this, [this] { m_unloaded = true; });
            return made;
        });
    m_startup->setStartupOptionCalls(
        [this](cNetworkEngine &) { return m_mainWindow->optionCalls(); });
    const auto tell = [](const QString &line) { qInfo("corvalen: %s", qPrintable(line)); };
    connect(m_startup.get(), &StartupSequence::progress, this, tell);
    connect(m_startup.get(), &StartupSequence::said, this, tell);
    connect(m_startup.get(), &StartupSequence::finished, this, [this] { m_finished = true; });
    // Started last, so that signals sent during the call find their receivers.
    m_startup->start();
}

frm_Main *WalkClient::window() const
{
    return m_mainWindow ? &m_mainWindow->window() : nullptr;
}

frmOptions *WalkClient::options() const
{
    // The options are withheld until the startup has finished, whereas window() works as soon as
    // the main window is made.
    return m_finished ? &m_mainWindow->options() : nullptr;
}

cNetworkEngine *WalkClient::engine() const
{
    return m_startup ? m_startup->engine() : nullptr;
}

void WalkClient::answer(const QString &title, Prompt::Answer answer)
{
    m_answers[title].append(answer);
}

QStringList WalkClient::takeAskedTitles()
{
    QStringList titles;
    // The counter remembers what was handed out: with three prompts recorded and one taken, this
    // returns the last two, and the next call returns none until another prompt comes.
    for (; m_titlesTaken < m_asked.size(); ++m_titlesTaken)
        titles.append(m_asked.at(m_titlesTaken).title);
    return titles;
}
