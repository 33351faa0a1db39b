#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "core/scheduler.h"
#include "models/notes/etapas_nota_dto.h"
#include "models/notes/nota_clinica_dto.h"
#include "models/notes/nota_version_dto.h"
#include "models/notes/razonamiento_paso_dto.h"
#include "models/notes/seccion_nota_dto.h"
#include "models/shared/sesion_dto.h"
#include "models/shared/turno_dto.h"
#include "models/templates/marcos_terapeuticos_resumen_dto.h"
#include "models/templates/plantilla_nota_picker_request.h"
#include "models/templates/plantillas_nota_resumen_dto.h"
#include "text/note_section.h"
#include "ui/widgets/notes/nota_general_editing.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AuthService;
class CurrentRouteService;
class DesktopDialogService;
class MarcosTerapeuticosApiService;
class NotaGeneracionWatcherService;
class NotaHubEvent;
class NotaImagenesService;
class NotasHubService;
class NoteTextController;
class PacientesApiService;
class PlantillasNotaApiService;
class SeccionesSinGuardarStore;
class SesionesApiService;
class TramoUploadQueueService;
struct NoteChange;

namespace core {
class Clock;
class DialogService;
class NavigationService;
}

// "/session-note-view": the clinical note of one recorded session. It waits
// for the transcript, follows the note being written live over the notes hub
// (with a 5 s reload behind it), and then lets the therapist read and edit
// each section (autosaved), cite the transcript, vote on suggestions, look at
// earlier versions, regenerate and approve.
//
// Saves go out one at a time per note: a save asked for while another is in
// flight is sent after it with the latest text, and only the answer to the
// latest request replaces the note, so an older answer never brings back
// older text. Before writing, a save reads the note as it stands: when
// another copy of the program saved it since this one loaded it, nothing is
// overwritten unasked. A note load that began before the latest hub event of the
// session is dropped, so a finished note announced by the hub stays.
//
// Its members are defined by concern: start-up, loading, leaving and
// disposal in session_note_view_model.cpp; following a note being written in
// session_note_view_model_live.cpp; the texts and lists the page reads in
// session_note_view_model_texts.cpp; the transcript panel in
// session_note_view_model_transcript.cpp; section editing, saving, images and
// citations in session_note_view_model_editing.cpp; text that did not reach
// the server (another copy saved first, the session ended or was deleted) in
// session_note_view_model_unsaved_text.cpp; versions, regeneration, approval
// and deletion in session_note_view_model_versions.cpp. The rules they all
// apply are the free functions of session_note_rules.h.
class APP_EXPORT SessionNoteViewModel : public core::BaseViewModel, public NotaGeneralHost
{
    Q_OBJECT

public:
    static constexpr qint64 transcriptionPollMs = 3000;
    static constexpr qint64 notaPollMs = 5000;
    static constexpr qint64 thinkingTickMs = 1000;
    static constexpr qint64 saveDebounceMs = 800;
    static QString busyQuote() { return QStringLiteral("quote"); }
    static QString busyDelete() { return QStringLiteral("delete"); }
    static QString ownerScreen() { return QStringLiteral("screen"); }

    struct Services {
        SesionesApiService *sesiones = nullptr;
        NotasHubService *hub = nullptr;
        NotaGeneracionWatcherService *watcher = nullptr;
        TramoUploadQueueService *queue = nullptr;
        PacientesApiService *pacientes = nullptr;
        AuthService *auth = nullptr;
        PlantillasNotaApiService *plantillas = nullptr;
        MarcosTerapeuticosApiService *marcos = nullptr;
        NotaImagenesService *imagenes = nullptr;
        // Where text typed when the session ends is kept for its account.
        SeccionesSinGuardarStore *sinGuardar = nullptr;
        core::Scheduler *scheduler = nullptr;
        core::Clock *clock = nullptr;
        core::NavigationService *navigation = nullptr;
        core::DialogService *dialogs = nullptr;
        DesktopDialogService *desktopDialogs = nullptr;
        CurrentRouteService *currentRoute = nullptr;
        NotaGeneralEditing::Services editing;

        static Services fromLocator();
    };

