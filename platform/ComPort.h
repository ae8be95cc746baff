#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TSerialDevice;

// Why a device would not open, in terms both systems share.
struct TOpenFailure
{
    enum class TCause { None, Missing, NotPermitted, Busy, Other };
    TCause Cause = TCause::None;
    // Other: QSerialPort's error number for the cause (on Windows the one it
    // gives there) and the system's own words.
    int Error = 0;
    QString Text;
    // NotPermitted: the device and the group whose members may open it.
    QString Path;
    QString Group;
};

// The input lines of the adapter's modem control: a cable that carries them
// shows whether anything powered is attached (it answers DTR and RTS with
// DSR and CTS).
struct TModemLines
{
    bool Dsr = false;
    bool Cts = false;
    bool Dcd = false;
    bool Ri = false;
};

// The serial port to the controller: 19200 baud, 8 data bits, no parity,
// one stop bit, no flow control, DTR and RTS asserted while open.
//
// Bytes move when the port is given a turn (ProcessCommunications,
// CharReady on an empty buffer, WaitForChar), so the port works in a program
// that runs no event loop. Where the thread's event loop runs, arriving
// bytes and a lost line also reach it on their own (ReadyRead, LineLost):
// a caller can sleep in the event loop until one of them wakes it.
//
// Every line operation except ProcessCommunications throws ECommNotOpen on a
// closed port, the two flushes included: a window closing under a running
// pass must stop it at its next CharReady.
class TComPort : public QObject
{
    Q_OBJECT
public:
    explicit TComPort(QObject *owner = nullptr);
    ~TComPort() override;

    // The device for the run: "/dev/ttyUSB0", "ttyUSB0" or a pty such as
    // "/dev/pts/5" (on Windows "COM3" or "\\.\COM12"); empty while none
    // has been chosen. A change takes effect
    // at the next opening.
    QString ComName() const { return comName_; }
    void SetComName(const QString &name);
    // Offered first when the chooser is shown while no device is chosen
    // (the one used last time, say).
    QString SuggestedName() const { return suggestedName_; }
    void SetSuggestedName(const QString &name) { suggestedName_ = name; }

    // Whether SetOpen(true) asks for a device when none has been chosen.
    bool PromptForPort = true;
    // Asks for a device, given the one to preselect (empty when none); false
    // on Cancel. Without a prompt an opening with no device chosen fails.
    std::function<bool(QString &device)> PortPrompt;

    // Asks for a device through PortPrompt, the current or suggested one
    // preselected; the choice takes effect at the next opening. False on
    // Cancel, or when there is no way to ask.
    bool AskForPort();

    bool Open() const;
    // Opening throws ENoPortSelected (nothing chosen), EBadId (no such
    // device), EPortPermission (the user may not use the device),
    // EAlreadyOpen (held by someone else) or ESerialError (anything else);
    // the port then stays closed. A device that failed to open is offered
    // again in the chooser at the next opening, where there is a way to ask.
    // Opening an open port and closing a closed one do nothing.
    void SetOpen(bool open);

    // Queues the bytes for sending, in order.
    void PutString(const QByteArray &bytes);
    // Returns at once: pushes queued bytes to the device as far as it takes
    // them and moves bytes that have arrived into the receive buffer. Does
    // nothing on a closed port; the caller's next CharReady reports that.
    void ProcessCommunications();
    bool CharReady();
    // Whether received bytes wait, without giving the port a turn: cheap
    // enough to ask after every byte taken. False on a closed port.
    bool CharBuffered() const;
    // The oldest received byte; ESerialError(ErrBufferEmpty) when none waits.
    char GetChar();
    // Sleeps until a byte has arrived or msecs have passed (negative: no
    // limit), then answers as CharReady. Returns early when the line is lost.
    bool WaitForChar(int msecs);
    // The device hung up or failed (cable pulled, the other end gone): no
    // more bytes will come. Bytes that came before stay readable; the port
    // stays open until it is closed, and the next opening starts afresh.
    bool LineDown() const { return lineDown_; }
    void FlushInBuffer();
    void FlushOutBuffer();

    // Received bytes not yet taken, and queued bytes not yet handed to the device.
    qint64 InBuffUsed();
    qint64 OutBuffUsed();

    // The open device's file descriptor (on Windows its handle), -1 when closed.
    int Handle() const;
    // Reads the modem lines; false when the port is closed or the adapter
    // does not report them.
    bool ReadModemLines(TModemLines &lines);
    // Why the last opening failed; Cause None after one that succeeded.
    const TOpenFailure &LastOpenFailure() const { return lastFailure_; }

    // Error codes of ESerialError that have no exception class of their own:
    // a failed opening gives ErrOpenFailed minus QSerialPort's error number
    // (on Windows the number QSerialPort gives there for the same cause).
    static constexpr int ErrOpenFailed = -3000;
    static constexpr int ErrBufferEmpty = -3100;

signals:
    // Bytes have arrived in the receive buffer.
    void ReadyRead();
    // The line has just gone down (see LineDown); once per opening.
    void LineLost();

private:
    void RequireOpen() const;
    void ChoosePort();
    void OpenChosen();
    void LoseLine();

    // The system's side of the line (SerialDevice.h).
    std::unique_ptr<TSerialDevice> device_;
    // Queued by PutString, not yet handed to the device.
    QByteArray outQueue_;
    QString comName_;
    QString suggestedName_;
    // The chosen device failed to open: ask again before the next try.
    bool confirmChoice_ = false;
    bool lineDown_ = false;
    TOpenFailure lastFailure_;
};
