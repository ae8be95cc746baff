/*
 * Asks whether a parameter file that names unknown keys may still be used, wording the question
 * and its two buttons for sending or for comparing. A file with no unknown keys passes without a
 * question. The count of known values picks the wording: 1 gives "filens kända värde", and 12
 * gives "filens 12 kända värden".
 */
#include "FileQuestions.h"

#include "Application.h"
#include "ParameterFile.h"
#include "ParameterMessages.h"

bool AcceptUnknownKeys(const TParameterFileResult &file, TFileUse use)
{
    if (file.UnknownKeys.isEmpty())
        return true;
    const qsizetype known = file.Values.size();
    const QString values = known == 1 ? QStringLiteral("filens kända värde") : QStringLiteral("filens %1 kända värden").arg(known);
    const bool send = use == TFileUse::Send;
    const QString message =
        QStringLiteral("Parameterfilen har nycklar som Torvix inte känner till:\n\n%1\n\n").arg(UnknownKeysText(file))
        + (send ? QStringLiteral("De skickas inte. Vill du skicka %1 ändå?").arg(values)
                : QStringLiteral("De jämförs inte. Vill du jämföra styrsystemet med %1 ändå?").arg(values));
    const QStringList buttons = send ? QStringList{QStringLiteral("Skicka ändå"), QStringLiteral("Skicka inget")}
                                     : QStringList{QStringLiteral("Jämför ändå"), QStringLiteral("Avbryt")};
    // Enter, Escape and the close box all take the careful answer.
    return AskQuestion(message, buttons, 1, 1) == 0;
}
