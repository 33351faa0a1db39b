#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/patients/nuevo_paciente_input.h"
#include "models/shared/formulario_admision.h"
#include "models/shared/paciente_lista_dto.h"
#include "ui/views/patients/nuevo_paciente/opcion_marco.h"
#include "ui/views/patients/nuevo_paciente/opcion_plantilla.h"
#include "ui/widgets/notes/nota_general_editing.h"
#include "utils/therapist_country.h"

#include <QDate>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class BookingApiService;
class FormulariosAdmisionService;
class MarcosTerapeuticosApiService;
class PacientesApiService;
class PlantillasNotaApiService;
class TextController;

namespace core {
class NavigationService;
}

namespace models {
class MarcosTerapeuticosResumenDto;
class PlantillasNotaResumenDto;
}

// "/nuevo-paciente-view": a patient who is already in treatment, entered in
// one go: name and contact, the therapy so far, the session terms (starting
// from the therapist's habitual ones), how the notes are written and a first
// general note. Both layouts (the four-step compact wizard and the one-page
// desktop form) show this one model; a successful create replaces the wizard
// with the ready page.
//
// What comes from the server comes in two parts: the habitual values (the
// booking settings and the therapist's country) and the options (note
// templates and therapeutic frameworks). A part that did not arrive is never
// stood in for: the screens show its failure with "Reintentar" where it would
// be, and no patient is created until both parts arrived. Loading again
// (F5, "Reintentar", the connection coming back) asks only for what is
// missing, so nothing chosen or typed meanwhile is replaced.
class APP_EXPORT NuevoPacienteViewModel : public core::BaseViewModel, public NotaGeneralHost
{
    Q_OBJECT

public:
    struct Services {
        PacientesApiService *pacientes = nullptr;
        BookingApiService *booking = nullptr;
        PlantillasNotaApiService *plantillas = nullptr;
        MarcosTerapeuticosApiService *marcos = nullptr;
        FormulariosAdmisionService *formularios = nullptr;
        core::NavigationService *navigation = nullptr;
        NotaGeneralEditing::Services nota;
        // The country the device suggests (locale, then zone).
        std::function<utils::TherapistCountry()> detectarPais;
    };
    static Services fromLocator();

    static QString crearKey() { return QStringLiteral("crear"); }
    // The load of what is still missing.
    static QString cargaKey() { return QStringLiteral("carga"); }
    static QString errorGenerico() { return QStringLiteral("No se pudo crear el paciente. Intenta de nuevo."); }
    static QString errorNombre() { return QStringLiteral("Escribe el nombre y el apellido para continuar."); }
    static QString errorEmail() { return QStringLiteral("Revisa el email."); }
    static QString errorFormularios() { return QStringLiteral("No se pudieron cargar tus formularios de admisión."); }
    // A create that got no answer (`cause`: "el servidor no respondió a
    // tiempo", …) and whose patient the list does not show yet: pressing
    // "Crear paciente" looks for it again before creating it.
    static QString errorSinRespuesta(const QString &causa)
    {
        return QStringLiteral("No sabemos si se creó el paciente: %1. Todavía no aparece en tu lista de pacientes; "
                              "si tocás «Crear paciente», lo buscamos otra vez antes de crearlo.")
            .arg(causa);
    }
    static constexpr int kPasos = 4;

    explicit NuevoPacienteViewModel(QObject *parent = nullptr);
    explicit NuevoPacienteViewModel(Services services, QObject *parent = nullptr);
    ~NuevoPacienteViewModel() override;

    static const QList<OpcionPlantilla> &plantillasFallback();
    static const QList<OpcionMarco> &marcosFallback();

    // Loads the habitual values and the options, in parallel.
    core::Task<> init();
    // Loads whatever part has not arrived yet.
    core::Task<> cargar();
    QString pageLoadKey() const override { return cargaKey(); }
    core::Task<> reload() override { return cargar(); }
    bool pageContentKnown() const override { return cargaCompleta(); }
    void dispose() override;

    // ---- State
    utils::TherapistCountry pais() const { return _pais; }
    TextController *nombreController() const { return _nombre; }
    TextController *apellidoController() const { return _apellido; }
    TextController *telefonoController() const { return _telefono; }
    TextController *emailController() const { return _email; }
    TextController *precioController() const { return _precio; }
    std::optional<QDate> enTerapiaDesde() const { return _enTerapiaDesde; }
    int sesionesPrevias() const { return _sesionesPrevias; }
    int duracionHabitual() const { return _duracionHabitual; }
    double precioHabitual() const { return _precioHabitual; }
    int duracion() const { return _duracion; }
    int modalidad() const { return _modalidad; }
    bool recordatorio() const { return _recordatorio; }
    int horasRecordatorio() const { return _horasRecordatorio; }
    const QList<OpcionPlantilla> &plantillas() const { return _plantillas; }
    const QList<OpcionMarco> &marcos() const { return _marcos; }
    int indicePlantilla() const { return _indicePlantilla; }
    int indiceMarco() const { return _indiceMarco; }
    int paso() const { return _paso; }
    std::optional<QString> error() const { return _error; }
    const QList<models::FormularioAdmision> &formularios() const { return _formularios; }
    NotaGeneralEditing &editing() { return *_editing; }
    bool creando() const { return busy(crearKey()); }
    bool cargando() const { return busy(cargaKey()); }
    // The session terms start from these: duration, price, reminder lead, country.
    bool habitualesRecibidos() const { return _habitualesRecibidos; }
    // The note templates and the frameworks to choose from.
    bool opcionesRecibidas() const { return _plantillasRecibidas && _marcosRecibidos; }
    bool cargaCompleta() const { return habitualesRecibidos() && opcionesRecibidas(); }
    // "Crear paciente" and "Completar después" act.
    bool puedeCrear() const { return cargaCompleta() && !creando(); }
    // A create was sent and got no answer: the next one looks for that
    // patient on the server before sending anything.
    bool creacionIncierta() const { return _sinRespuesta.has_value(); }

