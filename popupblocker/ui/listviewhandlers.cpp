/*
 * Turns mouse, key and drop events on the main window's four lists, and the menu's actions, into
 * calls on the list commands. Events arrive through eventFilter(): mouse and drop events come from
 * a list's viewport, the Delete key from the view itself. The handlers work out the list and the
 * rows, pass plain row numbers on and let m_commands act on them; where a command gives back a
 * row, selectRow() moves the selection there. Row -1 stands for no row.
 */
#include "listviewhandlers.h"

#include "frmaddpopup.h"
#include "frmmain.h"
#include "popupengine.h"

#include <QAction>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

namespace {

// Sorted upwards, because the selection model gives its rows in no promised order; firstSelected()
// relies on this to return the topmost one. With rows 7 and 2 selected the result is 2, 7.
QList<qsizetype> selectedRows(const QTableView *list)
{
    QList<qsizetype> rows;
    for (const QModelIndex &index : list->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

qsizetype currentRow(const QTableView *list)
{
    const QModelIndex current = list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

qsizetype firstSelected(const QTableView *list)
{
    const QList<qsizetype> rows = selectedRows(list);
    return rows.isEmpty() ? -1 : rows.first();
}

} // namespace

// The window is this object's parent and owns it. Its lists, menu entries and Clear button must
// exist before this runs, since they are used here at once.
ListViewHandlers::ListViewHandlers(frmMain &window, PopupEngine &engine)
    : QObject(&window), m_window(window), m_engine(engine), m_commands(engine)
{
    for (QTableView *list : {window.lvTitles, window.lvExclude, window.lvLog, window.lvMonitor}) {
        // Qt delivers a scroll area's mouse and drop events to its viewport, so the filter sits
        // there; key presses go to the view and need the second filter below.
        list->viewport()->installEventFilter(this);
        // The right button's press pops the menu up; no second menu on its release.
        list->viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    }
    // Only these two lists react to Delete here. ListKeyDown() counts on that, as it takes a list
    // other than lvTitles for the exclusion list.
    for (QTableView *list : {window.lvTitles, window.lvExclude})
        list->installEventFilter(this);
    window.lvExclude->setSelectionMode(QAbstractItemView::ExtendedSelection);
    window.lvLog->setSelectionMode(QAbstractItemView::SingleSelection);
    window.lvTitles->viewport()->setAcceptDrops(true);

    QHeaderView *header = window.lvLog->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, &ListViewHandlers::sortLog);
    connect(window.cmdClear, &QPushButton::clicked, this, [this] {
        m_commands.clearLog();
        m_window.lvLog->setFocus();
    });

    connect(window.mnuItmAdd, &QAction::triggered, this, &ListViewHandlers::mnuItmAddClick);
    connect(window.mnuItmBanIt, &QAction::triggered, this, &ListViewHandlers::mnuItmBanItClick);
    connect(window.mnuItmEdit, &QAction::triggered, this, &ListViewHandlers::mnuItmEditClick);
    connect(window.mnuItmExclude, &QAction::triggered, this, &ListViewHandlers::mnuItmExcludeClick);
    connect(window.mnuItmRemove, &QAction::triggered, this, &ListViewHandlers::mnuItmRemoveClick);
    connect(window.mnuItmFind, &QAction::triggered, this, &ListViewHandlers::mnuItmFindClick);
}

ListCommands::Target ListViewHandlers::tabTarget() const
{
    return ListCommands::targetOfTab(m_window.selectedTabKey());
}

// Null for Target::None, so callers test the result before using it.
QTableView *ListViewHandlers::viewOf(ListCommands::Target target) const
{
    switch (target) {
    case ListCommands::Target::BlackList:
        return m_window.lvTitles;
    case ListCommands::Target::ExclusionList:
        return m_window.lvExclude;
    case ListCommands::Target::Log:
        return m_window.lvLog;
    case ListCommands::Target::None:
        break;
    }
    return nullptr;
}

void ListViewHandlers::selectRow(QTableView *list, qsizetype row)
{
    const QModelIndex index = list->model()->index(int(row), 0);
    // Replaces the selection with the whole row and makes it the current one as well, so
    // currentRow() and firstSelected() then agree.
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    list->scrollTo(index);
}

// ---- Events

bool ListViewHandlers::eventFilter(QObject *watched, QEvent *event)
{
    QTableView *viewed = nullptr;
    for (QTableView *list :
         {m_window.lvTitles, m_window.lvExclude, m_window.lvLog, m_window.lvMonitor}) {
        if (watched == list->viewport())
            viewed = list;
    }
    // Not a viewport, so the event comes from one of the two views filtered for Delete, and the
    // cast to QTableView holds. Returning true keeps the view from handling the key a second time.
    if (!viewed) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            ListKeyDown(static_cast<QTableView *>(watched), Qt::Key_Delete);
            return true;
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::RightButton)
            return false; // the view selects as usual
        ListMouseDown(viewed, mouse->button(), mouse->position().toPoint(),
                      mouse->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseButtonDblClick:
        if (viewed == m_window.lvMonitor) {
            m_commands.addDetected(firstSelected(viewed));
            return true;
        }
        return false;
    // Enter and move have to be accepted too, or Qt would not deliver the drop. The text is taken
    // only at the drop itself.
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        if (viewed != m_window.lvTitles)
            return false;
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData()->hasText()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            m_commands.dropText(drop->mimeData()->text());
        return true;
    }
    default:
        return false;
    }
}

