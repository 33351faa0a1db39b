/*
 * Shows a patient's name, a status line and a column of buttons leading to the general note, the
 * assistant and the patient's sessions. The constructor builds the fixed frame and starts
 * reload(), which fetches the data and builds the buttons anew; a refresh and a saved general note
 * take the same path. Button presses start coroutines that navigate through services taken from
 * the locator. Where a coroutine uses the page after an await, _alive tells it whether the page
 * still exists.
 */
#include "ui/views/patient_detail/patient_detail_stand_in.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "routing/route_arguments.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/session/api_service.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/text_line.h"

#include <QVBoxLayout>

PatientDetailStandIn::PatientDetailStandIn(QString pacienteId, QWidget *parent)
    : QWidget(parent), _pacienteId(std::move(pacienteId))
{
    setObjectName(QStringLiteral("patient-detail-stand-in"));
    _title = new TextLine(QStringLiteral("Paciente"), AppTextStyles::displayLg(), PaletteRole::text);
    _title->setHeading(true);
    _title->setObjectName(QStringLiteral("patient-detail-title"));
    _status = new TextLine(QStringLiteral("Cargando paciente…"), AppTextStyles::body(), PaletteRole::textMuted);
    auto *list = new QWidget;
    // Only this column is emptied and filled by reload(); the title and status stay and just
    // change their text.
    _rows = new QVBoxLayout(list);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(8);
    AppScreen::Params params;
    params.children = {_title, _status, list};
    params.onRefresh = [this] { return reload(); };
    auto *screen = new AppScreen(params, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    // A constructor cannot await, so the first load is spawned and the loading text stands until
    // it ends.
    core::spawn(reload(), "PatientDetailStandIn.reload");
}

PatientDetailStandIn::~PatientDetailStandIn() = default;

// Fetches first and clears afterwards, so the old buttons stay while the request is out. Without
// the patient only the error text is shown; without the sessions just their rows are left out.
core::Task<> PatientDetailStandIn::reload()
{
    const core::AliveToken::Guard alive = _alive.guard();
    std::optional<models::PacienteListaDto> paciente;
    QString failure;
    try {
        paciente = co_await core::locator().get<PacientesApiService>().get(_pacienteId);
    } catch (...) {
        failure = ApiService::messageFrom(std::current_exception());
    }
    // The page may have been destroyed during the request, so no member may be touched before this
    // check.
    if (!alive)
        co_return;
    // takeAt() hands over the layout item but not the widget in it, so both are deleted. It
    // returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!paciente) {
        _status->setText(failure);
        co_return;
    }
    const QString name = paciente->nombreCompleto();
    _title->setText(name);
    _status->setText(QStringLiteral("La ficha completa todavía no está disponible."));

    AppButton::Params note;
    note.label = QStringLiteral("Nota general");
    note.icon = AppIcon(LucideIcons::fileText);
    note.variant = AppButtonVariant::secondary;
    note.fullWidth = true;
    // A patient without a general note opens the note page with empty text.
    const QString nota = paciente->notaGeneral().value_or(QString());
    // Name and note are captured by value because the button outlives this coroutine's locals.
    note.onPressed = [this, name, nota] { core::spawn(openNote(name, nota), "PatientDetailStandIn.openNote"); };
    auto *noteRow = new AppButton(note);
    noteRow->setObjectName(QStringLiteral("patient-detail-nota-general"));
    _rows->addWidget(noteRow);

    AppButton::Params ask;
    ask.label = QStringLiteral("Preguntar a Halvora sobre ") + paciente->nombre();
    ask.icon = AppIcon(LucideIcons::sparkles);
    ask.variant = AppButtonVariant::ai;
    ask.fullWidth = true;
    const QString id = _pacienteId;
    // Only the id is captured: askAi is static, so the navigation does not depend on this page
    // staying alive.
    ask.onPressed = [id] { core::spawn(askAi(id), "PatientDetailStandIn.askAi"); };
    auto *askRow = new AppButton(ask);
    askRow->setObjectName(QStringLiteral("patient-detail-preguntar"));
    _rows->addWidget(askRow);

    // The recorded sessions, each opening its clinical note.
    if (!core::locator().isRegistered<SesionesApiService>())
        co_return;
    // Stays empty when the list cannot be fetched; the loop then adds nothing and the two buttons
    // above remain usable.
    QList<models::SesionDto> sesiones;
    try {
        const std::optional<QString> filtro = _pacienteId;
        const auto page = co_await core::locator().get<SesionesApiService>().list(filtro);
        sesiones = page.items();
    } catch (...) {
    }
    // The second await is another moment in which the page can close, and _rows would go with it.
    if (!alive)
        co_return;
    for (const models::SesionDto &sesion : sesiones) {
        AppButton::Params row;
        // A session without a title reads "Sesión · nota clínica".
        row.label = sesion.titulo().value_or(QStringLiteral("Sesión")) + QStringLiteral(" · nota clínica");
        row.icon = AppIcon(LucideIcons::fileText);
        row.variant = AppButtonVariant::secondary;
        row.fullWidth = true;
        const QString sesionId = sesion.id();
        row.onPressed = [sesionId] { core::spawn(openSessionNote(sesionId), "PatientDetailStandIn.openSessionNote"); };
        auto *button = new AppButton(row);
        // The session buttons share one object name, so a lookup by name can match several.
        button->setObjectName(QStringLiteral("patient-detail-sesion"));
        _rows->addWidget(button);
    }
}

core::Task<> PatientDetailStandIn::openSessionNote(QString sesionId)
{
    const std::optional<QString> id = sesionId;
    // The temporary navigator lives until the whole co_await expression ends, so it is still there
    // while the navigation is pending.
    co_await NavigatorStateExtension(core::locator().get<core::NavigationService>()).navigateToSessionNoteView(id);
}

core::Task<> PatientDetailStandIn::askAi(QString id)
{
    const std::optional<QString> pacienteId = id;
    co_await NavigatorStateExtension(core::locator().get<core::NavigationService>()).navigateToAskAiView(pacienteId);
}

// Opens the note page with the texts captured when the button was built and waits for its result.
core::Task<> PatientDetailStandIn::openNote(QString name, QString nota)
{
    const core::AliveToken::Guard alive = _alive.guard();
    const QVariant arguments = QVariant::fromValue(NotaGeneralViewArguments(_pacienteId, name, nota));
    const QVariant saved =
        co_await core::locator().get<core::NavigationService>().navigateTo(QStringLiteral("/nota-general-view"), arguments);
    // A page closed without a result gives an empty QVariant, which converts to false, so nothing
    // is fetched again. The reload after a true result also gives the button the new note text.
    if (alive && saved.toBool())
        co_await reload();
}
