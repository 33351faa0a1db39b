/*
 * Builds the desktop picker for a note's template and framework and turns the user's choice into
 * one result. The constructor lays out what stays for the life of the dialog (frame, instructions
 * field, notices, Cancelar) and leaves empty slots; render() fills the slots from _state. A tap on
 * a template, framework, scope button or switch changes _state first and then calls render(), so
 * the widgets hold no choice of their own. The confirm and manage buttons hand a
 * PlantillaNotaPickerResult to the dialog service, and showPlantillaNotaPickerDesktop, which is
 * waiting on that service, unpacks it for its caller.
 */
#include "ui/widgets/templates/plantilla_nota_picker_desktop.h"

#include "core/service_locator.h"
#include "services/shell/desktop_dialog_service.h"
#include "text/text_limit.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/desktop_dialog_frame.h"
#include "ui/widgets/common/desktop_tag.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/responsive_box.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/templates/plantilla_siglas.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTextEdit>
#include <QVBoxLayout>

using models::PlantillaNotaPickerModo;

namespace {

namespace T = PlantillaNotaPickerTextos;

// Left and right column side by side from 664, one above the other below.
class DosColumnas final : public ResponsiveBox
{
public:
    // Both columns are made without a parent by the caller; setParent makes this box their owner
    // and gives them the coordinate system that arrange() places them in.
    DosColumnas(QWidget *left, QWidget *right) : _left(left), _right(right)
    {
        setObjectName(QStringLiteral("note-style-columnas"));
        left->setParent(this);
        right->setParent(this);
    }

protected:
    // Works out the height for a given width and moves the columns only when apply is set, so
    // measuring and placing share one calculation and cannot disagree. Side by side the height is
    // that of the taller column; stacked it is the sum plus the gap, so columns of 300 and 200
    // give 500 + kGap.
    int arrange(int width, bool apply) const override
    {
        const auto [leftWidth, rightWidth] = PlantillaNotaPickerDesktopDialog::columnas(width);
        // A right width of 0 is how columnas() says that two columns do not fit; both then get the
        // full width.
        if (rightWidth > 0) {
            const int lh = heightOf(_left, leftWidth);
            const int rh = heightOf(_right, rightWidth);
            if (apply) {
                place(_left, QRect(0, 0, leftWidth, lh));
                place(_right, QRect(leftWidth + PlantillaNotaPickerDesktopDialog::kGap, 0, rightWidth, rh));
            }
            return std::max(lh, rh);
        }
        const int lh = heightOf(_left, width);
        const int rh = heightOf(_right, width);
        if (apply) {
            place(_left, QRect(0, 0, width, lh));
            place(_right, QRect(0, lh + PlantillaNotaPickerDesktopDialog::kGap, width, rh));
        }
        return lh + PlantillaNotaPickerDesktopDialog::kGap + rh;
    }
    // The width left inside the dialog: the frame's 860 less the body padding of 24 on either
    // side. A change to either number in the constructor belongs here too.
    int preferredWidth() const override { return 812; }

private:
    QWidget *_left;
    QWidget *_right;
};

// The radio mark of a template card. It holds no state that changes: render() makes a new card,
// and with it a new ring, when the choice moves.
class Ring final : public QWidget
{
public:
    explicit Ring(bool selected) : _selected(selected) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Selection shows in the thickness of the stroke alone: 6 on a circle of 20 leaves a hole
        // of 8, while 2 leaves a thin ring with a hole of 16.
        const double border = _selected ? 6 : 2;
        painter.setPen(QPen(ThemeColor(_selected ? PaletteRole::primary : PaletteRole::borderStrong).resolve(), border));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the path, so the ellipse is pulled in by half the stroke; without
        // that the outer half would be cut off at the widget's edge.
        painter.drawEllipse(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2));
    }

private:
    bool _selected;
};

