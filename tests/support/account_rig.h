/*
 * Extends AppServices by replacing locator entries with ones a test can observe, then opens the
 * first page and shows the window. A test drives a page, responds to its dialogs with answer(),
 * and checks the result through count(), topPath() or the recording fakes. The snackbar and the
 * server are reached through the same AppServices, whose virtual clock time() exposes.
 */
#pragma once

// The account pages against the stand-in back-end: the demo therapist signed
// in, the booking, agenda, forms, credits and account clients, the snackbar,
// a recording clipboard and share sheet behind the colleague invitation, on a
// page stack that starts at "/today-view". Dialogs are answered by their buttons.

#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "fakes/fake_clipboard.h"
#include "fakes/fake_share_service.h"
#include "services/account/colleague_invite_service.h"
#include "services/account/creditos_api_service.h"
#include "services/account/cuenta_api_service.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "support/app_services.h"
#include "support/run_sync.h"

#include <QCoreApplication>
#include <QPushButton>

namespace testing_support {

struct AccountRig {
    explicit AccountRig(const char *email = devdemo::therapistEmail)
    {
        app.signIn(email);
        core::ServiceLocator &locator = core::locator();
        AuthService *auth = app.auth;
        // Replaces the client AppServices registered without a user id source. The callback asks
        // auth for the id when called, so it follows the current session. StaffAgendaService keeps
        // working on this instance, so it is created after it.
        locator.replace<BookingApiService>(
            booking = new BookingApiService(locator.get<ApiService>(), [auth] { return auth->userId(); }));
        locator.replace<StaffAgendaService>(new StaffAgendaService(*booking));
        locator.replace<FormulariosAdmisionService>(new FormulariosAdmisionService(locator.get<ApiService>()));
        locator.replace<CreditosApiService>(new CreditosApiService(locator.get<ApiService>()));
        locator.replace<CuentaApiService>(new CuentaApiService(locator.get<ApiService>()));
        locator.replace<core::SnackbarService>(snackbar = new core::SnackbarService(app.backend.time));
        locator.replace<Clipboard>(clipboard = new FakeClipboard);
        locator.replace<ShareService>(share = new FakeShareService);
        FakeShareService *sheet = share;
        FakeClipboard *board = clipboard;
        // The lambdas capture copies of the two pointers, not the rig, and hand the text to the
        // fakes, where a test can read it.
        locator.replace<ColleagueInviteService>(new ColleagueInviteService(
            [sheet](QString text) { return sheet->shareText(text, QString()); },
            [board](QString text) { board->setText(text); }));
        app.navigation->clearStackAndShow(QStringLiteral("/today-view"));
        app.show();
        // Attached after app.show(), which has by then fitted the overlay to the window and raised
        // it.
        snackbar->attach(app.overlay);
    }

    DevServer &server() { return app.backend.server; }
    DevFaults &faults() { return app.backend.server.faults(); }
    FakeScheduler &time() { return app.backend.time; }

    // Counts from the start of the rig, including requests made while a page loads, so a test of
    // one action should compare the count before and after it.
    int count(const QByteArray &method, const QByteArray &path)
    {
        int n = 0;
        for (const DevRequest &request : server().requestsTo(path))
            if (request.method == method)
                ++n;
        return n;
    }

    // Walks from the last match back, so of several open dialogs the one found last wins. Dialogs
    // marked "answered" are skipped because a clicked one may stay visible while it closes, and
    // the next answer() would press it again.
    QWidget *dialog() const
    {
        const auto contents = app.overlay->findChildren<QWidget *>(QStringLiteral("dialog-basic-content"));
        for (qsizetype i = contents.size() - 1; i >= 0; --i)
            if (contents[i]->isVisible() && !contents[i]->property("answered").toBool())
                return contents[i];
        return nullptr;
    }
    // Presses "dialog-main" (true) or "dialog-secondary" (false) of the open dialog.
    bool answer(bool confirm)
    {
        // The dialog may open only after pending work, so this waits for it; false means that none
        // appeared or that it lacks the wanted button.
        if (!spinUntil([this] { return dialog() != nullptr; }))
            return false;
        QWidget *content = dialog();
        auto *button = content->findChild<QPushButton *>(confirm ? QStringLiteral("dialog-main")
                                                                 : QStringLiteral("dialog-secondary"));
        if (!button)
            return false;
        button->click();
        content->setProperty("answered", true);
        settle();
        return true;
    }

    // Handling one event can post another, so a single pass might stop halfway; five passes let
    // short chains finish.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Plain pages from AppServices are named "page:" plus their path, so the start page gives
    // "page:/today-view". A page built through app.pages keeps its own object name, and an empty
    // stack gives an empty string.
    QString topPath() const
    {
        QWidget *top = app.navigator->currentWidget();
        return top ? top->objectName() : QString();
    }

    // Its destructor resets the locator, which ends the use of the service pointers below.
    AppServices app;
    BookingApiService *booking = nullptr;
    core::SnackbarService *snackbar = nullptr;
    FakeClipboard *clipboard = nullptr;
    FakeShareService *share = nullptr;
};

} // namespace testing_support