void ListViewHandlers::ListMouseDown(QTableView *list, Qt::MouseButton button, QPoint pos,
                                     QPoint globalPos)
{
    // The detected list keeps its selection; on the others the entry under the pointer is
    // selected unless it is part of the selection already (the menu acts on all of it).
    const QModelIndex under = list->indexAt(pos);
    if (list != m_window.lvMonitor && under.isValid() &&
        !list->selectionModel()->isRowSelected(under.row(), QModelIndex()))
        selectRow(list, under.row());
    if (button != Qt::RightButton)
        return;
    setMenuStates(list);
    m_window.mnuItm->popup(globalPos);
}

// Each character stands for one entry, in the order of the array below, and a 1 enables it. For
// lvLog, 111000 leaves Add, Ban it! and Exclude enabled and greys Edit, Remove and Find. A list
// that is none of the four disables all six.
void ListViewHandlers::setMenuStates(QTableView *list)
{
    // Add, Ban it!, Exclude, Edit, Remove, Find.
    const char *states = "000000";
    if (list == m_window.lvTitles)
        states = "011111";
    else if (list == m_window.lvExclude)
        states = "100111";
    else if (list == m_window.lvLog)
        states = "111000";
    else if (list == m_window.lvMonitor)
        states = "100000";
    QAction *const entries[] = {m_window.mnuItmAdd,  m_window.mnuItmBanIt,  m_window.mnuItmExclude,
                                m_window.mnuItmEdit, m_window.mnuItmRemove, m_window.mnuItmFind};
    for (int i = 0; i < 6; ++i)
        entries[i]->setEnabled(states[i] == '1');
}

void ListViewHandlers::ListKeyDown(QTableView *list, int key)
{
    if (key != Qt::Key_Delete)
        return;
    const ListCommands::Target target = list == m_window.lvTitles
                                            ? ListCommands::Target::BlackList
                                            : ListCommands::Target::ExclusionList;
    // Both row arguments are read before the command removes anything, while the row it returns is
    // used on the list as it stands after the call.
    const qsizetype next = m_commands.deleteKey(target, currentRow(list), selectedRows(list));
    // With no entry to select, none stays marked: the view would move its current mark to a
    // neighbour of the removed entries.
    if (next >= 0)
        selectRow(list, next);
    else
        list->selectionModel()->clear();
}

