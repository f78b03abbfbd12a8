#include "blacklistfilecommands.h"

#include "filefailure.h"
#include "listfiles.h"
#include "popupengine.h"
#include "prompt.h"
#include "readwholefile.h"

#include <QDir>
#include <QFile>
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

// A save the command could not make, as its Error box lists it; nothing for one that went.
void noteFailure(QStringList &failures, const QString &path, const FileSave &save)
{
    if (!save.saved())
        failures.append(FileFailure::text(path, save.failure));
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
    // nothing.
    const QDir from(folder);
    const FileRead black = readWholeFile(from.filePath(BlackListName));
    const FileRead excluded = readWholeFile(from.filePath(ExclusionsName));
    if (!black.read() || !excluded.read()) {
        const QString missing = from.filePath(black.read() ? ExclusionsName : BlackListName);
        Prompt::ask({QStringLiteral("Load Black List"),
                     QStringLiteral("The Black List was not loaded: ") + missing +
                         QStringLiteral(" is missing or cannot be read."),
                     Prompt::Buttons::Ok, Prompt::Icon::Warning});
        return;
    }
    QStringList failures;
    noteFailure(failures, m_engine.BlackListFile,
                ListFiles::writeAll(m_engine.BlackListFile, black.bytes));
    noteFailure(failures, m_engine.exclusionFile(),
                ListFiles::writeAll(m_engine.exclusionFile(), excluded.bytes));
    // Loaded from what the files now hold, so memory and files agree even after a failed
    // write.
    m_engine.LoadBlackList();
    m_engine.LoadExclusions();
    m_engine.BlackListChanged = false;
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
    if (!QFileInfo(file).isReadable())
        return;
    // Lines are read as the loader reads them.
    ListFiles::ReadNotes notes;
    for (const TitleEntry &entry : ListFiles::readChecked(file, &notes))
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
    const bool own = QFileInfo(folder).canonicalFilePath() ==
                     QFileInfo(folderOf(m_engine.BlackListFile)).canonicalFilePath();
    if (own || (!to.exists(BlackListName) && !to.exists(ExclusionsName))) {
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
    // Written first, so the copy holds the lists as they are now.
    m_engine.BlackListChanged = true;
    QStringList failures;
    noteFailure(failures, m_engine.BlackListFile, m_engine.SaveListFile(m_engine.BlackListFile));
    noteFailure(failures, m_engine.exclusionFile(),
                m_engine.SaveListFile(m_engine.exclusionFile()));
    const QDir to(folder);
    for (const auto &[source, name] : {std::pair(m_engine.BlackListFile, BlackListName),
                                       std::pair(m_engine.exclusionFile(), ExclusionsName)}) {
        const FileRead file = readWholeFile(source);
        if (!file.read()) {
            failures.append(FileFailure::text(source, file.failure()));
            break;
        }
        const FileSave copy = ListFiles::writeAll(to.filePath(name), file.bytes);
        noteFailure(failures, to.filePath(name), copy);
        if (!copy.saved())
            break;
    }
    FileFailure::tell(failures);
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
                    QFile::remove(engine.BlackListFile);
                    engine.BlackListChanged = false;
                    engine.UpdateListCount();
                });
}
