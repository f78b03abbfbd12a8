#pragma once

#include "setupfolders.h"

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The setup wizard of a first start (and of every new version): agreement, connection,
// download and temporary folders, shared folders and types. Done writes what it decided;
// declining the agreement ends the program with nothing written. The user cannot close it
// otherwise.
class frm_Setup : public QDialog
{
    Q_OBJECT

public:
    explicit frm_Setup(QWidget *parent = nullptr);

    // The step shown: "license", "conn", "down", "up" or "done".
    QString step() const { return m_step; }

    // The online help's start page on the maker's site; empty without a site.
    static QUrl helpUrl(const QString &webSite);

signals:
    // Done was pressed: the settings are stored and written.
    void completed();
    // "I Don't Accept": the program ends at once, writing nothing.
    void declined();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    enum class Page
    {
        License,
        Connection,
        Downloads,
        Shared,
        Done
    };

    QGroupBox *makePage(const char *name, const QString &caption);
    void buildLicensePage();
    void buildConnectionPage();
    void buildDownloadsPage();
    void buildSharedPage();
    void buildDonePage();
    void placePages();
    void loadSettings();

    void showPage(Page page);
    void next();
    void back();
    void checkFolders();
    // Asks to make a missing folder, then goes on; any answer but Yes, or a folder that
    // cannot be made, keeps the page.
    void ensureFolder(SetupFolders::Folder which, const QString &path,
                      const std::function<void()> &then);
    // The chooser opens at start (the folder being changed), else at the program folder.
    void chooseFolder(const QString &start, const std::function<void(const QString &)> &chosen);
    void addExtension();
    void finish();

    QString m_step = QStringLiteral("license");
    bool m_finished = false;
    QGroupBox *m_pages[5] = {};

    QPlainTextEdit *txtLicense;
    QComboBox *cmb_Speed;
    QCheckBox *chkFirewall;
    QLabel *lbl_Download_Path;
    QLabel *lblTempPath;
    QListWidget *lstShare;
    QListWidget *lstExt;
    QRadioButton *opt_share[2];
    QLineEdit *txt_Ext;
    QPushButton *cmdGotoSite;
    QPushButton *cmdBad;
    QPushButton *cmd_Next;
};
