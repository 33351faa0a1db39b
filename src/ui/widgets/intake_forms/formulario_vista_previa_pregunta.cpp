/*
 * Turns a list of questions into a column of read-only cards. buildVistaPreviaPreguntas makes one
 * card for each question, and the card's constructor picks the answer area from the question's
 * type: chips for choices, otherwise a dashed box with the hint from pista. The cards keep no
 * reference to the question. Colours painted here are read from the current palette at each paint.
 */
#include "ui/widgets/intake_forms/formulario_vista_previa_pregunta.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using models::TipoPregunta;

namespace {

// A sample answer field: muted text in a dashed box, not announced.
class _Pista : public QWidget
{
public:
    // The layout owns no widgets itself; adding the line makes it a child of this box. The margins
    // keep the text clear of the dashed outline.
    explicit _Pista(const QString &text, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("vista-previa-pista"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 8, 12, 8);
        auto *line = new TextLine(text, AppTextStyles::meta(), PaletteRole::textMuted);
        line->setAccessibleName(QString());
        layout->addWidget(line);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(AppPalette::current().borderStrong, 1, Qt::DashLine);
        painter.setPen(pen);
        // No brush is set, so only the outline is drawn and the card shows through. The half-pixel
        // inset keeps the 1 px pen inside the widget.
        painter.drawRoundedRect(rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// One answer option as a pill around its text. The fixed size policy keeps it at its hinted size.
class Chip : public QWidget
{
public:
    explicit Chip(const QString &text, QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 6, 12, 6);
        layout->addWidget(new TextLine(text, AppTextStyles::meta(), PaletteRole::text));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppPalette::current().border, 1));
        painter.setBrush(AppPalette::current().surfaceMuted);
        const QRectF box = rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5);
        // A radius of half the height makes the ends semicircles: a chip 28 high has a box of 27
        // and a radius of 13.5.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

} // namespace

// Builds the hint from the question's own limits for scales and numbers; other types get the
// general hint for their type.
QString FormularioVistaPreviaPregunta::pista(const models::PreguntaAdmision &p)
{
    if (p.tipo() == TipoPregunta::escala) {
        // A missing limit falls back to 1 or 5, so a scale without limits reads "1 – 5".
        QString text = QStringLiteral("%1 – %2").arg(p.minimo().value_or(1)).arg(p.maximo().value_or(5));
        // One label is enough to add this part, and the arrow is written either way: "1 – 5 · Nada
        // → Mucho" with both, "1 – 5 · Nada → " with only the first.
        if (p.etiquetaMinimo() || p.etiquetaMaximo())
            text += QStringLiteral(" · ") + p.etiquetaMinimo().value_or(QString()) + QStringLiteral(" → ")
                    + p.etiquetaMaximo().value_or(QString());
        return text;
    }
    if (p.tipo() == TipoPregunta::numero) {
        QString text = QStringLiteral("Número");
        // Tests whether a limit is present, not its value, so a minimum of 0 is shown. Limits 0
        // and 10 read "Número ≥ 0 ≤ 10"; without limits only the word remains.
        if (p.minimo())
            text += QStringLiteral(" ≥ %1").arg(*p.minimo());
        if (p.maximo())
            text += QStringLiteral(" ≤ %1").arg(*p.maximo());
        return text;
    }
    return models::pistaRespuesta(p.tipo());
}

FormularioVistaPreviaPregunta::FormularioVistaPreviaPregunta(const models::PreguntaAdmision &p, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("vista-previa-pregunta"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *title = new TextLine(this);
    title->setObjectName(QStringLiteral("vista-previa-pregunta-title"));
    // The whole title is made of runs and the line's own text stays empty. This lets the asterisk
    // have its own colour while still wrapping as part of the same paragraph.
    QList<TextLine::Run> runs = {{p.pregunta(), AppTextStyles::title(), PaletteRole::text}};
    if (p.obligatoria())
        runs.append({QStringLiteral(" *"), AppTextStyles::title(), PaletteRole::danger});
    title->setRuns(runs);
    column->addWidget(title);
    if (!p.descripcion().isEmpty())
        column->addWidget(new TextLine(p.descripcion(), AppTextStyles::meta(), PaletteRole::textMuted));
    // The three choice types look alike here: the options appear in their given order, with no
    // sign of how many may be picked.
    if (p.tipo() == TipoPregunta::opcionUnica || p.tipo() == TipoPregunta::casillas || p.tipo() == TipoPregunta::lista) {
        QList<QWidget *> chips;
        for (const QString &opcion : p.opciones())
            chips.append(new Chip(opcion));
        // The values are the items, the gap between chips and the gap between runs; alignment
        // keeps its centred default. The row becomes the chips' parent.
        column->addWidget(new WrapRow({chips, 8, 8}));
    } else {
        column->addWidget(new _Pista(pista(p)));
    }
}

void FormularioVistaPreviaPregunta::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF box = rect().toRectF().adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(box, 14, 14);
    // Filled before the border is drawn, or the fill would cover the inner half of the line.
    painter.fillPath(shape, palette.surface);
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(shape);
}

// Returns a widget without a parent, so the caller must put it in a layout or give it a parent to
// have it destroyed.
QWidget *buildVistaPreviaPreguntas(const QList<models::PreguntaAdmision> &preguntas)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("vista-previa-preguntas"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // An empty list gives a short message instead of a blank area; the loop below then adds
    // nothing.
    if (preguntas.isEmpty()) {
        auto *empty = new TextLine(QStringLiteral("Todavía no hay preguntas."), AppTextStyles::body(),
                                   PaletteRole::textMuted);
        empty->setObjectName(QStringLiteral("vista-previa-vacia"));
        column->addWidget(empty);
    }
    for (const models::PreguntaAdmision &p : preguntas)
        column->addWidget(new FormularioVistaPreviaPregunta(p));
    return box;
}

#include "moc_formulario_vista_previa_pregunta.cpp"
