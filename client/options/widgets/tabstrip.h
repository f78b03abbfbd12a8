#pragma once

#include <QList>
#include <QWidget>

// A strip of tabs that breaks into as many rows as its width needs, each row stretched to the
// full width, the row of the chosen tab next to the pages below. It only chooses: the pages
// are the owner's.
class TabStrip : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RowHeight = 20;

    explicit TabStrip(QWidget *parent = nullptr);

    int addTab(const QString &text);
    int count() const { return int(m_tabs.size()); }
    QString tabText(int index) const;
    void setTabToolTip(int index, const QString &tip);
    QString tabToolTip(int index) const;
    QRect tabRect(int index) const;
    int rowCount() const { return m_rows; }

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

    QSize sizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Tab
    {
        QString text;
        QString tip;
        QRect rect;
        int row = 0;
    };
    int naturalWidth(const Tab &tab) const;
    void layoutTabs();
    int tabAt(const QPoint &position) const;

    QList<Tab> m_tabs;
    int m_current = -1;
    int m_rows = 1;
};
