/*
 * Edits the text of a note and adds to it from suggested headings, live dictation and transcribed
 * photos or files. The document lives in a text controller, either the host's or one created here,
 * and text from these sources goes in through `reemplazar`. A dictation owns a span of the
 * document: partial texts replace its content until the final text closes it or a failure removes
 * it. The slow steps are coroutines, which check a liveness guard after waiting before they touch
 * members. Messages, busy flags and change notices go out through the host.
 */
#include "ui/widgets/notes/nota_general_editing.h"

#include "core/service_locator.h"
#include "platform/file_picker.h"
#include "platform/image_picker.h"
#include "platform/picked_file.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/dictado_errors.h"
#include "services/recording/dictado_service.h"
#include "text/note_markdown.h"
#include "ui/widgets/notes/note_text_controller.h"

#include <QRegularExpression>

namespace {

bool isBlankOrBreak(QChar c)
{
    return c == u' ' || c == u'\n' || c == u'\t' || c.isSpace();
}

} // namespace

const QStringList &NotaGeneralEditing::apartadosSugeridos()
{
    static const QStringList apartados{QStringLiteral("Motivo de consulta"), QStringLiteral("Antecedentes"),
                                       QStringLiteral("Medicación"),         QStringLiteral("Red de apoyo"),
                                       QStringLiteral("Objetivos"),          QStringLiteral("Acuerdos")};
    return apartados;
}

NotaGeneralEditing::NotaGeneralEditing(NotaGeneralHost &host, Services services, QObject *parent)
    : QObject(parent), _host(host), _services(services)
{
}

NotaGeneralEditing::~NotaGeneralEditing()
{
    // Coroutines still waiting see the dead token when they resume and return without touching
    // this object.
    _alive.kill();
    disconnect(_documentChanges);
}

// A service that is not registered becomes null; the methods that use it check for that, so an
// editor can work with only some of them.
NotaGeneralEditing::Services NotaGeneralEditing::fromLocator()
{
    core::ServiceLocator &locator = core::locator();
    Services services;
    services.dictado = locator.isRegistered<DictadoService>() ? &locator.get<DictadoService>() : nullptr;
    services.pacientes = locator.isRegistered<PacientesApiService>() ? &locator.get<PacientesApiService>() : nullptr;
    services.imagePicker = locator.isRegistered<ImagePicker>() ? &locator.get<ImagePicker>() : nullptr;
    services.filePicker = locator.isRegistered<FilePicker>() ? &locator.get<FilePicker>() : nullptr;
    return services;
}

// ---- The document ----------------------------------------------------------------------

NoteTextController *NotaGeneralEditing::notaController()
{
    // The host's controller takes precedence and is asked for on each call. The own one is created
    // only when it is first needed.
    if (NoteTextController *other = _host.notaControllerOverride())
        return other;
    if (!_own) {
        // `_own` must be set before subscribing: `subscribeDocument` calls this method again and
        // would otherwise recurse without end.
        _own = new NoteTextController(this);
        subscribeDocument();
    }
    return _own;
}

void NotaGeneralEditing::subscribeDocument()
{
    // Dropping the former connection first keeps one change from notifying the host twice.
    disconnect(_documentChanges);
    _documentChanges = connect(notaController(), &NoteTextController::changed, this, [this] { _host.notaNotify(); });
}

void NotaGeneralEditing::prepararNota(const QString &markdown)
{
    const ui::NoteDelta delta = ui::markdownToDelta(markdown);
    // An existing subscription is cut while the content is loaded, so the load is not reported
    // through it as an edit. The host gets one explicit notice at the end.
    disconnect(_documentChanges);
    notaController()->setDelta(delta);
    subscribeDocument();
    _host.notaNotify();
}

QString NotaGeneralEditing::notaTexto()
{
    return notaController()->plainText();
}

// The text without the line break that closes the document. Only one is removed: "a\n\n" becomes
// "a\n". Positions for inserting and for the span are measured against this text.
QString NotaGeneralEditing::cuerpo()
{
    QString text = notaTexto();
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

bool NotaGeneralEditing::notaVacia()
{
    return cuerpo().trimmed().isEmpty();
}

int NotaGeneralEditing::palabrasNota()
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // Splits at runs of Unicode white space and skips empty parts, so "Hola,  mundo" counts as two
    // words and a blank note as none.
    return int(cuerpo().split(spaces, Qt::SkipEmptyParts).size());
}

QString NotaGeneralEditing::palabrasLabel()
{
    const int palabras = palabrasNota();
    if (palabras == 0)
        return QString();
    if (palabras == 1)
        return QStringLiteral("1 palabra");
    return QString::number(palabras) + QStringLiteral(" palabras");
}

