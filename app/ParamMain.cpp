#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "About.h"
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
#include "PointCaptions.h"
#include "PointTable.h"
#include "PortChooser.h"
#include "Printing.h"
#include "Probe.h"
#include "SafeFile.h"
#include "ServiceRecord.h"
#include "ServiceRecordDialog.h"
#include "Settings.h"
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
        return TComSelectForm::Choose(device, this, changingPort_ ? TPortQuestion::Change : TPortQuestion::Invalid,
                                      [](const QString &port, QString &detail) {
                                          const TProbeOutcome outcome = ProbeController(port);
                                          detail = outcome.Detail;
                                          return outcome.Answered;
                                      });
    };
    Timer1 = new QTimer(this);
    OpenDialog1 = std::make_unique<TOpenDialog>();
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
    ComPort1->SetSuggestedName(TSettings::LastPort());

    IOList = new TSmIOList(this);
    IOList->OnIOChange = TIOChangeEvent(this, &TFormMain::IOChanged);
    TPointSet points = CreatePoints(
        this, *IOList, [this](const char *name) { return findChild<QLineEdit *>(QLatin1String(name)); },
        [this](const char *name) { return findChild<TLed *>(QLatin1String(name)); });
    Points = points.Points;
    LarmBits = points.LarmBits;
    // A pending change shows as a bold group title; the rows keep their weight.
    for (QGroupBox *group : {ui->GroupBox3, ui->Reglerparametrar, ui->GroupBox5, ui->GroupBox9}) {
        for (QWidget *row : group->findChildren<QWidget *>()) {
            QFont font = row->font();
            font.setBold(false);
            row->setFont(font);
        }
    }
    // A click reaches a bit only while the LEDs show a mask read from the controller.
    for (TSmBit *bit : LarmBits)
        bit->LedControl->OnMouseDown = TMouseEvent(this, &TFormMain::LarmLedMouseDown);

    transfer_ = std::make_unique<TTransfer>(*IOList, *ComPort1, static_cast<TTransferHost &>(*this));
    transfer_->PointName = [this](const TSmIO &point) { return PointCaption(point); };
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
    PendingText = new QLabel(ui->StatusBar1);
    PendingText->setObjectName(QStringLiteral("PendingText"));
    PendingText->hide();
    ui->StatusBar1->addPermanentWidget(PendingText);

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
    connect(ui->OmTorvix1, &QAction::triggered, this, Guarded([this] { OmTorvix1Click(ui->OmTorvix1); }));
    SetUpCommandKeys(*ui);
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
}

TSmIO *TFormMain::Point(const QString &title) const
{
    return IOList->Find(title);
}

bool TFormMain::LarmMaskKnown() const
{
    const TSmIO *mask = Point(QStringLiteral("LarmMask"));
    return mask->ControllerKnown && !mask->UpdateRequest
           && (mask->FromController || (mask->WriteRequest && mask->ChangeSource == LedSource()));
}

void TFormMain::LarmLedMouseDown(QObject *sender, TMouseButton button, TShiftState shift, int x, int y)
{
    for (TSmBit *bit : LarmBits) {
        if (bit->LedControl != sender)
            continue;
        // Bits set on an unknown mask would send zeros for every other alarm.
        TSmIO *mask = Point(QStringLiteral("LarmMask"));
        if (!LarmMaskKnown()) {
            // The LEDs show a file's mask that has not reached the controller.
            const bool fromFile = mask->ChangePending() && mask->ChangeSource != LedSource();
            ui->StatusBar1->showMessage(fromFile ? QStringLiteral("Larmmasken från %1 är inte skickad än, så den kan inte "
                                                                  "ändras. Skicka den först med Fil → Skicka ändringar.")
                                                       .arg(mask->ChangeSource)
                                                 : LarmMaskUnknownMessage(),
                                        StatusMessageMs);
            return;
        }
        const QString before = mask->ChangeSource;
        mask->ChangeSource = LedSource();
        bit->LedOnMouseDown(sender, button, shift, x, y);
        if (!mask->WriteRequest)
            mask->ChangeSource = before;
    }
}

QString TFormMain::LarmMaskUnknownMessage()
{
    return QStringLiteral("Larmmaskens värde i styrsystemet är inte känt, så den kan inte ändras. "
                          "Läs först styrsystemet med \"Styrsystem ==> Formulär\".");
}