    // Options of a regeneration.
    struct Regenerar {
        int enfoqueTerapeutico = 0;
        std::optional<int> estiloNota;
        std::optional<QString> indicaciones;
        std::optional<QString> marcoTerapeuticoId;
        std::optional<QString> plantillaNotaId;
        bool profundo = false;
    };

    explicit SessionNoteViewModel(std::optional<QString> sesionId, QObject *parent = nullptr);
    SessionNoteViewModel(std::optional<QString> sesionId, Services services, QObject *parent = nullptr);
    ~SessionNoteViewModel() override;

    // ---- Start-up (called by the screen once ready)
    void watchTranscription();
    core::Task<> loadPlantillas();

    // ---- State
    const std::optional<QString> &sesionId() const { return _sesionId; }
    const std::optional<QString> &pacienteId() const { return _pacienteId; }
    const std::optional<QString> &pacienteNombre() const { return _pacienteNombre; }
    const std::optional<QString> &terapeutaNombre() const { return _terapeutaNombre; }
    std::optional<int> numeroSesion() const { return _numeroSesion; }
    std::optional<int> duracionGrabadaSeg() const { return _duracionGrabadaSeg; }
    std::optional<int> totalTramos() const { return _totalTramos; }
    const QString &titulo() const { return _titulo; }
    const QString &resumenSesion() const { return _resumenSesion; }
    bool transcribing() const { return _transcribing; }
    const QString &transcribingLabel() const { return _transcribingLabel; }
    const std::optional<models::NotaClinicaDto> &nota() const { return _nota; }
    bool notaCargada() const { return _notaCargada; }
    // Why the note could not be loaded, while no note is on screen: the
    // page shows it with "Reintentar" instead of a note or the no-note card.
    const std::optional<QString> &errorCarga() const { return _errorCarga; }
    // Why the last F5 or "Reintentar" could not reload the note on screen,
    // which stays as it was; cleared by the next load that works.
    const std::optional<QString> &errorRecarga() const { return _errorRecarga; }
    // The page's load (the first, F5, "Reintentar") keeps its failure under
    // this key, so a load that failed for want of a connection runs again by
    // itself once the server can be reached.
    static QString loadKey() { return QStringLiteral("nota"); }
    QString pageLoadKey() const override { return loadKey(); }
    core::Task<> reload() override { return recargar(); }
    bool realtimeConnected() const { return _realtimeConnected; }
    bool realtimeActive() const { return _realtimeActive; }
    const models::EtapasNotaDto &etapas() const { return _etapas; }
    const QString &razonamiento() const { return _razonamiento; }
    const QList<models::RazonamientoPasoDto> &razonamientoPasos() const { return _razonamientoPasos; }
    const QList<models::SeccionNotaDto> &seccionesParciales() const { return _seccionesParciales; }
    std::optional<qint64> generacionDesdeMs() const { return _generacionDesdeMs; }
    const QString &etapaEnCurso() const { return _etapaEnCurso; }
    std::optional<int> correccionesAplicadas() const { return _correccionesAplicadas; }
    std::optional<int> correccionesSugeridas() const { return _correccionesSugeridas; }
    const std::optional<models::NotaVersionDto> &versionVista() const { return _versionVista; }
    int estiloNota() const { return _estiloNota; }
    int enfoqueTerapeutico() const { return _enfoqueTerapeutico; }
    const std::optional<QString> &plantillaNombre() const { return _plantillaNombre; }
    const QHash<QString, QString> &imagenUrls() const { return _imagenUrls; }
    const std::optional<QString> &errorLocal() const { return _errorLocal; }
    int hubEventCount() const { return _hubEventCount; }
    bool disposed() const { return _disposed; }
    const models::PlantillasNotaResumenDto &plantillas() const { return _plantillas; }
    const models::MarcosTerapeuticosResumenDto &marcos() const { return _marcos; }
    int estiloPaciente() const { return _estiloPaciente; }
    const std::optional<QString> &plantillaPacienteId() const { return _plantillaPacienteId; }