// One template as a tappable card: ring, tiles, name with an optional tag, and up to two lines of
// detail. It is told at construction whether it is selected and does not change that itself; the
// tap goes to onTap, which updates the state and has the cards built again.
class Opcion final : public TapSurface
{
public:
    Opcion(const models::PlantillaNotaPickerOpcion &opcion, bool selected, const QString &marca,
           std::function<void()> onTap)
        : TapSurface(TapSurface::WithoutAction::inert), _selected(selected)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(new Ring(selected), 0, Qt::AlignTop);
        // The tiles show the initials found for the template's name. When there are none, the
        // sections are numbered instead, at most four of them: 7 sections give 1 2 3 4, 3 give 1 2
        // 3, and 0 or a negative count gives no tiles.
        const QStringList siglas = models::plantillaSiglas(opcion.nombre);
        PlantillaSiglas *tiles = nullptr;
        if (!siglas.isEmpty()) {
            tiles = new PlantillaSiglas(siglas, false, 24);
        } else {
            QStringList numeros;
            for (int i = 1; i <= std::clamp(opcion.secciones, 0, 4); ++i)
                numeros.append(QString::number(i));
            if (!numeros.isEmpty())
                tiles = new PlantillaSiglas(numeros, true, 24);
        }
        // Without initials or sections there is no tile widget at all, so the texts move up to the
        // ring instead of leaving a gap.
        if (tiles) {
            tiles->setSelected(selected);
            row->addWidget(tiles, 0, Qt::AlignTop);
        }
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *nameRow = new QHBoxLayout;
        nameRow->setSpacing(8);
        auto *name = new TextLine(opcion.nombre, AppDesktopText::title(), PaletteRole::text);
        name->setObjectName(QStringLiteral("note-style-nombre"));
        nameRow->addWidget(name);
        if (!marca.isEmpty()) {
            auto *tag = new DesktopTag({.label = marca});
            tag->setObjectName(QStringLiteral("note-style-marca"));
            nameRow->addWidget(tag, 0, Qt::AlignVCenter);
        }
        // The stretch takes the spare width, which keeps the tag right beside the name rather than
        // at the far edge of the card.
        nameRow->addStretch(1);
        texts->addLayout(nameRow);
        if (!opcion.detalle.isEmpty()) {
            auto *detail = new TextLine(opcion.detalle, AppDesktopText::meta(), PaletteRole::textMuted);
            detail->setMaxLines(2);
            detail->setElide(true);
            texts->addWidget(detail);
        }
        row->addLayout(texts, 1);
        // The ring and the border show the selection by drawing only, so it is also reported to
        // assistive technology here.
        setAccessibleChecked(selected);
        setAction(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ThemeColor(_selected ? PaletteRole::primary : PaletteRole::border).resolve(), 1));
        painter.setBrush(_selected ? ThemeColor(PaletteRole::primarySoft).resolve() : QColor(Qt::transparent));
        // The half-pixel inset puts the 1-wide pen on the middle of the outermost pixels, so the
        // border stays sharp and inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }

private:
    bool _selected;
};

// A stadium-shaped framework or suggestion chip, 38 high (34 compact).
class Chip final : public TapSurface
{
public:
    Chip(const QString &label, bool selected, bool compact, std::function<void()> onTap)
        : TapSurface(TapSurface::WithoutAction::inert), _label(label), _selected(selected), _height(compact ? 34 : 38)
    {
        setAccessibleName(label);
        setAccessibleChecked(selected);
        setAction(std::move(onTap));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The text's width plus 32, which is 16 at either end since paintEvent() centres the label.
    // Both use the same text style; measuring with one and painting with another would put the
    // label off or clip it.
    QSize sizeHint() const override
    {
        return QSize(int(TextLine::advance(_label, AppDesktopText::label())) + 32, _height);
    }
    // With the minimum equal to the hint and a Fixed policy, a layout has no reason to squeeze a
    // chip below its label.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Half the height as the radius makes the ends full semicircles at either chip height.
        const double radius = box.height() / 2;
        if (_selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ThemeColor(PaletteRole::primary).resolve());
        } else {
            painter.setPen(QPen(ThemeColor(PaletteRole::borderStrong).resolve(), 1));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawRoundedRect(box, radius, radius);
        const AppTextStyle &style = AppDesktopText::label();
        const double textWidth = TextLine::advance(_label, style);
        TextLine::paintLine(painter, QPointF((width() - textWidth) / 2, (height() - style.lineHeight()) / 2), _label,
                            style, ThemeColor(_selected ? PaletteRole::onPrimary : PaletteRole::text).resolve());
    }

private:
    QString _label;
    bool _selected;
    int _height;
};

