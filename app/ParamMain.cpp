#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "About.h"
#include "Application.h"
#include "ComPort.h"
#include "Dialogs.h"
#include "Frames.h"
#include "Import.h"
#include "Led.h"
#include "ParameterFile.h"
#include "PointTable.h"
#include "PortChooser.h"
#include "Settings.h"
#include "SmIOList.h"
#include "TrafficLog.h"
#include "TrafficView.h"
#include "Win1252.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

#include <algorithm>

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
    OpenDialog1->SettingsKey = QStringLiteral("parameterfil");
    ComPort1->SetSuggestedName(TSettings::LastPort());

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
    TrafficLog = new TTrafficLog(TTrafficLog::DefaultCapacity, this);
    transfer_->OnTraffic = [log = TrafficLog](TTrafficDirection direction, const QByteArray &bytes) {
        log->Append(direction, bytes);
    };

    // A label rather than the bar's message, so that a passing message
    // leaves it in place.
    StatusText = new QLabel(
        QStringLiteral("Anslut kabeln till styrsystemet och tryck på \"Styrsystem ==> Formulär\" för att läsa värdena."),
        ui->StatusBar1);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    ui->StatusBar1->addWidget(StatusText, 1);

    connect(ui->ButtonUpdateAll, &QPushButton::clicked, this, [this] { ButtonUpdateAllClick(ui->ButtonUpdateAll); });
    connect(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(ui->Button1); });
    connect(ui->LaddaParametrar1, &QAction::triggered, this, [this] { LaddaParametrar1Click(ui->LaddaParametrar1); });
    connect(ui->BytSerieport1, &QAction::triggered, this, [this] { BytSerieport1Click(ui->BytSerieport1); });
    connect(ui->Avsluta1, &QAction::triggered, this, [this] { Avsluta1Click(ui->Avsluta1); });
    connect(ui->VisaTrafik1, &QAction::triggered, this, [this] { VisaTrafik1Click(ui->VisaTrafik1); });
    connect(ui->OmTorvix1, &QAction::triggered, this, [this] { OmTorvix1Click(ui->OmTorvix1); });

    // The first command, not a value box, starts with the focus: leaving a
    // box that shows no value yet is an error.
    ui->ButtonUpdateAll->setFocus();

    resize(641, 511 + ui->MainMenu1->sizeHint().height());
    placeWindow();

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

void TFormMain::placeWindow()
{
    const std::optional<QPoint> remembered = TSettings::WindowPosition();
    const QPoint wanted = remembered.value_or(QPoint(215, 139));
    QScreen *screen = QGuiApplication::screenAt(wanted);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The frame is not known before the window is shown: allow for a
    // caption bar and borders.
    const QMargins frame(4, 32, 4, 4);
    const QRect placed = FitWindow(QRect(wanted, size().grownBy(frame)), screen ? screen->availableGeometry() : QRect());
    resize(placed.size().shrunkBy(frame));
    move(placed.topLeft());
    placedAt_ = placed.topLeft();
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    if (pos() != placedAt_)
        TSettings::SetWindowPosition(pos());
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

void TFormMain::VisaTrafik1Click(QObject *)
{
    if (!FormTraffic)
        FormTraffic = new TFormTraffic(*TrafficLog, this);
    FormTraffic->SaveButton()->setEnabled(!PassRunning());
    FormTraffic->show();
    FormTraffic->raise();
    FormTraffic->activateWindow();
}

void TFormMain::OmTorvix1Click(QObject *)
{
    ShowAbout(this);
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
    // Choosing a file would hold up the pass.
    if (FormTraffic)
        FormTraffic->SaveButton()->setEnabled(enabled);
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

    QList<TSmIO *> toRead, toWrite;
    {
        TThreadList<TSmIO>::Locked items(IOList->Items);
        for (TSmIO *point : *items) {
            if (point->UpdateRequest)
                toRead << point;
            else if (point->WriteRequest)
                toWrite << point;
        }
    }
    try {
        transfer_->TransferPoints();
    } catch (...) {
        passEnded(toRead, toWrite);
        throw;
    }
    passEnded(toRead, toWrite);
}

void TFormMain::passEnded(const QList<TSmIO *> &toRead, const QList<TSmIO *> &toWrite)
{
    if (closing_)
        return;
    // A point's flag is cleared once the controller has answered its frame.
    const auto read = std::count_if(toRead.begin(), toRead.end(), [](TSmIO *p) { return !p->UpdateRequest; });
    const auto written = std::count_if(toWrite.begin(), toWrite.end(), [](TSmIO *p) { return !p->WriteRequest; });
    if (read == 0 && written == 0)
        return;

    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    const auto values = [](qsizetype n, const char *one, const char *many) {
        return n == 1 ? QStringLiteral("1 värde %1").arg(QString::fromUtf8(one))
                      : QStringLiteral("%1 värden %2").arg(n).arg(QString::fromUtf8(many));
    };
    QString text;
    if (written == 0)
        text = QStringLiteral("%1 från styrsystemet kl. %2.").arg(values(read, "läst", "lästa"), time);
    else if (read == 0)
        text = QStringLiteral("%1 till styrsystemet kl. %2.").arg(values(written, "skrivet", "skrivna"), time);
    else
        text = QStringLiteral("%1 till och %2 från styrsystemet kl. %3.")
                   .arg(values(written, "skrivet", "skrivna"), values(read, "läst", "lästa"), time);
    StatusText->setText(text);

    // The controller answered on this port, so it is the one to offer next
    // time; a pseudo-terminal goes away with the program behind it.
    const QString port = ComPort1->ComName();
    if (!port.isEmpty() && !port.startsWith(QLatin1String("/dev/pts/")))
        TSettings::SetLastPort(port);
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
