#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// Asks one port whether the controller answers there: true when it does;
// detail is the controller's version, or why the port was skipped.
using TPortProbe = std::function<bool(const QString &device, QString &detail)>;

// Why the chooser is shown: no usable port yet, the user asked to change it,
// or the port offered is the one the controller last answered on (a port
// that works is not called invalid).
enum class TPortQuestion { Invalid, Change, Remembered };

// The port chooser shown at the first opening of a run. The list offers the
// serial ports present and the free pseudo-terminals; any device path may be
// typed in instead. The field holds the device alone (what a typed letter
// edits, and what the port is opened with); the adapter's name stands beside
// it, and beside each device in the list.
class TComSelectForm : public QDialog
{
    Q_OBJECT
public:
    // With a probe the chooser offers "Sök styrsystem", which asks every
    // listed port in turn and preselects the first that answers.
    explicit TComSelectForm(QWidget *parent = nullptr, TPortQuestion question = TPortQuestion::Invalid,
                            TPortProbe probe = {});

    // The device of the chosen entry, or the text typed in.
    QString SelectedDevice() const;

    // Each entry holds its device as text and data, its adapter's name here.
    static constexpr int DescriptionRole = Qt::UserRole + 1;
    QComboBox *PortList() const { return portList_; }
    // The name of the listed port whose device the field holds; empty for
    // a device typed in that the list does not have.
    QLabel *PortDescription() const { return description_; }
    QPushButton *OKBtn() const { return okBtn_; }
    QPushButton *CancelBtn() const { return cancelBtn_; }
    QPushButton *SearchBtn() const { return searchBtn_; }
    // What the search found, port by port.
    QPlainTextEdit *SearchLog() const { return searchLog_; }

    // Asks the listed ports in turn; the device of the first that answered,
    // or an empty text.
    QString Search();

    // Puts the entry of a device first in view, or its path as typed text.
    void Preselect(const QString &device);

    // Shows the chooser modally, with device preselected when it is not
    // empty (else the likely port of the list); false on Cancel.
    static bool Choose(QString &device, QWidget *parent = nullptr,
                       TPortQuestion question = TPortQuestion::Invalid, const TPortProbe &probe = {});

private:
    void showDescription();
    // The two lines above the list.
    void ask(TPortQuestion question, const QString &device);

    QLabel *label1_;
    QLabel *label2_;
    // The Swedish for the first choice of a run, whose two lines are English.
    QLabel *label3_;
    QComboBox *portList_;
    QLabel *description_;
    QPushButton *okBtn_;
    QPushButton *cancelBtn_;
    QPushButton *searchBtn_ = nullptr;
    QPlainTextEdit *searchLog_ = nullptr;
    TPortProbe probe_;
};
