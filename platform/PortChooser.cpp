#include "PortChooser.h"

#include <QCollator>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The devices that are some process's controlling terminal, from the tty_nr
// field of /proc/<pid>/stat.
QSet<quint64> ControllingTerminals()
{
    QSet<quint64> terminals;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        pid.toUInt(&numeric);
        if (!numeric)
            continue;
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        // The command name may itself hold spaces and parentheses.
        const int nameEnd = stat.lastIndexOf(')');
        if (nameEnd < 0)
            continue;
        // After the name: state, ppid, pgrp, session, tty_nr.
        const QList<QByteArray> fields = stat.mid(nameEnd + 1).simplified().split(' ');
        if (fields.size() < 5)
            continue;
        const quint32 ttyNr = fields.at(4).toUInt();
        if (ttyNr == 0)
            continue;
        const unsigned major = (ttyNr >> 8) & 0xfff;
        const unsigned minor = (ttyNr & 0xff) | ((ttyNr >> 12) & 0xfff00);
        terminals.insert(quint64(makedev(major, minor)));
    }
    return terminals;
}

QList<QPair<QString, QString>> FreePseudoTerminals()
{
    QList<QPair<QString, QString>> found;
    const QDir pts(QStringLiteral("/dev/pts"));
    QList<uint> numbers;
    for (const QString &entry : pts.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const uint number = entry.toUInt(&numeric);
        if (numeric)
            numbers.append(number);
    }
    std::sort(numbers.begin(), numbers.end());
    const QSet<quint64> controlling = ControllingTerminals();
    for (uint number : numbers) {
        const QString path = pts.filePath(QString::number(number));
        struct stat info = {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISCHR(info.st_mode))
            continue;
        if (controlling.contains(quint64(info.st_rdev)))
            continue;
        found.append({path, QStringLiteral("Virtuell serieport")});
    }
    return found;
}

} // namespace

TComSelectForm::TComSelectForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Port"));

    auto *label1 = new QLabel(QStringLiteral("The configured serial port is not valid."), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto *label2 = new QLabel(QStringLiteral("Please choose another port."), this);
    label2->setObjectName(QStringLiteral("Label2"));

    portList_ = new QComboBox(this);
    portList_->setObjectName(QStringLiteral("PortComboBox"));
    portList_->setAccessibleName(QStringLiteral("Serieport"));
    portList_->setEditable(true);
    // A typed path is a choice for this opening, not a new entry.
    portList_->setInsertPolicy(QComboBox::NoInsert);
    portList_->setMinimumContentsLength(30);
    for (const auto &port : AvailablePorts())
        portList_->addItem(EntryText(port), port.first);
    if (portList_->count() > 0)
        portList_->setCurrentIndex(0);

    auto *buttons = new QDialogButtonBox(this);
    okBtn_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    okBtn_->setObjectName(QStringLiteral("OKBtn"));
    okBtn_->setDefault(true);
    cancelBtn_ = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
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
    const int entry = portList_->findText(text, Qt::MatchExactly);
    if (entry >= 0)
        return portList_->itemData(entry).toString();
    return text.trimmed();
}

bool TComSelectForm::Choose(QString &device, QWidget *parent)
{
    TComSelectForm form(parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    device = form.SelectedDevice();
    return true;
}

QList<QPair<QString, QString>> TComSelectForm::AvailablePorts()
{
    QList<QPair<QString, QString>> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        const QString description = info.description();
        ports.append({info.portName(), description.isEmpty() ? QStringLiteral("Serieport") : description});
    }
    QCollator order;
    order.setNumericMode(true);
    std::sort(ports.begin(), ports.end(),
              [&order](const auto &a, const auto &b) { return order.compare(a.first, b.first) < 0; });
    ports.append(FreePseudoTerminals());
    return ports;
}

QString TComSelectForm::EntryText(const QPair<QString, QString> &port)
{
    if (port.second.isEmpty())
        return port.first;
    return port.first + QStringLiteral(" \u2013 ") + port.second;
}
