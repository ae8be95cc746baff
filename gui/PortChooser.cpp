/*
 * A modal dialog for choosing the serial device the controller is reached through. The constructor
 * fills an editable list with the ports found, each holding its device as text and data and its
 * adapter's name under DescriptionRole. The label beside the list follows the field's text. With a
 * probe, Search asks each listed port in turn and selects the first that answers. Choose builds
 * the form, preselects the caller's device, shows it modally and hands back the trimmed field text
 * on OK.
 */
#include "PortChooser.h"

#include "Application.h"
#include "ScreenFit.h"
#include "SerialPorts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The open list names each device's adapter too; the field shows the device alone.
class PortEntryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the drawn row changes: the row's text is built from the device and its adapter's
        // name, while the item's own text, which the field shows, stays the device alone.
        option->text = SerialPortEntryText({index.data(Qt::DisplayRole).toString(), index.data(TComSelectForm::DescriptionRole).toString()});
    }
};

} // namespace

TComSelectForm::TComSelectForm(QWidget *parent, TPortQuestion question, TPortProbe probe) : QDialog(parent)
{
    const bool change = question == TPortQuestion::Change;
    setWindowTitle(change ? QStringLiteral("Byt serieport") : QStringLiteral("Select Port"));

    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label2_ = new QLabel(this);
    label2_->setObjectName(QStringLiteral("Label2"));
    label3_ = new QLabel(this);
    label3_->setObjectName(QStringLiteral("Label3"));
    label3_->setWordWrap(true);
    // Set before ask, whose first-choice text mentions the search only when a probe exists.
    probe_ = std::move(probe);
    // The device is not known yet, so a Remembered chooser starts with the Invalid text; Choose
    // calls ask again with the device once it has preselected it.
    ask(question == TPortQuestion::Remembered ? TPortQuestion::Invalid : question, QString());

    portList_ = new QComboBox(this);
    portList_->setObjectName(QStringLiteral("PortComboBox"));
    portList_->setAccessibleName(QStringLiteral("Serieport"));
    portList_->setEditable(true);
    // A typed path is a choice for this opening, not a new entry.
    portList_->setInsertPolicy(QComboBox::NoInsert);
    portList_->setMinimumContentsLength(20);
    portList_->setItemDelegate(new PortEntryDelegate(portList_));
    const QList<QPair<QString, QString>> ports = AvailableSerialPorts();
    for (const auto &port : ports) {
        // The device is both the text and the data, so that findData(device) in Preselect and
        // showDescription finds the entry.
        portList_->addItem(port.first, port.first);
        portList_->setItemData(portList_->count() - 1, port.second, DescriptionRole);
    }
    // A USB adapter before a port built into the computer.
    if (portList_->count() > 0)
        portList_->setCurrentIndex(LikelyPortIndex(ports));
    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("PortDescription"));
    description_->setMinimumWidth(fontMetrics().averageCharWidth() * 24);
    // The call after the connection covers the entry chosen before it.
    connect(portList_, &QComboBox::editTextChanged, this, Guarded([this] { showDescription(); }));
    showDescription();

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
    layout->addWidget(label1_);
    layout->addWidget(label2_);
    layout->addWidget(label3_);
    auto *port = new QHBoxLayout;
    port->addWidget(portList_, 1);
    port->addWidget(description_);
    layout->addLayout(port);
    // Without a probe there is no search button and no log; both stay null and Search returns at
    // once.
    if (probe_) {
        searchBtn_ = buttons->addButton(QStringLiteral("Sök styrsystem"), QDialogButtonBox::ActionRole);
        searchBtn_->setObjectName(QStringLiteral("SearchBtn"));
        // Enter keeps going to OK even when the search button has focus.
        searchBtn_->setAutoDefault(false);
        connect(searchBtn_, &QPushButton::clicked, this, Guarded([this] { Search(); }));
        searchLog_ = new QPlainTextEdit(this);
        searchLog_->setObjectName(QStringLiteral("SearchLog"));
        searchLog_->setAccessibleName(QStringLiteral("Sökresultat"));
        searchLog_->setReadOnly(true);
        searchLog_->setMaximumBlockCount(200);
        searchLog_->hide();
        layout->addWidget(searchLog_);
    }
    layout->addWidget(buttons);
    KeepOnScreen(this);
}

