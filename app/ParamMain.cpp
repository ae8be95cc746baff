#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "About.h"
#include "Handbook.h"
#include "Backups.h"
#include "Application.h"
#include "ChangesDialog.h"
#include "CommandKeys.h"
#include "CompareDialog.h"
#include "ComPort.h"
#include "Conversions.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "FileQuestions.h"
#include "Frames.h"
#include "ParameterPoints.h"
#include "Led.h"
#include "ParameterFile.h"
#include "ParameterMessages.h"
#include "PointTable.h"
#include "PointBinding.h"
#include "PointSet.h"
#include "PortChooser.h"
#include "Printing.h"
#include "Probe.h"
#include "SafeFile.h"
#include "ServiceRecord.h"
#include "ServiceRecordDialog.h"
#include "Session.h"
#include "Visit.h"
#include "Settings.h"
#include "StatusBarText.h"
#include "SmIOList.h"
#include "TrafficLog.h"
#include "TrafficView.h"
#include "Win1252.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <utility>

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
        TPortQuestion question = changingPort_ ? TPortQuestion::Change : TPortQuestion::Invalid;
        // Offered because the controller answered there, and not yet failed in this run.
        if (!changingPort_ && ComPort1->ComName().isEmpty() && !device.isEmpty() && device == TSettings::LastPort())
            question = TPortQuestion::Remembered;
        return TComSelectForm::Choose(device, this, question, ProbePort);
    };
    Timer1 = new QTimer(this);
    OpenDialog1 = std::make_unique<TOpenDialog>();
    // The form's own filters, kept as its description has them: each command
    // sets the parameter file's while it uses a dialog, and puts these back.
    OpenDialog1->Filter = QStringLiteral("Hexfiles (*.Hex)|*.Hex");
    SaveDialog1 = std::make_unique<TSaveDialog>();
    SaveDialog1->DefaultExt = QStringLiteral("*.txt");
    SaveDialog1->Filter = QStringLiteral("Loggfiler (*.Log)|*.Log|AllFiles *.*|*.*");
    RecordDialog = std::make_unique<TSaveDialog>();
    RecordDialog->DefaultExt = QStringLiteral(".pdf");
    RecordDialog->Filter = QStringLiteral("PDF-fil (*.pdf)|*.pdf");
    // Each file dialog opens where it was last used.
    OpenDialog1->SettingsKey = QStringLiteral("parameterfil");
    SaveDialog1->SettingsKey = QStringLiteral("sparaparametrar");
    RecordDialog->SettingsKey = QStringLiteral("serviceprotokoll");
    SaveDialog1->Title = QStringLiteral("Spara parametrar");
    RecordDialog->Title = QStringLiteral("Spara serviceprotokoll");
    ComPort1->SetSuggestedName(TSettings::LastPort());

    // The visit owns the points and the line; the window binds its boxes
    // to them and follows what happens by the visit's signals.
    visit_ = std::make_unique<TVisit>(*ComPort1, static_cast<TVisitQuestions *>(this), this);
    IOList = &visit_->List();
    Points = visit_->Points();
    LarmBits = visit_->AlarmBits();
    // Each point shows in its box, each alarm bit in its LED.
    for (TSmIO *point : std::as_const(Points)) {
        if (const char *name = BoxName(point->Title)) {
            QLineEdit *box = findChild<QLineEdit *>(QLatin1String(name));
            box->setAccessibleName(QString::fromUtf8(PointRowOf(point->Title)->Label));
            BindBox(*point, *box);
            boxes_.insert(point, box);
        }
    }
    for (int n = 0; n < LarmBits.size(); ++n) {
        TLed *led = findChild<TLed *>(QLatin1String(LarmLedNames()[size_t(n)]));
        led->setAccessibleName(QString::fromUtf8(AlarmNames()[size_t(n)]));
        BindLed(*LarmBits.at(n), *led);
        LarmLeds.append(led);
    }
    // A pending change shows as a bold group title; the rows keep their weight.
    for (QGroupBox *group : valueGroups()) {
        for (QWidget *row : group->findChildren<QWidget *>()) {
            QFont font = row->font();
            font.setBold(false);
            row->setFont(font);
        }
    }
    // A click reaches a bit only while the LEDs show a mask read from the controller.
    for (TLed *led : LarmLeds)
        led->OnMouseDown = TMouseEvent(this, &TFormMain::LarmLedMouseDown);

    connect(visit_.get(), &TVisit::CommandEnded, this,
            [this](const TCommandReport &report) { RunHandler([&] { showCommandResult(report); }); });
    connect(visit_.get(), &TVisit::PassStarted, this, [this] { passStarted(); });
    connect(visit_.get(), &TVisit::PassFinished, this, [this] { passFinished(); });
    connect(visit_.get(), &TVisit::ConnectedChanged, ui->LedConnected, [this](bool on) { ui->LedConnected->SetOn(on); });
    connect(visit_.get(), &TVisit::FrameSent, ui->Label98, [this](const QByteArray &frame) {
        ui->Label98->setText(FromWin1252(frame));
        ui->Label98->adjustSize();
    });
    connect(visit_.get(), &TVisit::PointChanged, this, [this] {
        showPendingChanges();
        showValueStates();
    });
    visit_->NamePointsBy([this](const TSmIO &point) { return PointCaption(point); });
    TrafficLog = new TTrafficLog(TTrafficLog::DefaultCapacity, this);
    connect(visit_.get(), &TVisit::Traffic, TrafficLog,
            [log = TrafficLog](TTrafficDirection direction, const QByteArray &bytes) { log->Append(direction, bytes); });

    // A label rather than the bar's message, so that a passing message
    // leaves it in place.
    StatusText = new TElidedLabel(
        QStringLiteral("Anslut kabeln till styrsystemet och tryck på \"Styrsystem ==> Formulär\" för att läsa värdena."),
        ui->StatusBar1);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    ui->StatusBar1->addWidget(StatusText, 1);
    PendingText = new TElidedLabel(ui->StatusBar1);
    PendingText->setObjectName(QStringLiteral("PendingText"));
    PendingText->hide();
    ui->StatusBar1->addPermanentWidget(PendingText);
    ElideStatusMessages(ui->StatusBar1);

    connect(ui->ButtonUpdateAll, &QPushButton::clicked, this, Guarded([this] { ButtonUpdateAllClick(ui->ButtonUpdateAll); }));
    connect(ui->Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(ui->Button1); }));
    connect(ui->LaddaParametrar1, &QAction::triggered, this, Guarded([this] { LaddaParametrar1Click(ui->LaddaParametrar1); }));
    connect(ui->SparaParametrar1, &QAction::triggered, this, Guarded([this] { SparaParametrar1Click(ui->SparaParametrar1); }));
    connect(ui->JamforParameterfil1, &QAction::triggered, this, Guarded([this] { JamforParameterfil1Click(ui->JamforParameterfil1); }));
    connect(ui->SkickaAndringar1, &QAction::triggered, this, Guarded([this] { SkickaAndringar1Click(ui->SkickaAndringar1); }));
    connect(ui->Serviceprotokoll1, &QAction::triggered, this, Guarded([this] { Serviceprotokoll1Click(ui->Serviceprotokoll1); }));
    connect(ui->BytSerieport1, &QAction::triggered, this, Guarded([this] { BytSerieport1Click(ui->BytSerieport1); }));
    connect(ui->Avsluta1, &QAction::triggered, this, Guarded([this] { Avsluta1Click(ui->Avsluta1); }));
    connect(ui->VisaTrafik1, &QAction::triggered, this, Guarded([this] { VisaTrafik1Click(ui->VisaTrafik1); }));
    connect(ui->AterstallKopia1, &QAction::triggered, this, Guarded([this] { AterstallKopia1Click(ui->AterstallKopia1); }));
    connect(ui->VisaAndringar1, &QAction::triggered, this, Guarded([this] { VisaAndringar1Click(ui->VisaAndringar1); }));
    connect(ui->ExporteraAndringar1, &QAction::triggered, this,
            Guarded([this] { ExporteraAndringar1Click(ui->ExporteraAndringar1); }));
    connect(ui->OmTorvix1, &QAction::triggered, this, Guarded([this] { OmTorvix1Click(ui->OmTorvix1); }));
    connect(ui->Handbok1, &QAction::triggered, this, Guarded([this] { Handbok1Click(ui->Handbok1); }));
    connect(ui->FelsokForbindelsen1, &QAction::triggered, this,
            Guarded([this] { FelsokForbindelsen1Click(ui->FelsokForbindelsen1); }));
    // A reply that cannot be read has its cause on the line, as a lost contact has.
    TApplication::SetLineCheckOffer(CheckConnectionCaption(), [this] { CheckConnection(); });
    SetUpCommandKeys(*ui);
    setUpEditorCommands();
    SpanParentWidth(ui->Panel1);
    ShowFocusedWhole(ui->ScrollArea1);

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
    TApplication::SetLineCheckOffer(QString(), nullptr);
    // Nothing is reported to a window on its way out, and a focus that moves
    // while its controls go must not reach the scroll area being destroyed.
    if (visit_)
        visit_->disconnect(this);
    QObject::disconnect(qApp, &QApplication::focusChanged, ui->ScrollArea1, nullptr);
}

