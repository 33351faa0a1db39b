/*
 * Lets the user search a transcript and answers with the order of the turn they choose. The full
 * list stays untouched in _data; each change of the search text filters it again and hands the
 * result to the chat widget, or swaps the list for a short notice when nothing is left. An event
 * filter on the field and a signal from the list's key handler join the two into one keyboard
 * path. The completer is kept as a member because both the chat and the close button answer
 * through it.
 */
#include "ui/dialogs/transcript_quote_picker_dialog.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/desktop_dialog_frame.h"
#include "ui/widgets/common/painted_list_keys.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/transcript_chat.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// Both sides are lower-cased, so case is ignored, but accents are not: "sesion" does not find
// "sesión". Matches keep their transcript order, and a search of spaces alone counts as no search.
QList<models::TurnoDto> TranscriptQuotePickerDialog::filtrar(const QList<models::TurnoDto> &turnos,
                                                             const QString &busqueda)
{
    const QString needle = busqueda.trimmed().toLower();
    if (needle.isEmpty())
        return turnos;
    QList<models::TurnoDto> found;
    for (const models::TurnoDto &turno : turnos)
        if (turno.texto().toLower().contains(needle))
            found.append(turno);
    return found;
}

TranscriptQuotePickerDialog::TranscriptQuotePickerDialog(const core::DialogRequest &request,
                                                         core::DialogCompleter completer, QWidget *parent)
    : QFrame(parent), _completer(std::move(completer))
{
    setObjectName(QStringLiteral("transcript-quote-picker-dialog"));
    // Children that fill their background take the dialog's surface colour.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, AppPalette::current().surface);
    setPalette(colours);
    setMinimumWidth(360);
    // With a payload of another type _data keeps its default state.
    if (request.data.canConvert<TranscriptQuotePickerData>())
        _data = request.data.value<TranscriptQuotePickerData>();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 12);
    column->setSpacing(10);
    auto *title = new TextLine(QStringLiteral("Citar un mensaje"), AppTextStyles::title(), PaletteRole::text, this);
    title->setHeading(true);
    column->addWidget(title);
    column->addWidget(new TextLine(QStringLiteral("Buscá y seleccioná el mensaje que querés citar."),
                                   AppTextStyles::body(), PaletteRole::textMuted, this));
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("quote-search"));
    _search->setPlaceholderText(QStringLiteral("Buscar en la transcripción"));
    _search->setClearButtonEnabled(true);
    column->addWidget(_search);

    // Starts without text; applySearch() chooses the wording and whether the line shows.
    _empty = new TextLine(QString(), AppTextStyles::body(), PaletteRole::textMuted, this);
    _empty->setObjectName(QStringLiteral("quote-picker-empty"));
    column->addWidget(_empty);

    // The turns are left out on purpose: applySearch() supplies them at the end of the constructor
    // and after each edit.
    TranscriptChat::Params params;
    params.nombreTerapeuta = _data.nombreTerapeuta;
    params.nombrePaciente = _data.nombrePaciente;
    params.estilo = TranscriptChatStyle::bubbles;
    // The answer carries the turn's own order, not its row in the list, so it stays right when the
    // list is filtered.
    params.onTurno = [this](const models::TurnoDto &turno) {
        _completer(core::DialogResponse{true, QVariant(turno.orden())});
    };
    auto *scroll = new AppScrollArea(this);
    scroll->setObjectName(QStringLiteral("quote-picker-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _chat = new TranscriptChat(params);
    scroll->setWidget(_chat);
    column->addWidget(scroll, 1);
    // Without matches the list is hidden: the room it leaves stays below the
    // short empty line, so the title and the field keep their place.
    column->addStretch(0);

    AppButton::Params close;
    close.label = QStringLiteral("Cerrar");
    close.variant = AppButtonVariant::text;
    close.fullWidth = true;
    close.onPressed = [this] { _completer(core::DialogResponse{false, {}}); };
    auto *closeButton = new AppButton(close, this);
    closeButton->setObjectName(QStringLiteral("quote-picker-close"));
    column->addWidget(closeButton);

    // Connected only now because applySearch() uses _chat and _empty, which must exist before the
    // first call.
    connect(_search, &QLineEdit::textChanged, this, &TranscriptQuotePickerDialog::applySearch);
    // Down from the search goes into the results, Up from the first result
    // back to the search.
    _search->installEventFilter(this);
    // With the backtab reason QLineEdit selects its text, so typing replaces the old search.
    // Passing _search as context ends the connection if the field is destroyed.
    connect(_chat->keyboard(), &PaintedListKeys::leftAtTop, _search,
            [search = _search] { search->setFocus(Qt::BacktabFocusReason); });
    // No text change has happened yet, so the first fill has to be asked for directly.
    applySearch();
}

bool TranscriptQuotePickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Down is swallowed only when there are results to enter. isVisibleTo() also turns false when
    // the scroll area around the chat is hidden; in that case the key goes on to the field as
    // usual.
    if (watched == _search && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down && _chat->isVisibleTo(this)
        && !_chat->params().turnos.isEmpty()) {
        _chat->keyboard()->takeFocus();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void TranscriptQuotePickerDialog::applySearch()
{
    const QList<models::TurnoDto> shown = filtrar(_data.turnos, _search->text());
    // Starts from the chat's present parameters so that the names, the style and the tap handler
    // survive; only the turns change.
    TranscriptChat::Params params = _chat->params();
    params.turnos = shown;
    _chat->setParams(params);
    // The chat's parent is the scroll area's viewport and the next one up is the scroll area
    // itself. Any extra widget between them would make this hide the wrong one.
    _chat->parentWidget()->parentWidget()->setVisible(!shown.isEmpty());
    _empty->setVisible(shown.isEmpty());
    // The test is on the unfiltered list, which tells a session without a transcript from a search
    // without matches.
    _empty->setText(_data.turnos.isEmpty() ? QStringLiteral("Esta sesión no tiene transcripción.")
                                           : QStringLiteral("Ningún mensaje coincide."));
}

void TranscriptQuotePickerDialog::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (QWidget *w = window())
        setFixedHeight(int(w->height() * 0.72));
    // The zero timer delays the focus until control is back in the event loop, after the show
    // handling has finished. With _search as context the call is dropped if the field is gone.
    QTimer::singleShot(0, _search, [search = _search] { search->setFocus(); });
}

// The dialog's surface with the corners every desktop dialog has.
void TranscriptQuotePickerDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath surface;
    surface.addRoundedRect(QRectF(rect()), DesktopDialogFrame::kRadius, DesktopDialogFrame::kRadius);
    painter.fillPath(surface, AppPalette::current().surface);
}
