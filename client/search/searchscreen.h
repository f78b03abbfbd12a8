#pragma once

#include <QObject>
#include <QString>

#include <array>

// What the search screen shows and the searches read and write, kept without a window: the
// query and type boxes of the four tabs, the minimum-speed and minimum-size boxes they share,
// the found label and the tab shown. A window mirrors it; the signals tell it what the logic
// changed and what it asks of it.
class SearchScreen : public QObject
{
    Q_OBJECT

public:
    static constexpr int Tabs = 4;
    static constexpr int SpyTab = 3;

    using QObject::QObject;

    QString queryText(int tab) const { return m_query.at(size_t(tab)); }
    void setQueryText(int tab, const QString &text);
    QString typeText(int tab) const { return m_type.at(size_t(tab)); }
    void setTypeText(int tab, const QString &text);
    QString minSpeedText() const { return m_minSpeed; }
    void setMinSpeedText(const QString &text);
    QString minSizeText() const { return m_minSize; }
    void setMinSizeText(const QString &text);
    QString foundLabel() const { return m_found; }
    void setFoundLabel(const QString &text);
    // The tab the search screen shows (0 to 2 a search slot, 3 the spy).
    int shownTab() const { return m_shownTab; }
    void setShownTab(int tab) { m_shownTab = tab; }

signals:
    void boxesChanged();
    void foundLabelChanged(const QString &text);
    // A tab is to be shown (its selector set).
    void tabChosen(int tab);
    // A screen is to be shown (3 the search screen).
    void screenChosen(int screen);
    // The tray icon and tip are to be refreshed.
    void trayRefresh();
    void clipboardText(const QString &text);
    // An address joined the blocked hosts, a query the banned ones: the options lists show
    // them.
    void hostBlocked(const QString &address);
    void queryBanned(const QString &query);

private:
    std::array<QString, Tabs> m_query;
    std::array<QString, Tabs> m_type{"All", "All", "All", "All"};
    QString m_minSpeed = QStringLiteral("0");
    QString m_minSize = QStringLiteral("0");
    QString m_found;
    int m_shownTab = 0;
};
