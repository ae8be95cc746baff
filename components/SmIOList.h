#pragma once

#include "SmIO.h"

// The ordered list of points. It hands its change handler to each point it
// adds and decodes the controller's replies into them.
class TSmIOList : public QObject
{
    Q_OBJECT
public:
    explicit TSmIOList(QObject *owner);
    ~TSmIOList() override;

    void AddIO(TSmIO *point);
    // Kept as the list's own change handler of the component it stands for;
    // nothing calls it (each point raises the handler it was given).
    void IOListOnIOChange(QObject *sender);
    // One reply text (code and payload, without the space and the carriage
    // return) into every point with the reply's code.
    void UnpackMsg(QByteArray reply);
    // The point of a title, or none.
    TSmIO *Find(const QString &title);

    TIOChangeEvent OnIOChange;
    TThreadList<TSmIO> Items;
};
