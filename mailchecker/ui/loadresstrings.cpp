/*
 * Walks a form's child widgets and actions kind by kind, at any depth, and passes each caption
 * through the language texts, which give a replacement only for a placeholder. Other captions stay
 * untouched.
 */
#include "loadresstrings.h"

#include "clanguagetexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QWidget>

namespace {

// Works on a getter and a setter because title, text and tab caption are reached by different
// methods. Without a replacement the setter is not called.
template <typename Get, typename Set> void replace(const cLanguageTexts &texts, Get get, Set set)
{
    if (const std::optional<QString> text = texts.placeholder(get()))
        set(*text);
}

} // namespace

void LoadResStrings(QWidget *form, const cLanguageTexts &texts)
{
    // findChildren does not include the form itself, so its title is handled apart.
    replace(
        texts, [form] { return form->windowTitle(); },
        [form](const QString &t) { form->setWindowTitle(t); });
    for (QLabel *label : form->findChildren<QLabel *>())
        replace(
            texts, [label] { return label->text(); },
            [label](const QString &t) { label->setText(t); });
    for (QAbstractButton *button : form->findChildren<QAbstractButton *>()) {
        // A radio button is a QAbstractButton too, so the search finds it and it has to be skipped
        // here.
        if (qobject_cast<QRadioButton *>(button))
            continue;
        replace(
            texts, [button] { return button->text(); },
            [button](const QString &t) { button->setText(t); });
    }
    for (QGroupBox *box : form->findChildren<QGroupBox *>())
        replace(
            texts, [box] { return box->title(); }, [box](const QString &t) { box->setTitle(t); });
    for (QTabWidget *tabs : form->findChildren<QTabWidget *>()) {
        for (int i = 0; i < tabs->count(); ++i)
            replace(
                texts, [tabs, i] { return tabs->tabText(i); },
                [tabs, i](const QString &t) { tabs->setTabText(i, t); });
    }
    for (QComboBox *combo : form->findChildren<QComboBox *>()) {
        for (int i = 0; i < combo->count(); ++i) {
            if (const std::optional<QString> text = texts.placeholder(combo->itemText(i))) {
                // Taking item i out and inserting the text at i keeps order and count, so the loop
                // goes on correctly.
                combo->removeItem(i);
                combo->insertItem(i, *text);
            }
        }
        // Undoes any selection, including one made before the call; a caller has to select
        // afterwards.
        combo->setCurrentIndex(-1);
    }
    for (QAction *action : form->findChildren<QAction *>())
        replace(
            texts, [action] { return action->text(); },
            [action](const QString &t) { action->setText(t); });
}
