#include "blacklistfilecommands.h"

#include "filefailure.h"
#include "heldfolder.h"
#include "keptpath.h"
#include "listfiles.h"
#include "popupengine.h"
#include "prompt.h"
#include "readchosenfile.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

const QString BlackListFileCommands::BlackListName = QStringLiteral("popups.ini");
const QString BlackListFileCommands::ExclusionsName = QStringLiteral("expopups.ini");
const QString BlackListFileCommands::Filter = QStringLiteral("Black List (*.ini)");

namespace {

constexpr char ConfirmTitle[] = "Confirm Overwrite";

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// A save the command could not make, as its Error box lists it: by its folder too, since the
// data folder's files and a copy's have the same names. Nothing for one that went.
void noteFailure(QStringList &failures, const QString &path, const FileSave &save)
{
    if (!save.saved())
        failures.append(FileFailure::pathText(path, save.failure));
}

} // namespace

BlackListFileCommands::BlackListFileCommands(PopupEngine &engine, QObject *parent)
    : QObject(parent), m_engine(engine)
{
}

// ---- Load

void BlackListFileCommands::load()
{
    QPointer<BlackListFileCommands> self(this);
    Prompt::ask({QString::fromLatin1(ConfirmTitle),
                 QStringLiteral("Loading a Black List will overwrite your current list of "
                                "popups.\r\nAre you sure you want to continue?"),
                 Prompt::Buttons::YesNo, Prompt::Icon::Question},
                [self](Prompt::Answer answer) {
                    if (!self)
                        return;
                    if (answer != Prompt::Answer::Yes) {
                        self->m_engine.CheckPending = true;
                        return;
                    }
                    Prompt::PathQuestion question;
                    question.title = QStringLiteral("Load Black List");
                    question.filters = {Filter};
                    Prompt::choosePath(question, [self](const std::optional<QString> &path) {
                        if (self && path)
                            self->loadFrom(folderOf(*path));
                    });
                });
}

void BlackListFileCommands::loadFrom(const QString &folder)
{
    // Both files are read before either is replaced: a folder without the pair changes
    // nothing. They are the user's choice, read as the user may read them.
    const QDir from(folder);
    const FileRead black = readChosenFile(from.filePath(BlackListName));
    const FileRead excluded = readChosenFile(from.filePath(ExclusionsName));
    if (!black.read() || !excluded.read()) {
        QStringList unread;
        for (const auto &[file, name] :
             {std::pair(&black, BlackListName), std::pair(&excluded, ExclusionsName)}) {
            if (!file->read())
                unread.append(FileFailure::pathText(from.filePath(name), file->failure()));
        }
        Prompt::ask({QStringLiteral("Load Black List"),
                     QStringLiteral("The Black List was not loaded:\n") + unread.join(u'\n'),
                     Prompt::Buttons::Ok, Prompt::Icon::Warning});
        return;
    }
    QStringList failures;
    const FileSave blackSave = ListFiles::writeAll(m_engine.BlackListFile, black.bytes);
    noteFailure(failures, m_engine.BlackListFile, blackSave);
    noteFailure(failures, m_engine.exclusionFile(),
                ListFiles::writeAll(m_engine.exclusionFile(), excluded.bytes));
    // In use from the bytes read, never from the files written: after a failed write the
    // older file would come back. Such a list is saved later, as a Merge's is.
    ListFiles::ReadNotes blackNotes;
    ListFiles::ReadNotes excludedNotes;
    m_engine.replaceLists(ListFiles::checkedEntries(black.bytes, &blackNotes),
                          ListFiles::checkedEntries(excluded.bytes, &excludedNotes));
    m_engine.BlackListChanged = !blackSave.saved();
    PopupEngine::reportLongLines(from.filePath(BlackListName), blackNotes.tooLong);
    PopupEngine::reportLongLines(from.filePath(ExclusionsName), excludedNotes.tooLong);
    FileFailure::tell(failures);
    m_engine.CheckPending = true;
}

// ---- Merge

void BlackListFileCommands::merge()
{
    Prompt::PathQuestion question;
    question.title = QStringLiteral("Merge Black List");
    question.filters = {Filter};
    QPointer<BlackListFileCommands> self(this);
    Prompt::choosePath(question, [self](const std::optional<QString> &path) {
        if (self && path)
            self->mergeFrom(*path);
    });
}

