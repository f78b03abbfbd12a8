#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QPlainTextEdit;
struct SocketStatistics;

// The socket statistics window: a small modeless tool window with the message breakdown of one
// connection or of the whole client in six frames (lblStatVal 0..40), or a transfer's info
// log over them. Each call shows a snapshot; nothing refreshes it while it stays open.
class frmStatus : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Rows = 41;

    explicit frmStatus(QWidget *parent = nullptr);

    // A connection's breakdown (SocketStatistics::ofSocket) or the client's (ofAll); hides
    // the log.
    void showStatistics(const SocketStatistics &statistics);
    void ShowTransferHistory(const QString &strTransferHistory);
    // Shown on top with the keyboard, as a window the user opened: Escape closes it, and keys
    // typed at it no longer reach the window behind.
    void present();

    QLabel &value(int index) const { return *m_values.at(size_t(index)); }
    QLabel &caption(int valueIndex) const { return *m_captions.at(size_t(valueIndex)); }
    QPlainTextEdit &transferHistory() const { return *m_history; }

private:
    std::array<QLabel *, Rows> m_values{};
    // By the value label they stand beside.
    std::array<QLabel *, Rows> m_captions{};
    QPlainTextEdit *m_history;
};
