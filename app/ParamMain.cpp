#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "Application.h"
#include "ComPort.h"
#include "Dialogs.h"
#include "Frames.h"
#include "Import.h"
#include "Led.h"
#include "ParameterFile.h"
#include "PointTable.h"
#include "PortChooser.h"
#include "SmIOList.h"
#include "Win1252.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QTimer>

TFormMain *FormMain = nullptr;

TFormMain::TFormMain(QWidget *owner) : QMainWindow(owner), ui(std::make_unique<Ui::FormMain>())
{
    // The layout's places were made for a narrow font; where the original is
    // missing, a condensed one keeps the captions whole.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow"),
                                QStringLiteral("Arial")});
    ui->setupUi(this);

    ComPort1 = new TComPort(this);
    ComPort1->PortPrompt = [this](QString &device) {
        return TComSelectForm::Choose(device, this,
                                      changingPort_ ? TPortQuestion::Change : TPortQuestion::Invalid);
    };
    Timer1 = new QTimer(this);
    OpenDialog1 = std::make_unique<TOpenDialog>();
    OpenDialog1->Filter = QStringLiteral("Hexfiles (*.Hex)|*.Hex");
    SaveDialog1 = std::make_unique<TSaveDialog>();
    SaveDialog1->DefaultExt = QStringLiteral("*.txt");
    SaveDialog1->Filter = QStringLiteral("Loggfiler (*.Log)|*.Log|AllFiles *.*|*.*");

    IOList = new TSmIOList(this);
    IOList->OnIOChange = TIOChangeEvent(this, &TFormMain::IOChanged);
    TPointSet points = CreatePoints(
        this, *IOList, [this](const char *name) { return findChild<QLineEdit *>(QLatin1String(name)); },
        [this](const char *name) { return findChild<TLed *>(QLatin1String(name)); });
    Points = points.Points;
    LarmBits = points.LarmBits;
    // A click reaches a bit only while the LEDs show a mask read from the controller.
    for (TSmBit *bit : LarmBits)
        bit->LedControl->OnMouseDown = TMouseEvent(this, &TFormMain::LarmLedMouseDown);

    transfer_ = std::make_unique<TTransfer>(*IOList, *ComPort1, static_cast<TTransferHost &>(*this));

    connect(ui->ButtonUpdateAll, &QPushButton::clicked, this, Guarded([this] { ButtonUpdateAllClick(ui->ButtonUpdateAll); }));
    connect(ui->Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(ui->Button1); }));
    connect(ui->LaddaParametrar1, &QAction::triggered, this, Guarded([this] { LaddaParametrar1Click(ui->LaddaParametrar1); }));
    connect(ui->BytSerieport1, &QAction::triggered, this, Guarded([this] { BytSerieport1Click(ui->BytSerieport1); }));
    connect(ui->Avsluta1, &QAction::triggered, this, Guarded([this] { Avsluta1Click(ui->Avsluta1); }));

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
    return IOList->Find(title);
}

bool TFormMain::LarmMaskKnown() const
{
    const TSmIO *mask = Point(QStringLiteral("LarmMask"));
    return mask->HasValue && !mask->UpdateRequest;
}

void TFormMain::LarmLedMouseDown(QObject *sender, TMouseButton button, TShiftState shift, int x, int y)
{
    for (TSmBit *bit : LarmBits) {
        if (bit->LedControl != sender)
            continue;
        // Bits set on an unknown mask would send zeros for every other alarm.
        if (!LarmMaskKnown()) {
            ui->StatusBar1->showMessage(LarmMaskUnknownMessage(), StatusMessageMs);
            return;
        }
        bit->LedOnMouseDown(sender, button, shift, x, y);
    }
}

QString TFormMain::LarmMaskUnknownMessage()
{
    return QStringLiteral("Larmmaskens värde i styrsystemet är inte känt, så den kan inte ändras. "
                          "Läs först styrsystemet med \"Styrsystem ==> Formulär\".");
}

void TFormMain::BytSerieport1Click(QObject *)
{
    changingPort_ = true;
    ComPort1->AskForPort();
    changingPort_ = false;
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
    if (auto *point = qobject_cast<TSmIO *>(sender))
        QueueWrite(*point);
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
        TFileDialog &dialog;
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
    ApplyParameterValues(*IOList, file.Values);
    TransferPoints(this);
}

void TFormMain::setCommandsEnabled(bool enabled)
{
    if (!enabled) {
        // Disabling a focused button would hand the focus to the next value
        // box, and leaving that box later would try to read "***" back.
        QWidget *focused = focusWidget();
        if (focused == ui->ButtonUpdateAll || focused == ui->Button1) {
            focusBeforePass_ = focused;
            focused->clearFocus();
        }
    }
    ui->ButtonUpdateAll->setEnabled(enabled);
    ui->Button1->setEnabled(enabled);
    ui->LaddaParametrar1->setEnabled(enabled);
    ui->BytSerieport1->setEnabled(enabled);
    if (enabled && focusBeforePass_) {
        if (!focusWidget())
            focusBeforePass_->setFocus();
        focusBeforePass_ = nullptr;
    }
}

void TFormMain::markStaleValues()
{
    for (TSmIO *point : Points) {
        QLineEdit *edit = point->EditControl;
        if (!edit)
            continue;
        // A value the last pass did not get to may no longer be the controller's.
        const bool stale = point->HasValue && (point->UpdateRequest || point->WriteRequest);
        if (edit->property("stale").toBool() == stale)
            continue;
        edit->setProperty("stale", stale);
        QPalette palette = edit->palette();
        const QPalette normal = QApplication::palette(edit);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::Text,
                             stale ? normal.color(group, QPalette::PlaceholderText) : normal.color(group, QPalette::Text));
        edit->setPalette(palette);
        const QString note = stale ? QStringLiteral("Inte läst vid senaste försöket: värdet kan vara inaktuellt.") : QString();
        edit->setToolTip(note);
        edit->setAccessibleDescription(note);
    }
}

void TFormMain::TransferPoints(QObject *)
{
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
            if (--form.passDepth_ != 0)
                return;
            form.setCommandsEnabled(true);
            form.markStaleValues();
        }
    } guard(*this);

    transfer_->TransferPoints();
}

bool TFormMain::SendMsg(QByteArray frame)
{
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
