#include "core/page_hold.h"

#include "core/navigation_service.h"

#include <QList>
#include <QPointer>

#include <algorithm>

namespace core {

namespace {

struct Hold {
    int id = 0;
    QPointer<const QObject> owner;
};

// Every hold of the program: one UI thread, one list.
QList<Hold> &holds()
{
    static QList<Hold> list;
    return list;
}

int nextId()
{
    static int id = 0;
    return ++id;
}

} // namespace

PageHold::PageHold(const QObject *owner)
{
    if (!owner)
        return;
    _id = nextId();
    holds().append(Hold{_id, QPointer<const QObject>(owner)});
}

PageHold::~PageHold()
{
    release();
}

void PageHold::release()
{
    if (_id == 0)
        return;
    const int id = _id;
    _id = 0;
    holds().removeIf([id](const Hold &hold) { return hold.id == id || !hold.owner; });
}

bool PageHold::holdsFrom(const NavigationService &navigation, int firstIndex)
{
    const int first = std::max(firstIndex, 0);
    for (const Hold &hold : std::as_const(holds()))
        if (hold.owner && navigation.pageIndexOf(hold.owner) >= first)
            return true;
    return false;
}

} // namespace core
