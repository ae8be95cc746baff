#pragma once

#include "ParameterPoints.h"
#include "Transfer.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

// The controller's values against a parameter file's, key by key, with the
// keys that differ marked; can send just those and show whether the
// controller took them.
class TCompareDialog : public QDialog
{
    Q_OBJECT
public:
    enum Column { KeyColumn, CaptionColumn, ControllerColumn, FileColumn, MarkColumn, CheckColumn };

    // caption gives a key's name in the window ("Önskad Temp" for TempSet);
    // the file gives its path, and each value as it writes it.
    TCompareDialog(const TParameterFileResult &file, const QList<TKeyComparison> &rows,
                   const std::function<QString(const TParameterKey &)> &caption, QWidget *parent = nullptr);

    // A sent row as it stands after the controller was read back, and how
    // its write fared.
    struct TSentRow
    {
        TKeyComparison Row;
        TWriteState State;
    };
    // Runs when "Skicka ändrade värden" is pressed, with the differing rows.
    std::function<QList<TSentRow>(const QList<TKeyComparison> &)> OnSend;

    QTableWidget *Table() const { return table_; }
    QPushButton *SendButton() const { return send_; }
    QPushButton *CloseButton() const { return close_; }
    QLabel *Summary() const { return summary_; }

    static QString ConfirmedText() { return QStringLiteral("Bekräftad"); }
    // What the "Filen" column shows for a key: the value it becomes, after
    // what the file says where a time is cut to the controller's step
    // ("30 → 29,95 s"); the tooltip explains the step, or is empty.
    static QString FileCell(const TParameterKey &key, const QString &text, qint32 raw, QString *toolTip = nullptr);

private:
    void fill();
    void send();
    // Wide enough for every column, as far as the screen allows.
    void fitColumns();

    QList<TKeyComparison> rows_;
    QHash<QString, QString> fileTexts_;
    std::function<QString(const TParameterKey &)> caption_;
    QTableWidget *table_;
    QLabel *summary_;
    QPushButton *send_;
    QPushButton *close_;
};
