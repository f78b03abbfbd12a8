/*
 * Ties the uploads screen's buttons, limit boxes, check box and menu to the upload manager. The
 * constructor makes all connections and hands the screen menus a callback that prepares the menu
 * whenever it is asked for. A changed limit goes both to the global settings and to the running
 * manager, so the two stay equal. Menu clicks arrive by index in mnuUploads_Click(), whose cases
 * follow the order of the captions in createMenu().
 */
#include "uploadscreencontrols.h"

#include "cappednumberbox.h"
#include "cnetworkengine.h"
#include "cuploadmanager.h"
#include "frm_main.h"
#include "frmstatus.h"
#include "globals.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "ownwebpage.h"
#include "screenmenus.h"
#include "skinbutton.h"
#include "uploadlogtools.h"
#include "urlopener.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

constexpr qint64 MaximumUploads = 1000;
// KB a second, or kilobits while speeds show in bits.
constexpr qint64 MaximumSpeed = 2000000000;
// The items shown only while the list holds rows.
constexpr int ListItems = 10;

QLineEdit &box(const frm_Main &window, const char *name)
{
    // The window must already hold a line edit of this name, as the pointer is dereferenced at
    // once; the controls are therefore built after the window's widgets.
    return *window.findChild<QLineEdit *>(QLatin1String(name));
}

} // namespace

qint64 UploadScreenControls::bitsToBytes(qint64 bits)
{
    // 12 bits are 1 rest 4: the half goes up from the odd 1 to 2. 20 bits are 2 rest 4: the half
    // stays at the even 2. 13 bits are 1 rest 5, more than a half, and give 2.
    const qint64 whole = bits / 8;
    const qint64 rest = bits % 8;
    if (rest > 4 || (rest == 4 && whole % 2 != 0))
        return whole + 1;
    return whole;
}

UploadScreenControls::UploadScreenControls(frm_Main &window) : QObject(&window), m_window(window)
{
    cUploadManager &uploads = window.engine().uploads();
    connect(&window.skinButton(SkinSheet::Uploads0), &SkinButton::clicked, &uploads,
            &cUploadManager::AbortSelectedUploads);
    connect(&window.skinButton(SkinSheet::Uploads1), &SkinButton::clicked, &uploads,
            &cUploadManager::ClearCompletedUploads);
    connect(&window.cmdArray(2), &QPushButton::clicked, this, [this, &uploads] {
        // The click counts only while the uploads screen is the current one; on another screen
        // this handler does nothing.
        if (m_window.CurrentScreen() == frm_Main::UploadScreen)
            uploads.AbortSelectedUploads();
    });
    connect(&window.cmdArray(3), &QPushButton::clicked, this, [this, &uploads] {
        if (m_window.CurrentScreen() == frm_Main::UploadScreen)
            uploads.ClearCompletedUploads();
    });

    new CappedNumberBox(box(window, "txt_MaxUL"), MaximumUploads, [&uploads](qint64 value) {
        globals().MaximumTotalUploads = qint32(value);
        uploads.setMaximumUploadsTotal(qint32(value));
    });
    new CappedNumberBox(box(window, "txt_MaxUL_Person"), MaximumUploads, [&uploads](qint64 value) {
        globals().MaximumPerHostUploads = qint32(value);
        uploads.setMaximumUploadsPerHost(qint32(value));
    });
    new CappedNumberBox(box(window, "txt_MaxUploadSpeed"), MaximumSpeed, [&uploads](qint64 value) {
        // With speeds shown in bits, 80 in the box becomes a limit of 10; otherwise the number is
        // taken as typed.
        const qint64 bytes = globals().SpeedFormat == 1 ? bitsToBytes(value) : value;
        // The box's maximum of 2000000000 lies below 2147483647, so a value up to it fits the
        // qint32, divided or not.
        globals().MaximumUploadSpeed = qint32(bytes);
        uploads.setMaximumUploadSpeed(qint32(bytes));
    });
    connect(window.findChild<QCheckBox *>(QStringLiteral("chkAutoClearUploads")),
            &QCheckBox::toggled, &uploads, [&uploads](bool on) {
                globals().ClearCompletedUploads = on;
                uploads.setAutoClearComplete(on);
            });

    // "Connection Info", the double-click and Enter on an upload.
    connect(&uploads, &cUploadManager::showTransferHistory, this, [this](const QString &info) {
        frmStatus &status = m_window.frm_Status();
        status.ShowTransferHistory(info);
        status.present();
    });

    // The menu must exist before the callback below is registered, because prepareMenu() walks
    // through its items.
    createMenu();
    window.screenMenus().setMenu(frm_Main::UploadScreen, [this]() -> QMenu * {
        prepareMenu();
        return m_menu;
    });
}

