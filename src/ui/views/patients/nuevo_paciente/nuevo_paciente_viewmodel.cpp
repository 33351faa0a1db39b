/*
 * Holds the data of a patient being entered and turns it into a create request. The habitual
 * values and the note options load separately, and what arrived is kept, so a further load asks
 * only for the rest. Setters store a value and notify; input() gathers the fields and leaves out
 * what equals the habitual values. crear() validates, sends, looks the patient up when no answer
 * came, and then opens the ready page in the wizard's place. Coroutines take an alive guard first
 * and test it after a wait, because the object may be gone before they resume.
 */
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_viewmodel.h"

#include "text/text_limit.h"

#include "core/http_failure.h"
#include "core/page_hold.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "models/account/professional_booking_settings_dto.h"
#include "models/shared/professional_dto.h"
#include "models/templates/marcos_terapeuticos_resumen_dto.h"
#include "models/templates/plantillas_nota_resumen_dto.h"
#include "routing/navigator_state_extension.h"
#include "services/agenda/booking_api_service.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/session/api_service.h"
#include "services/shell/current_route_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "text/initials.h"
#include "text/note_markdown.h"
#include "text/typed_prefix.h"
#include "ui/widgets/common/text_controller.h"
#include "ui/widgets/notes/note_text_controller.h"
#include "utils/precio_texto.h"
#include "utils/therapist_credentials.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

using models::MarcosTerapeuticosResumenDto;
using models::PlantillasNotaResumenDto;
using utils::TherapistCountry;

namespace {

// Returns null for a service that is not registered, so the code using it has to check. The
// locator keeps the service; the pointer owns nothing.
template<class T>
T *fromLocatorIfAny()
{
    return core::locator().isRegistered<T>() ? &core::locator().get<T>() : nullptr;
}

QString primeraMayuscula(const QString &text)
{
    const QString trimmed = text.trimmed();
    return ui::firstLetter(trimmed).toUpper();
}

// A page opened for its own sake: its closing value is of no use here.
core::Task<> abrir(core::Task<QVariant> pagina)
{
    co_await std::move(pagina);
}

} // namespace

NuevoPacienteViewModel::Services NuevoPacienteViewModel::fromLocator()
{
    Services services;
    services.pacientes = fromLocatorIfAny<PacientesApiService>();
    services.booking = fromLocatorIfAny<BookingApiService>();
    services.plantillas = fromLocatorIfAny<PlantillasNotaApiService>();
    services.marcos = fromLocatorIfAny<MarcosTerapeuticosApiService>();
    services.formularios = fromLocatorIfAny<FormulariosAdmisionService>();
    services.navigation = fromLocatorIfAny<core::NavigationService>();
    services.nota = NotaGeneralEditing::fromLocator();
    return services;
}

NuevoPacienteViewModel::NuevoPacienteViewModel(QObject *parent) : NuevoPacienteViewModel(fromLocator(), parent) {}

// The note editor receives its services from `_services` and not from the parameter, which has
// already been moved from. The text controllers are children of this object and are deleted with
// it.
NuevoPacienteViewModel::NuevoPacienteViewModel(Services services, QObject *parent)
    : core::BaseViewModel(parent), _services(std::move(services)),
      _editing(new NotaGeneralEditing(*this, _services.nota, this)), _nombre(new TextController({}, this)),
      _apellido(new TextController({}, this)), _telefono(new TextController({}, this)),
      _email(new TextController({}, this)), _precio(new TextController({}, this))
{
    // A caller may supply its own detection; otherwise the platform is asked. The result stands
    // until the therapist's own record names a country.
    if (!_services.detectarPais)
        _services.detectarPais = [] { return utils::TherapistCredentials::detectFromPlatform(); };
    _pais = _services.detectarPais();
    _editing->prepararNota(QString());
    // The name, the initials and the step texts follow the typing.
    connect(_nombre, &TextController::textChanged, this, [this] { notifyListeners(); });
    connect(_apellido, &TextController::textChanged, this, [this] { notifyListeners(); });
    connect(_email, &TextController::textChanged, this, [this] { notifyListeners(); });
    _precio->setText(formatearPrecio(_precioHabitual));
    // Lets the route service ask whether leaving would lose typed text; tieneTextoSinEnviar()
    // gives the answer.
    if (core::locator().isRegistered<CurrentRouteService>())
        core::locator().get<CurrentRouteService>().addUnsentTextGuard(this, [this] { return tieneTextoSinEnviar(); });
}

// Only written text counts: the names, the phone, the email and the general note. Spaces alone do
// not, nor do a changed price, duration or template. Once the wizard has left, the answer is
// false, so the text of a patient already created holds nothing back.
bool NuevoPacienteViewModel::tieneTextoSinEnviar()
{
    if (_left)
        return false;
    for (const TextController *field : {_nombre, _apellido, _telefono, _email})
        if (!field->text().trimmed().isEmpty())
            return true;
    return !_editing->notaTexto().trimmed().isEmpty();
}

NuevoPacienteViewModel::~NuevoPacienteViewModel() = default;

