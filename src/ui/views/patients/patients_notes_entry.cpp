/*
 * Fills a page with two buttons per patient, one for the general note and one for the AI
 * assistant. The constructor builds the empty page and starts reload(), which also runs on the
 * screen's refresh and after a note screen answers true. reload() waits for the service first and
 * only then swaps the rows, so the old ones stay up while the answer is on its way. The coroutines
 * that go on using the widget after a wait hold a guard from _alive, because the page may be
 * destroyed in between.
 */
#include "ui/views/patients/patients_notes_entry.h"

#include "routing/navigator_state_extension.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/route_arguments.h"
#include "services/patients/pacientes_api_service.h"
#include "services/session/api_service.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/text_line.h"

#include <QVBoxLayout>

PatientsNotesEntry::PatientsNotesEntry(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("patients-notes-entry"));
    auto *title = new TextLine(QStringLiteral("Pacientes"), AppTextStyles::displayLg(), PaletteRole::text);
    title->setHeading(true);
    _status = new TextLine(QStringLiteral("Cargando pacientes…"), AppTextStyles::body(), PaletteRole::textMuted);
    auto *list = new QWidget;
    _rows = new QVBoxLayout(list);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(8);
    AppScreen::Params params;
    params.children = {title, _status, list};
    params.onRefresh = [this] { return reload(); };
    auto *screen = new AppScreen(params, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    // Started last, because reload() writes to _rows and _status. A constructor cannot await, so
    // the task is spawned and runs on its own.
    core::spawn(reload(), "PatientsNotesEntry.reload");
}

PatientsNotesEntry::~PatientsNotesEntry() = default;

core::Task<> PatientsNotesEntry::reload()
{
    // Taken before the wait: afterwards the widget may be gone, and only this local guard can
    // still be asked.
    const core::AliveToken::Guard alive = _alive.guard();
    // Stays empty only when list() threw, which tells a failed load from a page without patients.
    std::optional<models::PagedResultDto<models::PacienteListaDto>> page;
    QString failure;
    try {
        page = co_await core::locator().get<PacientesApiService>().list();
    } catch (...) {
        failure = ApiService::messageFrom(std::current_exception());
    }
    if (!alive)
        co_return;
    // Runs after a failure too, so a failed reload leaves just the message. takeAt(0) moves the
    // remaining items up and returns null once the layout is empty; deleting a layout item does
    // not delete its widget, hence the two deletes.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!page) {
        _status->setText(failure);
        co_return;
    }
    _status->setText(page->items().isEmpty() ? QStringLiteral("Todavía no tienes pacientes.")
                                              : QStringLiteral("Abre la nota general de cada paciente."));
    for (const models::PacienteListaDto &paciente : page->items()) {
        AppButton::Params button;
        button.label = QStringLiteral("Nota general de ") + paciente.nombreCompleto();
        button.icon = AppIcon(LucideIcons::fileText);
        button.variant = AppButtonVariant::secondary;
        button.fullWidth = true;
        // Copied out because the button's handler outlives `page`. A patient without a note gets
        // an empty string.
        const QString id = paciente.id();
        const QString name = paciente.nombreCompleto();
        const QString nota = paciente.notaGeneral().value_or(QString());
        button.onPressed = [this, id, name, nota] { core::spawn(openNote(id, name, nota), "PatientsNotesEntry.open"); };
        auto *row = new AppButton(button);
        row->setObjectName(QStringLiteral("nota-general-de-") + id);
        _rows->addWidget(row);
        // Until the patient record lands, its way into the AI assistant.
        AppButton::Params ask;
        ask.label = QStringLiteral("Preguntar a Halvora sobre ") + paciente.nombre();
        ask.icon = AppIcon(LucideIcons::sparkles);
        ask.variant = AppButtonVariant::ai;
        ask.fullWidth = true;
        ask.onPressed = [id] {
            core::spawn(askAi(id), "PatientsNotesEntry.askAi");
        };
        auto *askRow = new AppButton(ask);
        askRow->setObjectName(QStringLiteral("preguntar-a-halvora-") + id);
        _rows->addWidget(askRow);
    }
}

core::Task<> PatientsNotesEntry::askAi(QString id)
{
    const std::optional<QString> pacienteId = id;
    co_await NavigatorStateExtension(core::locator().get<core::NavigationService>()).navigateToAskAiView(pacienteId);
}

// Takes its strings by value: the reload at the end deletes the button whose handler started this
// call, along with that handler's captures. An invalid QVariant converts to false, so leaving the
// note without a result does not reload.
core::Task<> PatientsNotesEntry::openNote(QString id, QString name, QString nota)
{
    const core::AliveToken::Guard alive = _alive.guard();
    const QVariant arguments = QVariant::fromValue(NotaGeneralViewArguments(id, name, nota));
    const QVariant saved =
        co_await core::locator().get<core::NavigationService>().navigateTo(QStringLiteral("/nota-general-view"), arguments);
    if (alive && saved.toBool())
        co_await reload();
}
