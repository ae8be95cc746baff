#pragma once

#include <QDialog>
#include <QString>

#include <functional>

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

    // Puts the entry of a device first in view, or its path as typed text.
    void Preselect(const QString &device);

    // Shows the chooser modally, with device preselected when it is not
    // empty; false on Cancel.
    static bool Choose(QString &device, QWidget *parent = nullptr);
    // A port's PortPrompt that asks through this chooser.
    static std::function<bool(QString &)> Prompt(QWidget *parent);


private:
    QComboBox *portList_;
    QPushButton *okBtn_;
    QPushButton *cancelBtn_;
};