// Stands in when the server answers with no templates at all; a failed request does not lead here.
// Exactly one entry is marked habitual, so the initial selection is well defined.
const QList<OpcionPlantilla> &NuevoPacienteViewModel::plantillasFallback()
{
    static const QList<OpcionPlantilla> list = {
        {QStringLiteral("SOAP"), QStringLiteral("Subjetivo · Objetivo · Análisis · Plan"), 0, std::nullopt, true},
        {QStringLiteral("DAP"), QStringLiteral("Datos · Análisis · Plan"), 1, std::nullopt, false},
        {QStringLiteral("BIRP"), QStringLiteral("Conducta · Intervención · Respuesta · Plan"), 2, std::nullopt, false},
        {QStringLiteral("GIRP"), QStringLiteral("Objetivos · Intervención · Respuesta · Plan"), 3, std::nullopt, false},
    };
    return list;
}

const QList<OpcionMarco> &NuevoPacienteViewModel::marcosFallback()
{
    // The number in an entry is the value sent to the server and not its position: "ACT" comes
    // last in the list but carries 3.
    static const QList<OpcionMarco> list = {
        {QStringLiteral("Integrativo"), QStringLiteral("combina enfoques sin imponer uno solo"), 0, std::nullopt, true},
        {QStringLiteral("TCC"), QStringLiteral("pensamientos, conductas y tareas"), 1, std::nullopt, false},
        {QStringLiteral("Psicodinámico"), QStringLiteral("conflictos, defensas y vínculo"), 2, std::nullopt, false},
        {QStringLiteral("Sistémico"), QStringLiteral("relaciones, roles y contexto familiar"), 4, std::nullopt, false},
        {QStringLiteral("Humanista"), QStringLiteral("experiencia, recursos y sentido"), 5, std::nullopt, false},
        {QStringLiteral("ACT"), QStringLiteral("aceptación, valores y acción comprometida"), 3, std::nullopt, false},
    };
    return list;
}

// ---- Loading

core::Task<> NuevoPacienteViewModel::init()
{
    const core::AliveToken::Guard alive = aliveGuard();
    _precio->setText(formatearPrecio(_precioHabitual));
    co_await cargar();
    if (!alive)
        co_return;
    notifyListeners();
}

// Can be called at any time: it does nothing while a load is running or once everything has
// arrived. The first show and the return from the template and framework pages rely on that.
core::Task<> NuevoPacienteViewModel::cargar()
{
    if (cargando() || cargaCompleta())
        co_return;
    core::Task<> work = _cargarFaltante();
    const QString key = cargaKey();
    co_await runBusy(key, std::move(work));
}

// Both parts at once; each keeps what it received, and the first failure is
// the load's.
core::Task<> NuevoPacienteViewModel::_cargarFaltante()
{
    const core::AliveToken::Guard alive = aliveGuard();
    std::exception_ptr fallo;
    core::Task<> habituales = cargarHabituales();
    core::Task<> opciones = cargarOpciones();
    // The failure is kept instead of leaving at once, so the second part is still awaited. If the
    // habitual values fail and the options arrive, the caller gets the first failure, yet the
    // options are stored and the next attempt asks only for the habitual values.
    try {
        co_await std::move(habituales);
    } catch (...) {
        fallo = std::current_exception();
    }
    if (!alive)
        co_return;
    try {
        co_await std::move(opciones);
    } catch (...) {
        if (!fallo)
            fallo = std::current_exception();
    }
    if (!alive)
        co_return;
    // Listeners are told before the failure is thrown on, so whatever did arrive is shown even
    // when the load as a whole failed.
    notifyListeners();
    if (fallo)
        std::rethrow_exception(fallo);
}

// Makes two requests and stores nothing until both have answered. When the second fails, the first
// answer is dropped and a later attempt repeats both. Once received, the values are not asked for
// again, which keeps the therapist's changes.
core::Task<> NuevoPacienteViewModel::cargarHabituales()
{
    if (_habitualesRecibidos)
        co_return;
    if (!_services.booking)
        throw std::runtime_error("BookingApiService is not registered");
    const core::AliveToken::Guard alive = aliveGuard();
    BookingApiService *booking = _services.booking;
    const models::ProfessionalBookingSettingsDto settings = co_await booking->getMyBookingSettings();
    if (!alive)
        co_return;
    const std::optional<models::ProfessionalDto> professional = co_await booking->getCurrentProfessional();
    if (!alive)
        co_return;
    // Both came: the session terms start from them. Until then the screens
    // show none of them, so nothing typed is replaced here.
    _duracionHabitual = settings.sessionDurationMinutes();
    // The duration starts equal to the habitual one; input() later sends it only if the two
    // differ.
    _duracion = _duracionHabitual;
    _precioHabitual = settings.sessionPrice();
    _precio->setText(formatearPrecio(_precioHabitual));
    _horasRecordatorio = settings.whatsAppReminderLeadHours();
    // A missing record or a blank country leaves the detected country in place.
    if (professional && !professional->country().trimmed().isEmpty())
        _pais = utils::therapistCountryFromCode(professional->country());
    // There is no wait between the first assignment and this flag, so no other code can find the
    // flag set with values still missing.
    _habitualesRecibidos = true;
    notifyListeners();
}

