#pragma once

class QWidget;

// Puts the desktop in place behind the platform's interfaces: Prompt questions become
// window-modal message boxes over `parent` (application-modal when null), file and folder
// questions file dialogs, text questions input boxes and colour questions colour dialogs,
// opened the same way; UrlOpener opens through the desktop's default applications.
namespace DesktopPrompts {

void install(QWidget *parent = nullptr);

} // namespace DesktopPrompts