void UploadScreenControls::createMenu()
{
    m_menu = new QMenu(QStringLiteral("Uploads"), &m_window);
    m_menu->setObjectName(QStringLiteral("mnuUploadsPop"));
    // The position of a caption is the item's index, separators included. Moving one means
    // changing the cases in mnuUploads_Click() and perhaps ListItems; the number of captions must
    // equal the size of m_items, which bounds the loop.
    const char *captions[] = {"&Abort Selected",
                              "-",
                              "&Clear Selected",
                              "Clear &Inactive",
                              "-",
                              "&Block Selected IPs",
                              "Connection &Info",
                              "&Open Selected Files",
                              "-",
                              "View Selected &Website",
                              "View &My Website",
                              "-",
                              "Analyze Logfile",
                              "View Logfile Analysis"};
    for (int i = 0; i < int(m_items.size()); ++i) {
        const QString caption = QString::fromLatin1(captions[i]);
        QAction *item =
            caption == QLatin1String("-") ? m_menu->addSeparator() : m_menu->addAction(caption);
        item->setObjectName(QStringLiteral("mnuUploads(%1)").arg(i));
        // Separators are connected as well; their indexes 1, 4, 8 and 11 have no case in
        // mnuUploads_Click() and end in its default.
        connect(item, &QAction::triggered, this, [this, i] { mnuUploads_Click(i); });
        m_items.at(size_t(i)) = item;
    }
}

QAction *UploadScreenControls::mnuUploads(int index) const
{
    // An index outside the items gives null.
    return index >= 0 && index < int(m_items.size()) ? m_items.at(size_t(index)) : nullptr;
}

void UploadScreenControls::prepareMenu()
{
    // No list shown counts as an empty one.
    const ListModel *shown = m_window.vlv().shownList();
    const bool rows = shown && shown->GetItemCount() != 0;
    // Indexes 0 to 9 need rows to work on. Items 10 to 13, the own web page and the log tools, are
    // not touched and stay visible.
    for (int i = 0; i < ListItems; ++i)
        m_items.at(size_t(i))->setVisible(rows);
}

void UploadScreenControls::mnuUploads_Click(int index)
{
    cUploadManager &uploads = m_window.engine().uploads();
    const QString &folder = globals().ProgramFolder;
    switch (index) {
    case 0:
        uploads.AbortSelectedUploads();
        break;
    case 2:
        uploads.RemoveSelectedUploads();
        break;
    case 3:
        uploads.ClearCompletedUploads();
        break;
    case 5:
        uploads.IgnoreSelected();
        break;
    case 6:
        // The manager answers with showTransferHistory, which the constructor connects to the
        // status dialog.
        uploads.GetSelectedUploadInfo();
        break;
    case 7:
        uploads.OpenSelected();
        break;
    case 9:
        uploads.ViewWebsite();
        break;
    case 10:
        UrlOpener::open(OwnWebPage::address(m_window.engine().pool()));
        break;
    case 12:
        UploadLogTools::analyze(folder);
        break;
    case 13:
        UploadLogTools::viewAnalysis(folder);
        break;
    default:
        break;
    }
}