TSmIO *TFormMain::Point(const QString &title) const
{
    return IOList->Find(title);
}

QList<QGroupBox *> TFormMain::valueGroups() const
{
    return {ui->GroupBox3, ui->Reglerparametrar, ui->GroupBox5, ui->GroupBox9};
}

TVisit &TFormMain::Visit()
{
    return *visit_;
}

QLineEdit *TFormMain::Box(const TSmIO *point) const
{
    return boxes_.value(point);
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
    if (!closing_ && !closeEditors()) {
        event->ignore();
        return;
    }
    // A change the user made goes only when the user says so.
    if (!closing_ && !visit_->PendingChanges().isEmpty()) {
        bool close = false;
        RunHandler([&] {
            if (!PassRunning()) {
                close = SettleChanges();
                return;
            }
            // No second pass can start under the running one: sending is not on offer.
            close = AskQuestion(QStringLiteral("Ändringar som inte är skickade till styrsystemet går förlorade om "
                                               "Torvix avslutas nu.\n\nAvsluta ändå?"),
                                {QStringLiteral("Släng ändringarna och avsluta"), QStringLiteral("Avbryt")}, 1, 1)
                    == 0;
        });
        if (!close) {
            event->ignore();
            return;
        }
    }
    if (pos() != placedAt_)
        TSettings::SetWindowPosition(pos());
    TCloseAction action = caHide;
    // A pass waiting for a reply must end without touching the window again;
    // the answer on its way is still taken and kept, so that what the
    // controller took is in the visit's story.
    closing_ = true;
    if (PassRunning()) {
        closedAt_.start();
        QTimer::singleShot(1000, this, [] {});
        if (Timer1->isActive())
            Timer1->stop();
        event->accept();
        return;
    }
    FormClose(this, action);
    event->accept();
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

void TFormMain::Handbok1Click(QObject *)
{
    OpenHandbook();
}

void TFormMain::IOChanged(QObject *sender)
{
    if (auto *point = qobject_cast<TSmIO *>(sender))
        visit_->QueueChange(*point);
}

bool TFormMain::StartNewStore(const QString &why)
{
    return AskQuestion(QStringLiteral("%1\n\nVill du spara undan den skadade historiken och börja en ny? Den "
                                      "skadade ligger kvar i datamappen under ett eget namn.")
                           .arg(why),
                       {QStringLiteral("Börja en ny historik"), QStringLiteral("Avbryt")}, 1, 1)
           == 0;
}

void TFormMain::ButtonUpdateAllClick(QObject *)
{
    if (!SettleChanges())
        return;
    {
        TThreadList<TSmIO>::Locked items(IOList->Items);
        for (TSmIO *point : *items)
            point->UpdateRequest = true;
    }
    TransferPoints(this);
}

QString TFormMain::PointCaption(const TSmIO &point) const
{
    const TParameterKey *key = ParameterKeyOf(point.Title);
    if (!key)
        return point.Title;
    const QString caption = KeyLabel(*key);
    const QString name = key->Key.toString();
    return caption == name ? name : QStringLiteral("%1 (%2)").arg(caption, name);
}
