#pragma once

#include <QObject>

#include <array>

class QAction;
class QMenu;
class frm_Main;

// The uploads screen's own controls: the abort and clear buttons, the three limit boxes, the
// auto-clear box and the uploads menu of the list, with the own web page and the upload-log
// analysis. The upload manager does the work.
class UploadScreenControls : public QObject
{
    Q_OBJECT

public:
    explicit UploadScreenControls(frm_Main &window);

    // Kilobits a second as the speed box shows them to the KB a second the limit takes:
    // divided by 8, a half going to the even neighbour.
    static qint64 bitsToBytes(qint64 bits);

    QMenu &mnuUploadsPop() const { return *m_menu; }
    QAction *mnuUploads(int index) const;
    // The list's items while it holds rows, the own page and log items always.
    void prepareMenu();

private:
    void createMenu();
    void mnuUploads_Click(int index);

    frm_Main &m_window;
    QMenu *m_menu = nullptr;
    std::array<QAction *, 14> m_items{};
};