void TFormMain::Serviceprotokoll1Click(QObject *)
{
    TServiceRecordDialog dialog(TSettings::RecordInstaller(), TSettings::RecentSites(), PrinterAvailable(), this);
    const int choice = RecordDialogHook ? RecordDialogHook(dialog) : dialog.exec();
    if (choice != TServiceRecordDialog::SavePdf && choice != TServiceRecordDialog::Print)
        return;
    TSettings::RememberRecord(dialog.Installer(), dialog.Site());

    TServiceRecord record;
    record.Installer = dialog.Installer();
    record.Site = dialog.Site();
    record.Notes = dialog.Notes();
    lastSite_ = dialog.Site();
    record.Port = ComPort1->ComName();
    record.When = QDateTime::currentDateTime();
    record.Changes = ChangesOfVisit(record.When.date(), record.Port, controllerVersion());
    if (choice == TServiceRecordDialog::Print) {
        PrintPages(this, QStringLiteral("Serviceprotokoll"),
                   [this, &record](QPagedPaintDevice &printer) { record.Paint(printer, *IOList); });
        return;
    }
    if (RecordDialog->FileName.isEmpty())
        RecordDialog->FileName = QStringLiteral("serviceprotokoll-%1.pdf").arg(record.When.toString(QStringLiteral("yyyy-MM-dd")));
    if (!RecordDialog->Execute(this))
        return;
    QString error;
    const QString shownPath = QDir::toNativeSeparators(RecordDialog->FileName);
    if (!record.WritePdf(RecordDialog->FileName, *IOList, error)) {
        ShowMessage(QStringLiteral("Serviceprotokollet kunde inte sparas:\n%1\n%2").arg(shownPath, error));
        return;
    }
    ui->StatusBar1->showMessage(QStringLiteral("Serviceprotokollet är sparat i %1.").arg(shownPath), StatusMessageMs);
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
    const QRect placed = FitWindow(QRect(wanted, size().grownBy(frame)), screen ? screen->availableGeometry() : QRect(),
                                   style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    resize(placed.size().shrunkBy(frame));
    move(placed.topLeft());
    placedAt_ = placed.topLeft();
}

void TFormMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Where this system draws the menu or the status bar taller than the
    // form reckons, the window grows by as much, once: at the usual scale
    // the whole form shows unscrolled.
    if (grownToForm_)
        return;
    grownToForm_ = true;
    const int more = ui->centralwidget->minimumHeight() - centralWidget()->height();
    const QScreen *shown = screen();
    if (more > 0 && shown && frameGeometry().height() + more <= shown->availableGeometry().height())
        resize(width(), height() + more);
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    // A change the user made goes only when the user says so.
    if (!closing_ && !PendingChanges(*IOList).isEmpty()) {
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
    // A pass waiting for a reply must end without touching the window again.
    closing_ = true;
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

void TFormMain::IOChanged(QObject *sender)
{
    if (auto *point = qobject_cast<TSmIO *>(sender))
        QueueWrite(*point);
    showPendingChanges();
    showValueStates();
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

void TFormMain::Button1Click(QObject *)
{
    LaddaParametrar1Click(this);
}

QString TFormMain::chooseParameterFile(TFileDialog &dialog)
{
    // The dialog gets its own settings back however the command ends.
    struct Restore
    {
        TFileDialog &dialog;
        QString filter;
        ~Restore() { dialog.Filter = filter; }
    } restore{dialog, dialog.Filter};
    dialog.Filter = QStringLiteral("Parameterfil(*.Txt)|*.Txt");
    return dialog.Execute(this) ? dialog.FileName : QString();
}

bool TFormMain::openParameterFile(TParameterFileResult &file, TFileUse use)
{
    const QString path = chooseParameterFile(*OpenDialog1);
    if (path.isEmpty())
        return false;
    // The whole file is checked first: a value that cannot be meant as
    // written must not reach the burner, nor any other value of that file.
    file = ReadParameterFile(path);
    const QString problem = ParameterFileMessage(file);
    if (problem.isEmpty())
        return AcceptUnknownKeys(file, use);
    ShowMessage(problem);
    return false;
}

void TFormMain::LaddaParametrar1Click(QObject *)
{
    if (!SettleChanges())
        return;
    TParameterFileResult file;
    if (!openParameterFile(file, TFileUse::Send))
        return;
    ApplyParameterValues(*IOList, file.Values, QFileInfo(file.Path).fileName());
    showPendingChanges();
    showValueStates();
    TransferPoints(this);
}

void TFormMain::SparaParametrar1Click(QObject *)
{
    struct Restore
    {
        TSaveDialog &dialog;
        QString extension;
        ~Restore() { dialog.DefaultExt = extension; }
    } restore{*SaveDialog1, SaveDialog1->DefaultExt};
    SaveDialog1->DefaultExt = QStringLiteral(".Txt");
    const QString path = chooseParameterFile(*SaveDialog1);
    if (path.isEmpty())
        return;

    QStringList leftOut, unconfirmed;
    const QList<TParameterValue> values = ConfirmedValues(*IOList, &leftOut, &unconfirmed);
    if (values.isEmpty()) {
        ShowMessage(QStringLiteral("Inga värden är lästa från styrsystemet, så det finns inget att spara. "
                                   "Läs först med \"Styrsystem ==> Formulär\"."));
        return;
    }
    const TSmIO *version = Point(QStringLiteral("Version"));
    const QByteArray bytes = FormatParameterFile(
        SavedFileComments(ComPort1->ComName(), version->FromController ? version->TextValue : QString()), values);
    const QString shownPath = QDir::toNativeSeparators(path);
    QString error;
    if (!WriteFileSafely(path, bytes, error)) {
        ShowMessage(QStringLiteral("Parameterfilen kunde inte sparas:\n%1\n%2\n\nEn tidigare fil med samma namn "
                                   "är orörd.")
                        .arg(shownPath, error));
        return;
    }
    if (leftOut.isEmpty() && unconfirmed.isEmpty()) {
        ui->StatusBar1->showMessage(QStringLiteral("Parametrarna är sparade i %1.").arg(shownPath), StatusMessageMs);
        return;
    }
    QString message = QStringLiteral("Parameterfilen är sparad:\n%1").arg(shownPath);
    if (!leftOut.isEmpty())
        message += QStringLiteral("\n\nDessa värden är inte lästa från styrsystemet och finns inte med i filen:\n%1")
                       .arg(leftOut.join(QStringLiteral(", ")));
    if (!unconfirmed.isEmpty())
        message += QStringLiteral("\n\nDessa värden är ändrade men inte bekräftade av styrsystemet; filen har "
                                  "styrsystemets värde:\n%1")
                       .arg(unconfirmed.join(QStringLiteral(", ")));
    ShowMessage(message);
}

QString TFormMain::KeyCaption(const TParameterKey &key) const
{
    const TSmIO *point = Point(key.PointTitle.toString());
    if (point && point->EditControl)
        return point->EditControl->accessibleName();
    if (key.Key == u"LarmMask")
        return QStringLiteral("Stanna vid larm (larmmask)");
    return key.PointTitle.toString();
}

QString TFormMain::PointCaption(const TSmIO &point) const
{
    const TParameterKey *key = ParameterKeyOf(point.Title);
    if (!key)
        return point.Title;
    if (key->Key == u"LarmMask")
        return QStringLiteral("Stanna vid larm (LarmMask)");
    const QString caption = KeyCaption(*key);
    const QString name = key->Key.toString();
    return caption == name ? name : QStringLiteral("%1 (%2)").arg(caption, name);
}

void TFormMain::JamforParameterfil1Click(QObject *)
{
    if (!SettleChanges())
        return;
    TParameterFileResult file;
    if (!openParameterFile(file, TFileUse::Compare))
        return;
    compareWithFile(file, QFileInfo(file.Path).fileName(), QStringLiteral("Jämför med parameterfil"));
}

void TFormMain::AterstallKopia1Click(QObject *)
{
    if (!SettleChanges())
        return;
    const QList<TBackup> backups = ListBackups();
    if (backups.isEmpty()) {
        ShowMessage(QStringLiteral("Det finns inga säkerhetskopior än. Torvix gör en kopia av styrsystemets värden före "
                                   "den första skrivningen till det; kopiorna sparas i\n%1")
                        .arg(QDir::toNativeSeparators(BackupFolder())));
        return;
    }
    TBackupsDialog dialog(backups, this);
    const int choice = BackupsDialogHook ? BackupsDialogHook(dialog) : dialog.exec();
    if (choice != QDialog::Accepted || dialog.ChosenPath().isEmpty())
        return;
    const TParameterFileResult file = ReadParameterFile(dialog.ChosenPath());
    const QString problem = ParameterFileMessage(file);
    if (!problem.isEmpty()) {
        ShowMessage(problem);
        return;
    }
    compareWithFile(file, QStringLiteral("återställning (%1)").arg(QFileInfo(file.Path).fileName()),
                    QStringLiteral("Återställ säkerhetskopia"));
}

void TFormMain::VisaAndringar1Click(QObject *)
{
    TChangesDialog dialog(ReadChanges(), [this](const QString &name) {
        for (const TParameterKey &key : ParameterKeys())
            if (key.Key == name)
                return KeyCaption(key);
        return QString();
    }, this);
    if (ChangesDialogHook)
        ChangesDialogHook(dialog);
    else
        dialog.exec();
}

void TFormMain::compareWithFile(const TParameterFileResult &file, const QString &source, const QString &title)
{
    // A comparison with values the controller did not give is worth nothing.
    {
        TThreadList<TSmIO>::Locked items(IOList->Items);
        for (TSmIO *point : *items)
            point->UpdateRequest = true;
    }
    if (RunPass() != TPassResult::Completed)
        return;

    TCompareDialog dialog(file.Path, CompareWithFile(*IOList, file.Values),
                          [this](const TParameterKey &key) { return KeyCaption(key); }, this);
    dialog.setWindowTitle(title);
    dialog.OnSend = [this, &file, &source](const QList<TKeyComparison> &differing) {
        QList<TParameterValue> values;
        for (const TKeyComparison &row : differing)
            values.append({row.Key->Key.toString(), row.Key->PointTitle.toString(), row.FileValue});
        QList<TWriteOutcome> writes;
        SendAndReadBack(ApplyParameterValues(*IOList, values, source), &writes);
        QList<TCompareDialog::TSentRow> after;
        for (const TKeyComparison &row : CompareWithFile(*IOList, file.Values)) {
            for (const TKeyComparison &sent : differing) {
                if (sent.Key != row.Key)
                    continue;
                TWriteState state = TWriteState::NotSent;
                for (const TWriteOutcome &write : writes)
                    if (write.Point == row.Point)
                        state = write.State;
                after.append({row, state});
            }
        }
        return after;
    };
    if (CompareDialogHook)
        CompareDialogHook(dialog);
    else
        dialog.exec();
}

void TFormMain::SkickaAndringar1Click(QObject *)
{
    SendChanges();
}

bool TFormMain::SendChanges()
{
    QList<TSmIO *> pending;
    for (TSmIO *point : Points)
        if (point->WriteRequest)
            pending.append(point);
    if (pending.isEmpty())
        return true;
    QList<TWriteOutcome> writes;
    if (SendAndReadBack(pending, &writes) != TPassResult::Completed)
        return false;
    // Taken means the controller answered with the value, and still holds it.
    for (const TWriteOutcome &write : writes) {
        if (write.State != TWriteState::Taken || !write.Point->ControllerKnown
            || write.Point->ControllerValue != write.Sent)
            return false;
    }
    ui->StatusBar1->showMessage(QStringLiteral("Ändringarna är skickade och bekräftade av styrsystemet."),
                                StatusMessageMs);
    return true;
}

bool TFormMain::SettleChanges()
{
    const QList<TSmIO *> pending = PendingChanges(*IOList);
    if (pending.isEmpty())
        return true;
    QStringList lines;
    for (const TSmIO *point : pending) {
        const TParameterKey *key = ParameterKeyOf(point->Title);
        QString value = key ? ShownValue(*key, point->Value()) + (key->Kind == TParameterKind::Decimal ? QStringLiteral(" s") : QString())
                            : IntToStr(point->Value());
        // A mask says more as the alarms that changed.
        if (point->Title == u"LarmMask" && point->ControllerKnown) {
            QStringList alarms;
            for (int bit = 0; bit < 8; ++bit) {
                if (((point->Value() ^ point->ControllerValue) >> bit & 1) == 0)
                    continue;
                alarms << QString::fromUtf8(AlarmNames()[bit])
                              + ((point->Value() >> bit & 1) ? QStringLiteral(" stoppar") : QStringLiteral(" stoppar inte"));
            }
            value = alarms.join(QStringLiteral(", "));
        }
        lines.append(QStringLiteral("%1: %2").arg(PointCaption(*point), value));
    }
    const QString text = (pending.size() == 1 ? QStringLiteral("En ändring är inte skickad till styrsystemet:")
                                              : QStringLiteral("%1 ändringar är inte skickade till styrsystemet:")
                                                    .arg(pending.size()))
                         + QStringLiteral("\n\n") + lines.join(u'\n')
                         + (pending.size() == 1 ? QStringLiteral("\n\nSkicka den först, eller släng den?")
                                                : QStringLiteral("\n\nSkicka dem först, eller släng dem?"));
    enum { Send, Discard, Cancel };
    switch (AskQuestion(text, {QStringLiteral("Skicka ändringarna"), QStringLiteral("Släng ändringarna"),
                               QStringLiteral("Avbryt")},
                        Cancel, Cancel)) {
    case Send:
        return SendChanges();
    case Discard:
        discardChanges();
        return true;
    default:
        return false;
    }
}

void TFormMain::discardChanges()
{
    for (TSmIO *point : DiscardChanges(*IOList))
        if (point->EditControl)
            point->EditControl->setText(QStringLiteral("***"));
    showPendingChanges();
    showValueStates();
}

TPassResult TFormMain::SendAndReadBack(const QList<TSmIO *> &points, QList<TWriteOutcome> *writes)
{
    // Other points waiting to be read wait for a later pass: this one
    // sends, and reads only what it sent.
    QList<TSmIO *> waiting;
    for (TSmIO *point : Points) {
        if (point->UpdateRequest && !points.contains(point))
            waiting.append(point);
        point->UpdateRequest = false;
    }
    struct Restore
    {
        const QList<TSmIO *> &waiting;
        ~Restore()
        {
            for (TSmIO *point : waiting)
                point->UpdateRequest = true;
        }
    } restore{waiting};

    TStatusBatch batch(*this);
    const TPassResult result = RunPass();
    if (writes) {
        for (const TWriteOutcome &write : transfer_->Report().Writes)
            if (points.contains(write.Point))
                writes->append(write);
    }
    if (result != TPassResult::Completed)
        return result;
    for (TSmIO *point : points)
        point->UpdateRequest = true;
    return RunPass();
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
    ui->SparaParametrar1->setEnabled(enabled);
    ui->JamforParameterfil1->setEnabled(enabled);
    ui->BytSerieport1->setEnabled(enabled);
    ui->Serviceprotokoll1->setEnabled(enabled);
    ui->AterstallKopia1->setEnabled(enabled);
    showPendingChanges();
    // Choosing a file would hold up the pass.
    if (FormTraffic)
        FormTraffic->SaveButton()->setEnabled(enabled);
    if (enabled && focusBeforePass_) {
        // A dialog that closed meanwhile (the port chooser, a message) left
        // the focus to the first control that took it: a value box.
        if (!focusWidget() || qobject_cast<QLineEdit *>(focusWidget()))
            focusBeforePass_->setFocus();
        focusBeforePass_ = nullptr;
    }
}

void TFormMain::showValueStates()
{
    for (TSmIO *point : Points) {
        QLineEdit *edit = point->EditControl;
        if (!edit)
            continue;
        enum State { Plain, Stale, Waiting, Unconfirmed } state = Plain;
        if (point->HasValue && !point->FromController)
            state = point->WriteRequest ? Waiting : Unconfirmed;
        else if (point->HasValue && point->UpdateRequest)
            // Read earlier; the last pass did not get to it.
            state = Stale;
        // The font goes first: a group's title turning bold or back re-fonts the boxes in it.
        QFont font = edit->font();
        font.setItalic(state == Waiting || state == Unconfirmed);
        edit->setFont(font);
        if (edit->property("valueState").toInt() == state)
            continue;
        edit->setProperty("valueState", int(state));
        edit->setProperty("stale", state == Stale);
        QPalette palette = edit->palette();
        const QPalette normal = QApplication::palette(edit);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            QColor color = normal.color(group, QPalette::Text);
            if (state == Stale)
                color = normal.color(group, QPalette::PlaceholderText);
            else if (state == Waiting || state == Unconfirmed)
                color = UnconfirmedColor();
            palette.setColor(group, QPalette::Text, color);
        }
        edit->setPalette(palette);
        QString note;
        switch (state) {
        case Stale:
            note = QStringLiteral("Inte läst vid senaste försöket: värdet kan vara inaktuellt.");
            break;
        case Waiting:
            note = QStringLiteral("Ändrat, men inte skickat till styrsystemet än: inte bekräftat.");
            break;
        case Unconfirmed:
            note = QStringLiteral("Inte bekräftat av styrsystemet: det kan ha ett annat värde.");
            break;
        case Plain:
            break;
        }
        edit->setToolTip(note);
        edit->setAccessibleDescription(note);
    }
}

void TFormMain::showPendingChanges()
{
    bool pending = false;
    for (const TSmIO *point : Points)
        pending = pending || point->WriteRequest;
    ui->SkickaAndringar1->setEnabled(pending && passDepth_ == 0);

    // Each group shows, in bold with a star, that it holds a change not sent yet.
    const QList<TSmIO *> changes = PendingChanges(*IOList);
    for (QGroupBox *group : {ui->GroupBox3, ui->Reglerparametrar, ui->GroupBox5, ui->GroupBox9}) {
        bool changed = false;
        for (const TSmIO *point : changes) {
            const bool here = point->EditControl ? group->isAncestorOf(point->EditControl)
                                                 : group == ui->GroupBox9 && point->Title == u"LarmMask";
            changed = changed || here;
        }
        if (!group->property("baseTitle").isValid())
            group->setProperty("baseTitle", group->title());
        if (group->property("pending").toBool() == changed)
            continue;
        group->setProperty("pending", changed);
        const QString title = group->property("baseTitle").toString();
        group->setTitle(changed ? title + QStringLiteral(" *") : title);
        QFont font = group->font();
        font.setBold(changed);
        group->setFont(font);
        const QString note = changed ? QStringLiteral("Ändrat, inte skickat än: Fil → Skicka ändringar.") : QString();
        group->setToolTip(note);
        group->setAccessibleDescription(note);
    }

    if (changes.isEmpty()) {
        PendingText->hide();
        return;
    }
    const QString shortcut = ui->SkickaAndringar1->shortcut().toString(QKeySequence::NativeText);
    const QString how = shortcut.isEmpty() ? QStringLiteral("Fil → Skicka ändringar")
                                           : QStringLiteral("Fil → Skicka ändringar (%1)").arg(shortcut);
    PendingText->setText(changes.size() == 1 ? QStringLiteral("1 ändring väntar på att skickas: %1").arg(how)
                                             : QStringLiteral("%1 ändringar väntar på att skickas: %2")
                                                   .arg(changes.size())
                                                   .arg(how));
    PendingText->show();
}

void TFormMain::TransferPoints(QObject *)
{
    RunPass();
}

TPassResult TFormMain::RunPass()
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
            form.showPendingChanges();
            form.showValueStates();
        }
    };
    // A pass on its own reports by itself, once the window shows how it
    // ended; within a command's batch, with the rest.
    TStatusBatch batch(*this);
    Guard guard(*this);

    TPassResult result;
    try {
        // Nothing is written to a controller of which there is no copy.
        if (needsCopy() && !makeCopy())
            return TPassResult::NoContact;
        result = transfer_->TransferPoints();
    } catch (const ENoPortSelected &) {
        passEnded(transfer_->Report(), QStringLiteral("ingen serieport vald"));
        throw;
    } catch (const ESerialError &) {
        passEnded(transfer_->Report(), transfer_->Report().End == TPassEnd::NotOpened
                                           ? QStringLiteral("serieporten %1 kunde inte öppnas").arg(ComPort1->ComName())
                                           : QString());
        throw;
    } catch (...) {
        passEnded(transfer_->Report());
        throw;
    }
    passEnded(transfer_->Report());
    return result;
}

