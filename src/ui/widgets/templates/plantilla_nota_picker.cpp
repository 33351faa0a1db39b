/*
 * Runs one dialog in three modes, in which a note's template is chosen together with, depending on
 * mode and state, its framework, its reach and extra instructions. The constructor builds the
 * lasting parts and empty slots; taps change the state object and then call render(), which
 * refills the slots from it. Typed instructions are only stored, without a render, and their field
 * lives outside the slots, so it outlasts every rebuild. The buttons end the dialog through the
 * dialog service, and the function that showed it turns the popped value back into a typed result.
 */
#include "ui/widgets/templates/plantilla_nota_picker.h"

#include "core/service_locator.h"
#include "services/shell/desktop_dialog_service.h"
#include "text/text_limit.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/select_chip.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/templates/marco_terapeutico_picker.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using models::PlantillaNotaPickerModo;

namespace PlantillaNotaPickerTextos {

QString titulo(PlantillaNotaPickerModo modo)
{
    // There is no default case, so a compiler can warn when a mode is added and not handled here.
    switch (modo) {
    case PlantillaNotaPickerModo::perfil:
        return QStringLiteral("Plantilla de la nota");
    case PlantillaNotaPickerModo::generar:
        return QStringLiteral("Cómo escribir la nota");
    case PlantillaNotaPickerModo::regenerar:
        return QStringLiteral("Regenerar nota");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString alcanceSolo()
{
    return QStringLiteral("Solo a esta sesión");
}

QString alcanceSiempre(const std::optional<QString> &nombre)
{
    return nombre ? QStringLiteral("Siempre con ") + *nombre : QStringLiteral("Siempre");
}

// The lower-case twin of the two chip labels, for the middle of the summary line. With the name
// Ana it gives "siempre con Ana", without a name just "siempre".
QString palabrasAlcance(bool siempre, const std::optional<QString> &nombre)
{
    if (!siempre)
        return QStringLiteral("solo esta sesión");
    return nombre ? QStringLiteral("siempre con ") + *nombre : QStringLiteral("siempre");
}

// Joins the fixed sentence and the request's own notice. The notice is trimmed first, so one made
// only of blanks adds nothing, not even the joining space.
QString avisoRegenerar(const std::optional<QString> &aviso)
{
    QString text = QStringLiteral("La versión actual, con tus ediciones, queda guardada. Puedes volver a ella desde "
                                  "el historial de la nota.");
    const QString extra = aviso.value_or(QString()).trimmed();
    if (!extra.isEmpty())
        text += QLatin1Char(' ') + extra;
    return text;
}

QString marcoNombre(const models::PlantillaNotaPickerState &state)
{
    const auto &marcos = state.request().marcos;
    // A request without a list of frameworks has no framework name to show.
    if (!marcos)
        return {};
    // An own framework wins over a standard one: once the state has a framework id, the other
    // value is passed as nullopt, so the label is never looked up with both.
    const std::optional<int> enfoque = state.marcoId() ? std::nullopt : state.enfoque();
    return models::etiquetaMarco(enfoque, state.marcoId(), *marcos);
}

} // namespace PlantillaNotaPickerTextos

namespace {

namespace T = PlantillaNotaPickerTextos;

// The selection dot of a row.
class Radio final : public QWidget
{
public:
    explicit Radio(bool selected) : _selected(selected) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The filled circle is 18 across: the fixed 20 less 1 on each side.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (_selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ThemeColor(PaletteRole::primary).resolve());
            painter.drawEllipse(box);
            painter.setBrush(ThemeColor(PaletteRole::onPrimary).resolve());
            painter.drawEllipse(box.center(), 4, 4);
        } else {
            painter.setPen(QPen(ThemeColor(PaletteRole::borderStrong).resolve(), 2));
            painter.setBrush(Qt::NoBrush);
            // The pen is 2 wide and centred on the edge, so the box shrinks by 1 more on each
            // side: 16 plus the pen makes 18, the same outer size as the filled circle.
            painter.drawEllipse(box.adjusted(1, 1, -1, -1));
        }
    }

private:
    bool _selected;
};

// One template row: the dot, the name with an optional mark beside it, and an optional detail
// line. Its selected look never changes after construction; a new choice brings new rows.
class Fila final : public TapSurface
{
public:
    Fila(const models::PlantillaNotaPickerOpcion &opcion, bool selected, const QString &marca,
         std::function<void()> onTap)
        : TapSurface(TapSurface::WithoutAction::inert), _selected(selected)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(new Radio(selected), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *nameRow = new QHBoxLayout;
        nameRow->setSpacing(8);
        auto *name = new TextLine(opcion.nombre, AppTextStyles::titleSm(), PaletteRole::text);
        name->setObjectName(QStringLiteral("note-style-nombre"));
        nameRow->addWidget(name);
        if (!marca.isEmpty()) {
            auto *pill = new StatusChip({.label = marca, .tone = StatusChipTone::primary});
            pill->setObjectName(QStringLiteral("note-style-marca"));
            nameRow->addWidget(pill, 0, Qt::AlignVCenter);
        }
        // Takes the spare width, so the mark stays right beside the name.
        nameRow->addStretch(1);
        texts->addLayout(nameRow);
        if (!opcion.detalle.isEmpty())
            texts->addWidget(new TextLine(opcion.detalle, AppTextStyles::meta(), PaletteRole::textMuted));
        row->addLayout(texts, 1);
        // The dot is only painted, so the selection has to be told separately for assistive tools.
        setAccessibleChecked(selected);
        setAction(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_selected)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), ThemeColor(PaletteRole::primarySoft).resolve());
    }

