#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;

// Why the chooser is shown: no usable port yet, or the user asked to change it.
enum class TPortQuestion { Invalid, Change };

// The port chooser shown at the first opening of a run. The list offers the
// serial ports present and the free pseudo-terminals; any device path may be
// typed in instead.
class TComSelectForm : public QDialog
{
    Q_OBJECT
public:
    explicit TComSelectForm(QWidget *parent = nullptr, TPortQuestion question = TPortQuestion::Invalid);

    // The device of the chosen entry, or the text typed in.
    QString SelectedDevice() const;

    QComboBox *PortList() const { return portList_; }
    QPushButton *OKBtn() const { return okBtn_; }
    QPushButton *CancelBtn() const { return cancelBtn_; }

    // Puts the entry of a device first in view, or its path as typed text.
    void Preselect(const QString &device);

    // Shows the chooser modally, with device preselected when it is not
    // empty; false on Cancel.
    static bool Choose(QString &device, QWidget *parent = nullptr,
                       TPortQuestion question = TPortQuestion::Invalid);


private:
    QComboBox *portList_;
    QPushButton *okBtn_;
    QPushButton *cancelBtn_;
};