// Reads the templates and then the frameworks, skipping a list that has already arrived, so trying
// again does not undo a choice made in it. A failure of the first does not stop the second; the
// first failure is thrown at the end, after the listeners have been told.
core::Task<> NuevoPacienteViewModel::cargarOpciones()
{
    const core::AliveToken::Guard alive = aliveGuard();
    std::exception_ptr fallo;
    if (!_plantillasRecibidas) {
        try {
            co_await _leerPlantillas();
        } catch (...) {
            fallo = std::current_exception();
        }
        if (!alive)
            co_return;
        // The habitual entry is selected only at this first arrival; later reloads go through
        // gestionarPlantillas(), which tries to keep the choice.
        if (_plantillasRecibidas) {
            QList<bool> marcas;
            for (const OpcionPlantilla &o : _plantillas)
                marcas.append(o.habitual);
            _indicePlantilla = _indiceHabitual(marcas);
        }
    }
    // The frameworks whether or not the templates came.
    if (!_marcosRecibidos) {
        try {
            co_await _leerMarcos();
        } catch (...) {
            if (!fallo)
                fallo = std::current_exception();
        }
        if (!alive)
            co_return;
        if (_marcosRecibidos) {
            QList<bool> marcas;
            for (const OpcionMarco &o : _marcos)
                marcas.append(o.habitual);
            _indiceMarco = _indiceHabitual(marcas);
        }
    }
    notifyListeners();
    if (fallo)
        std::rethrow_exception(fallo);
}

// Replaces the list but not the selected index, which may then point at another entry; whoever
// calls this has to set the index again. A failure leaves the old list untouched, because the
// assignment comes after the wait.
core::Task<> NuevoPacienteViewModel::_leerPlantillas()
{
    if (!_services.plantillas)
        throw std::runtime_error("PlantillasNotaApiService is not registered");
    const core::AliveToken::Guard alive = aliveGuard();
    const PlantillasNotaResumenDto resumen = co_await _services.plantillas->list();
    if (!alive)
        co_return;
    _plantillas = opcionesPlantilla(resumen);
    _plantillasRecibidas = true;
}

core::Task<> NuevoPacienteViewModel::_leerMarcos()
{
    if (!_services.marcos)
        throw std::runtime_error("MarcosTerapeuticosApiService is not registered");
    const core::AliveToken::Guard alive = aliveGuard();
    const MarcosTerapeuticosResumenDto resumen = co_await _services.marcos->list();
    if (!alive)
        co_return;
    _marcos = opcionesMarco(resumen);
    _marcosRecibidos = true;
}

// Turns a failure into false. False also comes back when the view model went away during the wait,
// so the caller must test its own guard before acting on the result.
core::Task<bool> NuevoPacienteViewModel::recargarPlantillas()
{
    const core::AliveToken::Guard alive = aliveGuard();
    bool ok = true;
    try {
        co_await _leerPlantillas();
    } catch (...) {
        ok = false;
    }
    co_return ok && alive;
}

core::Task<bool> NuevoPacienteViewModel::recargarMarcos()
{
    const core::AliveToken::Guard alive = aliveGuard();
    bool ok = true;
    try {
        co_await _leerMarcos();
    } catch (...) {
        ok = false;
    }
    co_return ok && alive;
}

// Standard templates carry a style and no id, the therapist's own an id and no style.
// gestionarPlantillas() relies on this pair to find an entry again. Blank section titles are
// skipped: "Datos", "" and "Plan" give "Datos · Plan".
QList<OpcionPlantilla> NuevoPacienteViewModel::opcionesPlantilla(const PlantillasNotaResumenDto &resumen)
{
    QList<OpcionPlantilla> options;
    for (const models::PlantillaEstandarDto &estandar : resumen.estandar()) {
        QStringList titulos;
        for (const models::SeccionPlantillaDto &seccion : estandar.secciones())
            if (!seccion.titulo().trimmed().isEmpty())
                titulos.append(seccion.titulo().trimmed());
        options.append({estandar.nombre(), titulos.join(QStringLiteral(" · ")), estandar.estiloNota(), std::nullopt,
                        estandar.predeterminada()});
    }
    for (const models::PlantillaNotaDto &propia : resumen.propias()) {
        QStringList nombres;
        for (const models::SeccionPlantillaNotaDto &seccion : propia.secciones())
            if (!seccion.nombre().trimmed().isEmpty())
                nombres.append(seccion.nombre().trimmed());
        options.append({propia.nombre(), nombres.join(QStringLiteral(" · ")), std::nullopt, propia.id(),
                        propia.predeterminada()});
    }
    return options.isEmpty() ? plantillasFallback() : options;
}

QList<OpcionMarco> NuevoPacienteViewModel::opcionesMarco(const MarcosTerapeuticosResumenDto &resumen)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QList<OpcionMarco> options;
    for (const models::MarcoEstandarDto &estandar : resumen.estandar())
        options.append({estandar.nombre(), estandar.resumen(), estandar.enfoqueTerapeutico(), std::nullopt,
                        estandar.predeterminado()});
    for (const models::MarcoTerapeuticoDto &propio : resumen.propios()) {
        QString linea = propio.instrucciones();
        // Instructions may span several lines; each run of white space becomes one space so that
        // they fit the option's single line.
        linea.replace(spaces, QStringLiteral(" "));
        linea = linea.trimmed();
        // Exactly 90 stays whole. Longer text is cut, and spaces left at the cut are removed so
        // that the ellipsis follows a word directly; the result may therefore be shorter than the
        // limit.
        if (linea.size() > 90) {
            QString corte = ui::firstWholeCharacters(linea, 90);
            while (!corte.isEmpty() && corte.back().isSpace())
                corte.chop(1);
            linea = corte + QStringLiteral("…");
        }
        options.append({propio.nombre(), linea, std::nullopt, propio.id(), propio.predeterminado()});
    }
    return options.isEmpty() ? marcosFallback() : options;
}

