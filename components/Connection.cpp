#include "Connection.h"

TConnection::TConnection(const QString &device, TTransferHost *host)
    : points_(CreatePoints(&owner_, list_)), session_(list_, port_, host ? *host : quiet_), visit_(session_)
{
    for (TSmIO *point : points_.Points)
        point->UpdateRequest = false;
    port_.SetComName(device);
    port_.PromptForPort = false;
}