void TFormMain::passEnded(const TPassReport &report, const QString &notOpened)
{
    if (closing_ || report.End == TPassEnd::Aborted)
        return;
    // A pass with nothing to send has nothing to report.
    if (report.End == TPassEnd::Completed && report.Read.isEmpty() && report.ReadNoValue.isEmpty()
        && report.Writes.isEmpty())
        return;
    batch_.any = true;
    batch_.read += report.Read.size();
    for (const TWriteOutcome &write : report.Writes) {
        if (write.State == TWriteState::NotSent)
            continue;
        // A point written twice in one command counts once, as it last fared.
        batch_.writes.erase(std::remove_if(batch_.writes.begin(), batch_.writes.end(),
                                           [&write](const TWriteOutcome &w) { return w.Point == write.Point; }),
                            batch_.writes.end());
        batch_.writes.append(write);
    }
    // As the points stand now: a copy's read that failed put its flags back.
    batch_.notRead = std::count_if(Points.cbegin(), Points.cend(), [](const TSmIO *p) { return p->UpdateRequest; });
    // A write left without an answer waits again, but it did go out.
    batch_.notSent = std::count_if(Points.cbegin(), Points.cend(), [&report](const TSmIO *p) {
        return p->WriteRequest && std::none_of(report.Writes.cbegin(), report.Writes.cend(), [p](const TWriteOutcome &w) {
                   return w.Point == p && w.State == TWriteState::Unanswered;
               });
    });
    if (report.End != TPassEnd::Completed || batch_.end == TPassEnd::Completed)
        batch_.end = report.End;
    if (!notOpened.isEmpty())
        batch_.notOpened = notOpened;

    // The controller answered on this port, so it is the one to offer next
    // time; a pseudo-terminal goes away with the program behind it.
    const bool answered = !report.Read.isEmpty() || !report.ReadNoValue.isEmpty()
                          || report.Writes.size() > report.Count(TWriteState::NotSent);
    const QString port = ComPort1->ComName();
    if (answered && !port.isEmpty() && !port.startsWith(QLatin1String("/dev/pts/")))
        TSettings::SetLastPort(port);

    // What the controller took goes into the journal of changes.
    QString error;
    if (!AppendChanges(ConfirmedChanges(report, port, controllerVersion()), error))
        batch_.journalError = QStringLiteral("Ändringarna är gjorda men kunde inte skrivas in i ändringsloggen:\n%1\n%2")
                                  .arg(QDir::toNativeSeparators(ChangeJournalPath()), error);
}