    // Transcript panel
    int selectedTab() const { return _selectedTab; }
    bool loadingTranscript() const { return _loadingTranscript; }
    bool turnosCargados() const { return _turnosCargados; }
    const QList<models::TurnoDto> &turnos() const { return _turnos; }
    const QString &textoCompleto() const { return _textoCompleto; }
    const QString &transcriptQuery() const { return _transcriptQuery; }
    bool showFullText() const { return _showFullText; }
    bool showThinking() const { return _showThinking; }
    std::optional<int> focusTurno() const { return _focusTurno; }
    int focusRequest() const { return _focusRequest; }
    bool focusPending() const { return _focusPending; }

    // Editing
    const std::optional<QString> &seccionEditando() const { return _seccionEditando; }
    bool editandoTodo() const { return _editandoTodo; }
    bool guardandoSeccion() const { return _guardandoSeccion; }
    const std::optional<QString> &seccionEnfocada() const { return _seccionEnfocada; }
    const std::optional<QString> &subiendoImagenEn() const { return _subiendoImagenEn; }
    NoteTextController *editor(const QString &codigo) const { return _editores.value(codigo); }
    QStringList editorCodigos() const { return _editores.keys(); }
    bool autosavePending() const { return _saveDebounce.isActive(); }
    bool pickerAbierto() const { return _pickerAbierto; }
    NotaGeneralEditing &editing() { return *_editing; }
    NoteTextController *notaController();

    // ---- Derived values
    static QString styleName(int estiloNota);
    int pasoActual() const;
    QStringList pasosGeneracion() const;
    QString pasoLabel() const;
    int thinkingSeconds() const;
    bool generacionTerminada() const;
    QList<models::SeccionNotaDto> seccionesPreview() const;
    // The sections of the note's template, in order (empty when unknown).
    const QList<models::SeccionPlantillaDto> &seccionesPlantilla() const { return _seccionesPlantilla; }
    bool vistaPreviaVisible() const;
    QString mensajeError() const;
    std::optional<QString> correccionesLabel() const;
    bool sinAudio() const;
    bool canRegenerate() const;
    QList<ui::NoteSection> sections() const;
    QList<models::RazonamientoPasoDto> pasosEnPantalla() const;
    QString templateName() const;
    QString generadaElLabel() const;
    QString notaMetaLabel() const;
    std::optional<QString> versionEnPantalla() const;
    QString tituloVisible() const;
    QString tituloEscritorio() const;
    QString detalleEscritorio() const;
    QString subtitulo() const;
    std::optional<QString> fichaLabel() const;
    QList<models::TurnoDto> turnosVisibles() const;
    bool transcriptSinResultados() const;
    std::optional<int> maxOrden() const;
    std::optional<models::NotaVersionDto> versionActual() const;
    models::PlantillaNotaPickerRequest pickerRequest() const;
    // The content on screen: the version's while one is shown, else the note's.
    std::optional<models::ContenidoNotaDto> contenidoEnPantalla() const;

    // "ver 1 2 3", at most eight numbers then "…".
    static QString verLabel(const QList<int> &orders);
    // The text with " (ver a, b)" appended unless it already cites.
    static QString textoConCita(const QString &texto, const QList<int> &orders);
    // "Versión 2 · SOAP" and the row's date line, for the versions sheet.
    static QString generadaLabelFor(const std::optional<QDateTime> &date);

    // ---- Transcript panel actions
    void selectTab(int tab);
    void verPanelResumen(bool resumen);
    void cargarTranscripcion();
    void setTranscriptQuery(const QString &query);
    void clearTranscriptQuery();
    void toggleFullText();
    void toggleThinking();
    void openTurno(int orden);
    void verCitaEnPanel(const QList<int> &orders);
    void completeFocusScroll(int request);
    // The note column's scroll offset (the screens report it; -1 unknown).
    void setNotesOffset(int offset) { _notesScrollOffset = offset; }
    std::optional<int> restoreOffset() const { return _notesOffset; }

