#pragma once

namespace Ui {
class FormMain;
}

// The window's commands from the keyboard: the read command, a button, gets
// a menu item with its shortcut beside the menu's own commands, and the two
// buttons and the menu items that have shortcuts name them in their
// tooltips. The buttons' captions stay as they are.
void SetUpCommandKeys(Ui::FormMain &ui);