// A heading counts as used wherever its exact text appears in the body, whether it was inserted or
// typed; case matters.
bool NotaGeneralEditing::apartadoUsado(const QString &apartado)
{
    return cuerpo().contains(apartado, Qt::CaseSensitive);
}

int NotaGeneralEditing::apartadosUsados()
{
    const QString text = cuerpo();
    int used = 0;
    for (const QString &apartado : apartadosSugeridos())
        used += text.contains(apartado, Qt::CaseSensitive) ? 1 : 0;
    return used;
}

// Until this is called, insertions go to the end of the note, wherever the controller reports its
// caret.
void NotaGeneralEditing::enfocarNota()
{
    _notaEnfocada = true;
}

void NotaGeneralEditing::setReadOnly(bool readOnly)
{
    if (NoteTextController *controller = notaController())
        controller->setReadOnly(readOnly);
}

// ---- Inserting -------------------------------------------------------------------------

void NotaGeneralEditing::reemplazar(int inicio, int fin, const QString &text)
{
    // Positions are forced into the body, and the end is not allowed before the start. In a body
    // of 10 characters the range 8 to 4 becomes 8 to 8, a plain insertion. The closing line break
    // stays out of reach.
    const int length = int(cuerpo().size());
    const int start = std::clamp(inicio, 0, length);
    const int end = std::clamp(fin, start, length);
    notaController()->replaceText(start, end - start, text, true);
}

// Puts text at the caret when the note has been focused and the caret stands inside the body;
// otherwise it becomes a new paragraph at the end. Blank text changes nothing.
void NotaGeneralEditing::insertarEnNota(const QString &text)
{
    const QString texto = text.trimmed();
    if (texto.isEmpty())
        return;
    const QString body = cuerpo();
    const NoteSelection selection = notaController()->selection();
    // The comparison is strict: a caret at the very end takes the other branch and gets a
    // paragraph of its own.
    const bool caret = _notaEnfocada && selection.isCollapsed() && selection.start() >= 0
                       && selection.start() < body.size();
    if (caret) {
        const int at = selection.start();
        const QString before = body.left(at);
        // A space goes in front only if the character before the caret is not already blank. In
        // "Duerme bien" with the caret at 7, "no" gives "Duerme no bien".
        const bool needsSpace = !before.isEmpty() && !isBlankOrBreak(before.back());
        reemplazar(at, at, needsSpace ? QStringLiteral(" ") + texto + u' ' : texto + u' ');
    } else {
        // Trailing white space is replaced together with the insertion, so exactly one empty line
        // separates the paragraphs: "Hola \n" becomes "Hola", an empty line and the text. A body
        // of only white space is replaced entirely.
        QString kept = body;
        while (!kept.isEmpty() && kept.back().isSpace())
            kept.chop(1);
        if (kept.isEmpty())
            reemplazar(0, int(body.size()), texto);
        else
            reemplazar(int(kept.size()), int(body.size()), QStringLiteral("\n\n") + texto);
    }
    _host.notaNotify();
}

// Inserts the heading with a colon, then adds a space if the caret stands right behind that colon,
// ready for typing. The test on `at` comes first because `body.at(at - 1)` needs a valid position.
void NotaGeneralEditing::insertarApartado(const QString &apartado)
{
    insertarEnNota(apartado + u':');
    const QString body = cuerpo();
    const NoteSelection selection = notaController()->selection();
    const int at = selection.start();
    if (selection.isCollapsed() && at > 0 && at <= body.size() && body.at(at - 1) == u':') {
        reemplazar(at, at, QStringLiteral(" "));
        _host.notaNotify();
    }
}

// ---- The dictation span ----------------------------------------------------------------------

void NotaGeneralEditing::abrirSpan()
{
    // Fixes where the dictated text will go: at the caret, or at the end if the note was not
    // focused or text is selected. Unlike `insertarEnNota`, a caret at the very end counts, so
    // dictation continues the same paragraph.
    const QString body = cuerpo();
    const NoteSelection selection = notaController()->selection();
    int at = int(body.size());
    if (_notaEnfocada && selection.isCollapsed() && selection.start() >= 0 && selection.start() <= body.size())
        at = selection.start();
    const QString before = body.left(at);
    const QString separator = !before.isEmpty() && !isBlankOrBreak(before.back()) ? QStringLiteral(" ") : QString();
    if (!separator.isEmpty())
        reemplazar(at, at, separator);
    // The span remembers the separator it added, so that a cancelled dictation can take it out
    // again. For "Hola" with the caret at 4 it starts at 4, has a separator of 1 and ends at 5.
    _span = Span{at, int(separator.size()), at + int(separator.size())};
}