    // ---- Editing
    // Whether the note on screen can be written in: the current version of
    // a note the server still has. A deleted session's note is read only: no
    // chip, no pencils, no "Editar todo".
    bool notaEditable() const { return !_versionVista && !_notaEliminada; }
    // Whether a section opens: on an editable note, or, once the note is
    // gone, a section holding text typed here and never saved (opened then
    // only to copy that text).
    bool seccionAbrible(const QString &codigo) const;
    void editSection(const ui::NoteSection &section);
    void editAll();
    void enfocar(const QString &codigo);
    void updateSection(const QString &codigo, const QString &markdown);
    core::Task<bool> guardarSeccion();
    // Why the last save of the open section did not reach the server, while
    // its editor stays open with the text: what happened and what to do,
    // then the request's own reason (empty when none).
    struct FalloGuardado {
        QString mensaje;
        QString detalle;
    };
    const std::optional<FalloGuardado> &falloGuardado() const { return _falloGuardado; }
    core::Task<> cancelarEdicion();
    // The note is no longer on the server (its session was deleted, from
    // this copy or another): nothing typed can be saved, so the open
    // section offers its text to copy instead of "Guardar".
    bool notaEliminada() const { return _notaEliminada; }
    // The session can still be acted on: the page has one, and the server
    // has not answered that it is gone. Once it has, the page offers nothing
    // that would act on it ("Regenerar", "Reintentar la nota", "Aprobar y
    // guardar", "Eliminar sesión") and the operations do nothing.
    bool sesionDisponible() const { return _sesionId.has_value() && !_notaEliminada; }
    // What the page says once the server answered that the session is gone.
    static QString avisoSesionEliminada()
    {
        return QStringLiteral("La nota ya no está en el servidor: esta sesión se eliminó, quizás desde otra ventana o "
                              "computadora.");
    }
    // The open section's text as read (no markdown marks) to the clipboard.
    void copiarTextoDeSeccion();
    // What the open section says then.
    static FalloGuardado falloNotaEliminada();
    // What the open section says when its save failed (`detalle`: the
    // failure's own words): the plain failure, or, when the save got no
    // answer, that it is not known whether it was saved.
    static FalloGuardado falloDeGuardado(const std::exception_ptr &failure, const QString &detalle);
    // A notice over the open section's text that is not a failure: the text
    // was recovered from a session that ended, or the note was reloaded with
    // another copy's changes while this text stayed (the detail then quotes
    // the section as the other copy left it).
    const std::optional<FalloGuardado> &avisoSeccion() const { return _avisoSeccion; }
    // The titles of the sections that hold text kept from a session that
    // ended before it was saved; opening one of them gives the text back.
    QStringList seccionesRecuperadas() const;
    // Another copy of the program saved this note since this one loaded it,
    // and the therapist is being asked what to do with their text.
    bool preguntandoConflicto() const { return _preguntandoConflicto; }
    // F5 and "Reintentar" after a failed load: the transcription status while
    // it is not done, else the note.
    core::Task<> recargar();
    // Whether the open section's text differs from what it had when opened.
    bool edicionConCambios() const;
    // Closes the open section editor as a key or a back button asks: with
    // typed text the therapist is asked first, and "Seguir editando" keeps it.
    core::Task<> pedirCerrarEdicion();
    bool preguntandoDescartar() const { return _preguntandoDescartar; }
    // Asked before the screen's route is left by any means (a sidebar entry,
    // Esc, Alt+Left, closing the window): an open section with typed text
    // asks first.
    core::Task<bool> puedeSalir();
    core::Task<> insertarImagen(QString codigo, int source);
    core::Task<std::optional<QString>> refrescarImagen(QString id);
    core::Task<> openRef(QList<int> orders, bool desdeEditor = false);
    core::Task<> openSugerencia(std::optional<QString> sesionReferida, QList<int> orders);
    core::Task<> votarSugerencia(QString id, int voto);
    core::Task<> revertir(QString correccionId);
    core::Task<QList<models::NotaVersionDto>> versiones();
    void verVersion(std::optional<models::NotaVersionDto> version);
    void volverAActual() { verVersion(std::nullopt); }
    core::Task<> aplicarEleccionPlantilla(models::PlantillaNotaPickerResult result);
    core::Task<> guardarPlantillaDelPaciente(std::optional<int> enfoque, std::optional<int> estilo,
                                             std::optional<QString> marcoId, std::optional<QString> plantillaId);
    core::Task<> regenerar(Regenerar options);
    // A regeneration asked for got no answer, and the note does not show it
    // begun yet: the options chosen for it are kept, and asking again looks
    // at the note first (a regeneration found begun is followed, never asked
    // for twice).
    bool regeneracionIncierta() const { return _regeneracionSinRespuesta.has_value(); }
    // "Reintentar la nota" then: the same regeneration, with the options
    // (and the instructions typed) of the one that got no answer.
    core::Task<> reintentarRegeneracion();
    // What the page says then (`causa`: "el servidor no respondió a tiempo", …).
    static QString errorRegeneracionSinRespuesta(const QString &causa)
    {
        return QStringLiteral("No sabemos si empezó a regenerarse la nota: %1. Todavía no aparece una versión nueva; "
                              "si tocás «Reintentar la nota», la buscamos otra vez antes de pedirla de nuevo con lo "
                              "que elegiste.")
            .arg(causa);
    }
    // The same when the note could not be read either.
    static QString errorRegeneracionSinLeer(const QString &causa)
    {
        return QStringLiteral("No sabemos si empezó a regenerarse la nota: %1, y tampoco se pudo leer la nota para "
                              "saberlo. Si tocás «Reintentar la nota», la buscamos otra vez antes de pedirla de nuevo "
                              "con lo que elegiste.")
            .arg(causa);
    }
    core::Task<> approveAndSave();
    core::Task<> eliminarSesion();
    // A deletion that got no answer (`causa`: "el servidor no respondió a
    // tiempo", …) of a session the server still has.
    static QString eliminacionSinRespuestaText(const QString &causa)
    {
        return QStringLiteral("No sabemos si se eliminó la sesión: %1. Todavía está en el servidor; podés intentar "
                              "de nuevo.")
            .arg(causa);
    }
    // The same when the session could not be read either.
    static QString eliminacionSinLeerText(const QString &causa)
    {
        return QStringLiteral("No sabemos si se eliminó la sesión: %1, y tampoco se pudo comprobar. Volvé a intentar "
                              "en un momento: si ya se eliminó, la página lo va a decir.")
            .arg(causa);
    }
    core::Task<> openPlantillas();
    core::Task<> openMarcos();
    void revisarNota() { notifyListeners(); }
    // The template picker, the reasoning and the versions panels are widgets:
    // the layouts open them (SessionNoteContent) and call back into the model.

