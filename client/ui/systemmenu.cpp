/*
 * Builds the window's menu actions once, bound straight to the window's own slots, and sets what
 * is enabled each time the menu is opened.
 */
#include "systemmenu.h"

SystemMenu::SystemMenu(QWidget &window) : QMenu(&window), m_window(window)
{
    setObjectName(QStringLiteral("mnuSystem"));
    m_items[Restore] = addAction(QStringLiteral("&Restore"), &window, &QWidget::showNormal);
    m_items[Minimize] = addAction(QStringLiteral("Mi&nimize"), &window, &QWidget::showMinimized);
    m_items[Maximize] = addAction(QStringLiteral("Ma&ximize"), &window, &QWidget::showMaximized);
    addSeparator();
    // The close request, which asks first while transfers run.
    m_items[Close] = addAction(QStringLiteral("&Close"), &window, &QWidget::close);
}

void SystemMenu::popupFor(const QPoint &globalPosition)
{
    const bool maximised = m_window.isMaximized();
    // A window can be minimised and maximised at once: Restore is then on, the other two off.
    // popup() returns immediately, so the states are set before it.
    m_items[Restore]->setEnabled(maximised || m_window.isMinimized());
    m_items[Minimize]->setEnabled(!m_window.isMinimized());
    m_items[Maximize]->setEnabled(!maximised);
    popup(globalPosition);
}