// Gives the position of the first mark, or 0 when there is none: false, true, true gives 1, and
// false, false gives 0. An empty list also gives 0, which plantilla() and marco() handle.
int NuevoPacienteViewModel::_indiceHabitual(const QList<bool> &marcas)
{
    const auto found = std::find(marcas.begin(), marcas.end(), true);
    return found == marcas.end() ? 0 : int(found - marcas.begin());
}

// ---- Read-only values

QString NuevoPacienteViewModel::nombre() const
{
    return _nombre->text().trimmed();
}

QString NuevoPacienteViewModel::apellido() const
{
    return _apellido->text().trimmed();
}

QString NuevoPacienteViewModel::nombreCorto() const
{
    const QString n = nombre();
    return n.isEmpty() ? QStringLiteral("el paciente") : n;
}

// Has a sentence of its own for the missing name, because joining "de" with the "el paciente" of
// nombreCorto() would be wrong in Spanish.
QString NuevoPacienteViewModel::loQueYaSabes() const
{
    const QString n = nombre();
    return n.isEmpty() ? QStringLiteral("Lo que ya sabes del paciente") : QStringLiteral("Lo que ya sabes de ") + n;
}

QString NuevoPacienteViewModel::nombreCompleto() const
{
    // The outer trim removes the joining space when one of the two names is missing, so a first
    // name alone has no trailing space.
    const QString completo = (nombre() + QLatin1Char(' ') + apellido()).trimmed();
    return completo.isEmpty() ? QStringLiteral("Nuevo paciente") : completo;
}

QString NuevoPacienteViewModel::iniciales() const
{
    // "ana" and "pérez" give "AP"; with just one of them filled in there is one letter, and with
    // neither a question mark.
    const QString letras = primeraMayuscula(nombre()) + primeraMayuscula(apellido());
    return letras.isEmpty() ? QStringLiteral("?") : letras;
}

QString NuevoPacienteViewModel::enTerapiaDesdeLabel() const
{
    if (!_enTerapiaDesde)
        return QStringLiteral("Elegir mes");
    static const char *const meses[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                        "jul", "ago", "sep", "oct", "nov", "dic"};
    // QDate counts months from 1 and the array from 0. March 2021 takes entry 2 and reads "Mar
    // 2021".
    const QString mes = QString::fromLatin1(meses[_enTerapiaDesde->month() - 1]);
    return mes.left(1).toUpper() + mes.mid(1) + QLatin1Char(' ')
           + QStringLiteral("%1").arg(_enTerapiaDesde->year(), 4, 10, QLatin1Char('0'));
}

// Adds the habitual duration to the usual choices, so it can always be selected. A habitual 40
// gives 30, 40, 45, 50, 60, 90, while 50 is already there and is not repeated.
QList<int> NuevoPacienteViewModel::duraciones() const
{
    QList<int> values{30, 45, 50, 60, 90};
    if (!values.contains(_duracionHabitual))
        values.append(_duracionHabitual);
    std::sort(values.begin(), values.end());
    return values;
}

// Nothing chosen while the options have not arrived.
OpcionPlantilla NuevoPacienteViewModel::plantilla() const
{
    // The empty case must be handled first: std::clamp needs its lower bound not to exceed the
    // upper one, and an empty list would give 0 and -1.
    if (_plantillas.isEmpty())
        return {};
    // The stored index is not checked when it is set, so it is limited here: index 5 in a list of
    // four reads the last entry, 3.
    return _plantillas.value(std::clamp(_indicePlantilla, 0, int(_plantillas.size()) - 1));
}

OpcionMarco NuevoPacienteViewModel::marco() const
{
    if (_marcos.isEmpty())
        return {};
    return _marcos.value(std::clamp(_indiceMarco, 0, int(_marcos.size()) - 1));
}

QString NuevoPacienteViewModel::resumenNotas() const
{
    return QStringLiteral("Plantilla ") + plantilla().nombre + QStringLiteral(" · marco ") + marco().nombre;
}

QString NuevoPacienteViewModel::resumenNotaGeneral()
{
    QStringList pieces;
    const QString palabras = _editing->palabrasLabel();
    if (!palabras.isEmpty())
        pieces.append(palabras);
    const int apartados = _editing->apartadosUsados();
    if (apartados == 1)
        pieces.append(QStringLiteral("1 apartado"));
    else if (apartados > 1)
        pieces.append(QString::number(apartados) + QStringLiteral(" apartados"));
    return pieces.join(QStringLiteral(" · "));
}

