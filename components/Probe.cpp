#include "Probe.h"

#include "Connection.h"
#include "Exceptions.h"

TProbeOutcome ProbeController(const QString &device)
{
    TConnection controller(device);
    TSmIO *version = controller.Point(VersionTitle());
    TProbeOutcome outcome;
    try {
        if (controller.Session().Read({version}) != TPassResult::Completed) {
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