void BlackListFileCommands::mergeFrom(const QString &file)
{
    // A file that cannot be read merges nothing, without a word.
    const FileRead read = readChosenFile(file);
    if (!read.read())
        return;
    // Lines are read as the loader reads them.
    ListFiles::ReadNotes notes;
    for (const TitleEntry &entry : ListFiles::checkedEntries(read.bytes, &notes))
        m_engine.AddToBlackList(TitleList::cleanTitle(entry.text), entry.checked, false);
    PopupEngine::reportLongLines(file, notes.tooLong);
    m_engine.UpdateListCount();
    m_engine.BlackListChanged = true;
    QStringList failures;
    noteFailure(failures, m_engine.BlackListFile, m_engine.SaveListFile(m_engine.BlackListFile));
    m_engine.CheckPending = true;
    FileFailure::tell(failures);
}

// ---- Save As

void BlackListFileCommands::saveAs()
{
    Prompt::PathQuestion question;
    question.kind = Prompt::PathQuestion::Kind::SaveFile;
    question.title = QStringLiteral("Save Black List As");
    question.filters = {Filter};
    question.fileName = BlackListName;
    QPointer<BlackListFileCommands> self(this);
    Prompt::choosePath(question, [self](const std::optional<QString> &path) {
        if (self && path)
            self->confirmSaveTo(folderOf(*path));
    });
}

// The file dialog asks only about the name typed; a saved pair under the fixed names in
// another folder is replaced only when the user says so.
void BlackListFileCommands::confirmSaveTo(const QString &folder)
{
    const QDir to(folder);
    if (isOwnFolder(folder) || (!to.exists(BlackListName) && !to.exists(ExclusionsName))) {
        saveTo(folder);
        return;
    }
    QPointer<BlackListFileCommands> self(this);
    Prompt::ask({QString::fromLatin1(ConfirmTitle),
                 QStringLiteral("The folder ") + QDir::toNativeSeparators(folder) +
                     QStringLiteral(" already holds a saved Black List.\r\nDo you want to "
                                    "replace it?"),
                 Prompt::Buttons::YesNo, Prompt::Icon::Question},
                [self, folder](Prompt::Answer answer) {
                    if (self && answer == Prompt::Answer::Yes)
                        self->saveTo(folder);
                });
}

void BlackListFileCommands::saveTo(const QString &folder)
{
    // The data folder's pair is saved as well: Save As into that folder needs nothing more.
    m_engine.BlackListChanged = true;
    QStringList failures;
    noteFailure(failures, m_engine.BlackListFile, m_engine.SaveListFile(m_engine.BlackListFile));
    noteFailure(failures, m_engine.exclusionFile(),
                m_engine.SaveListFile(m_engine.exclusionFile()));
    const bool own = isOwnFolder(folder);
    const QDir to(folder);
    for (const auto &[source, name] : {std::pair(m_engine.BlackListFile, BlackListName),
                                       std::pair(m_engine.exclusionFile(), ExclusionsName)}) {
        // A list that stands for a file it could not read is neither saved over that file nor
        // copied: the box says so, into the data folder too.
        if (const QString unread = m_engine.readFailure(source); !unread.isEmpty()) {
            failures.append(
                FileFailure::pathText(source, QStringLiteral("cannot read it: ") + unread));
            continue;
        }
        // The copy holds the lists in use, also when that save failed and left older files.
        if (!own)
            noteFailure(failures, to.filePath(name), m_engine.writeList(source, to.filePath(name)));
    }
    FileFailure::tell(failures);
}

bool BlackListFileCommands::isOwnFolder(const QString &folder) const
{
    // The data folder as the run holds it, wherever it is now.
    return QFileInfo(folder).canonicalFilePath() ==
           QFileInfo(HeldFolder::reachablePath(folderOf(m_engine.BlackListFile)))
               .canonicalFilePath();
}

// ---- Wipe

void BlackListFileCommands::wipe()
{
    QPointer<BlackListFileCommands> self(this);
    Prompt::ask({QString::fromLatin1(ConfirmTitle),
                 QStringLiteral("Wiping a Black List will delete your current list of "
                                "popups.\r\nAre you sure you want to continue?"),
                 Prompt::Buttons::YesNo, Prompt::Icon::Question},
                [self](Prompt::Answer answer) {
                    if (!self || answer != Prompt::Answer::Yes)
                        return;
                    PopupEngine &engine = self->m_engine;
                    engine.clearTitles(engine.blackList());
                    KeptPath::remove(engine.BlackListFile);
                    engine.BlackListChanged = false;
                    engine.UpdateListCount();
                });
}