QString TFormMain::controllerVersion() const
{
    const TSmIO *version = Point(QStringLiteral("Version"));
    return version->FromController ? version->TextValue : QString();
}

bool TFormMain::needsCopy() const
{
    const bool writing = std::any_of(Points.cbegin(), Points.cend(), [](const TSmIO *p) { return p->WriteRequest; });
    return writing && !copiedPorts_.contains(ComPort1->ComName());
}

bool TFormMain::makeCopy()
{
    // Every value read afresh, each change of the user's left waiting.
    QHash<TSmIO *, bool> flags;
    for (TSmIO *point : Points) {
        flags.insert(point, point->UpdateRequest);
        point->UpdateRequest = true;
    }
    const auto putBack = [&] {
        for (TSmIO *point : Points)
            point->UpdateRequest = flags.value(point);
    };
    transfer_->KeepPendingWrites = true;
    TPassResult result;
    try {
        result = transfer_->TransferPoints();
    } catch (const ESerialError &) {
        transfer_->KeepPendingWrites = false;
        putBack();
        throw;
    } catch (const Exception &error) {
        transfer_->KeepPendingWrites = false;
        putBack();
        copyFailed(error.Message());
        return false;
    }
    transfer_->KeepPendingWrites = false;
    const TPassReport &report = transfer_->Report();
    if (result == TPassResult::Aborted) {
        putBack();
        return false;
    }
    if (result != TPassResult::Completed) {
        putBack();
        copyFailed(std::exchange(batch_.contactMessage, QString()));
        return false;
    }
    QStringList missing;
    for (const TParameterKey &key : ParameterKeys()) {
        TSmIO *point = Point(key.PointTitle.toString());
        if (!report.Read.contains(point))
            missing << key.Key.toString();
    }
    if (!missing.isEmpty()) {
        putBack();
        copyFailed(QStringLiteral("Styrsystemet svarade utan värde för %1.").arg(missing.join(QStringLiteral(", "))));
        return false;
    }
    TBackup copy;
    QString error;
    const QString port = ComPort1->ComName();
    if (!SaveBackup(ConfirmedValues(*IOList), port, controllerVersion(), lastSite_, copy, error)) {
        copyFailed(QStringLiteral("Kopian kunde inte sparas:\n%1\n%2").arg(QDir::toNativeSeparators(copy.Path), error));
        return false;
    }
    copiedPorts_.insert(port);
    ui->StatusBar1->showMessage(QStringLiteral("Styrsystemets värden är sparade i en säkerhetskopia: %1")
                                    .arg(QDir::toNativeSeparators(copy.Path)),
                                StatusMessageMs);
    return true;
}

