#pragma once

#include "popupengine.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;
class WindowSystem;

// The Safe Smart! question: a picture of the suspect window and four answers. It shows on
// top of everything without taking the keyboard from the user's window, centred unless it
// would cover what it pictures, and gives its answer once, when a button is clicked or (as no
// answer) when it is closed some other way. The picture follows what the screen shows of the
// window for as long as the question is open.
class frmSafeSmart : public QDialog
{
    Q_OBJECT

public:
    frmSafeSmart(WindowSystem &windows, quint32 SafeSmartWindow, const QString &title,
                 PopupEngine::SafeSmartReply reply, QWidget *parent = nullptr);
    ~frmSafeSmart() override;

    static QString message(const QString &title);
    // The window asked about shows this title now; a placeholder offers no list to add it to.
    void showTitle(const QString &title);
    // Makes the engine ask through this dialog.
    static void install(PopupEngine &engine, WindowSystem &windows);

    QLabel *lblMsg;
    QLabel *picSS;
    QPushButton *cmdIgnore;
    QPushButton *cmdClose;
    QPushButton *cmdAddIgnore;
    QPushButton *cmdAddBlackList;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void answer(int value);
    void FormLoad();
    void copyPicture(QSize area);
    void restore();

    WindowSystem &m_windows;
    quint32 m_suspect;
    QImage m_picture; // the one shown
    PopupEngine::SafeSmartReply m_reply;
};