private:
    bool _selected;
};

// The card around the rows: rounded, bordered, with hairlines between rows.
class ListaCard final : public QWidget
{
public:
    ListaCard() { setObjectName(QStringLiteral("note-style-lista")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ThemeColor(PaletteRole::border).resolve(), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the centre of the 1-wide pen in the middle of the outermost
        // pixels, so the border is not cut off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

// Ends the dialog with `value` as its answer; without a registered dialog service nothing happens.
void closeWith(const QVariant &value)
{
    if (core::locator().isRegistered<DesktopDialogService>())
        core::locator().get<DesktopDialogService>().pop(value);
}

// Closes without a value, for the cross and the cancel button. It needs nothing from the dialog,
// so it is handed over as a plain function.
void dismiss()
{
    if (core::locator().isRegistered<DesktopDialogService>())
        core::locator().get<DesktopDialogService>().close();
}

TextLine *heading(const QString &text)
{
    auto *line = new TextLine(text, AppTextStyles::label(), PaletteRole::text);
    line->setHeading(true);
    return line;
}

} // namespace

// Each mode has one sentence with the session's number and one without. Session 3 with no name
// known reads "Cómo organizar la nota de la sesión 3 con el paciente." in the profile mode.
QString PlantillaNotaPickerDialog::subtitulo(const models::PlantillaNotaPickerState &state)
{
    const auto &request = state.request();
    const QString p = state.nombre().value_or(QStringLiteral("el paciente"));
    const std::optional<int> n = request.numeroSesion;
    switch (request.modo) {
    case PlantillaNotaPickerModo::perfil:
        // The name goes in last, so a percent sign and digit inside it are not taken for a
        // placeholder.
        return n ? QStringLiteral("Cómo organizar la nota de la sesión %1 con %2.").arg(*n).arg(p)
                 : QStringLiteral("Cómo organizar las notas con %1.").arg(p);
    case PlantillaNotaPickerModo::generar:
        return n ? QStringLiteral("Plantilla y marco para la sesión %1 con %2.").arg(*n).arg(p)
                 : QStringLiteral("Plantilla y marco para las notas con %1.").arg(p);
    case PlantillaNotaPickerModo::regenerar:
        return n ? QStringLiteral("Se vuelve a escribir la nota de la sesión %1 a partir de la transcripción.").arg(*n)
                 : QStringLiteral("Se vuelve a escribir la nota a partir de la transcripción.");
    }
    return {};
}

// The line that sums up the choice, for example "Plantilla Breve · marco Cognitivo · solo esta
// sesión" when generating. Regenerating leaves out the reach, and the profile mode gives an empty
// string, at which render() empties the slot.
QString PlantillaNotaPickerDialog::resumen(const models::PlantillaNotaPickerState &state)
{
    if (state.modo() == PlantillaNotaPickerModo::perfil)
        return {};
    QStringList parts;
    const int selected = state.seleccionada();
    // A negative index means that no template is selected; it must not be used to read the
    // options.
    if (selected >= 0)
        parts.append(QStringLiteral("Plantilla ") + state.opciones()[selected].nombre);
    if (state.request().marcos)
        parts.append(QStringLiteral("marco ") + T::marcoNombre(state));
    if (state.modo() == PlantillaNotaPickerModo::generar)
        parts.append(T::palabrasAlcance(state.siempre(), state.nombre()));
    return parts.join(QStringLiteral(" · "));
}

// Builds what lasts as long as the dialog. The request is moved into the state, so everything
// after that reads it from there. The slot for the deep analysis is created only when
// regenerating, which is why render() tests it, while it uses the other three slots untested.
PlantillaNotaPickerDialog::PlantillaNotaPickerDialog(models::PlantillaNotaPickerRequest request, QWidget *parent)
    : QWidget(parent), _state(std::move(request))
{
    setObjectName(QStringLiteral("note-style-picker"));
    const bool regenerar = _state.modo() == PlantillaNotaPickerModo::regenerar;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    auto *title = new TextLine(T::titulo(_state.modo()), AppTextStyles::title(), PaletteRole::text);
    title->setObjectName(QStringLiteral("note-style-titulo"));
    title->setHeading(true);
    header->addWidget(title, 1);
    auto *cerrar = new CircleIconButton({.icon = LucideIcons::x, .label = QStringLiteral("Cerrar"), .onTap = dismiss});
    cerrar->setObjectName(QStringLiteral("note-style-cerrar"));
    cerrar->setToolTip(QStringLiteral("Cerrar"));
    header->addWidget(cerrar);
    column->addLayout(header);
    auto *subtitle = new TextLine(subtitulo(_state), AppTextStyles::body(), PaletteRole::textMuted);
    subtitle->setObjectName(QStringLiteral("note-style-subtitulo"));
    column->addWidget(subtitle);
    // When regenerating, the notice is joined to the text about the saved version further down, so
    // it is not shown here as well.
    if (!regenerar && _state.request().aviso) {
        auto *aviso = new TextLine(*_state.request().aviso, AppTextStyles::meta(), PaletteRole::warning);
        aviso->setObjectName(QStringLiteral("note-style-aviso"));
        column->addWidget(aviso);
    }

    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(12);
    // This slot scrolls with the content. Those for the summary and the buttons are added to the
    // outer column, so they stay in view.
    _dinamico = new WidgetSlot(QStringLiteral("note-style-opciones"));
    contentColumn->addWidget(_dinamico);
    // Built here and not in render(): a field rebuilt on each tap would lose its cursor and focus
    // while the therapist changes templates.
    if (regenerar) {
        contentColumn->addWidget(heading(QStringLiteral("Indicaciones para la nota (opcional)")));
        AppTextArea::Params indicaciones;
        indicaciones.hint = QStringLiteral("Ej: más breve, en viñetas, destacar el tema laboral");
        indicaciones.minLines = 2;
        indicaciones.maxLines = 4;
        // Only stored; no other part of the dialog shows this text, so no render is needed.
        indicaciones.onChanged = [this](const QString &text) { _state.setIndicaciones(text); };
        // Gets the text before and after an edit and returns what the field is to hold; the text
        // before is not needed. The notice is created after the field, so its pointer is tested
        // before use.
        indicaciones.inputFormatters = {[this](const QString &, const QString &after) {
            // A long paste keeps what fits, cut between whole characters, and says so.
            const ui::LimitedText kept = ui::limitWholeCharacters(after, PlantillaNotaPickerTextos::kMaxIndicaciones);
            if (kept.cut && _indicacionesAviso)
                _indicacionesAviso->show();
            return kept.text;
        }};
        _indicaciones = new AppTextArea(indicaciones);
        _indicaciones->setObjectName(QStringLiteral("note-style-indicaciones"));
        contentColumn->addWidget(_indicaciones);
        _indicacionesAviso = new TextLine(ui::textCutNotice(PlantillaNotaPickerTextos::kMaxIndicaciones), AppTextStyles::meta(),
                                          PaletteRole::textMuted);
        _indicacionesAviso->setObjectName(QStringLiteral("note-style-indicaciones-aviso"));
        // Appears at the first cut and stays from then on, as nothing hides it again.
        _indicacionesAviso->hide();
        contentColumn->addWidget(_indicacionesAviso);
        _profundo = new WidgetSlot(QStringLiteral("note-style-profundo"));
        contentColumn->addWidget(_profundo);
        auto *aviso = new TextLine(T::avisoRegenerar(_state.request().aviso), AppTextStyles::meta(),
                                   PaletteRole::textMuted);
        aviso->setObjectName(QStringLiteral("note-style-aviso-regenerar"));
        contentColumn->addWidget(aviso);
    }
    contentColumn->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // Without their own backgrounds the viewport and the content let the dialog's painted surface
    // show through.
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the automatic background on for the widget it is
    // given.
    content->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    _resumen = new WidgetSlot(QStringLiteral("note-style-resumen-slot"));
    column->addWidget(_resumen);
    _botones = new WidgetSlot(QStringLiteral("note-style-botones"));
    column->addWidget(_botones);
    // Leaving for the templates' management pops a result of its own kind, without the current
    // choice. It is not offered when regenerating.
    if (!regenerar) {
        auto *gestionar = new AppButton({.label = QStringLiteral("Gestionar plantillas"),
                                         .onPressed =
                                             [] {
                                                 closeWith(QVariant::fromValue(
                                                     models::PlantillaNotaPickerResult::gestionarLasPlantillas()));
                                             },
                                         .icon = LucideIcons::settings2,
                                         .variant = AppButtonVariant::text,
                                         .fullWidth = true});
        gestionar->setObjectName(QStringLiteral("note-style-gestionar-plantillas"));
        column->addWidget(gestionar);
    }
    // Comes last because it fills the slots created above.
    render();
}

// Asks for the full height allowed, whatever the content: 88% of the window's height, so 880 in a
// window 1000 high, or 760 when the dialog is its own window. Longer content scrolls inside.
QSize PlantillaNotaPickerDialog::sizeHint() const
{
    const QWidget *top = window();
    const int maxHeight = top && top != this ? int(top->height() * 0.88) : 760;
    return QSize(420, maxHeight);
}

void PlantillaNotaPickerDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeColor(PaletteRole::surface).resolve());
    painter.drawRoundedRect(QRectF(rect()), 20, 20);
}