QString TComSelectForm::Search()
{
    if (!probe_)
        return QString();
    searchLog_->show();
    // processEvents below lets clicks through while a port is asked, so OK and the search are held
    // off until the loop ends.
    searchBtn_->setEnabled(false);
    okBtn_->setEnabled(false);
    QStringList log;
    QString found;
    const int ports = portList_->count();
    // Stops at the first port that answers; with no ports the loop does not run.
    for (int i = 0; i < ports && found.isEmpty(); ++i) {
        // Closing the chooser stops the search after the port being asked.
        if (!isVisible() && i > 0)
            break;
        // The item's data, not its drawn text, is the device opened.
        const QString device = portList_->itemData(i).toString();
        // Earlier results plus a line for the port now asked, for example "(2 av 5)" for the
        // second of five.
        searchLog_->setPlainText((log + QStringList{QStringLiteral("%1: frågar (%2 av %3) …").arg(device).arg(i + 1).arg(ports)})
                                     .join(u'\n'));
        // Paints that line and lets the dialog be closed before a probe that may take time.
        QCoreApplication::processEvents();
        QString detail;
        const bool answered = probe_(device, detail);
        // A port that answers shows its detail in brackets; the detail of one that does not is
        // folded to one line.
        log.append(answered ? QStringLiteral("%1: styrsystemet svarar (%2)").arg(device, detail)
                            : QStringLiteral("%1: %2").arg(device, detail.simplified()));
        if (answered) {
            found = device;
            portList_->setCurrentIndex(i);
        }
    }
    // With no ports the log says there was nothing to search; otherwise that nobody answered.
    if (found.isEmpty())
        log.append(ports == 0 ? QStringLiteral("Det finns inga serieportar att söka på.")
                              : QStringLiteral("Inget styrsystem svarade."));
    searchLog_->setPlainText(log.join(u'\n'));
    searchBtn_->setEnabled(true);
    okBtn_->setEnabled(true);
    // Enter now takes the port found.
    okBtn_->setFocus();
    return found;
}

QString TComSelectForm::SelectedDevice() const
{
    // Surrounding spaces in a typed path are dropped.
    return portList_->currentText().trimmed();
}

void TComSelectForm::showDescription()
{
    // A typed path the list lacks gives -1 and so an empty description.
    const int entry = portList_->findData(SelectedDevice());
    const QString description = entry >= 0 ? portList_->itemData(entry, DescriptionRole).toString() : QString();
    description_->setText(description);
    portList_->setAccessibleDescription(description);
}

void TComSelectForm::ask(TPortQuestion question, const QString &device)
{
    // Only the first-choice question shows the third, Swedish label; the others clear and hide it.
    switch (question) {
    case TPortQuestion::Invalid:
        label1_->setText(QStringLiteral("The configured serial port is not valid."));
        label2_->setText(QStringLiteral("Please choose another port."));
        // Nothing is wrong yet: no port has been chosen in this run.
        label3_->setText(
            QStringLiteral("Ingen serieport är vald än. Porten nedan är Torvix förslag och kan mycket väl vara rätt: "
                           "tryck på OK för att använda den, eller välj den port som styrsystemet är anslutet till.")
            + (probe_ ? QStringLiteral(" Sök styrsystem frågar portarna åt dig.") : QString())
            + QStringLiteral(" Cancel avbryter utan att något läses eller skickas."));
        label3_->show();
        break;
    case TPortQuestion::Change:
        label1_->setText(QStringLiteral("Välj den serieport som styrsystemet är anslutet till."));
        label2_->setText(QStringLiteral("Den används från nästa överföring."));
        label3_->clear();
        label3_->hide();
        break;
    case TPortQuestion::Remembered:
        label1_->setText(QStringLiteral("Styrsystemet svarade senast på %1.").arg(device));
        label2_->setText(QStringLiteral("Tryck på OK för att använda den porten, eller välj en annan."));
        label3_->clear();
        label3_->hide();
        break;
    }
}

void TComSelectForm::Preselect(const QString &device)
{
    // An empty device keeps the likely port the constructor chose.
    if (device.isEmpty())
        return;
    const int entry = portList_->findData(device);
    // A listed device selects its entry; any other path becomes the field's text, which
    // SelectedDevice then returns.
    if (entry >= 0)
        portList_->setCurrentIndex(entry);
    else
        portList_->setEditText(device);
}

bool TComSelectForm::Choose(QString &device, QWidget *parent, TPortQuestion question, const TPortProbe &probe)
{
    TComSelectForm form(parent, question, probe);
    form.Preselect(device);
    // After Preselect, so that the text names the caller's device.
    if (question == TPortQuestion::Remembered)
        form.ask(question, device);
    // On Cancel or close, device keeps the caller's value.
    if (form.exec() != QDialog::Accepted)
        return false;
    device = form.SelectedDevice();
    return true;
}
