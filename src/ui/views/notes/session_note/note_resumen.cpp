/*
 * Shows a note's summary as a single column of text widgets that is thrown away and built again
 * when its data changes. The constructor and later updates both go through setParams, which
 * reduces the parameters to a key and calls rebuild if that key differs from the last one.
 */
#include "ui/views/notes/session_note/note_resumen.h"

#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/note_rich_text.h"

#include <QVBoxLayout>

NoteResumen::NoteResumen(Params params, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("note-resumen"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(10);
    setParams(std::move(params));
}

void NoteResumen::setParams(Params params)
{
    // The key joins the content and the last turn: with maxOrden 12 it ends in "|12", without one
    // in "|-1". estiloMuted and onCita are not part of it, so a change in those alone shows at the
    // next rebuild.
    const QString key = params.contenido
                            ? params.contenido->toString() + QLatin1Char('|') + QString::number(params.maxOrden.value_or(-1))
                            : QStringLiteral("");
    _params = std::move(params);
    // The null test makes the first call build the column, when _key has not been set yet.
    if (key == _key && !_key.isNull())
        return;
    _key = key;
    rebuild();
}

void NoteResumen::rebuild()
{
    while (_column->count() > 0) {
        QLayoutItem *item = _column->takeAt(0);
        // deleteLater lets a widget finish the event it is handling, in case one of its own
        // callbacks led here. takeAt hands over the layout item, which does not own the widget, so
        // the two are deleted separately.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (!_params.contenido) {
        auto *vacio = new TextLine(QStringLiteral("El resumen aparece junto con la nota."), AppTextStyles::body(),
                                   PaletteRole::textMuted);
        vacio->setObjectName(QStringLiteral("note-summary-empty"));
        _column->addWidget(vacio);
        return;
    }
    const models::ContenidoNotaDto &contenido = *_params.contenido;
    if (!contenido.recordatorio().trimmed().isEmpty()) {
        _column->addWidget(new TextLine(QStringLiteral("PARA RETOMAR"), AppTextStyles::overline(), PaletteRole::primary));
        auto *recordatorio = new TextLine(contenido.recordatorio().trimmed(), AppTextStyles::bodyLg(), PaletteRole::text);
        recordatorio->setObjectName(QStringLiteral("note-summary-reminder"));
        _column->addWidget(recordatorio);
    }
    auto *resumen = new TextLine(contenido.resumen(), AppTextStyles::body(), PaletteRole::text);
    resumen->setObjectName(QStringLiteral("note-summary-text"));
    _column->addWidget(resumen);
    for (const QString &tema : contenido.temasClave()) {
        auto *line = new TextLine(QStringLiteral("· ") + tema, AppTextStyles::body(), PaletteRole::text);
        line->setObjectName(QStringLiteral("note-summary-theme"));
        _column->addWidget(line);
    }
    for (const models::HipotesisDto &h : contenido.hipotesisClinicas()) {
        auto *hipotesis = new TextLine(h.hipotesis(), AppTextStyles::body(), PaletteRole::text);
        hipotesis->setObjectName(QStringLiteral("note-summary-hypothesis"));
        _column->addWidget(hipotesis);
        NoteRichText::Params evidencia;
        evidencia.texto = h.evidencia();
        evidencia.estilo = _params.estiloMuted;
        // Without a last turn, NoteRichText keeps its own default for maxOrden.
        if (_params.maxOrden)
            evidencia.maxOrden = *_params.maxOrden;
        evidencia.onCita = _params.onCita;
        auto *rich = new NoteRichText(evidencia);
        rich->setObjectName(QStringLiteral("note-summary-evidence"));
        _column->addWidget(rich);
    }
}

#include "moc_note_resumen.cpp"
