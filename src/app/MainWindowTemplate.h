#pragma once

#include "ui/DialogTemplate.h"
#include "ui/MenuTemplate.h"

namespace app {

// The main window's dialog template (3) with its menu bar (menu 1).
const ui::DialogTemplate& MainWindowTemplate();
// Menu 1: Dictation, Control, Settings, Help.
ui::MenuTemplate MainMenuTemplate();
// Menu 2, the dictation list's popup menu.
ui::MenuTemplate ListPopupMenuTemplate();
// The web links of the help menu, as a popup of their own (the info line's menu).
ui::MenuTemplate WebLinksMenuTemplate();

}  // namespace app
