/*
 * Ties widgets that belong to the main window to a ListServerSync made here. Clicks go to the run,
 * and its signals come back as label texts, enabled states and a hidden title list. The window's
 * widgets and menus must exist before the constructor runs, as it connects to them at once. Both
 * dialogs are shown without waiting, so their answers come through signals or the settings file.
 */
#include "syncpane.h"

#include "frmmain.h"
#include "frmproxy.h"
#include "frmwarning.h"
#include "listserversettings.h"
#include "listserversync.h"
#include "popupengine.h"
#include "swatwingversion.h"
#include "uploadusername.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

// The window is this object's parent and this object is the run's, so deleting the window deletes
// both.
SyncPane::SyncPane(frmMain &window, PopupEngine &engine, const QString &settingsFile,
                   bool administrator)
    : QObject(&window), m_window(window), m_engine(engine), m_settingsFile(settingsFile),
      m_administrator(administrator),
      m_sync(new ListServerSync(engine, settingsFile,
                                ListServerSync::versionCode(SwatwingVersion::Major,
                                                            SwatwingVersion::Minor,
                                                            SwatwingVersion::Revision),
                                administrator, this))
{
    // The run gets its answer later, through reply, since show() returns before the user has
    // chosen.
    m_sync->setConsentAsker([this](ListServerSync::ConsentReply reply) {
        // The administrator's id shows only when the switch is the whole command line.
        const QString shown =
            m_window.commandLine().text() == SwatwingCommandLine::AdministratorSwitch
                ? UploadUserName::AdministratorId
                : UploadUserName::registeredName();
        // Read at each question, not once at construction, so that a host changed in between is
        // the one shown.
        const QString host = ListServerSettings::read(m_settingsFile, QString()).Host;
        // While the main window is hidden the dialog gets no parent and stands on its own.
        auto *dialog =
            new frmWarning(m_settingsFile, shown, host, m_window.isVisible() ? &m_window : nullptr);
        dialog->setWindowModality(Qt::ApplicationModal);
        // finished also comes when the dialog is closed or cancelled, so the run is not left
        // waiting.
        connect(dialog, &QDialog::finished, this,
                [dialog, reply] { reply(dialog->UploadConsent); });
        dialog->show();
    });

    // clicked comes from the user and not from setChecked(), so a tick set by the code below does
    // not ask for consent again.
    connect(m_window.chkDownload, &QCheckBox::clicked, this, &SyncPane::updateStart);
    connect(m_window.chkUpload, &QCheckBox::clicked, this, [this](bool ticked) {
        // The inner function may run after this click is over, once consent is settled: it sets
        // the box to the outcome and works out Start again. The call after it covers the time
        // until then.
        m_sync->chkUploadClick(ticked, [this](bool tick) {
            m_window.chkUpload->setChecked(tick);
            updateStart();
        });
        updateStart();
    });
    connect(m_window.cmdStart, &QPushButton::clicked, this, [this] {
        m_sync->cmdStartClick(m_window.chkUpload->isChecked(), m_window.chkDownload->isChecked());
    });
    connect(m_window.cmdCancel, &QPushButton::clicked, m_sync, &ListServerSync::cmdCancelClick);
    connect(m_window.cmdProxy, &QPushButton::clicked, this, &SyncPane::cmdProxyClick);
    connect(m_window.cmdUploadBP, &QPushButton::clicked, m_sync, &ListServerSync::cmdUploadBPClick);
    connect(m_window.mnuOpSync, &QAction::triggered, this, &SyncPane::mnuOpSyncClick);
    // The entry is found by its exact text, so renaming it in the menu would cut this link.
    for (QAction *entry : m_window.mnuOpBL->actions()) {
        if (entry->text() == QLatin1String("Synchronize..."))
            connect(entry, &QAction::triggered, this, &SyncPane::mnuOpSyncClick);
    }

    // The casts give the braces one element type. picSync is watched too, so that crossing the
    // ground around the boxes greys both descriptions.
    for (QWidget *hovered : {m_window.picSync, static_cast<QWidget *>(m_window.chkUpload),
                             static_cast<QWidget *>(m_window.chkDownload)})
        hovered->installEventFilter(this);

    connect(m_sync, &ListServerSync::actionChanged, this, [this](const QString &text) {
        m_window.lblAction->setText(text);
        // Without this a text longer than the last one would be cut off at the old width.
        m_window.lblAction->adjustSize();
    });
    connect(m_sync, &ListServerSync::countersChanged, this, &SyncPane::showCounters);
    connect(m_sync, &ListServerSync::runningChanged, this, &SyncPane::runningChanged);
    connect(m_sync, &ListServerSync::cancelEnabledChanged, m_window.cmdCancel,
            &QWidget::setEnabled);
    connect(m_sync, &ListServerSync::downloadDone, this,
            [this] { m_window.chkDownload->setChecked(false); });
}

bool SyncPane::running() const
{
    return m_sync->SyncRunning;
}

void SyncPane::updateStart()
{
    m_window.cmdStart->setEnabled(
        !running() && (m_window.chkUpload->isChecked() || m_window.chkDownload->isChecked()));
}

void SyncPane::runningChanged(bool running)
{
    // The tabs are locked during a run, so the user stays on this pane. When the run ends Start is
    // left alone here; updateStart() decides at the next click on a box.
    m_window.lvTitles->setVisible(!running);
    m_window.tsPanels->setEnabled(!running);
    if (running)
        m_window.cmdStart->setEnabled(false);
}

void SyncPane::showCounters()
{
    m_window.lblDownloaded->setText(m_sync->downloadedText());
    m_window.lblAdded->setText(m_sync->addedText());
    m_window.lblSkipped->setText(m_sync->skippedText());
    for (QLabel *label : {m_window.lblDownloaded, m_window.lblAdded, m_window.lblSkipped})
        label->adjustSize();
}

void SyncPane::mnuOpSyncClick()
{
    m_engine.SaveListFile(m_engine.BlackListFile);
    m_window.mnuOpOpenClick();
    // The tab is asked for by name and not by a fixed number.
    m_window.tsPanels->setCurrentIndex(m_window.tabIndex(QStringLiteral("tsSync")));
    m_engine.CheckPending = true;
}

void SyncPane::DimSyncLabels()
{
    for (QLabel *label : {m_window.lblUploadDesc, m_window.lblDownloadDesc}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(128, 128, 128));
        label->setPalette(palette);
    }
}

bool SyncPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        // Greying both first means that nothing has to be remembered: going from one box to the
        // other leaves one black label, and leaving the boxes leaves none.
        DimSyncLabels();
        QLabel *described = watched == m_window.chkUpload     ? m_window.lblUploadDesc
                            : watched == m_window.chkDownload ? m_window.lblDownloadDesc
                                                              : nullptr;
        if (described && event->type() == QEvent::Enter) {
            QPalette palette = described->palette();
            palette.setColor(QPalette::WindowText, Qt::black);
            described->setPalette(palette);
        }
    }
    // The base class answers false, so the widget still gets the event.
    return QObject::eventFilter(watched, event);
}

void SyncPane::cmdProxyClick()
{
    auto *dialog = new frmProxy(m_settingsFile, &m_window);
    dialog->setWindowModality(Qt::ApplicationModal);
    // show() returns at once: the modality blocks the other windows while timers and network
    // traffic go on.
    dialog->show();
}
