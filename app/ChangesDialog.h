#pragma once

#include "Backups.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

// The journal of changes, newest first.
class TChangesDialog : public QDialog
{
    Q_OBJECT
public:
    // caption gives a key's name in the window ("Önskad Temp" for TempSet).
    TChangesDialog(const QList<TChange> &changes, const std::function<QString(const QString &key)> &caption,
                   QWidget *parent = nullptr);
    QTableWidget *Table() const { return table_; }

private:
    QTableWidget *table_;
};

// The copies made before writing, newest first; the one chosen is compared
// with the controller and what differs can be sent back.
class TBackupsDialog : public QDialog
{
    Q_OBJECT
public:
    TBackupsDialog(const QList<TBackup> &backups, QWidget *parent = nullptr);
    QTableWidget *Table() const { return table_; }
    QPushButton *RestoreButton() const { return restore_; }
    // The chosen copy, once the dialog was accepted.
    QString ChosenPath() const;

private:
    QList<TBackup> backups_;
    QTableWidget *table_;
    QPushButton *restore_;
};
