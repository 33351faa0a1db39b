/*
 * Turns typed text, a selection and a confirm press into one StartSessionResult. Typing goes
 * through setFilter to a delayed load, whose answer fills _patients and _loadedQuery;
 * createsPatient judges from those whether confirming means creating. start wraps runStart, which
 * takes or creates the patient, passes it through ensureConsent and then calls _answer. Coroutines
 * that use members after a suspension take an aliveGuard first and test it on resuming, since the
 * model can be gone by then. load and _buscarCreado share _generation, which voids older list
 * answers.
 */
#include "ui/views/recording/start_session/start_session_dialog_model.h"

#include "core/dialog_service.h"
#include "core/service_locator.h"
#include "services/patients/pacientes_api_service.h"
#include "services/session/api_service.h"
#include "ui/dialogs/dialog_type.h"

#include <exception>

namespace {
QString quoted(const QString &text)
{
    return QStringLiteral("\"") + text + QStringLiteral("\"");
}
} // namespace

// Delegates to the constructor below, so the locator must already hold the three services when
// this one runs.
StartSessionDialogModel::StartSessionDialogModel(Answer answer, QObject *parent)
    : StartSessionDialogModel(std::move(answer), core::locator().get<PacientesApiService>(),
                              core::locator().get<core::DialogService>(), core::locator().get<core::Scheduler>(),
                              parent)
{
}

// The services are kept as references, so they must outlive the model.
StartSessionDialogModel::StartSessionDialogModel(Answer answer, PacientesApiService &pacientes,
                                                 core::DialogService &dialogs, core::Scheduler &scheduler,
                                                 QObject *parent)
    : core::BaseViewModel(parent),
      _answer(std::move(answer)),
      _pacientes(pacientes),
      _dialogs(dialogs),
      _scheduler(scheduler)
{
}

StartSessionDialogModel::~StartSessionDialogModel()
{
    // The pending timer's callback captures this, so it must not fire once the model is gone.
    _debounce.cancel();
}

QString StartSessionDialogModel::consentText()
{
    return QStringLiteral("Este paciente no dio consentimiento en el formulario de admisión (o fue agregado sin "
                          "uno). Pedile autorización al inicio de la sesión para registrar el consentimiento en "
                          "Halvora.");
}

core::Task<> StartSessionDialogModel::load()
{
    // Each load takes its own number before suspending. With load 4 waiting, load 5 sets the
    // counter to 5, and when 4 resumes it sees 5 != 4 and drops its answer.
    const int generation = ++_generation;
    const QString query = _query.trimmed();
    const auto guard = aliveGuard();
    setBusy(true);
    try {
        const std::optional<QString> filter = query;
        const models::PagedResultDto<models::PacienteListaDto> page = co_await _pacientes.list(filter);
        // A superseded load leaves busy as it is: the newer load still needs it on, or
        // _buscarCreado has already turned it off.
        if (!guard || isDisposed() || _generation != generation)
            co_return;
        _patients = page.items();
        _loadedQuery = query;
        // The selection survives a new list only when its id is in it. With id 7 selected, a list
        // of 3 and 7 keeps it and a list of 3 alone drops it.
        if (_selected) {
            bool kept = false;
            for (const models::PacienteListaDto &patient : std::as_const(_patients))
                kept = kept || patient.id() == _selected->id();
            if (!kept)
                _selected.reset();
        }
        clearErrorFor(modelKey());
    } catch (...) {
        if (!guard || isDisposed() || _generation != generation)
            co_return;
        // _patients and _loadedQuery keep their earlier values here; the error itself is what
        // stops createsPatient from trusting them.
        setErrorFor(modelKey(), std::current_exception());
    }
    setBusy(false);
    notifyListeners();
}

void StartSessionDialogModel::setFilter(const QString &text)
{
    _query = text;
    _message.reset();
    _debounce.cancel();
    // Each keystroke replaces the timer. Typing at 0 ms and again at 200 ms gives a single load at
    // 500 ms, which reads _query as it stands then.
    _debounce = _scheduler.once(kDebounceMs, [this] { core::spawn(load(), "StartSessionDialogModel.load"); });
    notifyListeners();
}

