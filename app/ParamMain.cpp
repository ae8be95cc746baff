#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Application.h"
#include "ComPort.h"
#include "Dialogs.h"
#include "Frames.h"
#include "Led.h"
#include "ParameterFile.h"
#include "SmIOList.h"
#include "Win1252.h"

#include <QCloseEvent>
#include <QSet>
#include <QLineEdit>
#include <QTimer>

TFormMain *FormMain = nullptr;

namespace {

struct PointRow
{
    const char *title;
    char msgCode;
    IOType type;
    IODir direction;
    double scale;
    QLineEdit *Ui::FormMain::*edit;
};

// The controller's points in the order in which every pass walks them.
const PointRow pointTable[] = {
    {"T1", 'M', sWord, In, TimeScale, &Ui::FormMain::Edit7},
    {"T2", 'N', sWord, In, TimeScale, &Ui::FormMain::Edit8},
    {"T2B", 'Q', sWord, In, TimeScale, &Ui::FormMain::Edit9},
    {"T3", 'O', sWord, In, TimeScale, &Ui::FormMain::Edit10},
    {"T4", 'P', sWord, In, TimeScale, &Ui::FormMain::Edit11},
    {"T6", '5', sWord, In, TimeScale, &Ui::FormMain::Edit13},
    {"T7", 'S', sWord, In, TimeScale, &Ui::FormMain::Edit14},
    {"T8", 'T', sWord, In, TimeScale, &Ui::FormMain::Edit15},
    {"VMax", 'R', sWord, In, TimeScale, &Ui::FormMain::Edit16},
    {"VTill", '9', sWord, In, TimeScale, &Ui::FormMain::Edit17},
    {"EEN_FelInnanLarm", 'K', sByte, In, 1.0, &Ui::FormMain::EditFelInnanLarm},
    {"EETempSet", 'U', sWord, In, 1.0, &Ui::FormMain::EditTempSetpoint},
    {"EEPulsKvotMax", '1', sByte, In, 1.0, &Ui::FormMain::EditPulskvotMax},
    {"EEPulsKvotMin", '2', sByte, In, 1.0, &Ui::FormMain::EditPulskvotMin},
    {"EEReduceringstid", '3', sWord, In, TimeScale, &Ui::FormMain::EditReduceringsTid},
    {"EEReduceringsprocent", '4', sByte, In, 1.0, &Ui::FormMain::EditReduceringsProcent},
    {"EEDriftTid", '7', sWord, In, 1.0, &Ui::FormMain::EditDriftTid},
    {"EEDriftGrans", '8', sWord, In, 1.0, &Ui::FormMain::EditDriftGrans},
    {"K-Värde Nämnare", 'b', sByte, In, 1.0, &Ui::FormMain::EditPN},
    {"K-Värde Täljare", 'c', sByte, In, 1.0, &Ui::FormMain::EditPT},
    {"Integrator", 'd', sWord, In, 1.0, &Ui::FormMain::EditIntegrator},
    {"Version", 'V', sString, In, 1.0, &Ui::FormMain::EditVersion},
    {"LarmMask", 'g', sByte, Out, 1.0, nullptr},
    {"EELarmTemp", 'h', sWord, In, 1.0, &Ui::FormMain::EditLarmTemp},
    {"EEMaxtid", 'i', sWord, In, 1.0, &Ui::FormMain::EditMaxTid},
};

TLed *Ui::FormMain::*const larmLeds[8] = {
    &Ui::FormMain::Led30, &Ui::FormMain::Led31, &Ui::FormMain::Led32, &Ui::FormMain::Led33,
    &Ui::FormMain::Led34, &Ui::FormMain::Led35, &Ui::FormMain::Led36, &Ui::FormMain::Led37,
};

} // namespace

TFormMain::TFormMain(QWidget *owner) : QMainWindow(owner), ui(std::make_unique<Ui::FormMain>())
{
    // The layout's places were made for a narrow font; where the original is
    // missing, a condensed one keeps the captions whole.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow"),
                                QStringLiteral("Arial")});
    ui->setupUi(this);

    ComPort1 = new TComPort(this);
    Timer1 = new QTimer(this);
    OpenDialog1 = std::make_unique<TOpenDialog>();
    OpenDialog1->Filter = QStringLiteral("Hexfiles (*.Hex)|*.Hex");

    IOList = new TSmIOList(this);
    IOList->OnIOChange = TIOChangeEvent(this, &TFormMain::IOChanged);
    for (const PointRow &row : pointTable) {
        QLineEdit *edit = row.edit ? ui.get()->*row.edit : nullptr;
        auto *point = new TSmIO(this, QString::fromUtf8(row.title), row.msgCode, row.type, row.direction, edit);
        if (row.scale != 1.0)
            point->Scale = row.scale;
        IOList->AddIO(point);
        Points.append(point);
        if (qstrcmp(row.title, "LarmMask") == 0) {
            for (int n = 0; n < 8; ++n) {
                auto *bit = new TSmBit(point, QString(), n);
                bit->LedControl = ui.get()->*larmLeds[n];
                point->AddBit(bit);
                LarmBits.append(bit);
            }
        }
    }

    connect(ui->ButtonUpdateAll, &QPushButton::clicked, this, [this] { ButtonUpdateAllClick(ui->ButtonUpdateAll); });
    connect(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(ui->Button1); });
    connect(ui->LaddaParametrar1, &QAction::triggered, this, [this] { LaddaParametrar1Click(ui->LaddaParametrar1); });
    connect(ui->Avsluta1, &QAction::triggered, this, [this] { Avsluta1Click(ui->Avsluta1); });

    // The first command, not a value box, starts with the focus: leaving a
    // box that shows no value yet is an error.
    ui->ButtonUpdateAll->setFocus();

    move(215, 139);
    resize(641, 511 + ui->MainMenu1->sizeHint().height());

    FormCreate(this);
}