TextLine *seccion(const QString &text)
{
    auto *line = new TextLine(text, AppDesktopText::headingSm(), PaletteRole::text);
    line->setHeading(true);
    return line;
}

// A section heading with an optional text button at its right. An empty onAction leaves the button
// out, which is how render() drops the manage links during a regeneration; key becomes the
// button's object name.
QWidget *encabezado(const QString &title, const QString &action, std::function<void()> onAction, const char *key)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(seccion(title), 1);
    if (onAction) {
        auto *button = new AppButton({.label = action,
                                      .onPressed = std::move(onAction),
                                      .variant = AppButtonVariant::text,
                                      .size = AppButtonSize::small});
        button->setObjectName(QString::fromLatin1(key));
        row->addWidget(button);
    }
    return box;
}

// Ends the dialog with an answer. The value has to be a PlantillaNotaPickerResult wrapped in a
// QVariant, because showPlantillaNotaPickerDesktop treats any other type as no answer. Does
// nothing when no dialog service is registered.
void closeWith(const QVariant &value)
{
    if (core::locator().isRegistered<DesktopDialogService>())
        core::locator().get<DesktopDialogService>().pop(value);
}

// Ends the dialog without handing over a value; this is what Cancelar runs.
void dismiss()
{
    if (core::locator().isRegistered<DesktopDialogService>())
        core::locator().get<DesktopDialogService>().close();
}

} // namespace

// Splits the width into left and right, with {available, 0} standing for one column. The left
// starts at 380 and takes half of what exceeds the threshold; the right gets the rest after the
// gap. With the threshold at 664, a width of 812 gives 380 + 148 / 2 = 454 on the left and 358 -
// kGap on the right. An odd pixel goes to the right, as the division rounds down.
std::pair<int, int> PlantillaNotaPickerDesktopDialog::columnas(int available)
{
    if (available < kDosColumnasDesde)
        return {available, 0};
    const int left = 380 + (available - kDosColumnasDesde) / 2;
    return {left, available - left - kGap};
}

// Picks the sentence by mode and by whether the session number is known. Without a patient name it
// says "el paciente"; the sentences of a regeneration do not mention the patient.
QString PlantillaNotaPickerDesktopDialog::subtitulo(const models::PlantillaNotaPickerState &state)
{
    const auto &request = state.request();
    const QString p = state.nombre().value_or(QStringLiteral("el paciente"));
    const std::optional<int> n = request.numeroSesion;
    switch (request.modo) {
    case PlantillaNotaPickerModo::perfil:
        // The number is filled in before the name on purpose worth keeping: arg() replaces the
        // lowest marker left in the string, so a name inserted first that contained "%1" or "%2"
        // would be altered by the next call.
        return n ? QStringLiteral("Cómo organizar la nota de la sesión %1 con %2.").arg(*n).arg(p)
                 : QStringLiteral("Cómo organizar las notas con %1.").arg(p);
    case PlantillaNotaPickerModo::generar:
        return n ? QStringLiteral("Plantilla y marco que usará Halvora en la sesión %1 con %2.").arg(*n).arg(p)
                 : QStringLiteral("Plantilla y marco que usará Halvora en las notas con %1.").arg(p);
    case PlantillaNotaPickerModo::regenerar:
        return n ? QStringLiteral("Halvora vuelve a escribir la nota de la sesión %1 a partir de la transcripción.")
                       .arg(*n)
                 : QStringLiteral("Halvora vuelve a escribir la nota a partir de la transcripción.");
    }
    // Reached only by a value outside the three modes; the cases above all return.
    return {};
}