// Replaces all the dictated text so far, so each call must bring the full text and not just the
// new words. From a span starting at 4 with one separator, "uno" fills 5 to 8, and "uno dos" then
// replaces it and ends at 12. Without an open span it does nothing.
void NotaGeneralEditing::actualizarSpan(const QString &text)
{
    if (!_span)
        return;
    const int length = int(cuerpo().size());
    const int start = std::clamp(_span->inicio + _span->separador, 0, length);
    const int end = std::clamp(_span->fin, start, length);
    reemplazar(start, end, text);
    _span->fin = start + int(text.size());
    _host.notaNotify();
}

// Puts the final text in place of the partial one and gives up the span. A blank result removes
// the span instead.
void NotaGeneralEditing::cerrarSpan(const QString &text)
{
    const QString texto = text.trimmed();
    if (texto.isEmpty()) {
        borrarSpan();
        return;
    }
    actualizarSpan(texto);
    // There may have been no span, and `actualizarSpan` has just notified the host, whose code can
    // have closed it.
    if (!_span)
        return;
    const QString body = cuerpo();
    // A space after the dictation keeps it apart from what follows, unless a blank is already
    // there.
    if (_span->fin >= body.size() || !isBlankOrBreak(body[_span->fin]))
        reemplazar(_span->fin, _span->fin, QStringLiteral(" "));
    _span.reset();
    _host.notaNotify();
}

// Removes from `inicio`, so the separator goes along with the dictated text. It also works without
// a span and still notifies the host.
void NotaGeneralEditing::borrarSpan()
{
    if (_span && _span->fin > _span->inicio)
        reemplazar(_span->inicio, _span->fin, QString());
    _span.reset();
    _host.notaNotify();
}

// ---- Dictation ------------------------------------------------------------------------------

core::Task<> NotaGeneralEditing::alternarDictado()
{
    // While the last dictation is being transcribed a tap neither stops nor starts one.
    if (procesandoDictado())
        co_return;
    if (_dictando)
        co_await terminarDictado();
    else
        co_await iniciarDictado();
}

// Asks for permission, connects the service's callbacks, opens the microphone and only then marks
// the note as dictating. Each failure shows a message and leaves the note without a span.
core::Task<> NotaGeneralEditing::iniciarDictado()
{
    // Taken before the first wait: the object may be gone when the coroutine resumes, so `alive`
    // is read before any member.
    const core::AliveToken::Guard alive = _alive.guard();
    DictadoService *dictado = _services.dictado;
    if (!dictado) {
        _host.notaSnackbar(QStringLiteral("No se pudo abrir el micrófono."));
        co_return;
    }
    const bool permiso = co_await dictado->tienePermiso();
    if (!alive)
        co_return;
    if (!permiso) {
        _host.notaSnackbar(QStringLiteral("Activa el micrófono para dictar la nota."));
        co_return;
    }
    QPointer<NotaGeneralEditing> self(this);
    // Reaching the limit, a failing microphone and a failing upload end the dictation the same way
    // as a tap, so what was said is still sent for its final text. The callbacks sit in the
    // service, hence the weak pointer.
    dictado->onLimite = [self] {
        if (self)
            core::spawn(self->terminarDictadoSiActivo(), "NotaGeneralEditing.onLimite");
    };
    dictado->onMicrofonoFallido = dictado->onLimite;
    dictado->onEnvioFallido = dictado->onLimite;
    dictado->onConexion = [self] {
        if (self)
            self->conexionCambiada();
    };
    // Subscribed before the microphone opens. A partial text that arrives before `abrirSpan` finds
    // no span and changes nothing.
    _parciales = dictado->parciales()->listen([this](const QString &text) { actualizarSpan(text); });
    std::exception_ptr failure;
    try {
        co_await dictado->iniciar();
    } catch (...) {
        // The error is kept and handled after the liveness check, since handling it uses members.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        _parciales.cancel();
        _span.reset();
        // The microphone only opens once the server took the dictation.
        _host.notaSnackbar(esSinConexion(failure)
                               ? QStringLiteral("No se pudo conectar con el servidor para dictar. Revisá la conexión "
                                                "e intentá de nuevo.")
                               : QStringLiteral("No se pudo abrir el micrófono."));
        co_return;
    }
    // The span opens only after a successful start, so a failed one adds no separator to the note.
    // Read-only then keeps the user from typing, which would shift the text under the stored
    // positions.
    abrirSpan();
    _dictando = true;
    setReadOnly(true);
    _host.notaNotify();
}