    // ---- Read-only values
    QString nombre() const;
    QString apellido() const;
    QString nombreCorto() const;
    // "Lo que ya sabes de Ana", and "… del paciente" (never "de el") while
    // no first name is typed.
    QString loQueYaSabes() const;
    QString nombreCompleto() const;
    QString iniciales() const;
    QString enTerapiaDesdeLabel() const;
    QList<int> duraciones() const;
    OpcionPlantilla plantilla() const;
    OpcionMarco marco() const;
    QString resumenNotas() const;
    QString resumenNotaGeneral();
    std::optional<QString> errorDatos() const { return _validar(0); }
    bool datosCompletos() const { return !errorDatos().has_value(); }
    models::NuevoPacienteInput input();
    QString tituloPaso(int paso) const;
    QString bajadaPaso(int paso) const;

    // ---- Commands
    void continuar();
    void atras();
    bool manejarAtras();
    // Leaves the page; typed, unsent text asks first.
    void cancelar();
    // Something typed that the server does not have yet.
    bool tieneTextoSinEnviar();
    void setEnTerapiaDesde(QDate fecha);
    void sumarSesion();
    void restarSesion();
    void setDuracion(int minutos);
    void setModalidad(int indice);
    void setRecordatorio(bool valor);
    void elegirPlantilla(int indice);
    void elegirMarco(int indice);
    core::Task<> gestionarPlantillas();
    core::Task<> gestionarMarcos();
    // Fetches the intake forms once (again only while none came), then hands
    // them to `alElegir` and waits for it.
    using AlElegir = std::function<core::Task<>(QList<models::FormularioAdmision>)>;
    core::Task<> compartirLinkAdmision(AlElegir alElegir);
    core::Task<> crear(bool conNota = true);

    // ---- Rules
    static QString formatearPrecio(double valor);
    static std::optional<double> parsearPrecio(const QString &texto);
    static QList<OpcionPlantilla> opcionesPlantilla(const models::PlantillasNotaResumenDto &resumen);
    static QList<OpcionMarco> opcionesMarco(const models::MarcosTerapeuticosResumenDto &resumen);
    static int _indiceHabitual(const QList<bool> &marcas);
    static QString _mensajeError(const std::exception_ptr &fallo);
    std::optional<QString> _validar(int paso) const;

    // The four texts the ready page shows, as they read now.
    struct Resumenes {
        QString sesiones;
        QString recordatorios;
        QString notas;
        QString notaGeneral;
    };
    Resumenes resumenes(bool conNota);

    // NotaGeneralHost
    void notaNotify() override { notifyListeners(); }
    bool notaBusy(const QString &key) const override { return busy(key); }
    void setNotaBusy(const QString &key, bool value) override { setBusyFor(key, value); }
    void notaSnackbar(const QString &message) override;

private:
    core::Task<> _cargarFaltante();
    core::Task<> cargarHabituales();
    core::Task<> cargarOpciones();
    core::Task<> _leerPlantillas();
    core::Task<> _leerMarcos();
    core::Task<bool> recargarPlantillas();
    core::Task<bool> recargarMarcos();
    void setError(std::optional<QString> error);
    // The patient of the create that got no answer, as the server's list
    // shows it now; none while it does not show.
    core::Task<std::optional<models::PacienteListaDto>> _buscarSinRespuesta();
    core::Task<> _salir();

    Services _services;
    NotaGeneralEditing *_editing;
    utils::TherapistCountry _pais;
    TextController *_nombre;
    TextController *_apellido;
    TextController *_telefono;
    TextController *_email;
    TextController *_precio;
    std::optional<QDate> _enTerapiaDesde;
    int _sesionesPrevias = 0;
    int _duracionHabitual = 60;
    double _precioHabitual = 0;
    int _duracion = 60;
    int _modalidad = 0;
    bool _recordatorio = true;
    int _horasRecordatorio = 24;
    QList<OpcionPlantilla> _plantillas;
    QList<OpcionMarco> _marcos;
    int _indicePlantilla = 0;
    int _indiceMarco = 0;
    int _paso = 0;
    std::optional<QString> _error;
    std::optional<models::NuevoPacienteInput> _sinRespuesta;
    QString _causaSinRespuesta;
    QList<models::FormularioAdmision> _formularios;
    bool _left = false;
    bool _saliendo = false;
    bool _habitualesRecibidos = false;
    bool _plantillasRecibidas = false;
    bool _marcosRecibidos = false;
};
