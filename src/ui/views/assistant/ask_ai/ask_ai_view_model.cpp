/*
 * Holds one patient's conversation with the assistant and carries out what the page asks for.
 * load() fetches the conversation, joins the patient's group on the hub and subscribes to its
 * events. From then on an answer can reach _messages by two ways, the awaited reply in ask() and
 * the hub events in _onHub(), in either order; both find its row by the server's id or by the
 * local placeholder. Whatever empties _messages first calls _forgetGenerating(), so late events of
 * a dropped answer find no row. Coroutines take an alive guard before waiting and check it before
 * touching members again.
 */
#include "ui/views/assistant/ask_ai/ask_ai_view_model.h"
#include "text/spanish_count.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "platform/clipboard.h"
#include "routing/navigator_state_extension.h"
#include "services/assistant/consultas_api_service.h"
#include "services/notes/nota_hub_event.h"
#include "services/notes/notas_hub_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/session/api_service.h"
#include "text/initials.h"
#include "text/reference_grammar.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/dialogs/transcript_dialog_data.h"
#include "ui/widgets/common/text_controller.h"

namespace {

const QString kLoadError = QStringLiteral("No se pudo cargar la conversación.");
// Begins the id of an answer that has no server id yet: the question "¿Qué tal?" gets
// "generando-¿Qué tal?". The matching of replies and hub events relies on this prefix to tell such
// a row from one already claimed.
const QString kPlaceholderPrefix = QStringLiteral("generando-");

// An unknown state gives an empty string, which _onHub() takes as nothing to show.
QString statusOf(const QString &estado)
{
    if (estado == QLatin1String("buscando"))
        return QStringLiteral("Buscando en el historial…");
    if (estado == QLatin1String("pensando"))
        return QStringLiteral("Pensando…");
    if (estado == QLatin1String("escribiendo"))
        return QStringLiteral("Escribiendo…");
    return QString();
}

// Drops the navigation's result, for calls that are spawned with nobody waiting for a value.
core::Task<> ignoreResult(core::Task<QVariant> task)
{
    co_await task;
}

template<class T>
T &service()
{
    return core::locator().get<T>();
}

} // namespace

// The patient is kept twice: _pacienteId follows the chat being shown, while _routePacienteId
// stays the one the page was opened for, which verFicha() compares with it.
AskAiViewModel::AskAiViewModel(std::optional<QString> pacienteId, QObject *parent)
    : core::BaseViewModel(parent), _pacienteId(pacienteId), _routePacienteId(pacienteId),
      _draft(new TextController(QString(), this))
{
}

AskAiViewModel::~AskAiViewModel()
{
    QObject::disconnect(_subscription);
}

const QRegularExpression &AskAiViewModel::citas()
{
    // Static, so the pattern is compiled once. It takes "[F1]" and "[F12]", but not "[F]".
    static const QRegularExpression pattern(QStringLiteral(R"(\[F\d+\])"));
    return pattern;
}

// Works on its own copy of the text: "evaluado [F1] [F2]." becomes "evaluado.".
QString AskAiViewModel::sinCitas(QString text)
{
    // A mark stands after a blank ("… evaluado [F1]."): the blank goes with
    // it, so no blank is left before the punctuation that follows.
    static const QRegularExpression withBlanks(QStringLiteral(R"([ \t]*)") + citas().pattern());
    return text.remove(withBlanks);
}

const QRegularExpression &AskAiViewModel::sessionMark()
{
    // Takes 36 hexadecimal digits or hyphens, the length of a UUID written with hyphens. It does
    // not check where the hyphens stand.
    static const QRegularExpression pattern(QStringLiteral(R"(\{s:[0-9a-fA-F-]{36}\})"));
    return pattern;
}

QStringList AskAiViewModel::suggestions() const
{
    return {QStringLiteral("¿Qué patrones ves?"), QStringLiteral("Resumen de los últimos 2 meses")};
}

