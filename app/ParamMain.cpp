#include "ParamMain.h"

#include "ui_ParamMain.h"

#include "About.h"
#include "Application.h"
#include "CommandKeys.h"
#include "CompareDialog.h"
#include "ComPort.h"
#include "Dialogs.h"
#include "FileQuestions.h"
#include "Frames.h"
#include "ParameterPoints.h"
#include "Led.h"
#include "ParameterFile.h"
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
    // A pending mask change shows as a bold title; the alarm names keep their weight.
    for (QLabel *label : ui->GroupBox9->findChildren<QLabel *>()) {
        QFont font = label->font();
        font.setBold(false);
        label->setFont(font);
    }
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
    record.Port = ComPort1->ComName();
    record.When = QDateTime::currentDateTime();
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
    TParameterFileResult file;
    if (!openParameterFile(file, TFileUse::Send))
        return;
    ApplyParameterValues(*IOList, file.Values);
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

    QStringList leftOut;
    const QList<TParameterValue> values = HeldValues(*IOList, &leftOut);
    if (values.isEmpty()) {
        ShowMessage(QStringLiteral("Inga värden är lästa från styrsystemet, så det finns inget att spara. "
                                   "Läs först med \"Styrsystem ==> Formulär\"."));
        return;
    }
    const TSmIO *version = Point(QStringLiteral("Version"));
    const QByteArray bytes = FormatParameterFile(
        SavedFileComments(ComPort1->ComName(), version->HasValue ? version->TextValue : QString()), values);
    const QString shownPath = QDir::toNativeSeparators(path);
    QString error;
    if (!WriteFileSafely(path, bytes, error)) {
        ShowMessage(QStringLiteral("Parameterfilen kunde inte sparas:\n%1\n%2\n\nEn tidigare fil med samma namn "
                                   "är orörd.")
                        .arg(shownPath, error));
        return;
    }
    if (leftOut.isEmpty()) {
        ui->StatusBar1->showMessage(QStringLiteral("Parametrarna är sparade i %1.").arg(shownPath), StatusMessageMs);
        return;
    }
    ShowMessage(QStringLiteral("Parameterfilen är sparad:\n%1\n\nDessa värden är inte lästa från styrsystemet och "
                               "finns inte med i filen:\n%2")
                    .arg(shownPath, leftOut.join(QStringLiteral(", "))));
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

void TFormMain::JamforParameterfil1Click(QObject *)
{
    TParameterFileResult file;
    if (!openParameterFile(file, TFileUse::Compare))
        return;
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
    dialog.OnSend = [this, &file](const QList<TKeyComparison> &differing) {
        QList<TParameterValue> values;
        for (const TKeyComparison &row : differing)
            values.append({row.Key->Key.toString(), row.Key->PointTitle.toString(), row.FileValue});
        SendAndReadBack(ApplyParameterValues(*IOList, values));
        QList<TKeyComparison> after;
        for (const TKeyComparison &row : CompareWithFile(*IOList, file.Values))
            for (const TKeyComparison &sent : differing)
                if (sent.Key == row.Key)
                    after.append(row);
        return after;
    };
    if (CompareDialogHook)
        CompareDialogHook(dialog);
    else
        dialog.exec();
}

void TFormMain::SkickaAndringar1Click(QObject *)
{
    QList<TSmIO *> pending;
    QHash<TSmIO *, qint32> sent;
    for (TSmIO *point : Points) {
        if (point->WriteRequest) {
            pending.append(point);
            sent.insert(point, point->Value());
        }
    }
    if (pending.isEmpty())
        return;
    if (SendAndReadBack(pending) != TPassResult::Completed)
        return;
    QStringList differing;
    for (TSmIO *point : pending) {
        if (point->UpdateRequest || point->Value() != sent.value(point)) {
            const TParameterKey *key = ParameterKeyOf(point->Title);
            differing.append(key ? KeyCaption(*key) : point->Title);
        }
    }
    if (differing.isEmpty())
        ui->StatusBar1->showMessage(QStringLiteral("Ändringarna är skickade och bekräftade av styrsystemet."),
                                    StatusMessageMs);
    else
        ShowMessage(QStringLiteral("Styrsystemet har inte tagit emot alla ändringar. Dessa värden avviker när de "
                                   "läses tillbaka:\n%1")
                        .arg(differing.join(QStringLiteral(", "))));
}

TPassResult TFormMain::SendAndReadBack(const QList<TSmIO *> &points)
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
    TPassResult result = RunPass();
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

void TFormMain::showPendingChanges()
{
    bool pending = false;
    for (const TSmIO *point : Points)
        pending = pending || point->WriteRequest;
    ui->SkickaAndringar1->setEnabled(pending && passDepth_ == 0);

    const bool maskPending = Point(QStringLiteral("LarmMask"))->WriteRequest;
    if (ui->GroupBox9->property("pending").toBool() == maskPending)
        return;
    ui->GroupBox9->setProperty("pending", maskPending);
    ui->GroupBox9->setTitle(maskPending ? QStringLiteral("Larmhantering *") : QStringLiteral("Larmhantering"));
    QFont font = ui->GroupBox9->font();
    font.setBold(maskPending);
    ui->GroupBox9->setFont(font);
    const QString note = maskPending ? QStringLiteral("Ändrad larmmask, inte skickad än: Fil → Skicka ändringar.")
                                     : QString();
    ui->GroupBox9->setToolTip(note);
    ui->GroupBox9->setAccessibleDescription(note);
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
    TPassResult result;
    try {
        result = transfer_->TransferPoints();
    } catch (...) {
        passEnded(toRead, toWrite);
        throw;
    }
    passEnded(toRead, toWrite);
    return result;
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
    passesRead_ += read;
    passesWritten_ += written;

    // The controller answered on this port, so it is the one to offer next
    // time; a pseudo-terminal goes away with the program behind it.
    const QString port = ComPort1->ComName();
    if (!port.isEmpty() && !port.startsWith(QLatin1String("/dev/pts/")))
        TSettings::SetLastPort(port);

    if (statusBatchDepth_ == 0)
        showPassCounts();
}

void TFormMain::showPassCounts()
{
    const qsizetype read = passesRead_, written = passesWritten_;
    passesRead_ = passesWritten_ = 0;
    if (closing_ || (read == 0 && written == 0))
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
    ::ShowMessage(message);
}
