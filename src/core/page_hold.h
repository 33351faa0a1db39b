#pragma once

#include "app_export.h"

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

private:
    int _id = 0;
};

} // namespace core
