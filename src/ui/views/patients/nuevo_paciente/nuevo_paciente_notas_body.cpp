/*
 * Builds the notes part of the new-patient form: a grid of selectable template cards, a row of
 * selectable chips for the marcos, and a line of text about the chosen marco. The constructor lays
 * out only the fixed frame, and refresh() fills it from the view model, so nothing can be chosen
 * before the first refresh. A tap on a card or chip only passes its index to the view model; the
 * highlight changes when refresh() reads the chosen indices back. Two free functions hold the
 * grid's rules: which marks a card shows and how many columns fit a width.
 */
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_notas_body.h"

#include "core/async.h"
#include "text/initials.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_aviso_carga.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_campos.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_viewmodel.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"
#include "ui/widgets/common/wrap_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

using nuevo_paciente::Chip;
using nuevo_paciente::etiquetaConAccion;

// Splits the summary at each middle dot and makes one mark per non-blank piece. An option with an
// id gets numbers, one without gets upper-case first characters: "Motivo · Plan" gives 1, 2 or M,
// P. An empty summary gives an empty list.
QStringList marcasDePlantilla(const OpcionPlantilla &opcion)
{
    QStringList pieces;
    for (const QString &piece : opcion.resumen.split(QStringLiteral("·"))) {
        const QString trimmed = piece.trimmed();
        // Blank pieces are dropped before numbering, so "A ·· B" gives 1, 2 with no gap.
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
        // At most six marks per card; later pieces still show in the summary text.
        if (pieces.size() == 6)
            break;
    }
    QStringList marks;
    for (int i = 0; i < pieces.size(); ++i)
        marks.append(opcion.id ? QString::number(i + 1) : ui::firstCharacter(pieces[i]).toUpper());
    return marks;
}

// A card needs at least 200 plus a gap of 10, and the last card in a row needs no gap, hence the +
// 10. Width 409 gives 1 column, 410 gives 2 and 620 gives 3. The lower clamp matters: Grilla steps
// and divides by numbers derived from this result, so it must not be 0, even for a width of 0.
int columnasPlantillas(int width)
{
    return std::clamp(int(std::floor((width + 10) / 210.0)), 1, 3);
}
namespace {

QVBoxLayout *columnOf(QWidget *widget, int spacing)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// Cards hold text and wrapping rows, so their height can depend on the width; the size hint is
// only the answer for widgets without that dependency.
int heightAt(QWidget *widget, int width)
{
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

// A small square badge of a template card.
class Marca : public QWidget
{
public:
    Marca(const QString &text, bool propia, QWidget *parent = nullptr) : QWidget(parent), _text(text), _propia(propia)
    {
        setFixedSize(22, 22);
    }
    QString text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Inset by half the outline's width, so the 1 wide stroke stays inside the widget instead
        // of being clipped at its edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(shape, _propia ? palette.aiSoft : palette.primarySoft);
        // A faint outline keeps the badge apart from a selected card, whose
        // fill is the same soft accent.
        QColor edge = _propia ? palette.ai : palette.primary;
        edge.setAlphaF(0.35);
        painter.setPen(QPen(edge, 1));
        painter.drawPath(shape);
        // Sets the pen again at full opacity; the outline's pen is translucent and would wash out
        // the text.
        painter.setPen(_propia ? palette.ai : palette.primary);
        painter.setFont(AppTextStyles::sans(800, 11, 14).font());
        painter.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
    bool _propia;
};

// The card never selects itself: the owner sets both its action and its selected state.
class TarjetaPlantilla : public TapSurface
{
public:
    TarjetaPlantilla(const OpcionPlantilla &opcion, QWidget *parent = nullptr) : TapSurface(WithoutAction::inert, parent)
    {
        setAccessibleRole(QAccessible::Button);
        setAccessibleName(opcion.nombre);
        setCursor(Qt::PointingHandCursor);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(6);
        const QStringList marcas = marcasDePlantilla(opcion);
        // Without marks or the tag no row is added, so the name moves up to the top of the card.
        if (!marcas.isEmpty() || opcion.habitual) {
            auto *row = new WrapRow({{}, 4, 4});
            row->setObjectName(QStringLiteral("marcas"));
            for (const QString &marca : marcas)
                row->addItem(new Marca(marca, opcion.id.has_value()));
            if (opcion.habitual) {
                auto *tag = new TextLine(QStringLiteral("TU HABITUAL"), AppTextStyles::tag(), PaletteRole::primary);
                tag->setObjectName(QStringLiteral("tu-habitual"));
                // The left margin sets the tag further apart from the badges, and is dropped when
                // the tag stands first in the row.
                tag->setContentsMargins(marcas.isEmpty() ? 0 : 6, 3, 0, 0);
                row->addItem(tag);
            }
            column->addWidget(row);
        }
        column->addWidget(new TextLine(opcion.nombre, AppTextStyles::label(), PaletteRole::text));
        if (!opcion.resumen.isEmpty())
            column->addWidget(new TextLine(opcion.resumen, AppTextStyles::meta(), PaletteRole::textMuted));
        // Grilla stretches a card to the tallest in its row; the spare height collects here, below
        // the text.
        column->addStretch();
    }

    void setSelected(bool selected)
    {
        // refresh() calls this for every card each time, so an unchanged card returns early and
        // isn't repainted.
        if (_selected == selected)
            return;
        _selected = selected;
        setAccessibleChecked(selected);
        update();
    }
    bool selected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
        painter.fillPath(shape, _selected ? palette.primarySoft : palette.surface);
        painter.setPen(QPen(_selected ? palette.primary : palette.border, 1.5));
        painter.drawPath(shape);
        paintStateLayer(painter, shape, palette.text);
        paintFocusRing(painter, shape);
    }

private:
    bool _selected = false;
};

} // namespace

