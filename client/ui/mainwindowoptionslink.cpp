/*
 * Forwards the options dialog's reads and writes to the main window and keeps no state but the
 * reference to it. The upload speed box and its caption are found by object name, so those names
 * must match the ones the window's widgets carry; the rest goes through the window's own methods.
 */
#include "mainwindowoptionslink.h"

#include "frm_main.h"
#include "graphframe.h"
#include "namedcontrol.h"

#include <QLabel>
#include <QLineEdit>

int MainWindowOptionsLink::currentScreen() const
{
    return m_window.CurrentScreen();
}

QString MainWindowOptionsLink::uploadSpeedCaption() const
{
    return named<QLabel>(m_window, "label(5)").text();
}

void MainWindowOptionsLink::setUploadSpeedCaption(const QString &caption)
{
    named<QLabel>(m_window, "label(5)").setText(caption);
}

QString MainWindowOptionsLink::uploadSpeedText() const
{
    return named<QLineEdit>(m_window, "txt_MaxUploadSpeed").text();
}

void MainWindowOptionsLink::setUploadSpeedText(const QString &text)
{
    // A changed text emits textChanged just as typing does, so whatever listens to the box acts on
    // it.
    named<QLineEdit>(m_window, "txt_MaxUploadSpeed").setText(text);
}

void MainWindowOptionsLink::setGraphLegend(const QString &text)
{
    m_window.picLegend().maxLabel().setText(text);
}

void MainWindowOptionsLink::setReportedSpeed(const QString &text)
{
    m_window.setReportedSpeed(text);
}

cGrapher &MainWindowOptionsLink::graph()
{
    return m_window.TheGraph();
}

void MainWindowOptionsLink::ShowGraph()
{
    m_window.ShowGraph();
}

void MainWindowOptionsLink::HideGraph()
{
    m_window.HideGraph();
}

cSkin &MainWindowOptionsLink::skin()
{
    return m_window.skin();
}
