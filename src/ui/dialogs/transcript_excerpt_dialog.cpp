/*
 * Builds a dialog that shows a stretch of transcript as chat bubbles and reports through the
 * completer how it was left. The constructor does nearly all the work: it unpacks the request's
 * data, splits the title, lays out either the chat or a one-line notice, and puts the buttons
 * last. Going to the transcript answers confirmed, while closing and reverting both answer not
 * confirmed. The height waits for the show event, and the rounded surface is painted by hand.
 */
#include "ui/dialogs/transcript_excerpt_dialog.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/desktop_dialog_frame.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/transcript_chat.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

// Splitting always yields at least one element, so taking the first cannot fail. "A\nB\nC" gives
// "A" and "B\nC"; a title without a line break gives an empty second part, and the constructor
// then adds no subtitle.
std::pair<QString, QString> TranscriptExcerptDialog::titleParts(const QString &title)
{
    const QString text = title.isEmpty() ? QStringLiteral("Transcripción") : title;
    QStringList lines = text.split(u'\n');
    const QString first = lines.takeFirst();
    return {first, lines.join(u'\n')};
}

TranscriptExcerptDialog::TranscriptExcerptDialog(const core::DialogRequest &request, core::DialogCompleter completer,
                                                 QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("transcript-excerpt-dialog"));
    // Children that fill their background take the dialog's surface colour.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, AppPalette::current().surface);
    setPalette(colours);
    setMinimumWidth(360);

    // A payload of another type is not an error: the dialog goes on with default-constructed data.
    const TranscriptExcerptData data = request.data.canConvert<TranscriptExcerptData>()
                                           ? request.data.value<TranscriptExcerptData>()
                                           : TranscriptExcerptData{};
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 12);
    column->setSpacing(10);

    const auto [titleText, subtitleText] = titleParts(request.title);
    auto *title = new TextLine(titleText, AppTextStyles::title(), PaletteRole::text, this);
    title->setObjectName(QStringLiteral("transcript-excerpt-title"));
    title->setMaxLines(2);
    title->setElide(true);
    title->setHeading(true);
    column->addWidget(title);
    if (!subtitleText.isEmpty()) {
        auto *subtitle = new TextLine(subtitleText, AppTextStyles::body(), PaletteRole::textMuted, this);
        subtitle->setObjectName(QStringLiteral("transcript-excerpt-subtitle"));
        subtitle->setMaxLines(3);
        subtitle->setElide(true);
        column->addWidget(subtitle);
    }

    // In this branch _chat stays null, so callers of chat() must check it. The stretch takes up
    // the spare height that the scroll area fills in the other branch.
    if (data.turnos.isEmpty()) {
        auto *empty = new TextLine(QStringLiteral("Esa parte de la transcripción no está cargada."), AppTextStyles::body(),
                                   PaletteRole::textMuted, this);
        empty->setObjectName(QStringLiteral("transcript-excerpt-empty"));
        column->addWidget(empty);
        column->addStretch();
    } else {
        TranscriptChat::Params params;
        params.turnos = data.turnos;
        params.resaltados = data.resaltados;
        params.nombreTerapeuta = data.nombreTerapeuta;
        params.nombrePaciente = data.nombrePaciente;
        params.correcciones = data.correcciones;
        params.estilo = TranscriptChatStyle::bubbles;
        params.alineacion = 0.35;
        // The search follows the order of the turns, not that of the highlights: with turns 4, 5,
        // 6 and highlights 6 and 5, the focus goes to 5. With no match both focus fields keep
        // their defaults.
        for (const models::TurnoDto &turno : data.turnos) {
            if (data.resaltados.contains(turno.orden())) {
                params.focoOrden = turno.orden();
                params.focoToken = 1;
                break;
            }
        }
        // The callback is copied out so that the lambda need not hold all of the data. It runs
        // before the completer, so the revert has been requested by the time the dialog is
        // answered; the caller sees the same response as for "Cerrar".
        if (data.onRevertir) {
            const auto onRevertir = data.onRevertir;
            params.onRevertir = [onRevertir, completer](const QString &id) {
                onRevertir(id);
                completer(core::DialogResponse{false, {}});
            };
        }
        auto *scroll = new AppScrollArea(this);
        scroll->setObjectName(QStringLiteral("transcript-excerpt-scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Created without a parent because setWidget() hands it to the scroll area, which then
        // owns it; _chat is only a borrowed pointer.
        _chat = new TranscriptChat(params);
        scroll->setWidget(_chat);
        column->addWidget(scroll, 1);
    }

    if (data.mostrarIrATranscripcion) {
        AppButton::Params go;
        go.label = QStringLiteral("Ver en la transcripción");
        go.fullWidth = true;
        // With no turns the button is still added but gets no handler, so it cannot answer the
        // request.
        if (!data.turnos.isEmpty())
            go.onPressed = [completer] { completer(core::DialogResponse{true, {}}); };
        auto *goButton = new AppButton(go, this);
        goButton->setObjectName(QStringLiteral("transcript-excerpt-go"));
        column->addWidget(goButton);
    }
    AppButton::Params close;
    close.label = QStringLiteral("Cerrar");
    close.variant = AppButtonVariant::text;
    close.fullWidth = true;
    close.onPressed = [completer] { completer(core::DialogResponse{false, {}}); };
    auto *closeButton = new AppButton(close, this);
    closeButton->setObjectName(QStringLiteral("transcript-excerpt-close"));
    column->addWidget(closeButton);
}

void TranscriptExcerptDialog::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // The factor applies to the whole window, not the parent, and the result is cut to an int: a
    // window 905 high gives 651.6, so 651.
    if (QWidget *w = window())
        setFixedHeight(int(w->height() * kHeightFactor));
}

// The dialog's surface with the corners every desktop dialog has.
void TranscriptExcerptDialog::paintEvent(QPaintEvent *)
{
    // The base class is not called, so no frame is drawn, and the corners outside the path are
    // left unpainted. The colour is read anew on each paint.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath surface;
    surface.addRoundedRect(QRectF(rect()), DesktopDialogFrame::kRadius, DesktopDialogFrame::kRadius);
    painter.fillPath(surface, AppPalette::current().surface);
}