// Stops the microphone, waits for the corrected text and settles the span: it is closed with the
// final text, closed with the text heard so far, or removed.
core::Task<> NotaGeneralEditing::terminarDictado()
{
    if (!_dictando)
        co_return;
    const core::AliveToken::Guard alive = _alive.guard();
    // Cleared before the wait, so a second call returns at once. The busy flag takes over and
    // marks the transcription as running.
    _dictando = false;
    setReadOnly(false);
    _host.notaNotify();
    _host.setNotaBusy(busyDictado(), true);
    QString texto;
    std::exception_ptr failure;
    try {
        texto = co_await _services.dictado->detener();
    } catch (...) {
        failure = std::current_exception();
    }
    // The busy flag and the span belong to an object that may be gone by now, so this check
    // precedes both.
    if (!alive)
        co_return;
    _host.setNotaBusy(busyDictado(), false);
    if (failure && esSinConexion(failure)) {
        // What the therapist already sees of the dictation stays, uncorrected,
        // rather than vanish with the connection.
        const QString escuchado = textoDelSpan();
        if (escuchado.trimmed().isEmpty()) {
            borrarSpan();
            _host.notaSnackbar(QStringLiteral("Se cortó la conexión y no se pudo transcribir el dictado. Revisá la "
                                              "conexión e intentá de nuevo."));
        } else {
            cerrarSpan(escuchado);
            _host.notaSnackbar(QStringLiteral("Se cortó la conexión: el dictado quedó como se escuchó, sin "
                                              "corregir. Revisalo antes de guardar."));
        }
    } else if (failure) {
        borrarSpan();
        bool sinAudio = false;
        try {
            // Rethrowing is how the type of a stored exception is found; only a silent microphone
            // gets its own message.
            std::rethrow_exception(failure);
        } catch (const MicrofonoSinAudioError &) {
            sinAudio = true;
        } catch (...) {
        }
        // A server that never answered is a failure too: the words are lost.
        _host.notaSnackbar(sinAudio ? QStringLiteral("El micrófono no está enviando audio. Cerrá otras apps que lo usen "
                                                     "e intentá de nuevo.")
                                    : QStringLiteral("No se pudo transcribir el dictado. Intenta de nuevo."));
    } else if (texto.isEmpty()) {
        borrarSpan();
        _host.notaSnackbar(QStringLiteral("No se escuchó nada para agregar."));
    } else {
        cerrarSpan(texto);
    }
    // Runs after each of the outcomes above, so no subscription remains from one dictation to the
    // next.
    _parciales.cancel();
    _host.notaNotify();
}

// Only the loss of the connection brings a message, but both directions notify the host, so that a
// notice shown in the view can go away again.
void NotaGeneralEditing::conexionCambiada()
{
    if (!_dictando || !_services.dictado)
        return;
    if (_services.dictado->sinConexion())
        _host.notaSnackbar(QStringLiteral("Se cortó la conexión. Seguí dictando: lo enviamos cuando vuelva."));
    _host.notaNotify();
}

bool NotaGeneralEditing::dictadoSinConexion() const
{
    return _dictando && _services.dictado && _services.dictado->sinConexion();
}

