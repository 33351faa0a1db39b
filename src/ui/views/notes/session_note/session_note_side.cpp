/*
 * Builds one of two side panels, the summary or the transcript, in a desktop or a narrower form,
 * and redraws it from the model. The constructor creates the widgets of the chosen panel only, and
 * refresh() then decides from the model's state which of them show and what they hold. User
 * actions go straight to the model, so the panel keeps no note data of its own beyond what its
 * widgets display. Later model changes appear only when refresh() is called again.
 */
#include "ui/views/notes/session_note/session_note_side.h"

#include "models/notes/contenido_nota_dto.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/notes/session_note/note_resumen.h"
#include "ui/views/notes/session_note/session_note_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/highlighted_text.h"
#include "ui/widgets/notes/note_rich_text.h"
#include "ui/widgets/notes/transcript_chat.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QList<models::TurnoDto> sampleTurns()
{
    // Two back-to-back turns, 0 to 4 s and 4 to 8 s, with different roles and speakers, so the
    // loading shape has both kinds of message.
    models::TurnoDto::Fields a;
    a.orden = 0;
    a.rol = models::RolTurno(0);
    a.hablante = QStringLiteral("h0");
    a.inicioMs = 0;
    a.finMs = 4000;
    a.texto = QStringLiteral("El paciente cuenta cómo llegó a la sesión.");
    models::TurnoDto::Fields b;
    b.orden = 1;
    b.rol = models::RolTurno(1);
    b.hablante = QStringLiteral("h1");
    b.inicioMs = 4000;
    b.finMs = 8000;
    b.texto = QStringLiteral("El terapeuta devuelve lo que escuchó.");
    return {models::TurnoDto(a), models::TurnoDto(b)};
}

// A scroll area as tall as its content up to its maximum height, past which
// the content scrolls inside it.
class CappedScroll final : public AppScrollArea
{
public:
    // Layouts ask for heightForWidth only when this is true; otherwise the wrapped content's real
    // height would be ignored.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QWidget *content = widget();
        if (!content)
            return 0;
        // The frame takes its width on both sides, and the floor of 1 keeps the content from being
        // measured at zero or less.
        const int inner = std::max(1, width - frameWidth() * 2);
        const int wanted = content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
        // With no frame and a maximum of 600, content 200 high gives 200, and content 900 high
        // gives 600 and scrolls.
        return std::min(wanted + frameWidth() * 2, maximumHeight());
    }
    QSize sizeHint() const override
    {
        const int width = this->width() > 0 ? this->width() : 320;
        return {320, heightForWidth(width)};
    }
    // The minimum is 120, or the maximum height when that is smaller, so the column can squeeze
    // the area well below its content's height.
    QSize minimumSizeHint() const override { return {0, std::min(maximumHeight(), 120)}; }
};

} // namespace