// Only step 0 has rules; the other steps pass. The missing name is reported before a malformed
// email, and an empty email is accepted.
std::optional<QString> NuevoPacienteViewModel::_validar(int paso) const
{
    if (paso != 0)
        return std::nullopt;
    if (nombre().isEmpty() || apellido().isEmpty())
        return errorNombre();
    // Asks for text, an @, more text, a dot and more text, with no spaces and no second @. The
    // pattern is anchored, so the whole entry has to fit and not just a part of it.
    static const QRegularExpression email(QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+")));
    const QString typed = _email->text().trimmed();
    if (!typed.isEmpty() && !email.match(typed).hasMatch())
        return errorEmail();
    return std::nullopt;
}

// Builds the request from the current fields. Values equal to the therapist's habitual ones stay
// unset, so the request carries just the differences; empty contact fields stay unset too.
models::NuevoPacienteInput NuevoPacienteViewModel::input()
{
    models::NuevoPacienteInput record;
    record.nombre = nombre();
    record.apellido = apellido();
    // The country code once, whether the therapist typed it or not.
    const QString telefono = _telefono->text().trimmed();
    // Argentina gets +54 and any other detected or recorded country +598.
    if (!telefono.isEmpty())
        record.telefono =
            ui::withCountryCode(telefono, _pais == TherapistCountry::ar ? QStringLiteral("+54") : QStringLiteral("+598"));
    const QString email = _email->text().trimmed();
    if (!email.isEmpty())
        record.email = email;
    record.enTerapiaDesde = _enTerapiaDesde;
    record.sesionesPrevias = _sesionesPrevias;
    // With a habitual duration of 50, a chosen 50 is left out and a chosen 60 is sent.
    if (_duracion != _duracionHabitual)
        record.duracionSesionMinutos = _duracion;
    // A price that cannot be read as a number is treated like an unchanged one and left out;
    // resumenes() shows the habitual price in that case, so the two agree.
    const std::optional<double> precio = parsearPrecio(_precio->text());
    if (precio && *precio != _precioHabitual)
        record.precioSesion = precio;
    // The request stores the refusal and the switch the consent, hence the negation.
    record.whatsAppRecordatoriosOptOut = !_recordatorio;
    record.modalidadHabitual = _modalidad;
    const OpcionPlantilla p = plantilla();
    // For a template that is not the habitual one, one of these two fields has a value and the
    // other is empty, depending on whether it is a standard one or the therapist's own.
    if (!p.habitual) {
        record.estiloNota = p.estiloNota;
        record.plantillaNotaId = p.id;
    }
    const OpcionMarco m = marco();
    if (!m.habitual) {
        record.enfoqueTerapeutico = m.enfoqueTerapeutico;
        record.marcoTerapeuticoId = m.id;
    }
    record.notaGeneral = ui::deltaToMarkdown(_editing->notaController()->delta());
    return record;
}

QString NuevoPacienteViewModel::tituloPaso(int paso) const
{
    switch (paso) {
    case 0:
        return QStringLiteral("Datos del paciente");
    case 1:
        return QStringLiteral("Sus sesiones");
    case 2:
        return QStringLiteral("Cómo escribir sus notas");
    default:
        return loQueYaSabes();
    }
}

QString NuevoPacienteViewModel::bajadaPaso(int paso) const
{
    switch (paso) {
    case 0:
        return QStringLiteral("Para sumar a alguien que ya atiendes. Puedes editar todo después desde su ficha.");
    case 1:
        return QStringLiteral("Vienen con tus valores habituales. Cámbialos solo si con ") + nombreCorto()
               + QStringLiteral(" es distinto.");
    case 2:
        return QStringLiteral("Se usará esta plantilla y este marco en cada sesión con ") + nombreCorto()
               + QStringLiteral(". Puedes cambiarlos en cualquier sesión.");
    default:
        return QStringLiteral("Escribe todo lo que quieras: es el punto de partida de su historial. Puedes volver a "
                              "completarlo cuando quieras.");
    }
}

// ---- Commands

void NuevoPacienteViewModel::setError(std::optional<QString> error)
{
    // Stores the error without telling the listeners; the commands that call it notify once, after
    // their other changes.
    _error = std::move(error);
}

// Setting the result of the check also clears an earlier error. The step advances only without an
// error and never past the last one, but listeners are told either way so that the error shows.
void NuevoPacienteViewModel::continuar()
{
    setError(_validar(_paso));
    if (!_error && _paso < kPasos - 1)
        ++_paso;
    notifyListeners();
}

// Going back checks nothing and drops the error; what was typed stays, since it is not tied to the
// step.
void NuevoPacienteViewModel::atras()
{
    setError(std::nullopt);
    if (_paso > 0)
        --_paso;
    notifyListeners();
}

// True means that the back action was used up by a step change; false, at step 0, leaves it to the
// caller to close the wizard.
bool NuevoPacienteViewModel::manejarAtras()
{
    if (_paso == 0)
        return false;
    atras();
    return true;
}

void NuevoPacienteViewModel::cancelar()
{
    // Ignores a second cancel while the first is still in progress or once the wizard has left.
    if (_left || _saliendo || !_services.navigation)
        return;
    if (!core::locator().isRegistered<CurrentRouteService>()) {
        // Without the route service nobody can be asked about unsent text, so the wizard is marked
        // as left and closed directly.
        _left = true;
        _services.navigation->backFrom(this);
        return;
    }
    core::spawn(_salir(), "NuevoPacienteViewModel.cancelar");
}

core::Task<> NuevoPacienteViewModel::_salir()
{
    const core::AliveToken::Guard alive = aliveGuard();
    _saliendo = true;
    co_await core::locator().get<CurrentRouteService>().leavePage(this);
    // If the view model is still there after the wait, leaving may not have happened, so
    // cancelar() is allowed to work again.
    if (alive)
        _saliendo = false;
}

void NuevoPacienteViewModel::setEnTerapiaDesde(QDate fecha)
{
    if (!fecha.isValid())
        return;
    // Only the month matters, so the day becomes the first: 17 March 2021 is stored as 1 March
    // 2021.
    _enTerapiaDesde = QDate(fecha.year(), fecha.month(), 1);
    notifyListeners();
}

void NuevoPacienteViewModel::sumarSesion()
{
    ++_sesionesPrevias;
    notifyListeners();
}

void NuevoPacienteViewModel::restarSesion()
{
    // The count of earlier sessions stops at zero.
    if (_sesionesPrevias <= 0)
        return;
    --_sesionesPrevias;
    notifyListeners();
}

void NuevoPacienteViewModel::setDuracion(int minutos)
{
    _duracion = minutos;
    notifyListeners();
}

void NuevoPacienteViewModel::setModalidad(int indice)
{
    _modalidad = indice;
    notifyListeners();
}

void NuevoPacienteViewModel::setRecordatorio(bool valor)
{
    _recordatorio = valor;
    notifyListeners();
}

void NuevoPacienteViewModel::elegirPlantilla(int indice)
{
    _indicePlantilla = indice;
    notifyListeners();
}

void NuevoPacienteViewModel::elegirMarco(int indice)
{
    _indiceMarco = indice;
    notifyListeners();
}

// Opens the template page and reads the list again on return, trying to keep the same template
// selected even if the list has been reordered. The chosen option is copied before the page opens,
// because the list it came from is replaced afterwards.
core::Task<> NuevoPacienteViewModel::gestionarPlantillas()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const OpcionPlantilla elegida = plantilla();
    if (_services.navigation) {
        NavigatorStateExtension navigator(*_services.navigation);
        co_await navigator.navigateToPlantillasNotaView();
        if (!alive)
            co_return;
    }
    // Never received: they come with the rest of what is missing.
    if (!_plantillasRecibidas) {
        co_await cargar();
        co_return;
    }
    const QList<OpcionPlantilla> antes = _plantillas;
    const bool ok = co_await recargarPlantillas();
    if (!alive)
        co_return;
    if (ok) {
        int indice = -1;
        // Compares id and style, not position or name, so a template that was renamed or moved
        // from index 4 to 5 is still found.
        for (int i = 0; i < _plantillas.size() && indice < 0; ++i)
            if (_plantillas[i].id == elegida.id && _plantillas[i].estiloNota == elegida.estiloNota)
                indice = i;
        // The chosen template no longer exists, so the selection goes back to the habitual one, or
        // to the first if none is marked.
        if (indice < 0) {
            QList<bool> marcas;
            for (const OpcionPlantilla &o : _plantillas)
                marcas.append(o.habitual);
            indice = _indiceHabitual(marcas);
        }
        _indicePlantilla = indice;
    } else {
        _plantillas = antes;
        tellOnPage(QStringLiteral("No se pudieron actualizar tus plantillas. Siguen las que tenías en pantalla."));
    }
    notifyListeners();
}