// The error must not be null, because rethrowing a null pointer is undefined; callers test it
// first.
bool NotaGeneralEditing::esSinConexion(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DictadoSinConexionError &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Reads the dictated text with the same limits as `actualizarSpan` and leaves out the separator.
QString NotaGeneralEditing::textoDelSpan()
{
    if (!_span)
        return QString();
    const QString body = cuerpo();
    const int start = std::clamp(_span->inicio + _span->separador, 0, int(body.size()));
    const int end = std::clamp(_span->fin, start, int(body.size()));
    return body.mid(start, end - start);
}

// Callbacks of the service can come after the dictation has ended; then nothing happens.
core::Task<> NotaGeneralEditing::terminarDictadoSiActivo()
{
    if (_dictando || procesandoDictado())
        co_await alternarDictado();
}

// Drops the dictation without waiting for a text, unlike `terminarDictado`. The span is removed
// before the service is asked to cancel, so the text disappears at once.
core::Task<> NotaGeneralEditing::cancelarDictadoSiActivo()
{
    if (!_dictando && !procesandoDictado())
        co_return;
    const core::AliveToken::Guard alive = _alive.guard();
    _dictando = false;
    setReadOnly(false);
    borrarSpan();
    _parciales.cancel();
    if (_services.dictado)
        co_await _services.dictado->cancelar();
    if (!alive)
        co_return;
    _host.notaNotify();
}

// ---- Handwritten notes ------------------------------------------------------------------------

QString NotaGeneralEditing::contentType(const QString &fileName)
{
    return FilePicker::contentTypeFor(fileName);
}

// Gives the chosen files with a content type set, or an empty list if nothing was picked. A
// missing picker throws, which `adjuntarNotas` turns into a message.
core::Task<QList<PickedFile>> NotaGeneralEditing::elegirArchivos(OrigenNotas origen)
{
    QList<PickedFile> files;
    if (origen == OrigenNotas::camara) {
        if (!_services.imagePicker)
            throw ImagePickerError("No hay cámara.");
        const std::optional<PickedFile> photo =
            co_await _services.imagePicker->pickImage(ImageSource::camera, kCamaraMaxWidth, kCamaraJpegQuality);
        if (photo) {
            PickedFile file = *photo;
            // A photo can come without a name, but the name is sent along with the transcription
            // request, so one is supplied.
            if (file.name.isEmpty())
                file.name = QStringLiteral("notas.jpg");
            file.contentType = QStringLiteral("image/jpeg");
            files.append(file);
        }
    } else {
        if (!_services.filePicker)
            throw std::runtime_error("No file picker");
        const QString title = QStringLiteral("Notas escaneadas o fotografiadas");
        const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                     QStringLiteral("pdf")};
        const QList<PickedFile> chosen = co_await _services.filePicker->pickFiles(title, extensions, true);
        for (PickedFile file : chosen) {
            // Files without content are left out here and therefore do not count as failures
            // later.
            if (file.bytes.isEmpty())
                continue;
            file.contentType = contentType(file.name);
            files.append(file);
        }
    }
    co_return files;
}

// Lets the user choose files, has them transcribed and inserts each text. It does not start during
// another reading or a dictation, whose span positions would shift with inserted text.
core::Task<> NotaGeneralEditing::adjuntarNotas(OrigenNotas origen)
{
    if (transcribiendoNotas() || _dictando)
        co_return;
    const core::AliveToken::Guard alive = _alive.guard();
    QList<PickedFile> files;
    bool failed = false;
    try {
        files = co_await elegirArchivos(origen);
    } catch (...) {
        failed = true;
    }
    if (!alive)
        co_return;
    if (failed) {
        _host.notaSnackbar(QStringLiteral("No se pudo abrir el archivo."));
        co_return;
    }
    // Picking nothing is not a failure and ends without a message.
    if (files.isEmpty() || !_services.pacientes)
        co_return;
    _host.setNotaBusy(busyTranscribiendo(), true);
    int fallidos = 0;
    // The files are sent one after the other, so their texts reach the note in the order chosen.
    for (const PickedFile &file : std::as_const(files)) {
        QString texto;
        try {
            texto = co_await _services.pacientes->transcribirNotas(file.bytes, file.contentType, file.name);
        } catch (...) {
            // A failed request is treated like an empty text: it is counted, and the remaining
            // files are still tried.
            texto.clear();
        }
        if (!alive)
            co_return;
        if (texto.isEmpty())
            ++fallidos;
        else
            insertarEnNota(texto);
    }
    _host.setNotaBusy(busyTranscribiendo(), false);
    // The list is not empty here, so equal numbers mean that all files failed. With three files,
    // three failures give the first message, and one or two the second.
    if (fallidos == files.size())
        _host.notaSnackbar(QStringLiteral("No se pudo leer el texto de las notas."));
    else if (fallidos > 0)
        _host.notaSnackbar(QStringLiteral("Algunas notas no se pudieron leer."));
    _host.notaNotify();
}

// Ends the work when the host goes away. The cancellation is spawned because this method cannot
// wait for it.
void NotaGeneralEditing::disposeNotaGeneral()
{
    if (_dictando && _services.dictado)
        core::spawn(_services.dictado->cancelar(), "NotaGeneralEditing.dispose");
    // The service can outlive this object, so its callbacks are cleared.
    if (_services.dictado) {
        _services.dictado->onLimite = nullptr;
        _services.dictado->onMicrofonoFallido = nullptr;
        _services.dictado->onEnvioFallido = nullptr;
        _services.dictado->onConexion = nullptr;
    }
    _dictando = false;
    if (_own)
        _own->setReadOnly(false);
    _parciales.cancel();
    disconnect(_documentChanges);
    // Ends coroutines still waiting at their next liveness check, after the steps above have
    // released the document and the service.
    _alive.kill();
    if (_own)
        _own->deleteLater();
    _own = nullptr;
}
