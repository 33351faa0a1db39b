#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QPointer>
#include <QString>

class QObject;

namespace core {

class NavigationService;

// A page with a change on its way to the server (a new patient being
// created, the patient's data being saved) holds its place until the change
// has answered: no road removes it (back, a section, a replace, a clear, a
// popUntil, the window closing) or opens another page over it meanwhile, so
// the answer lands on the page that sent it and nothing typed can be asked
// about while it is on its way. Only the end of the session takes a held
// page. The hold lasts while this object lives, or until `release`; `owner`
// is anything on the page, as a rule its view model, and a page that is
// gone (or an owner that is) holds nothing.
//
// A person who asks for a way out or over it meanwhile (the window's close,
// the sign-out, a section, back, the search palette's choice) is not refused
// without a word: the road says why it waits (`waitOut`) and is taken once
// the answer has landed on its page.
class APP_EXPORT PageHold
{
public:
    explicit PageHold(const QObject *owner);
    ~PageHold();
    PageHold(const PageHold &) = delete;
    PageHold &operator=(const PageHold &) = delete;

    // Ends the hold before its scope does: the answer is about to act on
    // its own page (open the next one in its place, close it).
    void release();

    // Whether a page of `navigation` from `firstIndex` (0 = bottom) up is held.
    static bool holdsFrom(const NavigationService &navigation, int firstIndex);

    // What a person who asked to leave a held page is told while it waits.
    static QString waitingText() { return QStringLiteral("Esperando la respuesta del servidor…"); }
    // For a road a person asked for: completes once no page from
    // `firstIndex` up is held, at once when none is. While it waits the
    // notice of `waitingText` stays on screen; it goes when the wait ends
    // (unless another notice took its place). True when it waited. The
    // answer acts on its page first (it may have taken that page's place):
    // the road looks again at what is there before it goes on.
    static Task<bool> waitOut(QPointer<NavigationService> navigation, int firstIndex);

private:
    int _id = 0;
};

} // namespace core