// Works like gestionarPlantillas(), with the framework's id and approach number as the pair that
// identifies the chosen entry.
core::Task<> NuevoPacienteViewModel::gestionarMarcos()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const OpcionMarco elegido = marco();
    if (_services.navigation) {
        NavigatorStateExtension navigator(*_services.navigation);
        co_await navigator.navigateToMarcosTerapeuticosView();
        if (!alive)
            co_return;
    }
    if (!_marcosRecibidos) {
        co_await cargar();
        co_return;
    }
    const QList<OpcionMarco> antes = _marcos;
    const bool ok = co_await recargarMarcos();
    if (!alive)
        co_return;
    if (ok) {
        int indice = -1;
        for (int i = 0; i < _marcos.size() && indice < 0; ++i)
            if (_marcos[i].id == elegido.id && _marcos[i].enfoqueTerapeutico == elegido.enfoqueTerapeutico)
                indice = i;
        if (indice < 0) {
            QList<bool> marcas;
            for (const OpcionMarco &o : _marcos)
                marcas.append(o.habitual);
            indice = _indiceHabitual(marcas);
        }
        _indiceMarco = indice;
    } else {
        _marcos = antes;
        tellOnPage(QStringLiteral("No se pudieron actualizar tus marcos. Siguen los que tenías en pantalla."));
    }
    notifyListeners();
}

