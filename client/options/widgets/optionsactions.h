#pragma once

#include <QObject>

struct OptionsControls;
class OptionsWindowLink;
class QLabel;
class QWidget;
class cNetworkEngine;

// The options dialog's controls that act at once, without OK or Apply: the skin folder and
// skins, the download folders' pickers and explore buttons, the private network word, the
// listening port, the graph switch, the own web page, the About page's links.
class OptionsActions : public QObject
{
    Q_OBJECT

public:
    OptionsActions(const OptionsControls &controls, cNetworkEngine &engine, QWidget &dialog);

    void setWindow(OptionsWindowLink *window) { m_window = window; }

    // dir_Skin's folder: the bitmaps in file_Skin, the sub-folders in lst_Skins.
    void setSkinFolder(const QString &folder);
    QString skinFolder() const { return m_skinFolder; }
    void refreshSkinFiles();

    // (Re)opens the listening port from txt_Port.
    void cmd_Update_Click();
    // The graph follows the box; the hosts screen shows or hides it at once.
    void chkDisplayGraph_Click();
    void chkSkin_Click();

    // The addresses on the maker's site; empty while WebSite is.
    static QString siteAddress(const QString &path);

private:
    // The chooser opens at current, the folder being changed, else where the last one ended.
    void pickFolder(const QString &title, const QString &current,
                    const std::function<void(const QString &)> &chosen);
    void explore(const QLabel *folder);
    void applyNetworkWord();
    void resetNetworkWord();
    void viewWebInterface();
    void chooseSkin(const QString &file);

    const OptionsControls &m_c;
    cNetworkEngine &m_engine;
    QWidget &m_dialog;
    OptionsWindowLink *m_window = nullptr;
    QString m_skinFolder;
};
