/*
 * Holds plain pointers to the dialog's widgets, so that the code that builds them and the code
 * that uses them share one set of names. The pointers start null, OptionsPages::build fills them,
 * and HostListsPage, NewsPage, OptionsActions and OptionsApplier then keep a reference to the
 * struct, which therefore has to outlive them.
 */
#pragma once

#include <array>

// Declarations are enough for pointers; a source file that calls a control includes its Qt header
// itself.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TabStrip;

// Every control of the options dialog, by the name it carries as its objectName. Arrays keep
// their indexes: label[5] is "label(5)". The dialog owns them; whoever wires behaviour takes
// them from here.
struct OptionsControls
{
    TabStrip *tbsOptions = nullptr;
    // The pages in tab order: about, downloads, shared files, connection, appearance, search,
    // network.
    std::array<QWidget *, 7> picOptions{};
    std::array<QLabel *, 25> label{}; // the indexes the pages use; the rest stay null

    QPushButton *cmdForum = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdHelp = nullptr;

    // About
    QGroupBox *Frame6 = nullptr;
    QCheckBox *chkAutoUpdate = nullptr;
    QPushButton *cmdNews = nullptr;
    QPlainTextEdit *txtNews = nullptr;
    QPushButton *Command1 = nullptr;
    QLabel *lbl_Mailme = nullptr;
    // Index 0 is the bold heading, 1 to 6 are the lines under it.
    std::array<QLabel *, 7> lbl_Credits{};

    // Downloads
    QGroupBox *fram_Dl = nullptr;
    QPushButton *cmd_Save_Path = nullptr;
    QPushButton *cmdBrowseDownloads = nullptr;
    // Its text is the chosen folder itself: the picker writes it and OptionsApplier reads it back.
    QLabel *Save_Path = nullptr;
    QGroupBox *Frame5 = nullptr;
    QPushButton *cmdSetTempPath = nullptr;
    QPushButton *cmdViewTempPath = nullptr;
    // Works like Save_Path, for unfinished downloads.
    QLabel *lblTempPath = nullptr;
    QGroupBox *fram_Push = nullptr;
    // Despite the name, a tick means that pushes are sent: it is copied straight into TryPushes.
    QCheckBox *chkNoPush = nullptr;
    QLineEdit *txtRetryDelay = nullptr;
    // This box and txtPushDelay are hidden but still read at each Apply, so they must exist and
    // hold text.
    QLineEdit *txt_Push_Tries = nullptr;
    QLineEdit *txtPushDelay = nullptr;

    // Shared Files
    std::array<QGroupBox *, 7> fram_Conf{}; // 0 to 3 and 6
    QPushButton *cmd_Add_Share_Folder = nullptr;
    QPushButton *cmdRemoveSharedDirectory = nullptr;
    QPushButton *cmd_Rescan = nullptr;
    QLabel *lbl_Files_Scanned = nullptr;
    QListWidget *lstShare = nullptr;
    QLineEdit *txt_Search_Num_To_Return = nullptr;
    QCheckBox *chkMonitorFiles = nullptr;
    QGroupBox *framSharedExtension = nullptr;
    QCheckBox *chk_Scan_All = nullptr;
    QPushButton *cmdAddExt = nullptr;
    // Disabled while chk_Scan_All is ticked.
    QLineEdit *txt_Ext = nullptr;
    QPushButton *cmdRemoveExt = nullptr;
    QListWidget *lstExt = nullptr;
    QGroupBox *fram_Server = nullptr;
    QCheckBox *chk_Enable_Server = nullptr;
    QPushButton *cmdViewWebInterface = nullptr;
    QGroupBox *framLog = nullptr;
    QCheckBox *chkLog = nullptr;
    // 0 resets the log, 1 analyzes it, 2 shows the analysis.
    std::array<QPushButton *, 3> cmdLog{};

