#pragma once

#include <QString>

#include <functional>

class QWidget;

// A file-open dialog with a filter in the form "Name|*.ext[|Name|*.ext...]".
class TOpenDialog
{
public:
    QString Filter;
    QString FileName;

    // Modal; true when the user chose a file (its full path is in FileName).
    bool Execute(QWidget *parent = nullptr);

    // Stands in for the dialog, so that tests can choose or cancel.
    std::function<bool(TOpenDialog &)> ExecuteHook;

    // "Name|*.ext" as Qt's "Name (*.ext)" filters.
    static QStringList QtFilters(const QString &filter);
};
