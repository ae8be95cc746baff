/*
 * Reduces a controller to its version and its confirmed parameter values. It then matches two such
 * states, skipping the keys the visit changed.
 */
#include "VisitState.h"

#include "Journal.h"
#include "ParameterPoints.h"
#include "SmIOList.h"



// ---- TControllerState

bool TControllerState::SameController(const TControllerState &other, const QSet<QString> &ignored) const
{
    if (Version != other.Version)
        return false;
    for (auto it = Values.cbegin(); it != Values.cend(); ++it) {
        if (ignored.contains(it.key()))
            continue;
        const auto theirs = other.Values.constFind(it.key());
        // A key that only one side knows counts as no difference.
        if (theirs != other.Values.cend() && *theirs != it.value())
            return false;
    }
    return true;
}

TControllerState TControllerState::Of(TSmIOList &list)
{
    TControllerState state;
    state.Version = StoredText(ControllerVersion(list));
    for (const TParameterKey &key : ParameterKeys()) {
        const TSmIO *point = list.Find(key.PointTitle.toString());
        if (point && point->ControllerKnown())
            state.Values.insert(key.Key.toString(), point->ControllerValue());
    }
    return state;
}
