#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// The text of "Om Torvix": version, licence, Qt version and the project's address.
QString AboutText();

// Opens the box without waiting for it, so that a running pass goes on.
QMessageBox *ShowAbout(QWidget *parent);
