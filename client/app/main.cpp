#include "cinifile.h"
#include "datafolder.h"
#include "globals.h"

#include <QCoreApplication>
#include <QTextStream>

// Corvalen without its window: finds its data folder, loads the settings (defaults and a
// new servent identifier on the first run), writes them back and says where they are.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvalen"));

    const QString folder = DataFolder::resolve(QStringLiteral("corvalen"), app.arguments());
    if (folder.isEmpty()) {
        QTextStream(stderr) << "Corvalen: cannot make its data folder\n";
        return 1;
    }
    Globals &g = globals();
    g.ProgramFolder = folder;

    cIniFile &settings = cIniFile::instance();
    settings.Ini_File = cIniFile::iniPathFor(folder);
    settings.Get_Ini_File();
    settings.Load_Perm_Bans();
    settings.LoadSavedIPS();
    settings.Write_Ini_File();

    QTextStream(stdout) << "Corvalen " << g.Version << ": data folder " << folder << ", settings "
                        << settings.Ini_File << Qt::endl;
    return 0;
}