// Loads the intake forms if none are held and passes them to the given chooser. A list with
// entries is kept for the next call; an empty one is asked for again. The chooser is also called
// with an empty list and has to deal with it.
core::Task<> NuevoPacienteViewModel::compartirLinkAdmision(AlElegir alElegir)
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (_formularios.isEmpty() && _services.formularios) {
        bool fallo = false;
        try {
            QList<models::FormularioAdmision> list = co_await _services.formularios->list();
            if (!alive)
                co_return;
            _formularios = list;
        } catch (...) {
            fallo = true;
        }
        // The failure path skips the check inside the try block, so the guard is tested again
        // before any member is used.
        if (!alive)
            co_return;
        // Nothing to offer that was not received: the failure is said, with
        // a way to ask again.
        if (fallo) {
            // The retry action belongs to the notice and can be pressed after the page has closed;
            // the QPointer turns null when the view model is deleted, and the disposed check
            // covers the time before that.
            QPointer<NuevoPacienteViewModel> self(this);
            const AlElegir otraVez = alElegir;
            tellOnPage(errorFormularios(), {}, {}, QStringLiteral("Reintentar"), [self, otraVez] {
                if (self && !self->isDisposed())
                    core::spawn(self->compartirLinkAdmision(otraVez), "NuevoPacienteViewModel.linkAdmision");
            });
            co_return;
        }
    }
    if (!alElegir)
        co_return;
    // The copy lives in this coroutine until the chooser ends, so a change to `_formularios`
    // meanwhile does not affect it.
    const QList<models::FormularioAdmision> forms = _formularios;
    co_await alElegir(forms);
}

// Makes the texts that the ready page shows. A duration of 50, no price and modality 0 give "50
// min · presencial"; a price of zero is left out rather than shown.
NuevoPacienteViewModel::Resumenes NuevoPacienteViewModel::resumenes(bool conNota)
{
    Resumenes r;
    QStringList sesiones{QString::number(_duracion) + QStringLiteral(" min")};
    const double precio = parsearPrecio(_precio->text()).value_or(_precioHabitual);
    if (precio > 0)
        sesiones.append(QStringLiteral("$ ") + formatearPrecio(precio));
    sesiones.append(_modalidad == 1 ? QStringLiteral("online") : QStringLiteral("presencial"));
    r.sesiones = sesiones.join(QStringLiteral(" · "));
    r.recordatorios = _recordatorio ? QStringLiteral("WhatsApp ") + QString::number(_horasRecordatorio)
                                          + QStringLiteral(" h antes")
                                    : QStringLiteral("Sin recordatorios por WhatsApp");
    r.notas = resumenNotas();
    // The note is described only if it was sent and has words; completing later gives the same
    // text as an empty note.
    r.notaGeneral = conNota && _editing->palabrasNota() > 0 ? resumenNotaGeneral()
                                                            : QStringLiteral("Para completar después");
    return r;
}

// Creates the patient, with or without the general note, and replaces the wizard with the ready
// page. The order matters: validate, stop dictation, take a copy of the fields, block the page,
// send, settle an unanswered request, unblock, and only then navigate.
core::Task<> NuevoPacienteViewModel::crear(bool conNota)
{
    // Nothing is created from session terms or options that never arrived.
    if (creando() || isDisposed() || !cargaCompleta())
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    setError(_validar(0));
    if (_error) {
        // The rules checked here concern the fields of step 0, so the wizard returns there and the
        // error appears beside them.
        _paso = 0;
        notifyListeners();
        co_return;
    }
    // A running dictation is ended before input() reads the note, so that the text is not taken in
    // the middle of it.
    if (_editing->dictando()) {
        co_await _editing->alternarDictado();
        if (!alive)
            co_return;
    }
    models::NuevoPacienteInput record = input();
    if (!conNota)
        record.notaGeneral.reset();
    // While the create is out the wizard stays, uncovered, whatever road
    // the therapist takes: the ready page that answers it takes this
    // page's place and no other, and nobody creates the same person twice.
    core::PageHold hold(this);
    // Records whether the wizard was on the page stack at the start. If it was not, the later test
    // for the top page means nothing and is skipped.
    const bool onAPage = _services.navigation && _services.navigation->pageIndexOf(this) >= 0;
    setBusyFor(crearKey(), true);
    std::exception_ptr fallo;
    std::optional<models::PacienteListaDto> creado;
    try {
        if (!_services.pacientes)
            throw std::runtime_error("PacientesApiService is not registered");
        // A create that got no answer may have been done: the patient is
        // looked for first, and only one the server does not have is sent.
        if (_sinRespuesta) {
            // Searches with the data of the unanswered attempt, not with what the form says now.
            // If this search throws, both the reset and the send below are skipped, so the
            // question stays open and no second patient is sent.
            std::optional<models::PacienteListaDto> encontrado = co_await _buscarSinRespuesta();
            creado = encontrado;
            if (alive)
                _sinRespuesta.reset();
        }
        if (alive && !creado) {
            models::PacienteListaDto paciente = co_await _services.pacientes->crear(record);
            creado = paciente;
        }
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the failure is kept and the
        // search that may follow it runs further down.
        fallo = std::current_exception();
    }
    if (!alive)
        co_return;
    if (fallo && ApiService::isUnknownOutcome(fallo)) {
        // No answer: it may be on the server already. Look at once and
        // show what is there.
        _sinRespuesta = record;
        // The cause is kept with the pending record because the message is built later, after the
        // search has been tried.
        _causaSinRespuesta = ApiService::unknownOutcomeCause(fallo);
        try {
            std::optional<models::PacienteListaDto> encontrado = co_await _buscarSinRespuesta();
            creado = encontrado;
        } catch (...) {
            // The list could not be read either: still not known.
        }
        if (!alive)
            co_return;
        // The unanswered request had worked after all: the failure is dropped and the flow goes on
        // as after a normal create.
        if (creado) {
            fallo = nullptr;
            _sinRespuesta.reset();
        }
    }
    // The busy state and the hold end before navigation, because the hold keeps the wizard in
    // place and the ready page has to replace it.
    setBusyFor(crearKey(), false);
    hold.release();
    if (creado) {
        const Resumenes r = resumenes(conNota);
        try {
            if (!_services.navigation)
                throw std::runtime_error("NavigationService is not registered");
            // The wizard is no longer the page on top (the session ended
            // under it): its place is gone, and no other page is replaced.
            const int page = _services.navigation->pageIndexOf(this);
            // Page indexes start at 0, so with three pages the top one is 2. A wizard at index 1,
            // or at -1 because it was removed, ends here without opening anything.
            if (onAPage && page != int(_services.navigation->pageStack().size()) - 1)
                co_return;
            // Set before navigating so that the text still in the fields no longer counts as
            // unsent; the catch block takes it back if the ready page could not be opened.
            _left = true;
            NavigatorStateExtension navigator(*_services.navigation);
            // The ready page takes this page's place; its result is of no use here.
            core::spawn(abrir(navigator.replaceWithNuevoPacienteListoView(*creado, r.sesiones, r.recordatorios, r.notas,
                                                                    r.notaGeneral)),
                        "NuevoPacienteViewModel.listo");
            co_return;
        } catch (...) {
            fallo = std::current_exception();
            _left = false;
        }
    }
    // While the create that got no answer is not found, saying it failed
    // would not be true: the page says that it is not known.
    setError(_sinRespuesta ? errorSinRespuesta(_causaSinRespuesta) : _mensajeError(fallo));
    notifyListeners();
}

