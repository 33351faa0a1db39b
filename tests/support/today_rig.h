#pragma once

// The home screen's services against the stand-in back-end, signed in as the
// demo therapist on virtual time: the booking, agenda, sessions, patients and
// credits clients in the locator, the dialogs over an overlay, and a clinic
// clock pinned to a Wednesday morning in Montevideo (the practice is seeded
// again around it). Dialogs are answered by their buttons.

#include "core/service_locator.h"
#include "fakes/fake_scheduler.h"
#include "services/account/creditos_api_service.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "support/app_services.h"
#include "support/run_sync.h"
#include "time/clinic_time.h"
#include "ui/widgets/common/tap_surface.h"

#include <QCoreApplication>
#include <QPushButton>

namespace testing_support {

struct TodayRig {
    // 2026-03-11 13:00 UTC: Wednesday, 10:00 in Montevideo.
    static constexpr qint64 kWednesdayMorningMs = 1'773'234'000'000LL;

    explicit TodayRig(qint64 nowUtcMs = kWednesdayMorningMs, const char *email = devdemo::therapistEmail)
    {
        FakeScheduler &clock = app.backend.time;
        clock.advance(nowUtcMs - clock.nowUtcMs());
        ClinicTime::setClock(&clock);
        server().store().reset();
        app.signIn(email);
        core::ServiceLocator &locator = core::locator();
        AuthService *auth = app.auth;
        ApiService &api = locator.get<ApiService>();
        locator.replace<BookingApiService>(booking = new BookingApiService(api, [auth] { return auth->userId(); }));
        locator.replace<StaffAgendaService>(staffAgenda = new StaffAgendaService(*booking));
        locator.replace<SesionesApiService>(sesiones = new SesionesApiService(api));
        locator.replace<PacientesApiService>(pacientes = new PacientesApiService(api));
        locator.replace<CreditosApiService>(new CreditosApiService(api));
        // The consent dialog counts its seconds on a clock of its own.
        locator.replace<core::Scheduler>(dialogClock = new FakeScheduler);
        app.show();
    }

    ~TodayRig() { ClinicTime::resetForTests(); }

    DevServer &server() { return app.backend.server; }
    DevFaults &faults() { return server().faults(); }
    FakeScheduler &time() { return app.backend.time; }

    QList<DevRequest> gets(const QByteArray &path) const
    {
        QList<DevRequest> found;
        for (const DevRequest &request : app.backend.server.requestsTo(path))
            if (request.method == "GET")
                found.append(request);
        return found;
    }

    // The open dialog's content widget of `name`, the newest first.
    QWidget *openDialog(const QString &name) const
    {
        const auto contents = app.overlay->findChildren<QWidget *>(name);
        for (qsizetype i = contents.size() - 1; i >= 0; --i)
            if (contents[i]->isVisible() && !contents[i]->property("answered").toBool())
                return contents[i];
        return nullptr;
    }

    // Presses "dialog-main" of the open standard dialog.
    bool confirmBasicDialog()
    {
        if (!spinUntil([this] { return openDialog(QStringLiteral("dialog-basic-content")) != nullptr; }))
            return false;
        QWidget *content = openDialog(QStringLiteral("dialog-basic-content"));
        auto *button = content->findChild<QPushButton *>(QStringLiteral("dialog-main"));
        if (!button)
            return false;
        content->setProperty("answered", true);
        button->click();
        return true;
    }

    // Answers the consent warning: confirm once its countdown ran out, or cancel.
    bool answerConsent(bool confirm)
    {
        if (!spinUntil([this] { return openDialog(QStringLiteral("consent-warning-dialog")) != nullptr; }))
            return false;
        QWidget *dialog = openDialog(QStringLiteral("consent-warning-dialog"));
        dialogClock->advance(10'000);
        auto *button = dialog->findChild<TapSurface *>(confirm ? QStringLiteral("consent-warning-confirm")
                                                               : QStringLiteral("consent-warning-cancel"));
        // The confirm button takes its action once the countdown's end reached the dialog.
        if (!button || !spinUntil([button] { return button->hasAction(); }))
            return false;
        dialog->setProperty("answered", true);
        return button->tap();
    }

    QString topPath() const
    {
        QWidget *top = app.navigator->currentWidget();
        return top ? top->objectName() : QString();
    }

    AppServices app;
    BookingApiService *booking = nullptr;
    StaffAgendaService *staffAgenda = nullptr;
    SesionesApiService *sesiones = nullptr;
    PacientesApiService *pacientes = nullptr;
    FakeScheduler *dialogClock = nullptr;
};

} // namespace testing_support