// The summary branch returns early, so the transcript widgets exist only in the transcript panel.
// refresh() comes last in both branches because it uses the widgets just built.
SessionNoteSide::SessionNoteSide(SessionNoteViewModel *model, Panel panel, bool desktop, QWidget *parent)
    : QWidget(parent), _model(model), _panel(panel), _desktop(desktop)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (panel == Panel::resumen) {
        setObjectName(QStringLiteral("note-summary"));
        _resumen = new NoteResumen({});
        // Only the desktop summary gets a loading shape and its own scroll area; elsewhere the
        // summary sits directly in the column.
        if (desktop) {
            AppSkeleton::Params skeleton;
            skeleton.loading = true;
            skeleton.child = new TextLine(QStringLiteral("El resumen aparece junto con la nota, cuando termina de redactarse."),
                                          AppTextStyles::bodyLg(), PaletteRole::text);
            _resumenLoading = new AppSkeleton(skeleton);
            _resumenLoading->setObjectName(QStringLiteral("note-summary-loading"));
            column->addWidget(_resumenLoading);
            _resumenScroll = new CappedScroll;
            _resumenScroll->setObjectName(QStringLiteral("note-summary-scroll"));
            _resumenScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            _resumenScroll->setContent(_resumen);
            column->addWidget(_resumenScroll);
        } else {
            column->addWidget(_resumen);
        }
        column->addStretch();
        refresh();
        return;
    }
    setObjectName(QStringLiteral("note-transcript"));
    _sinSesion = desktop ? new TextLine(QStringLiteral("La transcripción aparece cuando termina una sesión grabada."),
                                        AppTextStyles::meta(), PaletteRole::textMuted)
                         : new TextLine(QStringLiteral("La nota aparece cuando termina una sesión grabada."),
                                        AppTextStyles::body(), PaletteRole::textMuted);
    _sinSesion->setObjectName(QStringLiteral("transcript-no-session"));
    if (!desktop)
        _sinSesion->setAlignment(Qt::AlignHCenter);
    column->addWidget(_sinSesion);
    _transcribing = new TextLine(QString(), AppTextStyles::body(), PaletteRole::textMuted);
    column->addWidget(_transcribing);
    TranscriptChat::Params sample;
    sample.turnos = sampleTurns();
    sample.alineacion = 0.12;
    sample.estilo = desktop ? TranscriptChatStyle::rows : TranscriptChatStyle::bubbles;
    AppSkeleton::Params skeleton;
    skeleton.loading = true;
    auto *sampleChat = new TranscriptChat(sample);
    // Not the transcript: a shape to shimmer while the real one loads.
    sampleChat->setObjectName(QStringLiteral("transcript-sample"));
    skeleton.child = sampleChat;
    _sample = new AppSkeleton(skeleton);
    column->addWidget(_sample);

    _tools = new QWidget;
    auto *tools = new QVBoxLayout(_tools);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(8);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("transcript-search"));
    _search->setPlaceholderText(QStringLiteral("Buscar en la transcripción"));
    _search->setAccessibleName(QStringLiteral("Buscar en la transcripción"));
    _search->setClearButtonEnabled(true);
    // Typing only updates the model's query; the filtered turns reach the chat at the next
    // refresh.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) { _model->setTranscriptQuery(text); });
    tools->addWidget(_search);
    AppButton::Params full;
    full.variant = AppButtonVariant::secondary;
    full.fullWidth = true;
    full.size = desktop ? AppButtonSize::small : AppButtonSize::regular;
    full.onPressed = [this] { _model->toggleFullText(); };
    _fullText = new AppButton(full);
    _fullText->setObjectName(QStringLiteral("transcript-full-text"));
    // The desktop panel shows the transcript by speaker only.
    _fullText->setVisible(!desktop);
    tools->addWidget(_fullText);
    column->addWidget(_tools);
    _sinResultados = new TextLine(QStringLiteral("Ningún mensaje coincide."), AppTextStyles::body(), PaletteRole::textMuted);
    column->addWidget(_sinResultados);
    _texto = new HighlightedText(QString(), QString(), AppTextStyles::bodyLg());
    column->addWidget(_texto);
    TranscriptChat::Params chat;
    chat.alineacion = 0.12;
    chat.estilo = desktop ? TranscriptChatStyle::rows : TranscriptChatStyle::bubbles;
    _chat = new TranscriptChat(chat);
    _chat->setObjectName(QStringLiteral("transcript-chat"));
    // A session whose recording gave no turns says so instead of an empty list.
    _sinTranscripcion = new TextLine(QStringLiteral("Esta sesión no tiene transcripción."),
                                     desktop ? AppTextStyles::meta() : AppTextStyles::body(), PaletteRole::textMuted);
    _sinTranscripcion->setObjectName(QStringLiteral("transcript-empty"));
    column->addWidget(_sinTranscripcion);
    if (desktop) {
        // Its own scroll area: a long transcript scrolls beside the note, not with it.
        _chatScroll = new CappedScroll;
        _chatScroll->setObjectName(QStringLiteral("transcript-scroll"));
        _chatScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _chatScroll->setContent(_chat);
        // The stretch gives the chat the height left over by the other widgets.
        column->addWidget(_chatScroll, 1);
    } else {
        column->addWidget(_chat, 1);
    }
    refresh();
}

void SessionNoteSide::refresh()
{
    if (_panel == Panel::resumen)
        refreshResumen();
    else
        refreshTranscript();
}

// Caps the desktop scroll areas; without them it does nothing. The summary gets 60 more than the
// transcript, so a height of 400 allows it 460. The geometry is updated even when the cap is
// unchanged, because the content inside may have grown or shrunk.
void SessionNoteSide::setHeightBudget(int height)
{
    if (_chatScroll && _chatScroll->maximumHeight() != height)
        _chatScroll->setMaximumHeight(height);
    if (_resumenScroll && _resumenScroll->maximumHeight() != height + 60)
        _resumenScroll->setMaximumHeight(height + 60);
    if (_chatScroll)
        _chatScroll->updateGeometry();
    if (_resumenScroll)
        _resumenScroll->updateGeometry();
}