// Looks for the patient of the unanswered create in the therapist's list and returns the first
// match, or nothing. `_sinRespuesta` must be set, since it is read without a check; it is copied
// so that the comparison does not depend on the member during the wait. A failed request is thrown
// to crear().
core::Task<std::optional<models::PacienteListaDto>> NuevoPacienteViewModel::_buscarSinRespuesta()
{
    const models::NuevoPacienteInput buscado = *_sinRespuesta;
    const auto igual = [](const QString &a, const QString &b) {
        return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
    };
    const QString filtro = buscado.nombre.trimmed() + QLatin1Char(' ') + buscado.apellido.trimmed();
    const models::PagedResultDto<models::PacienteListaDto> lista = co_await _services.pacientes->list(filtro);
    std::optional<models::PacienteListaDto> encontrado;
    for (const models::PacienteListaDto &paciente : lista.items()) {
        // Name, surname and email must all agree, ignoring case and outer spaces: " Ana" matches
        // "ana". A missing email equals an empty one, while a patient of the same name with a
        // different email is not taken for this one.
        if (igual(paciente.nombre(), buscado.nombre) && igual(paciente.apellido(), buscado.apellido)
            && igual(paciente.email().value_or(QString()), buscado.email.value_or(QString()))) {
            encontrado = paciente;
            break;
        }
    }
    co_return encontrado;
}

// Gives the server's own message when the failure is an HTTP one whose body has an "error" object
// with a non-blank "message" text; anything else, including no failure at all, gives the generic
// text. Each level is checked before it is read, so an unexpected body does not throw.
QString NuevoPacienteViewModel::_mensajeError(const std::exception_ptr &fallo)
{
    if (!fallo)
        return errorGenerico();
    try {
        // An exception_ptr cannot be inspected directly; throwing it again lets the handlers pick
        // by type.
        std::rethrow_exception(fallo);
    } catch (const core::HttpFailure &failure) {
        if (!failure.response() || !failure.response()->bodyIsObject())
            return errorGenerico();
        const core::Json body = failure.response()->body->toJson();
        const auto error = body.find("error");
        if (error == body.end() || !error->is_object())
            return errorGenerico();
        const auto message = error->find("message");
        if (message == error->end() || !message->is_string())
            return errorGenerico();
        const QString text = QString::fromStdString(message->get<std::string>());
        return text.trimmed().isEmpty() ? errorGenerico() : text;
    } catch (...) {
        return errorGenerico();
    }
}

QString NuevoPacienteViewModel::formatearPrecio(double valor)
{
    return utils::formatearPrecio(valor);
}

std::optional<double> NuevoPacienteViewModel::parsearPrecio(const QString &texto)
{
    return utils::parsearPrecio(texto);
}

void NuevoPacienteViewModel::notaSnackbar(const QString &message)
{
    tellOnPage(message);
}

// The note editing is shut down first, while the view model it was built with is still active. The
// check makes a second call do nothing, for instance when the view is destroyed after an earlier
// dispose.
void NuevoPacienteViewModel::dispose()
{
    if (isDisposed())
        return;
    _editing->disposeNotaGeneral();
    core::BaseViewModel::dispose();
}