    // Internet Connection
    QComboBox *cmb_ConSpeed = nullptr;
    QCheckBox *chk_ForceIP = nullptr;
    QLineEdit *txt_ForcedIP = nullptr;
    QLineEdit *txt_Port = nullptr;
    QPushButton *cmd_Update = nullptr;
    QLabel *lbl_Port = nullptr;
    QCheckBox *chkFirewall = nullptr;

    // Appearance
    QGroupBox *fram_Skin = nullptr;
    QCheckBox *chkSkin = nullptr;
    QPushButton *cmd_Change_Skin = nullptr;
    QPushButton *cmd_Rescan_Skins = nullptr;
    QPushButton *cmdGetSKinFromWeb = nullptr;
    QLabel *lblCurrentSkin = nullptr;
    QListWidget *file_Skin = nullptr;
    QListWidget *lst_Skins = nullptr;
    QListWidget *dir_Skin = nullptr; // hidden: the skin folder's sub-folders
    QGroupBox *framDisplay = nullptr;
    QCheckBox *chkDoDNS = nullptr;
    QGroupBox *framBWMonitor = nullptr;
    QCheckBox *chkDisplayGraph = nullptr;
    QLineEdit *txtGraphLimit = nullptr;
    QGroupBox *framBWOption = nullptr;
    // 0 bytes, 1 bits; the index is the value of SpeedFormat.
    std::array<QRadioButton *, 2> optSpeedDisplay{};
    QGroupBox *framFileSize = nullptr;
    // 0 bytes, 1 kilobytes, 2 megabytes; the index is the value of FileSizeDisplay.
    std::array<QRadioButton *, 3> optFileSize{};

    // Search Settings
    QGroupBox *framIgnoreExtensions = nullptr;
    QCheckBox *chkIgnoreExtensions = nullptr;
    QLineEdit *txtNewIgnoreExtension = nullptr;
    QPushButton *cmdAddIgnoreExtension = nullptr;
    // Its rows are what Apply stores, joined with semicolons.
    QListWidget *lstIgnoreExtensions = nullptr;
    QPushButton *cmdRemoveIgnoreExtension = nullptr;
    QPushButton *cmdClearIgnoreExtension = nullptr;
    QGroupBox *framSpamList = nullptr;
    QLineEdit *txtNewSpam = nullptr;
    QPushButton *cmdAddNewSpam = nullptr;
    QListWidget *lstSpamSearches = nullptr;
    QPushButton *cmdRemoveSpam = nullptr;
    QPushButton *cmdClearSpam = nullptr;
    QGroupBox *framSearchCriteria = nullptr;
    QCheckBox *chkIgnoreFirewall = nullptr;
    QCheckBox *chkIgnoreFull = nullptr;
    QCheckBox *chkShowMatchOnly = nullptr;
    // OptionsActions ticks it again whenever it is unticked.
    QCheckBox *chkMandragore = nullptr;

    // Network Connections
    QGroupBox *Frame4 = nullptr;
    QLabel *lbl_Private_Warning = nullptr;
    // Holds what the user types; lbl_Conn_Str holds the word in use, padded to eight characters.
    QLineEdit *txt_Conn_Str = nullptr;
    QPushButton *cmd_Apply_New_Connects = nullptr;
    QPushButton *cmd_Restore_Connects = nullptr;
    QLabel *lbl_Conn_Str = nullptr;
    std::array<QGroupBox *, 2> fraHosts{}; // 0 saved hosts, 1 always allow
    QGroupBox *framBlockedIPs = nullptr;
    // Index 0 blocked, 1 always allow, 2 saved hosts.
    std::array<QPushButton *, 3> cmdAddNewIP{};
    // One index picks the text box, list and buttons of the same host list across these five
    // arrays, and it is also the HostLists::List value. fraHosts is numbered differently.
    std::array<QLineEdit *, 3> txtIP{};
    std::array<QListWidget *, 3> lstIP{};
    std::array<QPushButton *, 3> cmdRemoveIP{};
    std::array<QPushButton *, 3> cmdClearIP{};
};
