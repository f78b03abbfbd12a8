#pragma once

#include "monitorcontrol.h"

#include <QTableView>

class MonitorModel;
class MonitorRows;

// The query monitor's list: two columns, the query and its minimum speed ("Hit Count" while
// the monitor shows matches), newest at the top, texts from the monitor's ring.
class MonitorList : public QTableView, public MonitorControl
{
    Q_OBJECT

public:
    static constexpr int TwipsPerPixel = 15;

    explicit MonitorList(QWidget *parent = nullptr);
    ~MonitorList() override;

    void setRows(MonitorRows *rows);

    bool isShown() const override;
    void SetMonitorItemCount(int count) override;
    void PushMonitorRow(int count) override;
    QString GetMonitorSelectedText() const override;
    int rowsPerPage() const override;

    // The two widths in twips, ";"-joined, as the settings keep them.
    void applyWidths(const QString &twips);
    // The widths to keep: an unchanged column gives back the text it was loaded with.
    QString widthsText() const;

private:
    MonitorModel *m_model;
    QStringList m_loadedTwips;
    QList<int> m_loadedPixels;
};