void ListViewHandlers::sortLog(int column)
{
    PopupLog &log = m_engine.log();
    // sortBy() runs first, as the header's arrow takes its direction from the log's state after
    // the sort.
    log.sortBy(column);
    QHeaderView *header = m_window.lvLog->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, log.descending() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// ---- PopUp menu

void ListViewHandlers::mnuItmAddClick()
{
    // One add dialog at a time: a second call brings the open one forward and does not pause the
    // checks again. The QPointer is null once the closed dialog has deleted itself, which lets the
    // next call make a new one.
    if (m_addDialog) {
        m_addDialog->raise();
        m_addDialog->activateWindow();
        return;
    }
    m_engine.pauseChecks();
    const QString key = m_window.selectedTabKey();
    QString title;
    if (key == QLatin1String("tsPopUps")) {
        // The view's row is checked against the engine's count before it is used; without a usable
        // row the title stays empty.
        const qsizetype row = firstSelected(m_window.lvMonitor);
        if (row >= 0 && row < m_engine.detected().count())
            title = m_engine.detected().at(row).text;
    } else if (key == QLatin1String("tsLog")) {
        const qsizetype row = firstSelected(m_window.lvLog);
        if (row >= 0 && row < m_engine.log().count())
            title = m_engine.log().at(row).title;
    }
    const bool toBlackList = key == QLatin1String("tsPopUps") || key == QLatin1String("tsLog");
    m_addDialog =
        new frmAddPopUp(m_commands, title, toBlackList, m_window.isVisible() ? &m_window : nullptr);
    m_addDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_addDialog->setWindowModality(Qt::ApplicationModal);
    connect(m_addDialog, &QDialog::finished, this, [this] { m_commands.addFinished(); });
    m_addDialog->show();
}

// The black list goes by its current row, the log by its topmost selected one; for other tabs the
// command gets -1.
void ListViewHandlers::mnuItmBanItClick()
{
    const ListCommands::Target target = tabTarget();
    if (target == ListCommands::Target::BlackList)
        m_commands.banIt(target, currentRow(m_window.lvTitles));
    else if (target == ListCommands::Target::Log)
        m_commands.banIt(target, firstSelected(m_window.lvLog));
    else
        m_commands.banIt(target, -1);
}

void ListViewHandlers::mnuItmEditClick()
{
    // The list with the focus, not the tab's.
    const QWidget *focused = m_window.focusWidget();
    if (focused == m_window.lvTitles)
        m_commands.edit(ListCommands::Target::BlackList, currentRow(m_window.lvTitles));
    else if (focused == m_window.lvExclude)
        m_commands.edit(ListCommands::Target::ExclusionList, currentRow(m_window.lvExclude));
    else
        m_commands.edit(ListCommands::Target::None, -1);
}

void ListViewHandlers::mnuItmExcludeClick()
{
    const ListCommands::Target target = tabTarget();
    const QTableView *list = viewOf(target);
    m_commands.exclude(target, list ? selectedRows(list) : QList<qsizetype>());
}

void ListViewHandlers::mnuItmRemoveClick()
{
    const ListCommands::Target target = tabTarget();
    const QTableView *list = viewOf(target);
    // The log is refused here as well, although setMenuStates() already greys Remove for it,
    // because the action can be triggered without that right-click.
    if (list && target != ListCommands::Target::Log)
        m_commands.remove(target, selectedRows(list));
}

void ListViewHandlers::mnuItmFindClick()
{
    const ListCommands::Target target = tabTarget();
    QTableView *list = viewOf(target);
    if (!list || target == ListCommands::Target::Log)
        return;
    // The callback holds guarded pointers, so a result that comes after the view or this object is
    // destroyed does nothing.
    QPointer<QTableView> view(list);
    QPointer<ListViewHandlers> self(this);
    m_commands.find(target, currentRow(list), [self, view](qsizetype hit) {
        if (!self || !view)
            return;
        // A hit becomes the selection, while a negative result leaves the selection alone and just
        // gives the list the focus.
        if (hit >= 0)
            self->selectRow(view, hit);
        else
            view->setFocus();
    });
}
