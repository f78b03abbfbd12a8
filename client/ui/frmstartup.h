#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

// The splash window: the program's picture over the progress lines of start-up, newest first.
class frmStartup : public QWidget
{
    Q_OBJECT

public:
    explicit frmStartup(QWidget *parent = nullptr);

    // Puts a line on top of the ones shown.
    void Update(const QString &text);
    // The lines as shown, newest first, each ended by CR LF.
    QString text() const { return m_text; }

    // The splash picture, drawn here: the product's name on its colours.
    static QPixmap picture(const QSize &size);

private:
    QLabel *m_image;
    QPlainTextEdit *m_lines;
    QString m_text;
};