// Joins the parts that apply with a middle dot. For a template called "SOAP", generating gives
// "Plantilla SOAP · marco Integrativo · siempre con Ana"; regenerating gives just "SOAP ·
// Integrativo"; the profile mode leaves the scope out. With no template selected and no frameworks
// shown, the profile and regeneration modes give an empty string.
QString PlantillaNotaPickerDesktopDialog::resumen(const models::PlantillaNotaPickerState &state)
{
    const int selected = state.seleccionada();
    // A negative index means that no template is selected, so the list must not be read before
    // this check.
    const QString nombre = selected >= 0 ? state.opciones()[selected].nombre : QString();
    const bool marcos = state.muestraMarcos();
    QStringList parts;
    if (state.modo() == PlantillaNotaPickerModo::regenerar) {
        if (selected >= 0)
            parts.append(nombre);
        if (marcos)
            parts.append(T::marcoNombre(state));
        return parts.join(QStringLiteral(" · "));
    }
    if (selected >= 0)
        parts.append(QStringLiteral("Plantilla ") + nombre);
    if (marcos)
        parts.append(QStringLiteral("marco ") + T::marcoNombre(state));
    if (state.modo() == PlantillaNotaPickerModo::generar)
        parts.append(T::palabrasAlcance(state.siempre(), state.nombre()));
    return parts.join(QStringLiteral(" · "));
}

// Builds the lasting parts once. The request is moved into _state, so everything below reads it
// from there and not from the parameter.
PlantillaNotaPickerDesktopDialog::PlantillaNotaPickerDesktopDialog(models::PlantillaNotaPickerRequest request,
                                                                   QWidget *parent)
    : QWidget(parent), _state(std::move(request))
{
    setObjectName(QStringLiteral("note-style-picker-desktop"));
    const bool regenerar = _state.modo() == PlantillaNotaPickerModo::regenerar;
    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(18);
    _izquierda = new WidgetSlot(QStringLiteral("note-style-plantillas"));
    auto *right = new QWidget;
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(12);
    _derecha = new WidgetSlot(QStringLiteral("note-style-derecha"));
    rightColumn->addWidget(_derecha);
    if (regenerar) {
        // The instructions field stays while the choices around it are drawn again.
        auto *fixed = new QWidget;
        auto *fixedColumn = new QVBoxLayout(fixed);
        fixedColumn->setContentsMargins(0, 0, 0, 0);
        fixedColumn->setSpacing(12);
        fixedColumn->addWidget(seccion(QStringLiteral("Indicaciones para Halvora (opcional)")));
        DesktopTextField::Params params;
        params.hint = QStringLiteral("Ej.: más breve en Objetivo, detalla el plan…");
        params.minLines = 3;
        params.maxLines = 5;
        // Runs when the text changes, by which time the members it reads through this have been
        // set; they are assigned further down, after the callback is made. Typing updates the
        // state without render(), since nothing drawn there shows the instructions.
        params.onChanged = [this](const QString &text) {
            // A long paste keeps what fits, cut between whole characters, and says so.
            const ui::LimitedText kept = ui::limitWholeCharacters(text, PlantillaNotaPickerTextos::kMaxIndicaciones);
            // The early return leaves the state alone and counts on setPlainText() raising the
            // editor's change signal: the callback then comes round again with the shortened text,
            // which fits and is stored below. The cursor goes to the end because setPlainText()
            // resets it to the start.
            if (kept.cut) {
                if (auto *edit = qobject_cast<QTextEdit *>(_indicaciones->editor())) {
                    edit->setPlainText(kept.text);
                    edit->moveCursor(QTextCursor::End);
                }
                if (_indicacionesAviso)
                    _indicacionesAviso->show();
                return;
            }
            _state.setIndicaciones(text);
        };
        _indicaciones = new DesktopTextField(params);
        _indicaciones->setObjectName(QStringLiteral("note-style-indicaciones"));
        fixedColumn->addWidget(_indicaciones);
        _indicacionesAviso = new TextLine(ui::textCutNotice(PlantillaNotaPickerTextos::kMaxIndicaciones),
                                          AppDesktopText::meta(), PaletteRole::textMuted);
        _indicacionesAviso->setObjectName(QStringLiteral("note-style-indicaciones-aviso"));
        _indicacionesAviso->hide();
        fixedColumn->addWidget(_indicacionesAviso);
        QList<QWidget *> sugerencias;
        // The strings live in a temporary list that is gone after the loop, so each chip's handler
        // captures its text by value.
        for (const QString &text : {QStringLiteral("Más breve"), QStringLiteral("Más detalle en el plan"),
                                    QStringLiteral("Sin jerga técnica")}) {
            auto *chip = new Chip(text, false, true, [this, text] { sugerir(text); });
            chip->setObjectName(QStringLiteral("note-style-sugerencia"));
            sugerencias.append(chip);
        }
        fixedColumn->addWidget(new WrapRow({sugerencias, 8, 8}));
        rightColumn->addWidget(fixed);
        // The deep analysis row needs its own slot because it sits below the lasting instructions
        // field. The slot exists only in a regeneration, and render() tests the pointer for that.
        _derechaFija = new WidgetSlot(QStringLiteral("note-style-profundo"));
        rightColumn->addWidget(_derechaFija);
    }
    // Keeps the right column's contents at the top when the left column is the taller one.
    rightColumn->addStretch(1);
    bodyColumn->addWidget(new DosColumnas(_izquierda, right));
    // A regeneration carries its notice row in every case, as the fixed sentence is there even
    // when the request adds nothing. The other modes show a line only when the request brings a
    // notice, and in the warning colour.
    if (regenerar) {
        auto *aviso = new QWidget;
        aviso->setObjectName(QStringLiteral("note-style-aviso-regenerar"));
        auto *row = new QHBoxLayout(aviso);
        row->setContentsMargins(14, 12, 14, 12);
        row->addWidget(new IconGlyph(AppIcon(LucideIcons::info), 18.0, PaletteRole::textMuted), 0, Qt::AlignTop);
        row->addWidget(new TextLine(T::avisoRegenerar(_state.request().aviso), AppDesktopText::meta(),
                                    PaletteRole::textMuted),
                       1);
        aviso->setStyleSheet(QString());
        bodyColumn->addWidget(aviso);
    } else if (_state.request().aviso) {
        auto *aviso = new TextLine(*_state.request().aviso, AppDesktopText::meta(), PaletteRole::warning);
        aviso->setObjectName(QStringLiteral("note-style-aviso"));
        bodyColumn->addWidget(aviso);
    }

    _resumen = new WidgetSlot(QStringLiteral("note-style-resumen-slot"));
    auto *cancelar = new AppButton({.label = QStringLiteral("Cancelar"), .onPressed = dismiss,
                                    .variant = AppButtonVariant::secondary, .size = AppButtonSize::small});
    cancelar->setObjectName(QStringLiteral("note-style-cancelar"));
    // The confirm button is a slot, unlike Cancelar, because its label and its action depend on
    // the selected template.
    _usar = new WidgetSlot(QStringLiteral("note-style-use-slot"));

    DesktopDialogFrame::Params frame;
    frame.title = T::titulo(_state.modo());
    frame.subtitle = subtitulo(_state);
    frame.body = body;
    frame.actions = {cancelar, _usar};
    frame.footnote = _resumen;
    frame.width = 860;
    frame.bodyPadding = QMargins(24, 20, 24, 20);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopDialogFrame(frame));
    // Has to come last: it fills the slots made above and would otherwise work on pointers not yet
    // set.
    render();
}

