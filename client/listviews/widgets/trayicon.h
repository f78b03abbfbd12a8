#pragma once

#include "keptpictures.h"
#include "traystate.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QRect>

class QSystemTrayIcon;
class QWidget;

// The tray icon: its state is always kept; a system tray icon shows it while a tray exists,
// asked at every update, so a tray that appears later gets the icon. The picture also
// becomes the window's icon.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit TrayIcon(QWidget *window, QObject *parent = nullptr);
    ~TrayIcon() override;

    TrayState &state() { return m_state; }
    const TrayState &state() const { return m_state; }
    void UpdateTrayTooltip(const QString &NewTip);
    void RemoveIconFromSysTray();
    // Whether a system tray icon shows now.
    bool inTray() const;
    // Where the icon lies on the screen; empty while none shows.
    QRect geometry() const;

    // Pictures 101 to 116: one picture, its four marks by the bits of number - 101.
    static QIcon picture(int number);

signals:
    void restoreRequested();
    void menuRequested();

private:
    void sync();

    QPointer<QWidget> m_window;
    TrayState m_state;
    KeptPictures m_pictures{picture};
    QSystemTrayIcon *m_tray = nullptr;
};
