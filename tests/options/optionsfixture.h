#pragma once

// The options dialog over a real engine, with the stand-in main window behind the window
// link, and the questions, folder choices and opened addresses recorded.

#include "cinifile.h"
#include "cnetworkengine.h"
#include "frmoptions.h"
#include "globals.h"
#include "inifile.h"
#include "mainwindowstub.h"
#include "modmain.h"
#include "optionswindowlink.h"
#include "prompt.h"
#include "urlopener.h"

#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <optional>

// The main window as the dialog sees it: skin and graph are the stand-in's, the rest is
// recorded.
class RecordingWindow : public OptionsWindowLink
{
public:
    explicit RecordingWindow(MainWindowStub &stub) : m_stub(stub) {}

    int screen = 0;
    QString speedCaption = QStringLiteral("Maximum upload speed [KBps]");
    QString speedText = QStringLiteral("20");
    QString legend;
    QString reportedSpeed;
    int graphCalls = 0;
    QStringList graphShows;

    int currentScreen() const override { return screen; }
    QString uploadSpeedCaption() const override { return speedCaption; }
    void setUploadSpeedCaption(const QString &caption) override { speedCaption = caption; }
    QString uploadSpeedText() const override { return speedText; }
    void setUploadSpeedText(const QString &text) override { speedText = text; }
    void setGraphLegend(const QString &text) override { legend = text; }
    void setReportedSpeed(const QString &text) override { reportedSpeed = text; }
    cGrapher &graph() override
    {
        ++graphCalls;
        return m_stub.graph();
    }
    void ShowGraph() override { graphShows.append(QStringLiteral("show")); }
    void HideGraph() override { graphShows.append(QStringLiteral("hide")); }
    cSkin &skin() override { return m_stub.skin(); }

private:
    MainWindowStub &m_stub;
};

// Settings in a fresh program folder, the engine, the stand-in window and the dialog; every
// question answered with its default, every folder choice from `nextFolder` (none: cancel),
// every opened address kept.
struct OptionsFixture
{
    QTemporaryDir home;
    std::unique_ptr<cNetworkEngine> engine;
    std::unique_ptr<MainWindowStub> stub;
    std::unique_ptr<RecordingWindow> window;
    std::unique_ptr<frmOptions> dialog;
    QList<Prompt::Question> questions;
    QList<Prompt::PathQuestion> pathQuestions;
    std::optional<QString> nextFolder;
    QList<QUrl> opened;

    // Loads the settings file of the program folder (write it first to start from values).
    void start()
    {
        questions.clear();
        pathQuestions.clear();
        opened.clear();
        resetGlobals();
        globals().ProgramFolder = home.path();
        cIniFile::instance().Ini_File = cIniFile::iniPathFor(home.path());
        cIniFile::instance().Get_Ini_File();
        Prompt::setAsker([this](const Prompt::Question &question, Prompt::Reply reply) {
            questions.append(question);
            if (reply)
                reply(Prompt::defaultAnswer(question));
        });
        Prompt::setPathAsker([this](const Prompt::PathQuestion &question, Prompt::PathReply reply) {
            pathQuestions.append(question);
            reply(nextFolder);
        });
        UrlOpener::setHandler([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
        engine = std::make_unique<cNetworkEngine>();
        stub = std::make_unique<MainWindowStub>();
        window = std::make_unique<RecordingWindow>(*stub);
        dialog = std::make_unique<frmOptions>(*engine, window.get());
    }

    void stop()
    {
        dialog.reset();
        window.reset();
        stub.reset();
        engine.reset();
        Prompt::setAsker({});
        Prompt::setPathAsker({});
        UrlOpener::setHandler({});
    }

    const OptionsControls &c() const { return dialog->controls(); }

    // Chooses the tab whose page holds the control: the other pages take no input.
    void showPageOf(const QWidget *control)
    {
        for (int tab = 0; tab < 7; ++tab) {
            if (c().picOptions[size_t(tab)]->isAncestorOf(control))
                dialog->selectTab(tab);
        }
    }

    QStringList titles() const
    {
        QStringList result;
        for (const Prompt::Question &question : questions)
            result.append(question.title);
        return result;
    }

    // A key's text as the settings file holds it.
    QString stored(const QString &section, const QString &key) const
    {
        return readIniValue(cIniFile::iniPathFor(home.path()), section, key,
                            QStringLiteral("<none>"));
    }
};
