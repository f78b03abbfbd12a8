/*
 * Wires the dialog's immediate controls to the globals, the engine and the main window. The
 * constructor makes the connections, so the controls must be built by then; setWindow may come
 * later, and until it does the skin and graph handlers change just the settings or do nothing. The
 * folder buttons share pickFolder, which hands an accepted choice to a callback. The download
 * folders reach their labels here and become settings when OptionsApplier runs.
 */
#include "optionsactions.h"

#include "cconnectionmanager.h"
#include "cgrapher.h"
#include "cnetworkengine.h"
#include "cskin.h"
#include "folderacceptance.h"
#include "globals.h"
#include "heldfolder.h"
#include "optionscontrols.h"
#include "optionswindowlink.h"
#include "ownwebpage.h"
#include "prompt.h"
#include "urlopener.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>

namespace {

// Exactly WordLength letters, so it needs no padding and resetNetworkWord can compare it directly
// with the label.
const QString PublicWord = QStringLiteral("GNUTELLA");
constexpr int WordLength = 8;

} // namespace

OptionsActions::OptionsActions(const OptionsControls &controls, cNetworkEngine &engine,
                               QWidget &dialog)
    : QObject(&dialog), m_c(controls), m_engine(engine), m_dialog(dialog)
{
    connect(m_c.chkSkin, &QCheckBox::toggled, this, &OptionsActions::chkSkin_Click);
    connect(m_c.cmd_Change_Skin, &QPushButton::clicked, this, [this] {
        // The chooser starts in the folder set during this session, else in the stored one.
        pickFolder("Select your skins folder:",
                   m_skinFolder.isEmpty() ? globals().SkinDirectory : m_skinFolder,
                   [this](const QString &path) { setSkinFolder(path); });
    });
    connect(m_c.cmd_Rescan_Skins, &QPushButton::clicked, this, &OptionsActions::refreshSkinFiles);
    connect(m_c.file_Skin, &QListWidget::itemClicked, this,
            [this](const QListWidgetItem *item) { chooseSkin(item->text()); });
    connect(m_c.cmdGetSKinFromWeb, &QPushButton::clicked, this,
            [] { UrlOpener::open(QUrl(siteAddress("/skinsindex.html"))); });
    connect(m_c.Command1, &QPushButton::clicked, this,
            [] { UrlOpener::open(QUrl(siteAddress({}))); });

    connect(m_c.cmd_Save_Path, &QPushButton::clicked, this, [this] {
        pickFolder("Select a folder:", m_c.Save_Path->text(), [this](const QString &path) {
            // A refused folder leaves the label as it was. The label is what OptionsApplier reads,
            // so nothing is stored yet.
            if (FolderAcceptance::accept(path, FolderAcceptance::Use::Download))
                m_c.Save_Path->setText(path);
        });
    });
    connect(m_c.cmdSetTempPath, &QPushButton::clicked, this, [this] {
        pickFolder("Select a folder:", m_c.lblTempPath->text(), [this](const QString &path) {
            if (FolderAcceptance::accept(path, FolderAcceptance::Use::Temporary))
                m_c.lblTempPath->setText(path);
        });
    });
    connect(m_c.cmdBrowseDownloads, &QPushButton::clicked, this,
            [this] { explore(m_c.Save_Path); });
    connect(m_c.cmdViewTempPath, &QPushButton::clicked, this, [this] { explore(m_c.lblTempPath); });

    connect(m_c.cmd_Apply_New_Connects, &QPushButton::clicked, this,
            &OptionsActions::applyNetworkWord);
    connect(m_c.cmd_Restore_Connects, &QPushButton::clicked, this,
            &OptionsActions::resetNetworkWord);
    connect(m_c.cmd_Update, &QPushButton::clicked, this, &OptionsActions::cmd_Update_Click);
    // Enter in the port box does the same as the Update button.
    connect(m_c.txt_Port, &QLineEdit::returnPressed, this, &OptionsActions::cmd_Update_Click);
    connect(m_c.chkDisplayGraph, &QCheckBox::toggled, this, &OptionsActions::chkDisplayGraph_Click);
    connect(m_c.cmdViewWebInterface, &QPushButton::clicked, this,
            &OptionsActions::viewWebInterface);
    // It stands for the search filter's worm rule, which is always on.
    connect(m_c.chkMandragore, &QCheckBox::toggled, this, [this](bool on) {
        // Ticking the box again emits toggled once more, this time with true, which does nothing,
        // so the handler does not loop.
        if (!on)
            m_c.chkMandragore->setChecked(true);
    });

    // Tested once, here: a WebSite set later does not enable these two buttons.
    const bool site = !globals().WebSite.isEmpty();
    m_c.cmdGetSKinFromWeb->setEnabled(site);
    m_c.Command1->setEnabled(site);
}

QString OptionsActions::siteAddress(const QString &path)
{
    const QString &site = globals().WebSite;
    // An empty path gives the site itself, as Command1 uses it.
    return site.isEmpty() ? QString() : site + path;
}