// Rebuilds everything that follows from the state: rows, framework chips, reach, switch, summary
// and buttons. The handlers change the state first and call this last, because the control that
// was tapped is among those replaced.
void PlantillaNotaPickerDialog::render()
{
    const bool regenerar = _state.modo() == PlantillaNotaPickerModo::regenerar;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (regenerar)
        column->addWidget(heading(QStringLiteral("Plantilla")));
    auto *lista = new ListaCard;
    auto *rows = new QVBoxLayout(lista);
    // Keeps the rows off the card's 1-wide border, which they would otherwise cover, as children
    // are painted over their parent.
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    const int selected = _state.seleccionada();
    const auto &opciones = _state.opciones();
    for (int i = 0; i < opciones.size(); ++i) {
        // A hairline goes before each row but the first, so three rows get two lines.
        if (i > 0) {
            auto *line = new QWidget;
            line->setFixedHeight(1);
            // A plain QWidget paints its palette's window colour only with this on.
            line->setAutoFillBackground(true);
            QPalette palette = line->palette();
            palette.setColor(QPalette::Window, ThemeColor(PaletteRole::border).resolve());
            line->setPalette(palette);
            rows->addWidget(line);
        }
        // The handler keeps the index only, so the options must keep their order until the tap.
        auto *fila = new Fila(opciones[i], i == selected, _state.marcaDe(i), [this, i] {
            _state.elegir(i);
            render();
        });
        // An option with a key of its own is findable by it; the others get a name from their
        // position.
        fila->setObjectName(opciones[i].key.isEmpty() ? QStringLiteral("note-style-opcion-") + QString::number(i)
                                                      : opciones[i].key);
        rows->addWidget(fila);
    }
    column->addWidget(lista);
    if (_state.muestraMarcos()) {
        auto *marcoHeader = new QHBoxLayout;
        marcoHeader->addWidget(heading(QStringLiteral("Marco terapéutico")), 1);
        auto *gestionar = new AppButton({.label = QStringLiteral("Gestionar"),
                                         .onPressed =
                                             [] {
                                                 // Ends the whole dialog, and what was chosen so far
                                                 // is not part of this result.
                                                 closeWith(QVariant::fromValue(
                                                     models::PlantillaNotaPickerResult::gestionarLosMarcos()));
                                             },
                                         .variant = AppButtonVariant::text,
                                         .size = AppButtonSize::small});
        gestionar->setObjectName(QStringLiteral("note-style-gestionar-marcos"));
        marcoHeader->addWidget(gestionar);
        column->addLayout(marcoHeader);
        QList<QWidget *> chips;
        const auto &marcos = _state.marcos();
        for (int i = 0; i < marcos.size(); ++i) {
            // A chip shows the name alone, or name and suffix joined: "A" with the suffix "B"
            // reads "A - B".
            const QString sufijo = _state.sufijoMarco(i);
            auto *chip = new SelectChip({.label = sufijo.isEmpty() ? marcos[i].nombre
                                                                   : marcos[i].nombre + QStringLiteral(" - ") + sufijo,
                                         .selected = _state.marcoSeleccionado(i),
                                         .onTap = [this, i] {
                                             _state.elegirMarco(i);
                                             render();
                                         }});
            chip->setObjectName(QStringLiteral("note-style-marco-") + QString::number(i));
            chips.append(chip);
        }
        column->addWidget(new WrapRow({chips, 8, 8}));
    }
    // When regenerating, the reach is not asked, whatever the state says; the summary leaves it
    // out too.
    if (!regenerar && _state.muestraAlcance()) {
        column->addWidget(heading(QStringLiteral("Aplicar")));
        auto *segments = new QHBoxLayout;
        segments->setSpacing(8);
        // This chip and the next show one yes-or-no value, so exactly one of them is selected, and
        // tapping the selected one changes nothing.
        auto *solo = new SelectChip({.label = T::alcanceSolo(), .selected = !_state.siempre(), .onTap = [this] {
                                         _state.setSiempre(false);
                                         render();
                                     }});
        solo->setObjectName(QStringLiteral("note-style-solo"));
        auto *siempre = new SelectChip({.label = T::alcanceSiempre(_state.nombre()),
                                        .selected = _state.siempre(),
                                        .onTap = [this] {
                                            _state.setSiempre(true);
                                            render();
                                        }});
        siempre->setObjectName(QStringLiteral("note-style-always"));
        segments->addWidget(solo, 1);
        segments->addWidget(siempre, 1);
        column->addLayout(segments);
    }
    _dinamico->setChild(box);

    // Present only when regenerating.
    if (_profundo) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->addWidget(new TextLine(QStringLiteral("Análisis profundo"), AppTextStyles::titleSm(), PaletteRole::text));
        texts->addWidget(new TextLine(QStringLiteral("Revisa la sesión con más detalle. Tarda un poco más."),
                                      AppTextStyles::meta(), PaletteRole::textMuted));
        layout->addLayout(texts, 1);
        auto *toggle = new AppSwitch({.value = _state.profundo(),
                                      .onChanged = [this](bool on) {
                                          _state.setProfundo(on);
                                          // The switch is itself rebuilt here, with the value just
                                          // stored.
                                          render();
                                      },
                                      .label = QStringLiteral("Análisis profundo")});
        toggle->setObjectName(QStringLiteral("note-style-profundo-switch"));
        layout->addWidget(toggle, 0, Qt::AlignVCenter);
        _profundo->setChild(row);
    }

    const QString summary = resumen(_state);
    // Holds in the profile mode, and when regenerating with neither a template selected nor
    // frameworks in the request. When generating, the words for the reach are there in any case.
    if (summary.isEmpty()) {
        _resumen->setChild(nullptr);
    } else {
        auto *line = new TextLine(summary, AppTextStyles::meta(), PaletteRole::textMuted);
        line->setObjectName(QStringLiteral("note-style-resumen"));
        _resumen->setChild(line);
    }

    // Stays empty while no template is selected, so there is no way to confirm without one. The
    // result is taken from the state at the press, so it includes instructions typed after this
    // render.
    std::function<void()> confirm;
    if (selected >= 0)
        confirm = [this] { closeWith(QVariant::fromValue(_state.confirmar())); };
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QString label;
    switch (_state.modo()) {
    case PlantillaNotaPickerModo::perfil:
        // Names the template to be used, as in "Usar Breve", or reads "Usar plantilla" while none
        // is selected.
        label = QStringLiteral("Usar ") + (selected >= 0 ? opciones[selected].nombre : QStringLiteral("plantilla"));
        break;
    case PlantillaNotaPickerModo::generar:
        label = QStringLiteral("Confirmar");
        break;
    case PlantillaNotaPickerModo::regenerar:
        label = QStringLiteral("Regenerar nota");
        break;
    }
    // Only this mode has a cancel button; it closes without a value, as the cross does.
    if (regenerar) {
        auto *cancelar = new AppButton({.label = QStringLiteral("Cancelar"), .onPressed = dismiss,
                                        .variant = AppButtonVariant::text});
        cancelar->setObjectName(QStringLiteral("note-style-cancelar"));
        row->addWidget(cancelar);
    }
    auto *use = new AppButton({.label = label, .onPressed = confirm, .fullWidth = true});
    use->setObjectName(QStringLiteral("note-style-use"));
    row->addWidget(use, 1);
    _botones->setChild(buttons);
}

// The request is taken by value, so it stays valid however late the task's body runs, and is then
// moved into the dialog.
core::Task<std::optional<models::PlantillaNotaPickerResult>>
showPlantillaNotaPicker(models::PlantillaNotaPickerRequest request)
{
    if (!core::locator().isRegistered<DesktopDialogService>())
        co_return std::nullopt;
    auto *dialog = new PlantillaNotaPickerDialog(std::move(request));
    const std::optional<QVariant> answer = co_await core::locator().get<DesktopDialogService>().showDialog(dialog);
    // No answer, or one that holds another type, counts as closing without a choice.
    if (!answer || !answer->canConvert<models::PlantillaNotaPickerResult>())
        co_return std::nullopt;
    co_return answer->value<models::PlantillaNotaPickerResult>();
}

#include "moc_plantilla_nota_picker.cpp"
