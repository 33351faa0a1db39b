/*
 * Builds the suggestions block once from a note, with no way to update it: a new vote or a new
 * suggestion shows in a new card. The constructor picks between the pending line and the list, and
 * sugerenciaRow makes the rows. Citation and vote taps go out through onOpen and onVote, and
 * nothing is changed here in response.
 */
#include "ui/views/notes/session_note/note_sugerencias_card.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/notes/session_note/session_note_view_model.h"
#include "ui/widgets/common/ai_block.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/note_markdown_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The citation callback delivers qint64 orders, while OnOpen takes int.
QList<int> asInts(const QList<qint64> &orders)
{
    QList<int> ints;
    for (qint64 o : orders)
        ints.append(int(o));
    return ints;
}

// One suggestion: its text with the reference, and the two votes.
QWidget *sugerenciaRow(const models::SugerenciaNotaDto &s, const NoteSugerenciasCard::OnOpen &onOpen,
                       const NoteSugerenciasCard::OnVote &onVote)
{
    NoteMarkdown::Params text;
    text.texto = SessionNoteViewModel::textoConCita(s.texto(), s.turnos());
    // An empty session id becomes nullopt, so onOpen can tell "no session named" from a real id.
    const std::optional<QString> referida =
        s.sesionReferidaId().isEmpty() ? std::nullopt : std::optional<QString>(s.sesionReferidaId());
    text.onCita = [onOpen, referida](const QList<qint64> &orders) {
        if (onOpen)
            onOpen(referida, asInts(orders));
    };
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("note-suggestion"));
    auto *rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(new NoteMarkdown(text));
    auto *votes = new QHBoxLayout;
    // The loop index is the vote value itself: 0 is "Me sirve" and 1 is "No me sirve". A
    // suggestion whose vote is neither leaves both buttons unmarked.
    for (int voto = 0; voto < 2; ++voto) {
        CircleIconButton::Params vote;
        vote.icon = AppIcon(voto == 0 ? LucideIcons::thumbsUp : LucideIcons::thumbsDown);
        vote.label = voto == 0 ? QStringLiteral("Me sirve") : QStringLiteral("No me sirve");
        if (s.voto() == voto)
            vote.tint = PaletteRole::ai;
        const QString id = s.id();
        // The id is copied because the button outlives the reference s.
        vote.onTap = [onVote, id, voto] {
            if (onVote)
                onVote(id, voto);
        };
        auto *button = new CircleIconButton(vote);
        button->setObjectName(QStringLiteral("note-vote-%1").arg(voto));
        button->setToolTip(vote.label);
        // Exposes the same state as the tint, as a property that can be read from outside.
        button->setProperty("marked", s.voto() == voto);
        votes->addWidget(button);
    }
    votes->addStretch();
    rowLayout->addLayout(votes);
    return row;
}

} // namespace

NoteSugerenciasCard::NoteSugerenciasCard(const models::NotaClinicaDto &nota, OnOpen onOpen, OnVote onVote,
                                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("note-suggestions"));
    QList<QWidget *> children;
    // Pending counts only while the list is empty: with two suggestions already there, the two
    // rows show even if more are pending. A finished search that found nothing shows the caution
    // line alone.
    if (nota.sugerenciasPendientes() && nota.sugerencias().isEmpty()) {
        auto *buscando = new TextLine(QStringLiteral("Buscando sugerencias…"), AppTextStyles::body(), PaletteRole::ai);
        buscando->setObjectName(QStringLiteral("note-suggestions-pending"));
        children.append(buscando);
    } else {
        children.append(new TextLine(QStringLiteral("Son ideas rápidas y pueden estar equivocadas. Salen de comparar "
                                                    "esta nota con las últimas 5 sesiones."),
                                     AppTextStyles::meta(), PaletteRole::textMuted));
        for (const models::SugerenciaNotaDto &s : nota.sugerencias())
            children.append(sugerenciaRow(s, onOpen, onVote));
    }
    AiBlock::Params block;
    block.label = QStringLiteral("Sugerencias");
    block.children = std::move(children);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AiBlock(block));
}

#include "moc_note_sugerencias_card.cpp"