void OptionsActions::pickFolder(const QString &title, const QString &current,
                                const std::function<void(const QString &)> &chosen)
{
    Globals &g = globals();
    if (g.LastBrowsedFolder.isEmpty())
        g.LastBrowsedFolder = g.ProgramFolder;
    Prompt::PathQuestion question;
    question.kind = Prompt::PathQuestion::Kind::Folder;
    question.title = title;
    question.folder = current.isEmpty() ? g.LastBrowsedFolder : current;
    // The callback is captured by copy because the reference passed in may be gone by the time the
    // chooser answers. No path means the user cancelled, and nothing changes.
    Prompt::choosePath(question, [chosen](const std::optional<QString> &path) {
        if (!path)
            return;
        // Remembered before chosen runs, so the next chooser can start here even when
        // FolderAcceptance refuses the folder.
        globals().LastBrowsedFolder = *path;
        chosen(*path);
    });
}

void OptionsActions::explore(const QLabel *folder)
{
    UrlOpener::open(UrlOpener::fileUrl(folder->text()));
}

void OptionsActions::setSkinFolder(const QString &folder)
{
    // Both are set before refreshSkinFiles, since cSkin::skinFiles() is handed no folder.
    m_skinFolder = folder;
    globals().SkinDirectory = folder;
    refreshSkinFiles();
    m_c.lst_Skins->clear();
    m_c.dir_Skin->clear();
    const QStringList folders = QDir(HeldFolder::reachablePath(folder))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    m_c.dir_Skin->addItems(folders);
    m_c.lst_Skins->addItems(folders);
}

void OptionsActions::refreshSkinFiles()
{
    m_c.file_Skin->clear();
    m_c.file_Skin->addItems(cSkin::skinFiles());
}

void OptionsActions::chooseSkin(const QString &file)
{
    // The list holds bare file names, so the folder is put in front: "blue.bmp" in /skins becomes
    // /skins/blue.bmp. Without a window there is nothing to skin.
    if (m_window)
        m_window->skin().SetNewSkin(QDir(m_skinFolder).filePath(file));
}

void OptionsActions::chkSkin_Click()
{
    // The state is read from the box, not from the signal, so the method can also be called
    // directly.
    globals().Skinning = m_c.chkSkin->isChecked();
    if (m_window)
        m_window->skin().setStatus(globals().Skinning);
    if (m_dialog.isVisible()) {
        m_dialog.raise();
        m_dialog.activateWindow();
    }
}

void OptionsActions::chkDisplayGraph_Click()
{
    const bool on = m_c.chkDisplayGraph->isChecked();
    // Without a window just the setting is kept.
    if (!m_window) {
        globals().GraphOn = on;
        return;
    }
    cGrapher &graph = m_window->graph();
    graph.Enabled = on;
    globals().GraphOn = graph.Enabled;
    // Screen 0 is the one that carries the graph; on another screen the new state is stored but
    // nothing is shown or hidden.
    if (m_window->currentScreen() == 0) {
        if (on)
            m_window->ShowGraph();
        else
            m_window->HideGraph();
    }
}

void OptionsActions::cmd_Update_Click()
{
    // 0 switches listening off; a number no port can have is refused, not cut to one.
    bool isNumber = false;
    // Read as 64 bits so that a large number is seen whole: cut to 16 bits, 80000 would turn into
    // the valid port 14464. 65535 and 0 pass.
    const qint64 port = m_c.txt_Port->text().trimmed().toLongLong(&isNumber);
    if (isNumber && port > 65535) {
        Prompt::Question question;
        question.title = QStringLiteral("Invalid Port");
        question.text = QStringLiteral("%1 is not a port: a port is a number from 1 to 65535, "
                                       "or 0 to switch listening off.")
                            .arg(m_c.txt_Port->text().trimmed());
        question.icon = Prompt::Icon::Warning;
        Prompt::ask(question);
        return;
    }
    m_engine.pool().Init_Listen_Port(m_c.txt_Port->text());
}

void OptionsActions::applyNetworkWord()
{
    QString word = m_c.txt_Conn_Str->text();
    // The word already in use, or one longer than eight characters, leaves the connections alone.
    if (m_c.lbl_Conn_Str->text() == word || word.size() > WordLength)
        return;
    // The word takes a fixed width in both handshake strings: "HOME" gets four blanks, and "
    // CONNECT/0.4" follows them.
    word = word.leftJustified(WordLength, u' ');
    Globals &g = globals();
    g.ConnectString = word + " CONNECT/0.4";
    g.ConnectOKString = word + " OK";
    m_c.lbl_Conn_Str->setText(word);
    cConnectionManager &connections = m_engine.connections();
    // Automatic connecting goes off before the network is refreshed. resetNetworkWord does not
    // turn it on again.
    if (connections.AutoConnect())
        connections.setAutoConnect(false);
    connections.RefreshNetwork();
}

void OptionsActions::resetNetworkWord()
{
    if (m_c.lbl_Conn_Str->text() == PublicWord)
        return;
    Globals &g = globals();
    g.ConnectString = PublicWord + " CONNECT/0.4";
    g.ConnectOKString = PublicWord + " OK";
    m_c.txt_Conn_Str->setText(PublicWord);
    m_c.lbl_Conn_Str->setText(PublicWord);
    m_engine.connections().RefreshNetwork();
}

void OptionsActions::viewWebInterface()
{
    UrlOpener::open(OwnWebPage::address(m_engine.pool()));
}