    // ---- Leaving
    core::Task<> goBack();
    core::Task<> salirYAvisar();
    core::Task<> abrirFicha();

    void dispose() override;

    // NotaGeneralHost
    void notaNotify() override { notifyListeners(); }
    bool notaBusy(const QString &key) const override { return busy(key); }
    void setNotaBusy(const QString &key, bool value) override { setBusyFor(key, value); }
    void notaSnackbar(const QString &message) override;
    NoteTextController *notaControllerOverride() override;

    // For tests: the hub event path and the save chain.
    void onHubEvent(const std::shared_ptr<const NotaHubEvent> &event) { _onHub(event); }
    int savesSent() const { return _savesSent; }

signals:
    // A section's stored body changed without an open editor (the compact
    // and desktop section cards repaint only that section).
    void sectionsChanged();
    // The quote picker inserted a reference into the open editor.
    void citaInsertada(const QString &codigo);
    // A second of generation went by: only `thinkingSeconds` changed.
    void thinkingTick();

private:
    qint64 nowMs() const;
    core::Task<> _loadSesion();
    QString _summary(const models::SesionDto &sesion) const;
    core::Task<> _loadPlantillaPaciente();
    core::Task<> _loadTerapeuta();
    // Asks again for what the page has not loaded yet besides the note: the
    // session (title, date, number, patient), the patient's template, the
    // therapist's name and the template lists.
    void _cargarDetallesFaltantes();
    void _seguirTranscripcion();
    core::Task<> _refresh();
    core::Task<> _bindNota();
    core::Task<> _loadNota();
    // One tick of the note's poll: a load, unless the last tick's is still out.
    core::Task<> _pollNota();
    void _applyNota(const models::NotaClinicaDto &nota);
    // The server answered "not found" for the session: the page says so and
    // withholds every action on it.
    void _marcarSesionEliminada();
    models::NotaClinicaDto _placeholder() const;
    // What reading the note told of a regeneration that got no answer.
    enum class Busqueda {
        empezada,   // begun or done: the page follows it
        noEmpezada, // the note is as it was
        sinLeer,    // the note could not be read (or the session is gone)
    };
    core::Task<Busqueda> _buscarRegeneracion(int eventosAntes);
    core::Task<> _startRealtime();
    core::Task<> _stopRealtime();
    void _onConnection(bool connected);
    void _onHub(const std::shared_ptr<const NotaHubEvent> &event);
    void _syncNotaPoll();
    void _syncThinkingTick();
    core::Task<> _ensureTurnos(bool force = false);
    core::Task<> _fetchTurnos();
    void _showNotes();
    void _rememberNotesOffset();
    void _cancelSubscriptions();

