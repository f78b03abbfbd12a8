#pragma once

#include "skinsheet.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QTabBar;
class QWidget;
class LightsWidget;
class SkinButton;
class cPrettyIcons;

// The main window's two looks. Skinned: no frame (still sizable at its edges), the chrome cut
// from the skin sheet, every other widget in the sheet's two colours. Normal: the tab bar and
// the plain buttons in the application's colours. It also moves the frameless window and puts
// it on top as the mini window. The window hands it the widgets it works on.
class cSkin : public QObject
{
    Q_OBJECT

public:
    static constexpr int EdgeGrip = 4;
    static constexpr int TitleBarWidth = 200;

    cSkin(QWidget &window, cPrettyIcons &lights, LightsWidget &lightsWidget,
          QObject *parent = nullptr);
    ~cSkin() override;

    // What the window hands over.
    void setButton(SkinSheet::Element element, SkinButton *button);
    void setTabBar(QTabBar *tabs);
    void setPlainButtons(const QList<QAbstractButton *> &buttons);
    // Widgets that keep their own colours in both looks.
    void keepColours(QWidget *widget);
    void setCurrentScreen(std::function<int()> currentScreen);
    void setRefreshLastScreen(std::function<void()> refresh);

    // The current sheet.
    QImage skinhDC;
    // The "*.bmp" files of the skin folder (any case), sorted.
    static QStringList skinFiles();
    // Takes a sheet; refuses one that does not decode, is cut short or is under 410 x 146, and
    // then takes the built-in sheet and leaves SkinName alone. Re-applies the skinned look.
    bool SetNewSkin(const QString &SkinFile);
    QString lastSkinError() const { return m_lastError; }
    QString currentSkinCaption() const { return m_caption; }

    bool Status() const { return m_status; }
    void setStatus(bool SkinOn);
    void TurnSkinsOn();
    void TurnSkinsOff();
    void LoadSkin();
    void LoadNormalWindow();
    // The window follows the mouse until the button is released.
    void FormDrag();
    void FormonTop(bool PutonTop);

    QColor textColour() const;
    QColor backgroundColour() const;

signals:
    void skinRefused(const QString &message);
    void currentSkinChanged(const QString &caption);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void useBuiltIn();
    void refuse(const QString &path, const QString &reason);
    void colourWidgets(const QPalette *palette);
    void applyFlags(Qt::WindowFlags flags);
    Qt::Edges edgesAt(const QPoint &position) const;

    QWidget &m_window;
    cPrettyIcons &m_lights;
    LightsWidget &m_lightsWidget;
    QHash<int, QPointer<SkinButton>> m_buttons;
    QPointer<QTabBar> m_tabs;
    QList<QPointer<QAbstractButton>> m_plainButtons;
    QList<QPointer<QWidget>> m_kept;
    std::function<int()> m_currentScreen;
    std::function<void()> m_refreshLastScreen;
    bool m_status = false;
    bool m_onTop = false;
    Qt::WindowFlags m_flagsBeforeOnTop = Qt::Window;
    bool m_skipsTaskbar = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
    QString m_lastError;
    QString m_caption = QStringLiteral("Current skin: Default");
};