void StartSessionDialogModel::select(const models::PacienteListaDto &patient)
{
    _selected = patient;
    notifyListeners();
}

// An empty list counts only when it answers the present text. After a load for "Ana" found nobody,
// typing "Ana L" makes this false until its own load returns, while "Ana " still matches because
// the name is trimmed.
bool StartSessionDialogModel::createsPatient() const
{
    const QString name = newPatientName();
    return !name.isEmpty() && _loadedQuery == name && !isBusy() && !hasError() && _patients.isEmpty();
}

bool StartSessionDialogModel::canStart() const
{
    // _saving is on only during createPatient; presses repeated during the other steps are stopped
    // by _starting in start.
    if (_saving)
        return false;
    return _selected.has_value() || createsPatient();
}

core::Task<bool> StartSessionDialogModel::confirmCreatePatient()
{
    core::DialogRequest request;
    request.title = QStringLiteral("Crear paciente");
    request.description = QStringLiteral("Se creará un nuevo paciente ") + quoted(newPatientName()) +
                          QStringLiteral(" y se iniciará la sesión.");
    request.mainButtonTitle = QStringLiteral("Crear");
    request.secondaryButtonTitle = QStringLiteral("Cancelar");
    const std::optional<core::DialogResponse> response = co_await _dialogs.showDialog(request);
    // A dialog that ends without a response counts as a refusal.
    const bool confirmed = response && response->confirmed;
    co_return confirmed;
}

// Returns the patient found or created, and nullopt for an empty name, a failure or a model that
// went away. Failures end up in _message instead of being thrown to the caller.
core::Task<std::optional<models::PacienteListaDto>> StartSessionDialogModel::createPatient()
{
    const QString name = newPatientName();
    if (name.isEmpty())
        co_return std::nullopt;
    const auto guard = aliveGuard();
    _saving = true;
    _message.reset();
    notifyListeners();
    std::optional<models::PacienteListaDto> created;
    std::exception_ptr failure;
    try {
        // A create of this name that got no answer may have been done: the
        // patient is looked for first, and created only when not there.
        if (_sinRespuesta == name)
            created = co_await _buscarCreado(name);
        // The guard is tested again because the lookup above may have suspended; a model that is
        // gone must not send a create.
        if (guard && !created)
            created = co_await _pacientes.create(name);
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the exception is stored and the
        // follow-up lookup runs after the block.
        failure = std::current_exception();
    }
    if (!guard)
        co_return std::nullopt;
    if (failure && ApiService::isUnknownOutcome(failure)) {
        // No answer: look at once, and show what the list holds.
        _sinRespuesta = name;
        _causaSinRespuesta = ApiService::unknownOutcomeCause(failure);
        try {
            created = co_await _buscarCreado(name);
        } catch (...) {
            // The list could not be read either: still not known.
        }
        if (!guard)
            co_return std::nullopt;
    }
    _saving = false;
    if (!created) {
        // While the patient whose create got no answer is not found, saying
        // it failed would not be true.
        _message = _sinRespuesta == name ? errorSinRespuesta(_causaSinRespuesta)
                                         : QStringLiteral("No se pudo guardar el paciente.");
        notifyListeners();
        co_return std::nullopt;
    }
    // The patient is known to exist now, so the doubt about the earlier create ends.
    _sinRespuesta.reset();
    _selected = created;
    notifyListeners();
    co_return created;
}