QString AskAiViewModel::patientFirstName() const
{
    // Runs of blanks count as one separator, so "  Ana  María" gives "Ana". Without a name the
    // result is empty.
    const QStringList words = _patientName.value_or(QString()).trimmed().split(QRegularExpression(QStringLiteral("\\s+")),
                                                                              Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.first();
}

QString AskAiViewModel::patientInitials() const
{
    return ui::initialsOf(_patientName.value_or(QString()));
}

// Loading -----------------------------------------------------------------

core::Task<> AskAiViewModel::load()
{
    // Without a patient there is nothing to request, so the page gets a message and neither the
    // service nor the hub is called.
    if (!_pacienteId || _pacienteId->isEmpty()) {
        _loadError = QStringLiteral("Abrí el chat desde la ficha del paciente.");
        notifyListeners();
        co_return;
    }
    const core::AliveToken::Guard alive = aliveGuard();
    // Copied because the member may change while the coroutine waits, and _apply() may itself
    // replace it.
    const QString paciente = *_pacienteId;
    setBusy(true);
    _loadError.reset();
    try {
        models::ConversacionDto conversation = co_await service<ConsultasApiService>().get(paciente);
        if (!alive)
            co_return;
        // Applied before joining the hub, so the messages are in place even if the join fails and
        // sets the load error.
        _apply(conversation);
        co_await service<NotasHubService>().joinConsulta(paciente);
        if (!alive)
            co_return;
        // load() may run again. A second connection would handle each event twice and append every
        // streamed piece double.
        if (!_subscription)
            _subscription = connect(&service<NotasHubService>(), &NotasHubService::events, this,
                                    [this](const std::shared_ptr<const NotaHubEvent> &event) { _onHub(event); });
    } catch (...) {
        if (!alive)
            co_return;
        _loadError = kLoadError;
    }
    setBusy(false);
}

// Replaces the shown conversation as a whole: names, notice and messages. load() and abrirChat()
// both end up here.
void AskAiViewModel::_apply(const models::ConversacionDto &conversation)
{
    const QString name = conversation.pacienteNombre().trimmed();
    // A blank name counts as none, which makes the title fall back to the default one.
    _patientName = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    if (!conversation.pacienteId().isEmpty())
        _pacienteId = conversation.pacienteId();
    _conversacionId = conversation.id();
    _title = _patientName ? QStringLiteral("Preguntar sobre ") + *_patientName : defaultTitle();
    _subtitle = spanish_count::sesiones(conversation.totalSesiones()) + QStringLiteral(" · notas y transcripciones");
    // With 3 of 5 sessions indexed the notice appears; with 5 of 5 it is cleared.
    _indexingNotice = conversation.sesionesIndexadas() < conversation.totalSesiones()
                          ? std::optional<QString>(QStringLiteral("Indexando historial…"))
                          : std::nullopt;
    // Has to come before the clear, since it reads the ids from _messages.
    _forgetGenerating();
    _messages.clear();
    // Loaded records come without their question, so a failed answer among them shows no retry
    // button.
    for (const models::MensajeConsultaDto &m : conversation.mensajes())
        _messages.append(_fromDto(m, std::nullopt));
}

// Turns a server record into a row for the list. The question is not part of the record, so the
// caller supplies it when it knows it.
ai::ChatMessage AskAiViewModel::_fromDto(const models::MensajeConsultaDto &record, std::optional<QString> question)
{
    ai::ChatMessage m;
    m.id = record.id();
    QSet<QString> seen;
    // One label per session: when two sources point to the same session, the first label stays and
    // the second is dropped. Sources for sessions A, A and B give two chips.
    for (const models::FuenteConsultaDto &f : record.fuentes()) {
        if (seen.contains(f.sesionId()))
            continue;
        seen.insert(f.sesionId());
        m.sessionsByLabel.insert(f.etiqueta(), f.sesionId());
        m.sources.append(f.etiqueta());
    }
    m.text = sinCitas(record.texto());
    // Role 1 is an answer. State 0 means still being written and 2 failed; other states count as
    // finished.
    m.isAnswer = record.rol() == 1;
    m.generating = record.estado() == 0;
    m.failed = record.estado() == 2;
    m.question = std::move(question);
    return m;
}

// Questions ---------------------------------------------------------------

core::Task<> AskAiViewModel::ask(QString text)
{
    const QString question = text.trimmed();
    // One question at a time: while _asking is set a new one is ignored, and since this comes
    // before the draft is cleared, the typed text is not lost.
    if (!_pacienteId || question.isEmpty() || _asking)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const QString paciente = *_pacienteId;
    _asking = true;
    _draft->clear();
    ai::ChatMessage q;
    q.id = QStringLiteral("local-") + question;
    q.text = question;
    _messages.append(q);
    // Question and placeholder are appended together before the request starts, so the page shows
    // both at once. The placeholder stays last in the list, which is where hub events look for it.
    ai::ChatMessage placeholder;
    placeholder.id = kPlaceholderPrefix + question;
    placeholder.isAnswer = true;
    placeholder.generating = true;
    placeholder.question = question;
    placeholder.status = QStringLiteral("Buscando en el historial…");
    _messages.append(placeholder);
    notifyListeners();
    try {
        const std::optional<QString> conversacion = _conversacionId;
        models::MensajeConsultaDto record =
            co_await service<ConsultasApiService>().preguntar(paciente, question, conversacion);
        if (!alive)
            co_return;
        // An answer about a patient the screen has left is not shown.
        if (_pacienteId == paciente) {
            // The first question of a new chat is sent without a conversation id. The one in the
            // reply is kept so that the next question continues the same conversation.
            if (!record.conversacionId().isEmpty())
                _conversacionId = record.conversacionId();
            // The conversation id is already set at this point, as _refreshChatsIfNew() looks it
            // up in the history.
            _replaceAnswer(record, question);
            _refreshChatsIfNew();
        }
    } catch (...) {
        if (!alive)
            co_return;
        const std::exception_ptr error = std::current_exception();
        // Here the request may have reached the server although no reply came back, so both the
        // message and the handling below differ from a plain failure.
        const bool notKnown = ApiService::isUnknownOutcome(error);
        ai::ChatMessage failed;
        failed.id = QStringLiteral("error-") + question;
        failed.text = notKnown ? sinRespuestaText(ApiService::unknownOutcomeCause(error)) : failedAnswerText();
        failed.isAnswer = true;
        failed.failed = true;
        // Keeping the question is what makes the retry button possible.
        failed.question = question;
        // A question whose request got no answer while the hub already
        // brought its answer (or is bringing it) did arrive: that answer stays.
        const bool arrived = notKnown && _pacienteId == paciente && _answerCame(question);
        // The failure takes the place of the answer being written, also when
        // a hub event has already given the placeholder the server's id.
        if (_pacienteId == paciente && !arrived) {
            // Searches from the end for the newest answer still being written, whatever its id. If
            // none is left the failure gets a row of its own.
            qsizetype at = _messages.size() - 1;
            while (at >= 0 && !(_messages.at(at).isAnswer && _messages.at(at).generating))
                --at;
            if (at >= 0)
                _messages[at] = failed;
            else
                _messages.append(failed);
        }
    }
    // Reached after a reply, a failure and a change of patient alike; if it stayed set, no further
    // question would be accepted.
    _asking = false;
    notifyListeners();
}

// Tells whether the hub has already delivered for this question. Just the newest answer matters:
// an id that still begins with "generando-" means that no event has claimed the row.
bool AskAiViewModel::_answerCame(const QString &question) const
{
    for (qsizetype i = _messages.size() - 1; i >= 0; --i) {
        const ai::ChatMessage &m = _messages.at(i);
        if (!m.isAnswer)
            continue;
        // The last answer: the server's (written, being written or failed
        // there), given to this question by the hub.
        return m.question == question && !m.id.startsWith(kPlaceholderPrefix)
               && !m.id.startsWith(QLatin1String("error-"));
    }
    return false;
}

core::Task<> AskAiViewModel::sendDraft()
{
    // Taken first because ask() clears the draft once it accepts the question.
    const QString text = _draft->text();
    co_await ask(text);
}

// The message is taken by value, as the coroutine may outlive the row it came from.
core::Task<> AskAiViewModel::retry(ai::ChatMessage message)
{
    if (!message.question)
        co_return;
    for (qsizetype i = 0; i < _messages.size(); ++i) {
        // Found by id, not by position, since the list may have changed after the button was
        // built.
        if (_messages.at(i).id == message.id) {
            _messages.removeAt(i);
            break;
        }
    }
    notifyListeners();
    const QString question = *message.question;
    co_await ask(question);
}

// Puts a server record in its place, trying the server's id first, then the question's
// placeholder, then the end of the list. The id goes first because a hub event may already have
// renamed the placeholder, and a search for the placeholder alone would then add the answer a
// second time.
void AskAiViewModel::_replaceAnswer(const models::MensajeConsultaDto &record, std::optional<QString> question)
{
    const ai::ChatMessage m = _fromDto(record, question);
    for (ai::ChatMessage &existing : _messages) {
        if (existing.id == record.id()) {
            ai::ChatMessage placed = m;
            // A record without a question would otherwise wipe the one the row already has.
            if (!placed.question)
                placed.question = existing.question;
            // A record still being generated (the POST's, returning after the
            // stream began or even ended) does not wipe what has streamed in.
            if (placed.generating && !existing.generating)
                return;
            // If "Hola, Ana" has streamed in and the record, still being written, brings an empty
            // text, the longer text and its status stay.
            if (placed.generating && existing.text.size() > placed.text.size()) {
                placed.text = existing.text;
                placed.status = existing.status;
            }
            existing = placed;
            return;
        }
    }
    // The POST's answer takes its own question's placeholder.
    if (question) {
        for (ai::ChatMessage &existing : _messages) {
            if (existing.id == kPlaceholderPrefix + *question) {
                existing = m;
                return;
            }
        }
    }
    _messages.append(m);
}

// Finds the row that a hub event is about, or -1 when the event should be ignored. With a last row
// "generando-¿Qué tal?" and an event for "m7", the first loop finds nothing and the placeholder's
// index is returned; the caller then gives that row the id "m7", so the following events match
// directly.
int AskAiViewModel::_indiceGenerando(const QString &id) const
{
    for (qsizetype i = 0; i < _messages.size(); ++i)
        if (_messages.at(i).id == id)
            return int(i);
    // Without this test a late piece of an abandoned answer would claim the placeholder of the
    // next question.
    if (_replacedIds.contains(id))
        return -1;
    // Only a placeholder no event has claimed yet: any other generating
    // answer already has its server id, so an unknown id is not its own.
    for (qsizetype i = _messages.size() - 1; i >= 0; --i) {
        const ai::ChatMessage &m = _messages.at(i);
        if (m.isAnswer && m.generating)
            return m.id.startsWith(kPlaceholderPrefix) ? int(i) : -1;
    }
    return -1;
}

// Notes the answers being written that are about to leave the screen. Call it before _messages is
// cleared. Placeholders are left out, because their local ids do not come from the server.
void AskAiViewModel::_forgetGenerating()
{
    for (const ai::ChatMessage &m : std::as_const(_messages))
        if (m.isAnswer && m.generating && !m.id.startsWith(kPlaceholderPrefix))
            _replacedIds.insert(m.id);
}

void AskAiViewModel::_onHub(const std::shared_ptr<const NotaHubEvent> &event)
{
    // An event can still arrive after dispose(), and then must not touch the state.
    if (!event || isDisposed())
        return;
    switch (event->kind()) {
    case NotaHubEventKind::consultaEstado: {
        const auto &e = static_cast<const ConsultaEstadoEvent &>(*event);
        const QString status = statusOf(e.estado);
        // The first event for an answer claims its placeholder here, and the assignment below
        // gives the row the server's id.
        const int at = _indiceGenerando(e.mensajeId);
        if (at < 0 || status.isEmpty())
            return;
        _messages[at] = _messages.at(at).copyWith(e.mensajeId, true, std::nullopt, std::nullopt, status);
        notifyListeners();
        return;
    }
    case NotaHubEventKind::consultaParcial: {
        const auto &e = static_cast<const ConsultaParcialEvent &>(*event);
        // The new piece is joined to the earlier text before the marks are removed, so a mark
        // split into "[F" and "1]" is recognised once its end arrives.
        const int at = _indiceGenerando(e.mensajeId);
        if (at < 0)
            return;
        // Marks are taken out of the text so far, so a blank that ended the
        // previous piece goes with a mark that starts this one.
        _messages[at] = _messages.at(at).copyWith(e.mensajeId, true, sinCitas(_messages.at(at).text + e.texto));
        notifyListeners();
        return;
    }
    case NotaHubEventKind::consultaLista: {
        const auto &e = static_cast<const ConsultaListaEvent &>(*event);
        const models::MensajeConsultaDto &record = e.mensaje;
        // The finished record replaces the text gathered from the pieces. If no row is waiting, it
        // is appended just when it belongs to the shown conversation and was not given up earlier.
        const int at = _indiceGenerando(record.id());
        if (at >= 0) {
            // The record has no question, so it is read from the old row before that row is
            // overwritten.
            ai::ChatMessage m = _fromDto(record, _messages.at(at).question);
            _messages[at] = m;
        } else if (!_replacedIds.contains(record.id()) && _conversacionId && !record.conversacionId().isEmpty()
                   && record.conversacionId() == *_conversacionId) {
            _messages.append(_fromDto(record, std::nullopt));
        } else {
            return; // an answer of a conversation no longer shown
        }
        // A finished answer frees the input even if the request in ask() has not returned; its
        // reply will then find this row by id.
        _asking = false;
        notifyListeners();
        return;
    }
    case NotaHubEventKind::consultaError: {
        const auto &e = static_cast<const ConsultaErrorEvent &>(*event);
        const int at = _indiceGenerando(e.mensajeId);
        if (at < 0)
            return;
        // The error's text takes the place of whatever had streamed in, and the row takes the
        // server's id.
        _messages[at] = _messages.at(at).copyWith(e.mensajeId, false, e.error, true, std::nullopt, true);
        _asking = false;
        notifyListeners();
        return;
    }
    case NotaHubEventKind::consultaTitulo: {
        // Each title gets the next sequence number, which lets loadChats() tell titles that came
        // during its request from older ones.
        const auto &e = static_cast<const ConsultaTituloEvent &>(*event);
        // Kept for a list already on its way, which may not have it yet.
        _titulosRecibidos.insert(e.conversacionId, {++_tituloSeq, e.titulo});
        for (models::ConversacionResumenDto &chat : _chats)
            if (chat.id() == e.conversacionId)
                chat = chat.copyWith(e.titulo);
        // The groups hold copies of the chats, so a new title does not show until they are built
        // again.
        _chatGroups = groupChats(_chats);
        notifyListeners();
        return;
    }
    default:
        return;
    }
}

// History -----------------------------------------------------------------

core::Task<> AskAiViewModel::loadChats()
{
    if (!_pacienteId)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    // No patient means the history of all patients.
    const std::optional<QString> paciente = _historyAllPatients ? std::nullopt : _pacienteId;
    const QString query = _historyQuery;
    // Marks the moment of the request. If it is 4 and a title numbered 5 arrives during the wait,
    // that title replaces the one in the list; a title numbered 3 was there before, so the list's
    // own is used.
    const quint64 titulosAntes = _tituloSeq;
    clearErrorFor(chatsKey());
    setBusyFor(chatsKey(), true);
    try {
        QList<models::ConversacionResumenDto> chats = co_await service<ConsultasApiService>().list(paciente, query);
        if (!alive)
            co_return;
        for (models::ConversacionResumenDto &chat : chats) {
            const auto recibido = _titulosRecibidos.constFind(chat.id());
            if (recibido != _titulosRecibidos.cend() && recibido->seq > titulosAntes)
                chat = chat.copyWith(recibido->titulo);
        }
        _chats = chats;
        _chatGroups = groupChats(_chats);
        // Set on success alone. Until then _refreshChatsIfNew() has no list to bring up to date.
        _chatsLoaded = true;
    } catch (...) {
        if (!alive)
            co_return;
        // Emptied on failure, so that chats of an earlier search do not stand under the new one.
        _chats.clear();
        _chatGroups.clear();
        setErrorFor(chatsKey(), std::current_exception());
    }
    setBusyFor(chatsKey(), false);
}

// The text is stored at once but the request waits. Each further key cancels the pending one, so a
// quickly typed word leads to a single search, which reads _historyQuery when it starts.
void AskAiViewModel::setHistoryQuery(const QString &text)
{
    _historyQuery = text;
    _debounce.cancel();
    _debounce = service<core::Scheduler>().once(historyDebounceMs, [this] { core::spawn(loadChats(), "AskAiViewModel.loadChats"); });
}

void AskAiViewModel::setHistoryAllPatients(bool value)
{
    // Choosing the scope already in force causes no new request.
    if (value == _historyAllPatients)
        return;
    _historyAllPatients = value;
    notifyListeners();
    core::spawn(loadChats(), "AskAiViewModel.loadChats");
}

// Reloads the history when the current conversation is missing from it, as after the first answer
// of a new chat. Later answers find it listed and cost no request.
void AskAiViewModel::_refreshChatsIfNew()
{
    if (!_chatsLoaded || !_conversacionId)
        return;
    for (const models::ConversacionResumenDto &chat : std::as_const(_chats))
        if (chat.id() == *_conversacionId)
            return;
    core::spawn(loadChats(), "AskAiViewModel.loadChats");
}

QList<ai::ChatHistoryGroup> AskAiViewModel::groupChats(const QList<models::ConversacionResumenDto> &chats)
{
    // Today is taken from the clinic's clock, the same one that gives the chats their dates, so a
    // chat near midnight is compared with the right day.
    return groupChats(chats, ClinicTime::now().date());
}

// Groups appear in the order in which their first chat is met, and chats keep their order within a
// group, so the result follows the order of the input.
QList<ai::ChatHistoryGroup> AskAiViewModel::groupChats(const QList<models::ConversacionResumenDto> &chats, QDate today)
{
    static const char *const months[12] = {"ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO",
                                           "JULIO", "AGOSTO", "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    // Monday is day 1. On Thursday the 14th, day 4, this adds -3 and gives Monday the 11th.
    const QDate weekStart = today.addDays(1 - today.dayOfWeek());
    QList<ai::ChatHistoryGroup> groups;
    // Holds positions, not pointers, because the list may move its elements as it grows.
    QHash<QString, qsizetype> indexOf;
    for (const models::ConversacionResumenDto &chat : chats) {
        const QDate date = ClinicTime::wall(chat.ultimaActividadEn()).date();
        QString label;
        // A date after today also counts as today. With today Thursday the 14th, the 12th falls
        // under "ESTA SEMANA" and the 10th under its month. On a Monday the week starts today, so
        // "ESTA SEMANA" stays out.
        if (date >= today)
            label = QStringLiteral("HOY");
        else if (date >= weekStart)
            label = QStringLiteral("ESTA SEMANA");
        else
            label = QString::fromLatin1(months[date.month() - 1]);
        auto found = indexOf.constFind(label);
        if (found == indexOf.constEnd()) {
            indexOf.insert(label, groups.size());
            groups.append({label, {chat}});
        } else {
            groups[*found].chats.append(chat);
        }
    }
    return groups;
}

// Switching conversations ---------------------------------------------------

core::Task<> AskAiViewModel::_cambiarPaciente(QString target)
{
    const core::AliveToken::Guard alive = aliveGuard();
    // Leaving the old group is not waited for, so it does not delay the switch.
    if (_pacienteId)
        core::spawn(service<NotasHubService>().leaveConsulta(*_pacienteId), "AskAiViewModel.leaveConsulta");
    // Changed before the wait, so an answer still on its way for the old patient is recognised in
    // ask() and not shown.
    _pacienteId = target;
    _forgetGenerating();
    _messages.clear();
    // A failed join is swallowed: abrirChat() goes on and fetches the conversation all the same.
    try {
        co_await service<NotasHubService>().joinConsulta(target);
    } catch (...) {
    }
    if (!alive)
        co_return;
}

core::Task<> AskAiViewModel::abrirChat(models::ConversacionResumenDto chat)
{
    if (!_pacienteId)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    // A chat that names no patient is taken to belong to the current one.
    const QString target = chat.pacienteId().isEmpty() ? *_pacienteId : chat.pacienteId();
    if (target != *_pacienteId) {
        co_await _cambiarPaciente(target);
        if (!alive)
            co_return;
    }
    // Set before the request so that the reply can be checked against it. If chat A and then chat
    // B are chosen, A's reply finds B here and is dropped.
    _conversacionId = chat.id();
    setBusy(true);
    _loadError.reset();
    try {
        const std::optional<QString> id = chat.id();
        models::ConversacionDto conversation = co_await service<ConsultasApiService>().get(target, id);
        if (!alive)
            co_return;
        // Another conversation chosen meanwhile wins.
        if (_pacienteId == target && _conversacionId == chat.id())
            _apply(conversation);
    } catch (...) {
        if (!alive)
            co_return;
        _loadError = kLoadError;
    }
    setBusy(false);
}

void AskAiViewModel::nuevoChat()
{
    // Without an id the next question goes out with no conversation, and ask() stores the one that
    // comes back. The patient stays the same.
    _conversacionId.reset();
    _forgetGenerating();
    _messages.clear();
    _loadError.reset();
    notifyListeners();
}

// Cited passages and sources -----------------------------------------------

core::Task<> AskAiViewModel::openQuote(QString sesionId, QList<qint64> orders)
{
    // While one passage is loading further clicks are ignored, so its loads are not started twice.
    if (orders.isEmpty() || busy(quoteKey()))
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    // Both parts must be cached to skip the busy state; with just one of them the other is still
    // loaded.
    const bool cached = _transcripts.contains(sesionId) && _sessions.contains(sesionId);
    if (!cached)
        setBusyFor(quoteKey(), true);
    // Both loads start before either is awaited: the passage waits for the
    // slower of the two, not for their sum.
    std::optional<core::Task<models::TranscripcionDto>> transcriptLoad;
    if (!_transcripts.contains(sesionId))
        transcriptLoad.emplace(service<SesionesApiService>().transcripcion(sesionId));
    std::optional<core::Task<models::SesionDto>> sessionLoad;
    if (!_sessions.contains(sesionId))
        sessionLoad.emplace(service<SesionesApiService>().get(sesionId));
    // For an id that is not cached these are default values, which the loads below replace.
    QList<models::TurnoDto> turnos = _transcripts.value(sesionId);
    models::SesionDto session = _sessions.value(sesionId);
    bool failed = false;
    // Each load is awaited even when the other failed, so none runs on unheard.
    if (transcriptLoad) {
        try {
            const models::TranscripcionDto transcript = co_await std::move(*transcriptLoad);
            turnos = transcript.turnos();
        } catch (...) {
            failed = true;
        }
        if (!alive)
            co_return;
    }
    if (sessionLoad) {
        try {
            const models::SesionDto loaded = co_await std::move(*sessionLoad);
            session = loaded;
        } catch (...) {
            failed = true;
        }
        if (!alive)
            co_return;
    }
    // Nothing is cached on failure, not even the part that did load, so the next click asks for
    // both again.
    if (failed) {
        setBusyFor(quoteKey(), false);
        co_return;
    }
    _transcripts.insert(sesionId, turnos);
    _sessions.insert(sesionId, session);
    // Busy covers the loading, not the time the dialog is open.
    setBusyFor(quoteKey(), false);

    TranscriptExcerptData data;
    data.turnos = ui::excerptTurnos(turnos, orders);
    for (qint64 o : orders)
        data.resaltados.insert(int(o));
    // The name from the conversation comes first, and the session's own serves when there is none.
    data.nombrePaciente = _patientName ? _patientName : session.pacienteNombre();
    data.mostrarIrATranscripcion = true;
    core::DialogRequest request;
    request.title = tituloCita(session);
    request.data = QVariant::fromValue(data);
    request.barrierDismissible = true;
    std::optional<core::DialogResponse> answer;
    try {
        answer = co_await askOnPage(service<core::DialogService>(), int(DialogType::transcriptExcerpt), request);
    } catch (...) {
        co_return;
    }
    if (!alive)
        co_return;
    // Confirming the dialog opens the session's note; closing it any other way does nothing more.
    if (answer && answer->confirmed)
        _openSessionNote(sesionId);
}

// Builds up to two lines: the session with its number and date, then its title. Missing parts are
// left out, so a session without any of them is just "Sesión".
QString AskAiViewModel::tituloCita(const models::SesionDto &session)
{
    QString out = session.numeroSesion() ? QStringLiteral("Sesión ") + QString::number(*session.numeroSesion())
                                         : QStringLiteral("Sesión");
    // The start of the recording is preferred, with its end as the fallback.
    const std::optional<QDateTime> when =
        session.grabacionIniciadaEn() ? session.grabacionIniciadaEn() : session.grabacionFinalizadaEn();
    if (when)
        out += QStringLiteral(" · ") + date_labels::shortDate(ClinicTime::wall(*when));
    const QString titulo = session.titulo().value_or(QString()).trimmed();
    if (!titulo.isEmpty())
        out += QLatin1Char('\n') + titulo;
    return out;
}

void AskAiViewModel::openSource(const QString &label, const ai::ChatMessage &message)
{
    // Labels are looked up in the table of the message they belong to. An unknown one opens
    // nothing.
    const auto found = message.sessionsByLabel.constFind(label);
    if (found != message.sessionsByLabel.constEnd())
        _openSessionNote(*found);
}

void AskAiViewModel::_openSessionNote(const QString &sesionId)
{
    core::spawn(ignoreResult(NavigatorStateExtension(service<core::NavigationService>()).navigateToSessionNoteView(sesionId)),
                "AskAiViewModel.openSessionNote");
}

void AskAiViewModel::copyMessage(const QString &text)
{
    // Session marks are removed before trimming, so a text made up of a single mark ends up empty:
    // the clipboard stays as it was and no notice appears.
    QString clean = text;
    clean.remove(sessionMark());
    clean = clean.trimmed();
    if (clean.isEmpty())
        return;
    service<Clipboard>().setText(clean);
    tellOnPage(QStringLiteral("Mensaje copiado"));
}

// Navigation ----------------------------------------------------------------

void AskAiViewModel::goBack()
{
    service<core::NavigationService>().backFrom(this);
}

void AskAiViewModel::verFicha()
{
    // After a chat of another patient was opened, going back would not lead to that patient's
    // record, so it is opened directly.
    if (_pacienteId && _pacienteId != _routePacienteId) {
        core::spawn(ignoreResult(NavigatorStateExtension(service<core::NavigationService>()).navigateToPatientDetailView(*_pacienteId)),
                    "AskAiViewModel.verFicha");
        return;
    }
    goBack();
}

void AskAiViewModel::dispose()
{
    // Makes a second call harmless, as leaving the group twice would be wrong.
    if (isDisposed())
        return;
    // The registration is checked first so that disposing also works once the hub service is no
    // longer registered.
    if (_pacienteId && core::locator().isRegistered<NotasHubService>())
        core::spawn(service<NotasHubService>().leaveConsulta(*_pacienteId), "AskAiViewModel.leaveConsulta");
    QObject::disconnect(_subscription);
    _subscription = {};
    // A pending search holds a pointer to this object and must not run after it is disposed.
    _debounce.cancel();
    core::BaseViewModel::dispose();
}
