#pragma once

#include <QDialog>
#include <QHash>
#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabBar;
class QWidget;
struct Preferences;

// The Preferences dialog: three tabs of options over the preferences in memory, grey help
// texts that turn black while their option is under the mouse, and one check at OK. The
// store is written at the next save, not here. `PreferencesOK` tells the caller whether the
// display options are to be applied again.
class frmOptions : public QDialog
{
    Q_OBJECT

public:
    frmOptions(Preferences &prefs, bool boxPluginLoaded, bool &PreferencesOK,
               QWidget *parent = nullptr);

    static QColor greyText();

    void cmdOKClick();
    void cmdCancelClick();
    void cmdDefaultClick();
    void tsOptionsClick(int index);
    void UpdateEnabledStates();
    // Every help label grey but `label`, which turns black; none: all grey.
    void HighlightHelpLabel(QLabel *label);

    QTabBar *tsOptions;
    QWidget *frameGeneral;
    QWidget *frameLookFeel;
    QWidget *frameDetection;
    QCheckBox *chkAutoStart;
    QCheckBox *chkAutoJump;
    QLineEdit *txtHomePage;
    QCheckBox *chkDisSCKeys;
    QCheckBox *chkFlashIcon;
    QCheckBox *chkShowIcon;
    QCheckBox *chkShowTabsText;
    QCheckBox *chkScrambleText;
    QCheckBox *chkSound;
    QCheckBox *chkSmart;
    QSlider *sldSmart;
    QCheckBox *chkSafeMode;
    QCheckBox *chkLimit;
    QLineEdit *txtLimitNum;
    QCheckBox *chkCustomTitle;
    QLineEdit *txtCustomIETitle;
    QPushButton *cmdDefault;
    QCheckBox *chkDisWildCards;
    QCheckBox *chkBoxcull;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;

    QLabel *lblAutoStart;
    QLabel *lblAutoJump;
    QLabel *lblDisSCKeys;
    QLabel *lblFlashIcon;
    QLabel *lblShowIcon;
    QLabel *lblShowTabsText;
    QLabel *lblScrambleText;
    QLabel *lblSmart;
    QLabel *lblLimitMode;
    QLabel *lblCustomIETitle;

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormLoad();
    QLabel *helpLabel(QWidget *frame, const QString &text, int top, int height);
    void hoverShows(QLabel *label, const QList<QWidget *> &controls);

    Preferences &m_prefs;
    bool m_boxPluginLoaded;
    bool &m_preferencesOK;
    QList<QLabel *> m_helpLabels;
    QHash<QObject *, QLabel *> m_hoverLabels;
    QList<QWidget *> m_frames;
};