void SessionNoteSide::refreshResumen()
{
    if (_resumenLoading) {
        // A load error ends the waiting. Otherwise it waits during transcription, or while a
        // session exists whose note has not been loaded.
        const bool cargando = !_model->errorCarga() && (_model->transcribing() || (_model->sesionId() && !_model->notaCargada()));
        // Content already on screen wins over loading, so a reload does not replace it with the
        // shimmer.
        const bool loading = cargando && !_model->contenidoEnPantalla().has_value();
        _resumenLoading->setVisible(loading);
        _resumenScroll->setVisible(!loading);
        // The hidden summary keeps its old contents until loading ends.
        if (loading)
            return;
    }
    NoteResumen::Params params;
    params.contenido = _model->contenidoEnPantalla();
    params.maxOrden = _model->maxOrden();
    params.estiloMuted = AppTextStyles::meta();
    SessionNoteViewModel *model = _model;
    const bool desktop = _desktop;
    // Captures the model and the flag rather than the panel, so the callback depends only on the
    // model being alive.
    params.onCita = [model, desktop](const QList<qint64> &orders) {
        QList<int> ints;
        for (qint64 o : orders)
            ints.append(int(o));
        // On desktop the citation is handled by a direct call; elsewhere openRef is a task and has
        // to be spawned.
        if (desktop)
            model->verCitaEnPanel(ints);
        else
            core::spawn(model->openRef(ints), "SessionNoteSide.openRef");
    };
    _resumen->setParams(params);
    if (_resumenScroll)
        _resumenScroll->updateGeometry();
}

void SessionNoteSide::refreshTranscript()
{
    const bool sinSesion = !_model->sesionId().has_value();
    // Without a session nothing counts as loading, so the no-session text, the sample and the
    // ready state exclude one another.
    const bool cargando = !sinSesion && (_model->transcribing() || _model->loadingTranscript() || !_model->turnosCargados());
    _sinSesion->setVisible(sinSesion);
    _transcribing->setVisible(!sinSesion && _model->transcribing());
    _transcribing->setText(_model->transcribingLabel());
    _sample->setVisible(cargando);
    const bool listo = !sinSesion && !cargando;
    _tools->setVisible(listo);
    // The search box is written only when it differs. Setting the same text during typing would
    // send the cursor to the end.
    if (_search->text() != _model->transcriptQuery())
        _search->setText(_model->transcriptQuery());
    _fullText->setLabel(_model->showFullText() ? QStringLiteral("Ver por hablante") : QStringLiteral("Ver texto completo"));
    const bool sinResultados = listo && _model->transcriptSinResultados();
    _sinResultados->setVisible(sinResultados);
    const bool fullText = !_desktop && _model->showFullText();
    // An unmatched search takes precedence over an empty transcript, so the two messages never
    // show together. Once ready, exactly one of four things shows: no matches, no transcript, the
    // full text or the chat.
    const bool sinTurnos = listo && !sinResultados && _model->turnosVisibles().isEmpty();
    _sinTranscripcion->setVisible(sinTurnos);
    const bool texto = listo && !sinResultados && fullText && !sinTurnos;
    const bool chat = listo && !sinResultados && !fullText && !sinTurnos;
    // Only the view about to be shown receives new data; the other keeps what it had while hidden.
    if (texto) {
        _texto->setTexto(_model->textoCompleto());
        _texto->setConsulta(_model->transcriptQuery());
    }
    _texto->setVisible(texto);
    if (chat) {
        // Starting from the current parameters keeps the alignment and style set in the
        // constructor.
        TranscriptChat::Params p = _chat->params();
        p.turnos = _model->turnosVisibles();
        p.resaltados = _model->focusTurno() ? QSet<int>{*_model->focusTurno()} : QSet<int>();
        p.focoOrden = _model->focusTurno();
        // The token is 0 unless a scroll to the focused turn is pending. The chat's callback
        // passes a token back to the model, which ties the completion to a particular request.
        p.focoToken = _model->focusPending() ? _model->focusRequest() : 0;
        SessionNoteViewModel *model = _model;
        p.onFocoListo = [model](int token) { model->completeFocusScroll(token); };
        p.nombreTerapeuta = _model->terapeutaNombre();
        p.nombrePaciente = _model->pacienteNombre();
        // The transcript can be ready before there is a note, in which case there are no
        // corrections to mark.
        p.correcciones = _model->nota() ? _model->nota()->correcciones() : QList<models::CorreccionDto>();
        p.onRevertir = [model](const QString &id) { core::spawn(model->revertir(id), "SessionNoteSide.revertir"); };
        p.consulta = _model->transcriptQuery();
        _chat->setParams(p);
    }
    _chat->setVisible(chat);
    if (_chatScroll) {
        _chatScroll->setVisible(chat);
        // The scroll area's height comes from the chat's, which may have changed with the new
        // turns, so the layout has to ask again.
        _chatScroll->updateGeometry();
    }
}

