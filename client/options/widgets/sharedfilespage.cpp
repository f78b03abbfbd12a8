/*
 * Links the shared-files controls to the engine's library, which holds the lists and flags itself.
 * Clicks and toggles change the library, and showState copies its lists, scan text and enabled
 * states back into the widgets. Code that needs the library asks library() for it anew, so the
 * page also works while there is none, and the first call that finds one subscribes to its change
 * signal.
 */
#include "sharedfilespage.h"

#include "clibrary.h"
#include "cnetworkengine.h"
#include "globals.h"
#include "optionscontrols.h"
#include "sharedlists.h"
#include "showentries.h"
#include "uploadlogtools.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

SharedFilesPage::SharedFilesPage(const OptionsControls &controls, cNetworkEngine &engine,
                                 QWidget *parent)
    : QObject(parent), m_c(controls), m_engine(engine)
{
    // The parent must not be null: it is dereferenced here, although QObject itself would accept
    // null.
    parent->installEventFilter(this);
    connect(m_c.cmd_Add_Share_Folder, &QPushButton::clicked, this, [this] {
        if (cLibrary *shared = library())
            SharedLists::pickFolder(*shared, [self = QPointer(this)] {
                // The page can be gone by the time the picker reports back; the QPointer is then
                // null and the refresh is skipped.
                if (self)
                    self->showState();
            });
    });
    connect(m_c.cmdRemoveSharedDirectory, &QPushButton::clicked, this,
            [this] { removeSelected(m_c.lstShare, true); });
    connect(m_c.cmdAddExt, &QPushButton::clicked, this, [this] {
        cLibrary *shared = library();
        if (shared && SharedLists::addExtension(*shared, m_c.txt_Ext->text()))
            showState();
    });
    connect(m_c.cmdRemoveExt, &QPushButton::clicked, this,
            [this] { removeSelected(m_c.lstExt, false); });
    connect(m_c.cmd_Rescan, &QPushButton::clicked, this, &SharedFilesPage::RescanFiles);
    connect(m_c.chk_Scan_All, &QCheckBox::toggled, this, [this](bool on) {
        if (cLibrary *shared = library())
            shared->ScanAllChecked = on;
    });
    connect(m_c.chkMonitorFiles, &QCheckBox::toggled, this, [this](bool on) {
        if (cLibrary *shared = library())
            shared->MonitorFilesChecked = on;
    });
    connect(m_c.cmdLog[0], &QPushButton::clicked, this,
            [] { UploadLogTools::resetLog(globals().ProgramFolder); });
    connect(m_c.cmdLog[1], &QPushButton::clicked, this,
            [] { UploadLogTools::analyze(globals().ProgramFolder); });
    connect(m_c.cmdLog[2], &QPushButton::clicked, this,
            [] { UploadLogTools::viewAnalysis(globals().ProgramFolder); });
    FillSharedDirs();
}

bool SharedFilesPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        showState();
    return QObject::eventFilter(watched, event);
}

cLibrary *SharedFilesPage::library()
{
    cLibrary *shared = m_engine.library();
    // Comparing with m_followed keeps displayChanged from being connected twice to one library. As
    // a QPointer it turns null when that library is destroyed, so a later one is connected even at
    // the same address.
    if (shared && shared != m_followed) {
        m_followed = shared;
        connect(shared, &cLibrary::displayChanged, this, &SharedFilesPage::showState);
    }
    return shared;
}

void SharedFilesPage::FillSharedDirs()
{
    showState();
}

void SharedFilesPage::showState()
{
    const cLibrary *shared = library();
    // Without a library server there is nothing to share.
    for (QWidget *control :
         {static_cast<QWidget *>(m_c.cmd_Add_Share_Folder), static_cast<QWidget *>(m_c.lstShare),
          static_cast<QWidget *>(m_c.lstExt), static_cast<QWidget *>(m_c.cmdAddExt),
          static_cast<QWidget *>(m_c.cmdRemoveExt),
          static_cast<QWidget *>(m_c.cmdRemoveSharedDirectory)})
        control->setEnabled(shared != nullptr);
    if (!shared) {
        m_c.cmd_Rescan->setEnabled(false);
        return;
    }
    showEntries(m_c.lstShare, shared->lstShare);
    showEntries(m_c.lstExt, shared->lstExt);
    m_c.lbl_Files_Scanned->setText(shared->FilesScannedText);
    m_c.cmd_Rescan->setEnabled(shared->RescanEnabled);
    m_c.txt_Ext->setEnabled(shared->ExtensionBoxEnabled);
}

void SharedFilesPage::removeSelected(QListWidget *list, bool folders)
{
    cLibrary *shared = library();
    // The current item need not be selected, so both are checked; -1 means nothing to remove. The
    // row doubles as the index into the library's list, because showEntries adds the entries in
    // that order.
    const int row =
        list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : -1;
    if (!shared || row < 0)
        return;
    SharedLists::removeRow(folders ? shared->lstShare : shared->lstExt, row);
    // After row 2 of three is removed, showEntries picks row min(2, 1) = 1.
    showState();
}

void SharedFilesPage::RescanFiles()
{
    cLibrary *shared = library();
    if (!shared)
        return;
    // The toggle handlers drop a change made while there is no library, so both flags are copied
    // again before the scan starts.
    shared->ScanAllChecked = m_c.chk_Scan_All->isChecked();
    shared->MonitorFilesChecked = m_c.chkMonitorFiles->isChecked();
    shared->RescanFiles();
}