// Reads the field itself rather than _state, and gives an empty string in the modes that have no
// field.
QString PlantillaNotaPickerDesktopDialog::indicaciones() const
{
    return _indicaciones ? _indicaciones->text() : QString();
}

// Adds a suggestion after what is already written instead of replacing it. "Más breve" followed by
// a tap on "Sin jerga técnica" gives "Más breve. Sin jerga técnica"; an empty or blank field takes
// the suggestion alone.
void PlantillaNotaPickerDesktopDialog::sugerir(const QString &sugerencia)
{
    if (!_indicaciones)
        return;
    const QString actual = _indicaciones->text().trimmed();
    const QString nuevo = actual.isEmpty() ? sugerencia : actual + QStringLiteral(". ") + sugerencia;
    if (auto *edit = qobject_cast<QTextEdit *>(_indicaciones->editor())) {
        edit->setPlainText(nuevo);
        edit->moveCursor(QTextCursor::End);
    }
    _state.setIndicaciones(nuevo);
}

// Builds the changeable parts anew from _state and puts them in their slots. The handlers made
// here call it as their last step, after changing the state, because it replaces the very widget
// that was tapped; code added after that call would run on behalf of a replaced widget.
void PlantillaNotaPickerDesktopDialog::render()
{
    const bool regenerar = _state.modo() == PlantillaNotaPickerModo::regenerar;
    auto *left = new QWidget;
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(8);
    // The manage link closes the picker with a result that asks for the template manager instead
    // of confirming a choice. A regeneration passes an empty function, so its heading has no link.
    leftColumn->addWidget(encabezado(QStringLiteral("Plantilla"), QStringLiteral("Gestionar plantillas"),
                                     regenerar ? std::function<void()>()
                                               : std::function<void()>([] {
                                                     closeWith(QVariant::fromValue(
                                                         models::PlantillaNotaPickerResult::gestionarLasPlantillas()));
                                                 }),
                                     "note-style-gestionar-plantillas"));
    const int selected = _state.seleccionada();
    const auto &opciones = _state.opciones();
    for (int i = 0; i < opciones.size(); ++i) {
        // The handler keeps the position and not a reference to the option, so the state resolves
        // it at the moment of the tap.
        auto *card = new Opcion(opciones[i], i == selected, _state.marcaDe(i), [this, i] {
            _state.elegir(i);
            render();
        });
        // An option with a key is named by it; one without gets its position, such as
        // "note-style-opcion-2" for the third.
        card->setObjectName(opciones[i].key.isEmpty() ? QStringLiteral("note-style-opcion-") + QString::number(i)
                                                      : opciones[i].key);
        leftColumn->addWidget(card);
    }
    _izquierda->setChild(left);

    auto *right = new QWidget;
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(12);
    if (_state.muestraMarcos()) {
        rightColumn->addWidget(encabezado(QStringLiteral("Marco terapéutico"), QStringLiteral("Gestionar"),
                                          regenerar ? std::function<void()>()
                                                    : std::function<void()>([] {
                                                          closeWith(QVariant::fromValue(
                                                              models::PlantillaNotaPickerResult::gestionarLosMarcos()));
                                                      }),
                                          "note-style-gestionar-marcos"));
        QList<QWidget *> chips;
        const auto &marcos = _state.marcos();
        for (int i = 0; i < marcos.size(); ++i) {
            const QString sufijo = _state.sufijoMarco(i);
            // The label is the framework's name, with the state's suffix after a middle dot when
            // there is one. Selection is asked of the state chip by chip rather than compared with
            // a single index.
            auto *chip = new Chip(sufijo.isEmpty() ? marcos[i].nombre : marcos[i].nombre + QStringLiteral(" · ") + sufijo,
                                  _state.marcoSeleccionado(i), false, [this, i] {
                                      _state.elegirMarco(i);
                                      render();
                                  });
            chip->setObjectName(QStringLiteral("note-style-marco-") + QString::number(i));
            chips.append(chip);
        }
        rightColumn->addWidget(new WrapRow({chips, 8, 8}));
    }
    if (!regenerar) {
        if (_state.muestraMarcos())
            rightColumn->addWidget(new TextLine(QStringLiteral("El marco define el vocabulario y la mirada con que se "
                                                               "redacta: la plantilla, las secciones."),
                                                AppDesktopText::meta(), PaletteRole::textMuted));
        rightColumn->addWidget(seccion(QStringLiteral("Aplicar")));
        // When the request asks for the scope, two buttons work as one switch: the one in force is
        // drawn as secondary, the other as plain text, and both are rebuilt after a tap. Otherwise
        // a sentence takes their place and says that the choice is kept for the next notes.
        if (_state.request().mostrarAlcance) {
            auto *segments = new QWidget;
            auto *row = new QHBoxLayout(segments);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            auto *solo = new AppButton({.label = T::alcanceSolo(),
                                        .onPressed = [this] {
                                            _state.setSiempre(false);
                                            render();
                                        },
                                        .variant = _state.siempre() ? AppButtonVariant::text : AppButtonVariant::secondary,
                                        .height = 40});
            solo->setObjectName(QStringLiteral("note-style-solo"));
            // The variant shows the choice only to the eye; the checked state carries the same
            // answer to assistive technology, and the two buttons get opposite values.
            solo->setAccessibleChecked(!_state.siempre());
            auto *siempre = new AppButton({.label = T::alcanceSiempre(_state.nombre()),
                                           .onPressed = [this] {
                                               _state.setSiempre(true);
                                               render();
                                           },
                                           .variant = _state.siempre() ? AppButtonVariant::secondary
                                                                       : AppButtonVariant::text,
                                           .height = 40});
            siempre->setObjectName(QStringLiteral("note-style-always"));
            siempre->setAccessibleChecked(_state.siempre());
            row->addWidget(solo, 1);
            row->addWidget(siempre, 1);
            rightColumn->addWidget(segments);
        } else {
            const auto nombre = _state.nombre();
            auto *line = new TextLine(nombre ? QStringLiteral("Se guarda para las próximas notas con ") + *nombre +
                                                   QStringLiteral(".")
                                             : QStringLiteral("Se guarda para las próximas notas de este paciente."),
                                      AppDesktopText::meta(), PaletteRole::textMuted);
            line->setObjectName(QStringLiteral("note-style-se-guarda"));
            rightColumn->addWidget(line);
        }
    }
    _derecha->setChild(right);

    // Skipped outside a regeneration, where the slot was never made. The switch starts from the
    // state's value, so a redraw caused by another choice keeps its position.
    if (_derechaFija) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->addWidget(new TextLine(QStringLiteral("Análisis profundo"), AppDesktopText::title(), PaletteRole::text));
        texts->addWidget(new TextLine(QStringLiteral("Revisa la sesión con más detalle. Tarda un poco más."),
                                      AppDesktopText::meta(), PaletteRole::textMuted));
        layout->addLayout(texts, 1);
        auto *toggle = new AppSwitch({.value = _state.profundo(),
                                      .onChanged = [this](bool on) {
                                          _state.setProfundo(on);
                                          render();
                                      },
                                      .label = QStringLiteral("Análisis profundo")});
        toggle->setObjectName(QStringLiteral("note-style-profundo-switch"));
        layout->addWidget(toggle, 0, Qt::AlignVCenter);
        static_cast<WidgetSlot *>(_derechaFija)->setChild(row);
    }

    auto *summary = new TextLine(resumen(_state), AppDesktopText::meta(), PaletteRole::textMuted);
    summary->setObjectName(QStringLiteral("note-style-resumen"));
    summary->setMaxLines(2);
    summary->setElide(true);
    _resumen->setChild(summary);

    // Only the profile mode names the template on the button, as in "Usar SOAP", and falls back to
    // "Usar plantilla" when none is selected.
    QString label;
    switch (_state.modo()) {
    case PlantillaNotaPickerModo::perfil:
        label = QStringLiteral("Usar ") + (selected >= 0 ? opciones[selected].nombre : QStringLiteral("plantilla"));
        break;
    case PlantillaNotaPickerModo::generar:
        label = QStringLiteral("Confirmar");
        break;
    case PlantillaNotaPickerModo::regenerar:
        label = QStringLiteral("Regenerar nota");
        break;
    }
    // With no template selected the function stays empty, so the button has nothing to run.
    // confirmar() is called at the tap and not here, which lets the result include instructions
    // typed since the last render().
    std::function<void()> confirm;
    if (selected >= 0)
        confirm = [this] { closeWith(QVariant::fromValue(_state.confirmar())); };
    auto *use = new AppButton({.label = label,
                               .onPressed = confirm,
                               .icon = regenerar ? AppIcon(LucideIcons::sparkles) : AppIcon(),
                               .size = AppButtonSize::small});
    use->setObjectName(QStringLiteral("note-style-use"));
    _usar->setChild(use);
}

// Shows the picker and waits for its answer. The result is empty when there is no dialog service,
// when the dialog ends without a value, or when the value is of another type. The request is taken
// by value, so it does not depend on the caller's copy while the task is suspended.
core::Task<std::optional<models::PlantillaNotaPickerResult>>
showPlantillaNotaPickerDesktop(models::PlantillaNotaPickerRequest request, DesktopDialogService *dialogs)
{
    if (!dialogs)
        co_return std::nullopt;
    auto *dialog = new PlantillaNotaPickerDesktopDialog(std::move(request));
    const std::optional<QVariant> answer = co_await dialogs->showDialog(dialog);
    if (!answer || !answer->canConvert<models::PlantillaNotaPickerResult>())
        co_return std::nullopt;
    co_return answer->value<models::PlantillaNotaPickerResult>();
}

#include "moc_plantilla_nota_picker_desktop.cpp"