void TFormMain::copyFailed(const QString &why)
{
    batch_.any = true;
    batch_.end = TPassEnd::NotOpened;
    batch_.notOpened = QStringLiteral("ingen säkerhetskopia kunde göras");
    batch_.notRead = std::count_if(Points.cbegin(), Points.cend(), [](const TSmIO *p) { return p->UpdateRequest; });
    batch_.notSent = std::count_if(Points.cbegin(), Points.cend(), [](const TSmIO *p) { return p->WriteRequest; });
    batch_.contactMessage = QStringLiteral("Ingen säkerhetskopia kunde göras av styrsystemets värden, så ingenting har "
                                           "skickats.\n\n")
                            + why;
}

void TFormMain::showPassSummary()
{
    const TBatchSummary summary = std::exchange(batch_, TBatchSummary());
    if (closing_ || !summary.any)
        return;
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    const auto values = [](qsizetype n, const char *one, const char *many) {
        return n == 1 ? QStringLiteral("1 värde %1").arg(QString::fromUtf8(one))
                      : QStringLiteral("%1 värden %2").arg(n).arg(QString::fromUtf8(many));
    };

    // The latest answer of the controller decides: a write it took, whose
    // value a later reading did not find, was not taken after all.
    QList<TWriteOutcome> taken, refused, unconfirmed;
    for (TWriteOutcome write : summary.writes) {
        const TSmIO &point = *write.Point;
        if (write.State == TWriteState::Taken && point.ControllerKnown && point.ControllerValue != write.Sent) {
            write.State = TWriteState::NotTaken;
            write.Held = point.ControllerValue;
        }
        if (write.State == TWriteState::Taken)
            taken.append(write);
        else if (write.State == TWriteState::NotTaken)
            refused.append(write);
        else
            unconfirmed.append(write);
    }
    const qsizetype written = taken.size();

    QString done;
    if (written > 0 && summary.read > 0)
        done = QStringLiteral("%1 till och %2 från styrsystemet")
                   .arg(values(written, "skrivet", "skrivna"), values(summary.read, "läst", "lästa"));
    else if (written > 0)
        done = QStringLiteral("%1 till styrsystemet").arg(values(written, "skrivet", "skrivna"));
    else if (summary.read > 0)
        done = QStringLiteral("%1 från styrsystemet").arg(values(summary.read, "läst", "lästa"));
    const auto count = [](qsizetype n, const char *one, const char *many) {
        return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
    };
    QStringList notes;
    if (!refused.isEmpty())
        notes << QStringLiteral("%1 tog styrsystemet inte emot").arg(refused.size());
    if (!unconfirmed.isEmpty())
        notes << count(unconfirmed.size(), "obekräftat", "obekräftade");

    QString text;
    if (summary.end == TPassEnd::Completed) {
        if (done.isEmpty())
            done = QStringLiteral("Inga värden lästa eller skrivna");
        text = QStringLiteral("%1 kl. %2").arg(done, time);
    } else {
        if (summary.end == TPassEnd::NotOpened)
            text = QStringLiteral("Avbrutet kl. %1: %2").arg(time, summary.notOpened.isEmpty()
                                                                      ? QStringLiteral("serieporten kunde inte öppnas")
                                                                      : summary.notOpened);
        else if (summary.end == TPassEnd::NoContact)
            text = QStringLiteral("Ingen kontakt med styrsystemet kl. %1").arg(time);
        else
            text = QStringLiteral("Fel i svaret från styrsystemet kl. %1").arg(time);
        text += done.isEmpty() ? QStringLiteral("; inget läst eller skrivet")
                               : QStringLiteral("; %1 innan det avbröts").arg(done.replace(0, 1, done.at(0).toLower()));
        if (summary.notRead > 0)
            notes << count(summary.notRead, "inte läst", "inte lästa");
        if (summary.notSent > 0)
            notes << count(summary.notSent, "inte skickat", "inte skickade");
    }
    if (!notes.isEmpty())
        text += QStringLiteral(" (%1)").arg(notes.join(QStringLiteral(", ")));
    StatusText->setText(text + u'.');

    // One message after the command: how the contact ended, what the
    // controller did not take, and what went before an interruption.
    QStringList parts;
    if (!summary.contactMessage.isEmpty())
        parts << summary.contactMessage;
    const auto describe = [this](const TWriteOutcome &write, const QString &how) {
        const TParameterKey *key = ParameterKeyOf(write.Point->Title);
        const auto shown = [key](qint32 raw) {
            return key ? ShownValue(*key, raw) + (key->Kind == TParameterKind::Decimal ? QStringLiteral(" s") : QString())
                       : IntToStr(raw);
        };
        return QStringLiteral("%1: skickat %2, %3").arg(PointCaption(*write.Point), shown(write.Sent),
                                                         how.isEmpty() ? QStringLiteral("styrsystemet har %1").arg(shown(write.Held)) : how);
    };
    if (!refused.isEmpty()) {
        QStringList lines;
        for (const TWriteOutcome &write : refused)
            lines << describe(write, QString());
        parts << QStringLiteral("Styrsystemet tog inte emot dessa värden:\n") + lines.join(u'\n');
    }
    if (!unconfirmed.isEmpty()) {
        QStringList lines;
        for (const TWriteOutcome &write : unconfirmed)
            lines << describe(write, write.State == TWriteState::Unanswered
                                         ? QStringLiteral("inget svar kom (värdet kan ha nått styrsystemet)")
                                         : QStringLiteral("svaret bekräftade inte värdet"));
        parts << QStringLiteral("Styrsystemet har inte bekräftat dessa värden:\n") + lines.join(u'\n');
    }
    if (summary.end == TPassEnd::NoContact && (!summary.writes.isEmpty() || summary.notSent > 0)) {
        QStringList names;
        for (const TWriteOutcome &write : taken)
            names << PointCaption(*write.Point);
        parts << (names.isEmpty() ? QStringLiteral("Inget värde hann skrivas innan det avbröts.")
                                  : QStringLiteral("Skrivna och bekräftade innan det avbröts: %1.")
                                        .arg(names.join(QStringLiteral(", "))));
    }
    if (!summary.journalError.isEmpty())
        parts << summary.journalError;
    if (!parts.isEmpty() && summary.end != TPassEnd::Error && summary.end != TPassEnd::Aborted)
        ::ShowMessage(parts.join(QStringLiteral("\n\n")));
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

void TFormMain::ShowMessage(const QString &message)
{
    // The pass's own message waits for the command's one message.
    if (statusBatchDepth_ > 0) {
        batch_.contactMessage = message;
        return;
    }
    ::ShowMessage(message);
}
