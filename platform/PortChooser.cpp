/*
 * Shows the serial lines from AvailableSerialPorts in an editable combo box and gives back the
 * device the user picks or types. Each entry shows SerialPortEntryText, while its item data holds
 * the bare device path. Choose builds the dialog, Preselect puts the caller's current device in
 * view, exec runs it modally, and SelectedDevice turns the shown text back into a device path. The
 * question only picks the title, the texts and the Cancel label.
 */
#include "PortChooser.h"

#include "SerialPorts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TComSelectForm::TComSelectForm(QWidget *parent, TPortQuestion question) : QDialog(parent)
{
    const bool change = question == TPortQuestion::Change;
    setWindowTitle(change ? QStringLiteral("Byt serieport") : QStringLiteral("Select Port"));

    auto *label1 = new QLabel(change ? QStringLiteral("Välj den serieport som styrsystemet är anslutet till.")
                                     : QStringLiteral("The configured serial port is not valid."),
                              this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto *label2 = new QLabel(change ? QStringLiteral("Den används från nästa överföring.")
                                     : QStringLiteral("Please choose another port."),
                              this);
    label2->setObjectName(QStringLiteral("Label2"));

    portList_ = new QComboBox(this);
    portList_->setObjectName(QStringLiteral("PortComboBox"));
    portList_->setAccessibleName(QStringLiteral("Serieport"));
    portList_->setEditable(true);
    // A typed path is a choice for this opening, not a new entry.
    portList_->setInsertPolicy(QComboBox::NoInsert);
    portList_->setMinimumContentsLength(30);
    // Lookups by device go through the item data, because the shown text also carries the
    // description.
    for (const auto &port : AvailableSerialPorts())
        portList_->addItem(SerialPortEntryText(port), port.first);
    // Entry 0 is the first system port in name order, or the first virtual line when there is no
    // system port.
    if (portList_->count() > 0)
        portList_->setCurrentIndex(0);

    auto *buttons = new QDialogButtonBox(this);
    okBtn_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    okBtn_->setObjectName(QStringLiteral("OKBtn"));
    okBtn_->setDefault(true);
    cancelBtn_ = buttons->addButton(change ? QStringLiteral("Avbryt") : QStringLiteral("Cancel"),
                                    QDialogButtonBox::RejectRole);
    cancelBtn_->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(label2);
    layout->addWidget(portList_);
    layout->addWidget(buttons);
}

QString TComSelectForm::SelectedDevice() const
{
    const QString text = portList_->currentText();
    // Only a text that exactly matches an entry's shown text maps to its device. For example,
    // "/dev/ttyUSB0 – FT232R USB UART" gives "/dev/ttyUSB0", while a path typed alone is returned
    // as typed.
    const int entry = portList_->findText(text, Qt::MatchExactly);
    if (entry >= 0)
        return portList_->itemData(entry).toString();
    return text.trimmed();
}

void TComSelectForm::Preselect(const QString &device)
{
    if (device.isEmpty())
        return;
    // A device that is not in the list goes into the edit field, so SelectedDevice returns it
    // unchanged.
    const int entry = portList_->findData(device);
    if (entry >= 0)
        portList_->setCurrentIndex(entry);
    else
        portList_->setEditText(device);
}

bool TComSelectForm::Choose(QString &device, QWidget *parent, TPortQuestion question)
{
    TComSelectForm form(parent, question);
    form.Preselect(device);
    // On Cancel the caller's device is left untouched.
    if (form.exec() != QDialog::Accepted)
        return false;
    device = form.SelectedDevice();
    return true;
}
