#include "Connection.h"

TConnection::TConnection(const QString &device, TVisitQuestions *questions)
    : visit_(port_, questions ? questions : &answers_)
{
    // Nothing is flagged for reading until a command asks.
    for (TSmIO *point : visit_.Points())
        point->UpdateRequest = false;
    port_.SetComName(device);
    port_.PromptForPort = false;
}
