/*
 * Probes a port by building a connection for it, asking only for the version point and sorting
 * what happens into four cases: no answer, a reply that is not the controller's, a port that
 * failed, or the controller's version text. ProbePort is the boolean form the port chooser uses.
 */
#include "Probe.h"

#include "Connection.h"
#include "Exceptions.h"

TProbeOutcome ProbeController(const QString &device)
{
    TConnection controller(device);
    TSmIO *version = controller.Point(VersionTitle());
    TProbeOutcome outcome;
    const QString foreign = QStringLiteral("svarar, men inte som ett styrsystem");
    try {
        if (controller.Session().Read({version}) != TPassResult::Completed) {
            outcome.Detail = QStringLiteral("frågad, inget svar inom en sekund");
            return outcome;
        }
    } catch (const EReplyError &) {
        outcome.Detail = foreign;
        return outcome;
    } catch (const Exception &error) {
        // Not asked at all: the port would not open.
        QString why = error.Message();
        // Serial failures get advice appended after a separator: a message ending in a period
        // gains " advice", any other gains ". advice".
        if (const auto *serial = dynamic_cast<const ESerialError *>(&error)) {
            const QString advice = SerialAdvice(*serial, TAdviceFor::PortList);
            if (!advice.isEmpty())
                why += (why.endsWith(u'.') ? QStringLiteral(" ") : QStringLiteral(". ")) + advice;
        }
        // When the pass report says the port never opened, the message is marked as a skipped
        // port.
        outcome.Detail = controller.Session().Transfer().Report().End == TPassEnd::NotOpened
                             ? QStringLiteral("hoppas över: %1").arg(why)
                             : why;
        return outcome;
    }
    // Some device answered, but only a reply with the version's code is the controller's.
    if (!version->FromController()) {
        outcome.Detail = foreign;
        return outcome;
    }
    outcome.Answered = true;
    // On success Detail carries the version text that the reply filled in.
    outcome.Detail = version->TextValue;
    return outcome;
}

bool ProbePort(const QString &device, QString &detail)
{
    const TProbeOutcome outcome = ProbeController(device);
    detail = outcome.Detail;
    return outcome.Answered;
}
