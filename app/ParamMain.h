#pragma once

#include "Transfer.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace Ui {
class FormMain;
}

class QTimer;
class TComPort;
class TOpenDialog;
class TSaveDialog;
class TSmBit;
class TSmIO;
class TSmIOList;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// The main window: the controller's points, the two transfer commands and
// the parameter-file import.
class TFormMain : public QMainWindow, private TTransferHost
{
    Q_OBJECT
public:
    explicit TFormMain(QWidget *owner = nullptr);
    ~TFormMain() override;

    void FormCreate(QObject *sender);
    void FormClose(QObject *sender, TCloseAction &action);
    void Avsluta1Click(QObject *sender);
    void ButtonUpdateAllClick(QObject *sender);
    void Button1Click(QObject *sender);
    void LaddaParametrar1Click(QObject *sender);

    void IOChanged(QObject *sender);
    void TransferPoints(QObject *sender);
    bool SendMsg(QByteArray frame);

    // The point of a title ("T1", "LarmMask" ...), or none.
    TSmIO *Point(const QString &title) const;
    bool PassRunning() const { return passDepth_ > 0; }
    // The window's pass, for whoever watches its traffic.
    TTransfer &Transfer() { return *transfer_; }

    std::unique_ptr<Ui::FormMain> ui;
    TSmIOList *IOList = nullptr;
    QList<TSmIO *> Points;
    QList<TSmBit *> LarmBits;
    TComPort *ComPort1 = nullptr;
    QTimer *Timer1 = nullptr;
    std::unique_ptr<TOpenDialog> OpenDialog1;
    std::unique_ptr<TSaveDialog> SaveDialog1;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void SetConnected(bool on) override;
    bool Connected() const override;
    void ShowFrame(const QByteArray &frame) override;
    void ShowMessage(const QString &message) override;
    bool Aborted() const override { return closing_; }

    void setCommandsEnabled(bool enabled);
    void importParameterFile();

    std::unique_ptr<TTransfer> transfer_;
    int passDepth_ = 0;
    QPointer<QWidget> focusBeforePass_;
    bool closing_ = false;
};

extern TFormMain *FormMain;
