#pragma once

// The new-patient wizard against the stand-in back-end: the signed-in demo
// therapist with the patients, booking, template, framework and intake-form
// clients, the desktop dialog and bottom-sheet services over the window's
// overlay layer, recording fakes of the clipboard and the share sheet, and a
// page stack whose "/nuevo-paciente-view" is a plain page the wizard replaces
// (the ready page's arguments are kept in `listo`).

#include "core/bottom_sheet_service.h"
#include "core/service_locator.h"
#include "fakes/fake_clipboard.h"
#include "fakes/fake_share_service.h"
#include "platform/clipboard.h"
#include "platform/share_service.h"
#include "routing/route_arguments.h"
#include "services/agenda/booking_api_service.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "support/app_services.h"
#include "support/run_sync.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_viewmodel.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_view.h"
#include "ui/widgets/shell/desktop_shell_scope.h"
#include "utils/therapist_credentials.h"

#include <QLayout>

#include <QCoreApplication>

#include <memory>
#include <optional>

namespace testing_support {

struct NuevoPacienteRig {
    NuevoPacienteRig()
    {
        app.signIn(devdemo::therapistEmail);
        core::ServiceLocator &locator = core::locator();
        ApiService &api = locator.get<ApiService>();
        AuthService *auth = app.auth;
        locator.replace<BookingApiService>(new BookingApiService(api, [auth] { return auth->userId(); }));
        locator.replace<PacientesApiService>(new PacientesApiService(api));
        locator.replace<PlantillasNotaApiService>(new PlantillasNotaApiService(api));
        locator.replace<MarcosTerapeuticosApiService>(new MarcosTerapeuticosApiService(api));
        locator.replace<FormulariosAdmisionService>(new FormulariosAdmisionService(api));
        locator.replace<Clipboard>(clipboard = new FakeClipboard);
        locator.replace<ShareService>(share = new FakeShareService);
        locator.replace<core::BottomSheetService>(sheets = new core::BottomSheetService);
        sheets->attach(app.overlay);
        locator.replace<DesktopDialogService>(desktopDialogs = new DesktopDialogService);
        desktopDialogs->attach(app.overlay, app.navigation);
        app.pages = [this](const QString &path, const QVariant &arguments) -> QWidget * {
            if (path == QStringLiteral("/nuevo-paciente-listo-view")
                && arguments.metaType() == QMetaType::fromType<NuevoPacienteListoViewArguments>())
                listo.emplace(*static_cast<const NuevoPacienteListoViewArguments *>(arguments.constData()));
            if (pages)
                return pages(path, arguments);
            return nullptr;
        };
        // The navigator inside a shell area with or without its sidebar.
        scope = new DesktopShellScope;
        app.window.layout()->removeWidget(app.navigator);
        auto *scopeLayout = new QVBoxLayout(scope);
        scopeLayout->setContentsMargins(0, 0, 0, 0);
        scopeLayout->addWidget(app.navigator);
        app.window.layout()->addWidget(scope);
        app.navigation->clearStackAndShow(QStringLiteral("/patients-view"));
        app.show();
    }

    // The wizard as a page over the patient list, in a window of `size`,
    // beside the shell's sidebar or not.
    NuevoPacienteView *open(QSize size, bool sidebar, QStringList locales = {QStringLiteral("es_UY")})
    {
        scope->setHasSidebar(sidebar);
        app.window.resize(size);
        app.show();
        NuevoPacienteView *view = nullptr;
        pages = [this, &view, locales](const QString &path, const QVariant &) -> QWidget * {
            if (path != QStringLiteral("/nuevo-paciente-view"))
                return nullptr;
            view = new NuevoPacienteView(new NuevoPacienteViewModel(services(locales)));
            return view;
        };
        core::spawn(opened(app.navigation->navigateTo(QStringLiteral("/nuevo-paciente-view"))), "test.open");
        pages = nullptr;
        app.overlay->raise();
        return view;
    }

    DevServer &server() { return app.backend.server; }
    DevFaults &faults() { return app.backend.server.faults(); }

    // The services of the locator, with the country the device suggests fixed
    // by the locale names given (as TherapistCredentials reads them).
    NuevoPacienteViewModel::Services services(QStringList locales = {QStringLiteral("es_UY")},
                                              QString zone = QStringLiteral("America/Montevideo"))
    {
        NuevoPacienteViewModel::Services s = NuevoPacienteViewModel::fromLocator();
        s.detectarPais = [locales, zone] { return utils::TherapistCredentials::detectFrom(locales, zone); };
        return s;
    }

    // A wizard model, loaded, on the page "/nuevo-paciente-view".
    std::unique_ptr<NuevoPacienteViewModel> loaded(QStringList locales = {QStringLiteral("es_UY")})
    {
        core::spawn(opened(app.navigation->navigateTo(QStringLiteral("/nuevo-paciente-view"))), "test.open");
        auto model = std::make_unique<NuevoPacienteViewModel>(services(locales));
        runSync(model->init());
        return model;
    }

    QByteArray lastBody(const QByteArray &method, const QByteArray &path)
    {
        const auto requests = server().requestsTo(path);
        for (qsizetype i = requests.size() - 1; i >= 0; --i)
            if (requests[i].method == method)
                return requests[i].body;
        return QByteArray("<none>");
    }

    static core::Task<> opened(core::Task<QVariant> page)
    {
        co_await std::move(page);
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    AppServices app;
    DesktopShellScope *scope = nullptr;
    FakeClipboard *clipboard = nullptr;
    FakeShareService *share = nullptr;
    core::BottomSheetService *sheets = nullptr;
    DesktopDialogService *desktopDialogs = nullptr;
    std::optional<NuevoPacienteListoViewArguments> listo;
    std::function<QWidget *(const QString &, const QVariant &)> pages;
};

} // namespace testing_support
