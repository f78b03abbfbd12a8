#pragma once

#include "prompt.h"
#include "walksetup.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>

class MainWindowStartup;
class StartupSequence;
class cNetworkEngine;
class frmOptions;
class frm_Main;

// Corvalen started in this process as its program starts it (splash, wizard, engine with its
// library server, main window), bound to the walk's client address. Every question is
// answered here: by an answer the walk gave for its title beforehand, else by its default;
// folder choices by the paths given; opened URLs are kept, never opened.
class WalkClient : public QObject
{
    Q_OBJECT

public:
    explicit WalkClient(const WalkSetup &setup, QObject *parent = nullptr);
    ~WalkClient() override;

    void start();
    StartupSequence &startup() const { return *m_startup; }
    // Null until the start-up made them.
    frm_Main *window() const;
    frmOptions *options() const;
    cNetworkEngine *engine() const;
    bool finished() const { return m_finished; }
    bool unloaded() const { return m_unloaded; }

    // The next question with this title gets the answer.
    void answer(const QString &title, Prompt::Answer answer);
    // The next folder or file choices get these paths, in order.
    void choosePaths(const QStringList &paths) { m_paths += paths; }
    QList<Prompt::Question> asked() const { return m_asked; }
    // The titles asked since the last call.
    QStringList takeAskedTitles();
    QList<QUrl> opened() const { return m_opened; }

private:
    WalkSetup m_setup;
    std::unique_ptr<StartupSequence> m_startup;
    MainWindowStartup *m_mainWindow = nullptr;
    bool m_finished = false;
    bool m_unloaded = false;
    QMap<QString, QList<Prompt::Answer>> m_answers;
    QList<Prompt::Question> m_asked;
    qsizetype m_titlesTaken = 0;
    QStringList m_paths;
    QList<QUrl> m_opened;
};