// Rows of n cards, each row as tall as its tallest card, 10 apart.
class NuevoPacienteNotasBody::Grilla final : public QWidget
{
public:
    explicit Grilla(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("nuevo-paciente-grilla-plantillas"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Takes ownership of the cards and deletes the previous ones at once, so pointers obtained
    // earlier from cards() must not be kept across this call.
    void setCards(QList<TarjetaPlantilla *> cards)
    {
        qDeleteAll(_cards);
        _cards = std::move(cards);
        for (TarjetaPlantilla *card : _cards) {
            card->setParent(this);
            // A child added to an already visible parent stays hidden until it is shown
            // explicitly.
            card->show();
        }
        updateGeometry();
        // Placed here directly because the grid's own size may stay the same, and then no resize
        // event would follow.
        arrange(width(), true);
    }
    const QList<TarjetaPlantilla *> &cards() const { return _cards; }
    bool hasHeightForWidth() const override { return true; }
    // Only measures: a layout may ask about widths it never applies, so the cards must not move.
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override { return {600, arrange(600, false)}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange(event->size().width(), true);
    }
    bool event(QEvent *event) override
    {
        // A card's size changed: place them again and tell the parent.
        if (event->type() == QEvent::LayoutRequest) {
            // The grid has no QLayout of its own, so it has to pass the changed height on to its
            // parent itself.
            updateGeometry();
            arrange(width(), true);
        }
        return QWidget::event(event);
    }

private:
    // Walks the cards row by row and returns the total height; the cards are moved only when apply
    // is true. Sharing one routine keeps the reported height and the real placement in agreement.
    int arrange(int width, bool apply) const
    {
        const int n = columnasPlantillas(width);
        int y = 0;
        for (int start = 0; start < _cards.size(); start += n) {
            // A last row with fewer cards shares the full width among them. Five cards at width
            // 640 make a row of three, each (640 - 20) / 3 = 206 wide, then a row of two, each 315
            // wide.
            const int count = std::min<int>(n, _cards.size() - start);
            const int cell = (width - (count - 1) * 10) / count;
            // The tallest card must be known before any card of the row is placed, hence two
            // passes.
            int rowHeight = 0;
            for (int i = start; i < start + count; ++i)
                rowHeight = std::max(rowHeight, heightAt(_cards[i], cell));
            if (apply)
                for (int i = start; i < start + count; ++i)
                    _cards[i]->setGeometry((i - start) * (cell + 10), y, cell, rowHeight);
            y += rowHeight + 10;
        }
        // Removes the gap added after the last row: rows of 100 and 80 bring y to 200, and the
        // height is 190. With no cards, y - 10 is negative and the result is 0.
        return std::max(0, y - 10);
    }

    QList<TarjetaPlantilla *> _cards;
};

NuevoPacienteNotasBody::NuevoPacienteNotasBody(NuevoPacienteViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("nuevo-paciente-notas"));
    QVBoxLayout *outer = columnOf(this, 0);
    // Kept outside _opciones, so hiding the options in refresh() doesn't hide this notice too.
    _aviso = new NuevoPacienteAvisoCarga(viewModel, NuevoPacienteAvisoCarga::Parte::opciones, true);
    outer->addWidget(_aviso);
    _opciones = new QWidget;
    outer->addWidget(_opciones);
    QVBoxLayout *column = columnOf(_opciones, 8);
    column->addWidget(etiquetaConAccion(QStringLiteral("Plantilla de nota"),
                                        [this] { core::spawn(_vm->gestionarPlantillas(), "NuevoPacienteDesktop.plantillas"); },
                                        QStringLiteral("nuevo-paciente-gestionar-plantillas")));
    _grilla = new Grilla;
    column->addWidget(_grilla);
    column->addSpacing(10);
    column->addWidget(etiquetaConAccion(QStringLiteral("Marco terapéutico"),
                                        [this] { core::spawn(_vm->gestionarMarcos(), "NuevoPacienteDesktop.marcos"); },
                                        QStringLiteral("nuevo-paciente-gestionar-marcos")));
    // A permanent holder keeps the chips' place in the column while refresh() replaces the row
    // inside it.
    _marcosHolder = new QWidget;
    columnOf(_marcosHolder, 0);
    column->addWidget(_marcosHolder);
    _vocabulario = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _vocabulario->setObjectName(QStringLiteral("nuevo-paciente-vocabulario"));
    column->addWidget(_vocabulario);
}

NuevoPacienteNotasBody::~NuevoPacienteNotasBody() = default;

// Rebuilds the cards and chips only when one of the lists changed, then always updates selection
// and text. An ordinary change of choice therefore keeps the existing widgets.
void NuevoPacienteNotasBody::refresh()
{
    // Received or not: no stand-in list reads as the therapist's own.
    _opciones->setVisible(_vm->opcionesRecibidas());
    // _built forces the first build even if both lists are empty and so equal to the initial
    // copies.
    if (!_built || _plantillas != _vm->plantillas() || _marcos != _vm->marcos()) {
        _built = true;
        _plantillas = _vm->plantillas();
        _marcos = _vm->marcos();
        QList<TarjetaPlantilla *> cards;
        for (int i = 0; i < _plantillas.size(); ++i) {
            auto *card = new TarjetaPlantilla(_plantillas[i]);
            card->setObjectName(QStringLiteral("nuevo-paciente-plantilla-%1").arg(i));
            // The captured index refers to the list the card was built from; a changed list
            // rebuilds the cards and renews the indices.
            card->setAction([this, i] { _vm->elegirPlantilla(i); });
            cards.append(card);
        }
        _grilla->setCards(cards);
        delete _marcosRow;
        // Cleared together with the old row, so the selection loop below reaches only the new
        // chips.
        _chips.clear();
        QList<QWidget *> items;
        for (int i = 0; i < _marcos.size(); ++i) {
            auto *chip = new Chip(_marcos[i].nombre);
            chip->setObjectName(QStringLiteral("nuevo-paciente-marco-%1").arg(i));
            chip->setAction([this, i] { _vm->elegirMarco(i); });
            _chips.append(chip);
            items.append(chip);
        }
        _marcosRow = new WrapRow({items, 8, 8});
        _marcosHolder->layout()->addWidget(_marcosRow);
    }
    // An index that matches no card leaves them all unselected.
    for (int i = 0; i < _grilla->cards().size(); ++i)
        _grilla->cards()[i]->setSelected(i == _vm->indicePlantilla());
    for (int i = 0; i < _chips.size(); ++i)
        _chips[i]->setSelected(i == _vm->indiceMarco());
    const QString resumen = _vm->marco().resumen;
    _vocabulario->setText(QStringLiteral("El vocabulario con el que se redactan las notas: ") + resumen);
    // Without a summary the whole line is hidden, since the introductory words would otherwise end
    // in nothing.
    _vocabulario->setVisible(!resumen.isEmpty());
}

#include "moc_nuevo_paciente_notas_body.cpp"