    // Editing helpers
    void _syncControllers();
    void _nuevoControlador(const QString &codigo, const QString &markdown);
    void _dropControlador(const QString &codigo);
    void _aplicarCitas(NoteTextController *controller);
    void _abrirSeccion(const QString &codigo, const QString &cuerpo, bool editAll);
    void _cerrarEditor();
    void _alCambiarNota(const QString &codigo, NoteTextController *controller, const NoteChange &change);
    core::Task<> _ofrecerCita(QString codigo, int offset, int length);
    void _escribirCuerpo(const QString &codigo, const QString &markdown);
    void _desdeEditor(const QString &codigo, NoteTextController *controller);
    // The body "Cancelar" goes back to, and what counts as no change: that
    // body after its round trip through the editor.
    void _fijarCuerpoInicial(std::optional<QString> cuerpo);
    core::Task<bool> _save();
    core::Task<bool> _runSaves();
    void _sendPendingOnDispose();
    void _restartDebounce();
    // What this copy's text was based on: the note as last received from the
    // server, with the open section as it was when its editor opened.
    std::optional<models::ContenidoNotaDto> _contenidoReferencia() const;
    core::Task<bool> _preguntarConflicto();
    core::Task<bool> _guardarSobre(models::NotaClinicaDto servidor);
    void _recargarConservandoTexto(const models::NotaClinicaDto &servidor);
    core::Task<> _seguirTrasGuardar(QString codigo);
    void _conservarAlTerminarSesion(const QString &cuenta);
    core::Task<> _cargarTextosGuardados();
    void _olvidarTextoGuardado(const QString &codigo);

    std::optional<QString> _sesionId;
    Services _s;
    NotaGeneralEditing *_editing = nullptr;

    std::optional<QString> _pacienteId;
    std::optional<QString> _pacienteNombre;
    std::optional<QString> _terapeutaNombre;
    std::optional<int> _numeroSesion;
    std::optional<int> _duracionGrabadaSeg;
    std::optional<int> _totalTramos;
    QString _titulo = QStringLiteral("Nota de la sesión");
    QString _resumenSesion;
    int _estiloPaciente = 0;
    std::optional<QString> _plantillaPacienteId;
    std::optional<QString> _marcoPacienteId;
    int _enfoquePaciente = 0;
    models::PlantillasNotaResumenDto _plantillas;
    models::MarcosTerapeuticosResumenDto _marcos;

    // What the page has loaded so far; F5, "Reintentar" and the connection
    // coming back ask again for whatever is missing.
    bool _estadoCargado = false;
    // A transcription-state request is out: the next tick waits for its
    // answer instead of sending another (a slow server would otherwise get
    // one more every 3 s).
    bool _estadoEnCurso = false;
    bool _notaPollEnCurso = false;
    bool _sesionCargada = false;
    bool _pacienteCargado = false;
    bool _terapeutaCargado = false;
    bool _listasCargadas = false;

