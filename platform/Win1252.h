#pragma once

#include <QByteArray>
#include <QString>

// The controller, the parameter files and the titles speak Windows-1252.
QString FromWin1252(const QByteArray &bytes);
QByteArray ToWin1252(const QString &text);
