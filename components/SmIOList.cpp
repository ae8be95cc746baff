/*
 * Keeps the ordered points, gives each one the list's change handler when it is added, finds
 * points by title, and decodes replies into every point that shares the reply's code.
 */
#include "SmIOList.h"

#include "Win1252.h"

TSmIOList::TSmIOList(QObject *owner) : QObject(owner) {}

TSmIOList::~TSmIOList()
{
    Items.Clear();
}

void TSmIOList::AddIO(TSmIO *point)
{
    Items.Add(point);
    // The point gets the handler the list holds at this moment, so that handler must be in place
    // before points are added.
    point->OnIOChange = OnIOChange;
}

void TSmIOList::IOListOnIOChange(QObject *) {}

TSmIO *TSmIOList::Find(const QString &title)
{
    TThreadList<TSmIO>::Locked items(Items);
    for (TSmIO *point : *items)
        if (point->Title == title)
            return point;
    return nullptr;
}

void TSmIOList::UnpackMsg(QByteArray reply)
{
    if (reply.isEmpty())
        return;
    // The first byte is the code; several points may share it, and each of them is updated.
    const char code = reply.at(0);
    TThreadList<TSmIO>::Locked items(Items);
    for (TSmIO *point : *items) {
        if (point->MsgCode != code)
            continue;
        switch (point->Type) {
        case sByte:
        case sWord:
        case SignsWord: {
            const qint32 value = ReplyNumber(reply);
            // A change the user made, waiting to be sent, stays on show: a
            // reply it did not ask for must not drop it in silence.
            if (point->WriteRequest)
                point->NoteControllerValue(value);
            else
                point->UpdateWithNoEvent(value);
            break;
        }
        case sString:
            point->TextValue = FromWin1252(ReplyString(reply));
            // Marks the string point as read and shows its new text; its numeric value is set to
            // 0.
            point->UpdateWithNoEvent(0);
            break;
        case sBit:
            continue;
        }
    }
}
