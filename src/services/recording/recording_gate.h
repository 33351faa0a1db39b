#pragma once

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "routing/routes.h"

#include <QObject>
#include <QString>

#include <memory>

// The one place that knows whether a recording is live and what a start meets
// while one is. A recording is live from the moment its page opens until that
// page gives way (to the note, to the pending uploads, or back): the capture,
// its clock and its uploads belong to that page's model, and a second one
// would share the microphone with it and stop it when it finished.
//
// Every road that starts a recording asks `mayStart` before it asks anything
// of its own (the patient, the consent, a file): the sidebar's and Today's
// "Iniciar sesión", Today's next session and Ctrl+R, the patient record, the
// session's preparation (microphone and file). The recording page's own
// opening asks it too, so a road nobody listed still cannot open a second
// one. A road that starts nothing (the note notice's "Ver nota", a record
// opened with Ctrl+K) does not ask: its page opens over the recording, which
// records on behind it.
//
// It keeps no state of its own (the page stack is the state), so each road
// builds one where it asks.
class RecordingGate
{
public:
    // The snackbars are the locator's when it has them.
    explicit RecordingGate(core::NavigationService &navigation) : RecordingGate(navigation, locatorSnackbars()) {}
    RecordingGate(core::NavigationService &navigation, core::SnackbarService *snackbars)
        : _navigation(navigation), _snackbars(snackbars)
    {
    }

    // Said when a recording is asked for while one runs.
    static QString recordingRunningText()
    {
        return QStringLiteral("Ya hay una grabación en curso. Finalizala antes de iniciar otra sesión.");
    }

    // Whether a recording page is on the stack, shown or covered.
    bool isLive() const { return _navigation.pageStack().contains(recordingRoute()); }

    // True when nothing records and the start may go on. Otherwise the person
    // is taken back to the live recording (the pages above it leave, each
    // asking as it does for back) and told that one is under way; false.
    bool mayStart()
    {
        if (!isLive())
            return true;
        const QString recording = recordingRoute();
        if (_snackbars)
            tell(*_snackbars, _navigation);
        // Told first: a page above the recording whose change is on its way
        // keeps it covered until the answer, and the way back says so meanwhile.
        if (_navigation.currentRoute() != recording)
            _navigation.popUntil([recording](const QString &route) { return route == recording; },
                                 core::Asker::person);
        return false;
    }

private:
    static QString recordingRoute() { return QString::fromLatin1(Routes::sessionRecordingView); }

    static core::SnackbarService *locatorSnackbars()
    {
        return core::locator().isRegistered<core::SnackbarService>() ? &core::locator().get<core::SnackbarService>()
                                                                     : nullptr;
    }

    static void tell(core::SnackbarService &snackbars, core::NavigationService &navigation)
    {
        snackbars.showSnackbar(recordingRunningText());
        // The message speaks of the recording that runs: when that page leaves
        // (the session ended, the uploads page replaced it), the message
        // leaves with it instead of covering the next page.
        const QString recording = recordingRoute();
        core::SnackbarService *shown = &snackbars;
        core::NavigationService *pages = &navigation;
        auto watch = std::make_shared<QMetaObject::Connection>();
        *watch = QObject::connect(pages, &core::NavigationService::routeEvent, shown,
                                  [watch, shown, pages, recording](core::RouteEventKind, const QString &, bool isPopup,
                                                                   const QString &) {
                                      if (isPopup || pages->pageStack().contains(recording))
                                          return;
                                      if (shown->currentMessage() == recordingRunningText())
                                          shown->hideSnackbar();
                                      QObject::disconnect(*watch);
                                  });
    }

    core::NavigationService &_navigation;
    core::SnackbarService *_snackbars;
};