core::Task<std::optional<models::PacienteListaDto>> StartSessionDialogModel::_buscarCreado(QString name)
{
    const auto guard = aliveGuard();
    const std::optional<QString> filter = name;
    const models::PagedResultDto<models::PacienteListaDto> page = co_await _pacientes.list(filter);
    if (!guard)
        co_return std::nullopt;
    // Ignores case and surplus spaces but not accents: "ana  pérez" matches "Ana Pérez", "Ana
    // Perez" does not.
    const auto same = [&name](const QString &text) {
        return text.simplified().compare(name.simplified(), Qt::CaseInsensitive) == 0;
    };
    std::optional<models::PacienteListaDto> found;
    for (const models::PacienteListaDto &patient : page.items()) {
        // Either form of the name may match; simplified also removes the trailing space left when
        // apellido is empty.
        if (same(patient.nombreCompleto()) || same(patient.nombre() + QLatin1Char(' ') + patient.apellido())) {
            found = patient;
            break;
        }
    }
    // The list shows this answer while the same name is typed; a search
    // still on its way is older than it.
    if (_query.trimmed() == name) {
        // Raising the counter makes a waiting load return early, without clearing busy, so busy
        // and any list error are cleared here. createPatient notifies the listeners once it has
        // its outcome.
        ++_generation;
        _patients = page.items();
        _loadedQuery = name;
        setBusy(false);
        clearErrorFor(modelKey());
    }
    co_return found;
}

core::Task<std::optional<models::PacienteListaDto>>
StartSessionDialogModel::ensureConsent(models::PacienteListaDto patient)
{
    // A patient with consent on record passes straight through with no dialog. Otherwise nullopt
    // tells runStart to stop without answering.
    if (patient.consentimientoNotas())
        co_return patient;
    const auto guard = aliveGuard();
    core::DialogRequest request;
    request.title = consentTitle();
    request.description = consentText();
    request.barrierDismissible = false;
    const std::optional<core::DialogResponse> response =
        co_await _dialogs.showCustomDialog(int(DialogType::consentWarning), request);
    if (!guard || !response || !response->confirmed)
        co_return std::nullopt;
    std::optional<models::PacienteListaDto> updated;
    try {
        const QString id = patient.id();
        updated = co_await _pacientes.registrarConsentimientoNotas(id);
    } catch (...) {
        updated.reset();
    }
    if (!guard)
        co_return std::nullopt;
    if (!updated) {
        _message = QStringLiteral("No se pudo registrar el consentimiento.");
        notifyListeners();
        co_return std::nullopt;
    }
    // The selection takes the record returned by the call, replacing the copy from before the
    // consent.
    _selected = updated;
    notifyListeners();
    co_return updated;
}

core::Task<> StartSessionDialogModel::start()
{
    // Nothing suspends between this test and setting the flag, so a second press cannot slip in
    // between them.
    if (_starting)
        co_return;
    const auto guard = aliveGuard();
    _starting = true;
    notifyListeners();
    try {
        co_await runStart();
    } catch (...) {
        // The flag is released before rethrowing, otherwise every later press would be ignored.
        if (guard)
            _starting = false;
        throw;
    }
    if (!guard)
        co_return;
    _starting = false;
    notifyListeners();
}

core::Task<> StartSessionDialogModel::runStart()
{
    const auto guard = aliveGuard();
    std::optional<models::PacienteListaDto> patient;
    // Creation is tested before the selection, so it wins if both are possible.
    if (createsPatient()) {
        const bool confirmed = co_await confirmCreatePatient();
        if (!guard || !confirmed)
            co_return;
        patient = co_await createPatient();
    } else {
        patient = _selected;
    }
    if (!guard || isDisposed() || !patient)
        co_return;
    const models::PacienteListaDto chosen = *patient;
    const std::optional<models::PacienteListaDto> consented = co_await ensureConsent(chosen);
    if (!guard || isDisposed() || !consented)
        co_return;
    models::StartSessionResult result;
    result.modo = models::ModoSesion::microfono;
    result.pacienteId = consented->id();
    result.pacienteNombre = consented->nombreCompleto();
    result.wavPath = std::nullopt;
    result.procesarInmediato = false;
    // Calling an empty std::function would throw. The answer may also close the dialog and take
    // the model with it, which is why start tests its guard again afterwards.
    if (_answer)
        _answer(result);
}

void StartSessionDialogModel::dispose()
{
    // Disposal can come well before destruction, so the timer is stopped here as well as in the
    // destructor.
    _debounce.cancel();
    core::BaseViewModel::dispose();
}
