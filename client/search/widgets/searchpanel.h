#pragma once

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTabBar;
class SearchScreen;
class cSearchManager;

// The search screen's controls over the search manager's screen state: the tab choice ("1",
// "2", "3", "Gnutella Spy") with the spy's "Pause" box, a query box and a type box per tab, the
// shared minimum boxes and the found label. Enter in a query box starts the tab's search
// (Shift+Enter or Ctrl+Enter, and any Enter on the spy tab, sub-searches).
class SearchPanel : public QWidget
{
    Q_OBJECT

public:
    explicit SearchPanel(cSearchManager &searches, QWidget *parent = nullptr);

    int shownTab() const;
    void showTab(int tab);
    bool paused() const;
    QLineEdit &queryBox(int tab) const { return *m_query.at(size_t(tab)); }
    QComboBox &typeBox(int tab) const { return *m_type.at(size_t(tab)); }
    QLineEdit &minSpeedBox() const { return *m_minSpeed; }
    QLineEdit &minSizeBox() const { return *m_minSize; }
    QCheckBox &pauseBox() const { return *m_pause; }
    QLabel &foundLabel() const { return *m_found; }

signals:
    // Another tab is shown.
    void tabShown(int tab);
    // The spy's pause box changed while the spy tab is shown.
    void pauseChanged(bool paused);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mirror();

    cSearchManager &m_searches;
    SearchScreen &m_screen;
    QTabBar *m_tabs;
    QStackedWidget *m_queries;
    QStackedWidget *m_types;
    std::array<QLineEdit *, 4> m_query{};
    std::array<QComboBox *, 4> m_type{};
    QLineEdit *m_minSpeed;
    QLineEdit *m_minSize;
    QCheckBox *m_pause;
    QLabel *m_found;
};
