/*
 * Builds the card once from the list it is given; there is no refresh, so changed remarks need a
 * new card. Every remark becomes a NoteMarkdown whose citation callback holds copies of onOpen and
 * of the remark's session id, so it does not depend on the list once the constructor has ended.
 */
#include "ui/views/notes/session_note/note_notas_terapeuta_card.h"

#include "ui/theme/app_text_styles.h"
#include "ui/views/notes/session_note/session_note_view_model.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/note_markdown_view.h"

#include <QVBoxLayout>

NoteNotasTerapeutaCard::NoteNotasTerapeutaCard(const QList<models::NotaTerapeutaDto> &notas, OnOpen onOpen,
                                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("note-therapist-remarks"));
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new TextLine(QStringLiteral("NOTAS DEL TERAPEUTA"), AppTextStyles::overline(), PaletteRole::primary));
    for (const models::NotaTerapeutaDto &n : notas) {
        NoteMarkdown::Params text;
        text.texto = SessionNoteViewModel::textoConCita(n.texto(), n.turnos());
        const std::optional<QString> sesion = n.sesionId();
        // Citations arrive as qint64 orders while OnOpen takes int, so they are narrowed one by
        // one. With an empty onOpen a tap does nothing.
        text.onCita = [onOpen, sesion](const QList<qint64> &orders) {
            QList<int> turnos;
            for (qint64 o : orders)
                turnos.append(int(o));
            if (onOpen)
                onOpen(sesion, turnos);
        };
        auto *remark = new NoteMarkdown(text);
        remark->setObjectName(QStringLiteral("note-therapist-remark"));
        column->addWidget(remark);
    }
    AppCard::Params card;
    card.child = box;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppCard(card));
}

#include "moc_note_notas_terapeuta_card.cpp"
