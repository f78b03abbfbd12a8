#pragma once

#include <QString>

#include <QStringList>

#include <functional>

class QWidget;

// What start-up asks of the main window, in the order it asks it. The window is built by its
// own code; start-up only loads, places and shows it and switches its parts on.
class StartupWindow
{
public:
    virtual ~StartupWindow() = default;

    virtual QWidget &widget() = 0;
    // The window's load: lists, managers' settings, its own progress lines through `progress`,
    // the screen LastScreen.
    virtual void load(const std::function<void(const QString &)> &progress) = 0;
    // The connect box's entries: the saved hosts.
    virtual void fillConnectBox(const QStringList &savedHosts) = 0;
    // The speed-unit menu (0 bytes, 1 bits) and the Disconnect Freeloaders item.
    virtual void tickSpeedFormat(int format) = 0;
    virtual void tickDisconnectFreeloaders(bool on) = 0;
    // The plain window frame when skins are off.
    virtual void loadNormalWindow() = 0;
    // A graph-view menu item, as clicked; its scale and colours.
    virtual void clickGraphMenu(int index) = 0;
    virtual void resetGraphHeight(float maximum) = 0;
    virtual void setGraphColors(const QString &colors) = 0;
    // The status lights start; the screen button of `screen` is drawn pressed.
    virtual void startLights() = 0;
    virtual void pressScreenButton(int screen) = 0;
    virtual void startUpdateTimer() = 0;
    // Tick the boxes "Connect me to" and "Allow incoming connections"; a changed tick goes
    // to the connection manager.
    virtual void tickAutoConnect() = 0;
    virtual void tickAllowIncoming() = 0;
};
