#include "Probe.h"

#include "ComPort.h"
#include "Exceptions.h"
#include "PointSet.h"
#include "SmIOList.h"
#include "Session.h"

namespace {

class ProbeHost : public TTransferHost
{
public:
    void SetConnected(bool on) override { connected_ = on; }
    bool Connected() const override { return connected_; }
    void ShowFrame(const QByteArray &) override {}
    void ShowMessage(const QString &) override {}

private:
    bool connected_ = false;
};

} // namespace

TProbeOutcome ProbeController(const QString &device)
{
    QObject owner;
    TSmIOList list(&owner);
    const TPointSet points = CreatePoints(&owner, list);
    TSmIO *version = list.Find(QStringLiteral("Version"));
    for (TSmIO *point : points.Points)
        point->UpdateRequest = false;

    TComPort port;
    port.SetComName(device);
    port.PromptForPort = false;
    ProbeHost host;
    TSession session(list, port, host);
    TProbeOutcome outcome;
    try {
        if (session.Read({version}) != TPassResult::Completed) {
            outcome.Detail = QStringLiteral("svarar inte");
            return outcome;
        }
    } catch (const Exception &error) {
        outcome.Detail = error.Message();
        return outcome;
    }
    // Some device answered, but only a reply with the version's code is the controller's.
    if (!version->FromController) {
        outcome.Detail = QStringLiteral("svarar, men inte som ett styrsystem");
        return outcome;
    }
    outcome.Answered = true;
    outcome.Detail = version->TextValue;
    return outcome;
}

bool ProbePort(const QString &device, QString &detail)
{
    const TProbeOutcome outcome = ProbeController(device);
    detail = outcome.Detail;
    return outcome.Answered;
}
