#include "core/page_hold.h"

#include "core/completion.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"

#include <QList>
#include <QPointer>

#include <algorithm>
#include <utility>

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

// Given once a hold ends (released, or its owner gone); a fresh one waits
// for the next.
Completion<bool> &holdEnded()
{
    static Completion<bool> ended;
    return ended;
}

void tellHoldEnded()
{
    // Its waiters resume from the event loop, after the answer that ended
    // the hold has acted on its page.
    Completion<bool> ended = std::exchange(holdEnded(), Completion<bool>());
    ended.complete(true);
}

// Long enough for any answer to come or time out; the wait takes it down.
constexpr int kWaitingNoticeMs = 10 * 60 * 1000;

} // namespace

PageHold::PageHold(const QObject *owner)
{
    if (!owner)
        return;
    _id = nextId();
    holds().append(Hold{_id, QPointer<const QObject>(owner)});
    QObject::connect(owner, &QObject::destroyed, [] { tellHoldEnded(); });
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
    tellHoldEnded();
}

bool PageHold::holdsFrom(const NavigationService &navigation, int firstIndex)
{
    const int first = std::max(firstIndex, 0);
    for (const Hold &hold : std::as_const(holds()))
        if (hold.owner && navigation.pageIndexOf(hold.owner) >= first)
            return true;
    return false;
}

Task<bool> PageHold::waitOut(QPointer<NavigationService> navigation, int firstIndex)
{
    if (!navigation || !holdsFrom(*navigation, firstIndex))
        co_return false;
    QPointer<SnackbarService> snackbars;
    if (locator().isRegistered<SnackbarService>())
        snackbars = &locator().get<SnackbarService>();
    const QString text = waitingText();
    if (snackbars)
        snackbars->showSnackbar(text, QString(), kWaitingNoticeMs);
    while (navigation && holdsFrom(*navigation, firstIndex)) {
        const Completion<bool> ended = holdEnded();
        co_await ended.result();
    }
    if (snackbars && snackbars->currentMessage() == text)
        snackbars->hideSnackbar();
    co_return true;
}

} // namespace core
