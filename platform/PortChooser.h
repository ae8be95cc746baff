#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QComboBox;
class QPushButton;

// The port chooser shown at the first opening of a run. The list offers the
// serial ports present and the free pseudo-terminals; any device path may be
// typed in instead.
class TComSelectForm : public QDialog
{
    Q_OBJECT
public:
    explicit TComSelectForm(QWidget *parent = nullptr);

    // The device of the chosen entry, or the text typed in.
    QString SelectedDevice() const;

    QComboBox *PortList() const { return portList_; }
    QPushButton *OKBtn() const { return okBtn_; }
    QPushButton *CancelBtn() const { return cancelBtn_; }

    // Shows the chooser modally; false on Cancel.
    static bool Choose(QString &device, QWidget *parent = nullptr);

    // (device, description) pairs: the serial ports present in name order,
    // then the pseudo-terminal slaves that are no process's controlling
    // terminal (virtual lines such as the simulator's; user shells are left out).
    static QList<QPair<QString, QString>> AvailablePorts();
    // "ttyUSB0 – FT232R USB UART"; the bare device when there is no description.
    static QString EntryText(const QPair<QString, QString> &port);

private:
    QComboBox *portList_;
    QPushButton *okBtn_;
    QPushButton *cancelBtn_;
};