    bool _transcribing = true;
    QString _transcribingLabel;
    std::optional<models::NotaClinicaDto> _nota;
    bool _notaCargada = false;
    bool _realtimeConnected = false;
    models::EtapasNotaDto _etapas;
    QString _razonamiento;
    // The joined text last built from the steps (the text may also come whole from a load).
    QString _razonamientoUnido;
    QList<models::RazonamientoPasoDto> _razonamientoPasos;
    QList<models::SeccionNotaDto> _seccionesParciales;
    std::optional<qint64> _generacionDesdeMs;
    QString _etapaEnCurso;
    std::optional<int> _correccionesAplicadas;
    std::optional<int> _correccionesSugeridas;
    std::optional<models::NotaVersionDto> _versionVista;
    int _estiloNota = 0;
    std::optional<QString> _plantillaNotaId;
    std::optional<QString> _plantillaNombre;
    std::optional<QString> _marcoTerapeuticoId;
    int _enfoqueTerapeutico = 0;
    QList<models::SeccionPlantillaDto> _seccionesPlantilla;
    QHash<QString, QString> _imagenUrls;
    std::optional<QString> _errorLocal;
    std::optional<QString> _errorCarga;
    std::optional<QString> _errorRecarga;
    // Why the latest note load failed; none once one succeeds.
    std::optional<QString> _falloUltimaCarga;
    // The content of the note as the server last gave it to this copy.
    std::optional<models::ContenidoNotaDto> _base;

    int _selectedTab = 0;
    bool _loadingTranscript = false;
    bool _turnosCargados = false;
    bool _transcripcionPedida = false;
    QList<models::TurnoDto> _turnos;
    QString _textoCompleto;
    QString _transcriptQuery;
    bool _showFullText = false;
    bool _showThinking = false;
    std::optional<int> _focusTurno;
    int _focusRequest = 0;
    bool _focusPending = false;
    std::optional<int> _notesOffset;
    int _notesScrollOffset = -1;
    std::optional<core::SharedTask<void>> _turnosFuture;

    // Guards
    bool _notaBound = false;
    bool _realtimeActive = false;
    int _loadEpoch = 0;
    bool _regenerating = false;
    // The regeneration that got no answer: its options, the note as it was
    // when it was asked for, and why no answer came.
    struct RegeneracionSinRespuesta {
        Regenerar opciones;
        std::optional<models::NotaClinicaDto> antes;
        QString causa;
    };
    std::optional<RegeneracionSinRespuesta> _regeneracionSinRespuesta;
    bool _buscandoRegeneracion = false;
    // A deletion of the session got no answer and the session was not found gone.
    bool _eliminacionIncierta = false;
    int _hubEventCount = 0;
    bool _disposed = false;

    core::TimerHandle _transcriptionTimer;
    core::TimerHandle _notaPollTimer;
    core::TimerHandle _thinkingTimer;
    core::TimerHandle _saveDebounce;
    QMetaObject::Connection _hubSubscription;
    QMetaObject::Connection _connectionSubscription;

    // Editing state
    std::optional<QString> _seccionEditando;
    bool _editandoTodo = false;
    bool _guardandoSeccion = false;
    std::optional<QString> _cuerpoInicial;
    std::optional<QString> _baseEdicion;
    std::optional<QString> _seccionEnfocada;
    std::optional<QString> _subiendoImagenEn;
    QHash<QString, NoteTextController *> _editores;
    QHash<QString, QMetaObject::Connection> _editorChanges;
    QPointer<NoteTextController> _controladorLibre;
    bool _marcandoCitas = false;
    bool _insertandoCita = false;
    bool _pickerAbierto = false;
    bool _insertandoImagen = false;
    bool _preguntandoDescartar = false;
    std::optional<FalloGuardado> _falloGuardado;
    std::optional<FalloGuardado> _avisoSeccion;
    // The note as another copy left it, found by the last save.
    std::optional<models::NotaClinicaDto> _conflicto;
    bool _preguntandoConflicto = false;
    bool _notaEliminada = false;
    // Text kept for this account from a session that ended unsaved.
    QHash<QString, QString> _textosGuardados;
    std::optional<QString> _cuentaTextos;
    int _sessionEndingListener = 0;
    // The reason the save chain last failed, for the open section's message,
    // and the failure itself.
    QString _ultimoFalloDeGuardado;
    std::exception_ptr _ultimaFallaDeGuardado;
    // The content of a save that got no answer: the server may hold it, and
    // then its sections are this copy's own, not another copy's.
    std::optional<models::ContenidoNotaDto> _enviadoSinRespuesta;
    std::function<void()> _removeLeaveGuard;

    // The save chain: requests are numbered; the chain sends the latest
    // content until it has sent the latest request.
    quint64 _saveRequested = 0;
    quint64 _saveSentUpTo = 0;
    std::optional<core::SharedTask<bool>> _saveChain;
    int _savesSent = 0;
};