TFormMain::~TFormMain()
{
    if (FormMain == this)
        FormMain = nullptr;
}

TSmIO *TFormMain::Point(const QString &title) const
{
    for (TSmIO *point : Points)
        if (point->Title == title)
            return point;
    return nullptr;
}

void TFormMain::FormCreate(QObject *)
{
    ui->LabelVersion->setText(QStringLiteral("Version 1.0 2002-12-31"));
    ui->LabelVersion->adjustSize();
}

void TFormMain::FormClose(QObject *, TCloseAction &action)
{
    if (Timer1->isActive())
        Timer1->stop();
    if (ComPort1->Open())
        ComPort1->SetOpen(false);
    action = caFree;
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    TCloseAction action = caHide;
    // A pass waiting for a reply must end without touching the window again.
    closing_ = true;
    FormClose(this, action);
    event->accept();
}

void TFormMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    ui->Panel1->resize(centralWidget()->width(), ui->Panel1->height());
}

void TFormMain::Avsluta1Click(QObject *)
{
    close();
}

void TFormMain::IOChanged(QObject *sender)
{
    auto *point = qobject_cast<TSmIO *>(sender);
    if (!point)
        return;
    const QByteArray frame = WriteCommand(point->MsgCode, point->Type, point->Value());
    // Bits and texts have no write command.
    if (frame.isEmpty())
        return;
    point->WriteMsg = frame;
    point->WriteRequest = true;
}

void TFormMain::ButtonUpdateAllClick(QObject *)
{
    {
        TThreadList<TSmIO>::Locked items(IOList->Items);
        for (TSmIO *point : *items)
            point->UpdateRequest = true;
    }
    TransferPoints(this);
}

void TFormMain::Button1Click(QObject *)
{
    LaddaParametrar1Click(this);
}

void TFormMain::LaddaParametrar1Click(QObject *)
{
    // The dialog gets its own filter back however the command ends.
    struct FilterRestore
    {
        TOpenDialog &dialog;
        QString saved;
        ~FilterRestore() { dialog.Filter = saved; }
    } restore{*OpenDialog1, OpenDialog1->Filter};

    OpenDialog1->Filter = QStringLiteral("Parameterfil(*.Txt)|*.Txt");
    if (!OpenDialog1->Execute(this))
        return;

    // The whole file is checked first: a value that cannot be meant as
    // written must not reach the burner, nor any other value of that file.
    const TParameterFileResult file = ReadParameterFile(OpenDialog1->FileName);
    const QString problem = ParameterFileMessage(file);
    if (!problem.isEmpty()) {
        ShowMessage(problem);
        return;
    }

    QSet<QString> named;
    for (const TParameterValue &value : file.Values) {
        if (TSmIO *point = Point(value.PointTitle)) {
            point->SetValue(value.Value);
            named.insert(value.PointTitle);
        }
    }

    {
        TThreadList<TSmIO>::Locked items(IOList->Items);
        for (TSmIO *point : *items) {
            if (point->MsgCode == 'V')
                continue;
            // Neither in the file nor ever read: there is no value to write.
            if (!named.contains(point->Title) && !point->HasValue)
                continue;
            point->UpdateRequest = false;
            IOChanged(point);
        }
    }
    TransferPoints(this);
}

void TFormMain::setCommandsEnabled(bool enabled)
{
    ui->ButtonUpdateAll->setEnabled(enabled);
    ui->Button1->setEnabled(enabled);
    ui->LaddaParametrar1->setEnabled(enabled);
}

void TFormMain::TransferPoints(QObject *)
{
    if (!transfer_)
        transfer_ = std::make_unique<TTransfer>(*IOList, *ComPort1, static_cast<TTransferHost &>(*this));

    // One pass at a time: a nested one would make the outer pass report a
    // false loss of contact.
    struct Guard
    {
        TFormMain &form;
        explicit Guard(TFormMain &f) : form(f)
        {
            if (form.passDepth_++ == 0)
                form.setCommandsEnabled(false);
        }
        ~Guard()
        {
            if (--form.passDepth_ == 0)
                form.setCommandsEnabled(true);
        }
    } guard(*this);

    transfer_->TransferPoints();
}

bool TFormMain::SendMsg(QByteArray frame)
{
    if (!transfer_)
        transfer_ = std::make_unique<TTransfer>(*IOList, *ComPort1, static_cast<TTransferHost &>(*this));
    return transfer_->SendMsg(frame);
}

void TFormMain::SetConnected(bool on)
{
    ui->LedConnected->SetOn(on);
}

bool TFormMain::Connected() const
{
    return ui->LedConnected->GetOn();
}

void TFormMain::ShowFrame(const QByteArray &frame)
{
    ui->Label98->setText(FromWin1252(frame));
    ui->Label98->adjustSize();
}

void TFormMain::PumpMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TFormMain::ShowMessage(const QString &message)
{
    ::ShowMessage(message);
}
