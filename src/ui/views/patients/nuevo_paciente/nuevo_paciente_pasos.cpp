/*
 * Builds the step widgets of the new-patient form, with two coroutines for picking the therapy
 * start month and sharing the intake link. The steps hold no form data of their own: callbacks and
 * text controllers carry input to the shared view model, and refresh() copies its current values
 * back into the widgets. A change made in the view model therefore shows once refresh() has run.
 * The view model has to exist when a step is constructed, because the constructors read it
 * directly. The steps for sessions and notes stay hidden until their data has arrived, and the
 * notes step also rebuilds its rows and chips when the option lists differ from those last shown.
 */
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_pasos.h"

#include "time/clinic_time.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_campos.h"
#include "ui/views/patients/nuevo_paciente/nuevo_paciente_viewmodel.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/month_year_picker.h"
#include "ui/widgets/common/segmented_tabs.h"
#include "ui/widgets/common/select_chip.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_controller.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/notes/nota_general_editor.h"
#include "ui/widgets/patients/share_intake_link.h"
#include "utils/therapist_country.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using nuevo_paciente::Campo;
using nuevo_paciente::CampoTexto;
using nuevo_paciente::Contador;
using nuevo_paciente::etiquetaConAccion;
using nuevo_paciente::Selector;

// ---- Shared operations

core::Task<> elegirMesEnTerapia(QWidget *context, NuevoPacienteViewModel *viewModel)
{
    Q_UNUSED(context);
    // The coroutine is suspended while the picker is open, and the view model can be destroyed in
    // that time. The QPointer then turns null, which the raw parameter would not.
    QPointer<NuevoPacienteViewModel> vm(viewModel);
    if (!vm)
        co_return;
    const QDate today = ClinicTime::now().date();
    // Without a chosen month the picker starts at the first day of the current one: on 17 May 2024
    // that is 1 May 2024. The selectable range runs from January 1950 to today, so a future start
    // cannot be asked for.
    const QDate initial = vm->enTerapiaDesde().value_or(QDate(today.year(), today.month(), 1));
    const QDate first(1950, 1, 1);
    const QString help = QStringLiteral("¿Desde cuándo lo atiendes?");
    const std::optional<QDate> picked = co_await pickMonthYear(initial, first, today, help);
    // Two separate outcomes end here without a change: the view model went away during the wait,
    // or the picker returned no date.
    if (!vm || !picked)
        co_return;
    vm->setEnTerapiaDesde(*picked);
}

namespace {

// Both parameters are taken by value, so they live in the coroutine's own frame and do not depend
// on the lambda that started it. The widget may be gone by the time the view model calls back,
// hence the check before the sheet is opened.
core::Task<> abrirLinkAdmision(QPointer<QWidget> context, QList<models::FormularioAdmision> formularios)
{
    if (!context)
        co_return;
    // An empty std::function: no callback is supplied for this argument.
    std::function<void(const QString &)> sinAviso;
    co_await shareOrCopyIntakeLink(context, formularios, ShareIntakeLinkAction::share, sinAviso);
}

} // namespace

core::Task<> compartirLinkAdmision(QWidget *context, NuevoPacienteViewModel *viewModel)
{
    QPointer<NuevoPacienteViewModel> vm(viewModel);
    if (!vm)
        co_return;
    QPointer<QWidget> where(context);
    // Captures the guarded pointer instead of the raw one, since the view model decides when, if
    // at all, this is called. The lambda is no coroutine itself; it only hands back the task of
    // abrirLinkAdmision, so its capture need not outlive the call.
    NuevoPacienteViewModel::AlElegir alElegir = [where](QList<models::FormularioAdmision> formularios) {
        return abrirLinkAdmision(where, std::move(formularios));
    };
    // Awaited, not spawned, so that alElegir, a local of this coroutine, stays alive until the
    // view model's operation has finished.
    co_await vm->compartirLinkAdmision(alElegir);
}

namespace {

// Gives the widget a margin-free vertical layout. The widget must not have a layout yet, as Qt
// refuses to install a second one.
QVBoxLayout *columnOf(QWidget *widget, int spacing)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// A card of the steps: the children in a column on the surface colour.
AppCard *seccion(QList<QWidget *> children, int spacing = 14)
{
    // Adding the children to the layout makes them children of body, so callers can pass freshly
    // created widgets without a parent.
    auto *body = new QWidget;
    QVBoxLayout *column = columnOf(body, spacing);
    for (QWidget *child : children)
        column->addWidget(child);
    AppCard::Params params;
    params.child = body;
    return new AppCard(params);
}

// Two cases only: Argentina gives +54 and any other value gives +598. pistaDe splits in the same
// way, so a new country needs a branch in both.
QString prefijoDe(utils::TherapistCountry pais)
{
    return pais == utils::TherapistCountry::ar ? QStringLiteral("+54") : QStringLiteral("+598");
}

// An example number without the country prefix, because prefijoDe supplies that separately.
QString pistaDe(utils::TherapistCountry pais)
{
    return pais == utils::TherapistCountry::ar ? QStringLiteral("11 2345 6789") : QStringLiteral("99 123 456");
}

} // namespace

// ---- PasoDatos

PasoDatos::PasoDatos(NuevoPacienteViewModel *viewModel, QWidget *parent) : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("nuevo-paciente-paso-datos"));
    QVBoxLayout *column = columnOf(this, 16);

    // The preview of the name.
    auto *preview = new QWidget;
    auto *previewRow = new QHBoxLayout(preview);
    previewRow->setContentsMargins(0, 0, 0, 0);
    previewRow->setSpacing(12);
    // The question mark is only a starting value; the refresh() at the end of the constructor
    // replaces it with the view model's initials.
    _avatar = new AppAvatar({QStringLiteral("?"), {}, 48});
    previewRow->addWidget(_avatar);
    auto *names = new QWidget;
    QVBoxLayout *namesColumn = columnOf(names, 2);
    _nombre = new TextLine(QString(), AppTextStyles::title(), PaletteRole::text);
    _nombre->setObjectName(QStringLiteral("nuevo-paciente-vista-previa"));
    _nombre->setMaxLines(1);
    _nombre->setElide(true);
    namesColumn->addWidget(_nombre);
    namesColumn->addWidget(
        new TextLine(QStringLiteral("Así se verá en tu agenda y en sus notas"), AppTextStyles::meta(), PaletteRole::textMuted));
    previewRow->addWidget(names, 1);
    column->addWidget(seccion({preview}));

    // Contact.
    auto *nombre = new CampoTexto(QStringLiteral("nuevo-paciente-nombre"), _vm->nombreController(), QString());
    auto *apellido = new CampoTexto(QStringLiteral("nuevo-paciente-apellido"), _vm->apellidoController(), QString());
    auto *names2 = new QWidget;
    auto *namesRow = new QHBoxLayout(names2);
    namesRow->setContentsMargins(0, 0, 0, 0);
    namesRow->setSpacing(12);
    namesRow->addWidget(new Campo(QStringLiteral("Nombre"), true, nombre), 1);
    namesRow->addWidget(new Campo(QStringLiteral("Apellido"), true, apellido), 1);
    _telefono = new CampoTexto(QStringLiteral("nuevo-paciente-telefono"), _vm->telefonoController(), QString());
    // A character class of digits, space, plus and hyphen. The hyphen is escaped so that it stands
    // for itself and not for a range.
    _telefono->setAllowed(QStringLiteral("[0-9 +\\-]"));
    // The hint only influences which on-screen keyboard is offered. It does not filter what is
    // typed or pasted, which is why the allowed characters are set as well.
    _telefono->field()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto *email = new CampoTexto(QStringLiteral("nuevo-paciente-email"), _vm->emailController(),
                                 QStringLiteral("nombre@correo.com"));
    email->field()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // Enter walks through the fields: first name, surname, phone, email. setFocus has an overload
    // that takes a focus reason, so qOverload<> is needed to pick the one without arguments that
    // matches returnPressed.
    QObject::connect(nombre->field(), &QLineEdit::returnPressed, apellido->field(), qOverload<>(&QWidget::setFocus));
    QObject::connect(apellido->field(), &QLineEdit::returnPressed, _telefono->field(), qOverload<>(&QWidget::setFocus));
    QObject::connect(_telefono->field(), &QLineEdit::returnPressed, email->field(), qOverload<>(&QWidget::setFocus));
    column->addWidget(seccion({names2,
                               new Campo(QStringLiteral("Teléfono"), false, _telefono,
                                         QStringLiteral("Para recordatorios por WhatsApp y el chat")),
                               new Campo(QStringLiteral("Email"), false, email)}));

    // The therapy so far.
    auto *title = new TextLine(QStringLiteral("Su historia contigo"), AppTextStyles::titleSm(), PaletteRole::text);
    title->setHeading(true);
    auto *caption = new TextLine(QStringLiteral("Así la línea de tiempo y el número de sesión arrancan donde corresponde."),
                                 AppTextStyles::meta(), PaletteRole::textMuted);
    // The handler cannot wait for the picker, so it spawns the coroutine and returns. The chosen
    // month goes to the view model and reaches this selector through refresh().
    _desde = new Selector([this] { core::spawn(elegirMesEnTerapia(this, _vm), "PasoDatos.elegirMes"); });
    _desde->setObjectName(QStringLiteral("nuevo-paciente-desde"));
    // The buttons change only the view model's count; the number displayed is set in refresh(), so
    // the two cannot drift apart by counting separately.
    _sesiones = new Contador([this] { _vm->restarSesion(); }, [this] { _vm->sumarSesion(); });
    auto *history = new QWidget;
    auto *historyRow = new QHBoxLayout(history);
    historyRow->setContentsMargins(0, 0, 0, 0);
    historyRow->setSpacing(12);
    historyRow->addWidget(new Campo(QStringLiteral("En terapia desde"), false, _desde), 1);
    historyRow->addWidget(new Campo(QStringLiteral("Sesiones hechas"), false, _sesiones), 1);
    column->addWidget(seccion({title, caption, history}));

    // The intake link.
    auto *linkBody = new QWidget;
    auto *linkRow = new QHBoxLayout(linkBody);
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->setSpacing(12);
    linkRow->addWidget(new IconGlyph(AppIcon(LucideIcons::link), 20, ThemeColor(PaletteRole::primary)));
    // The sentence is split into pieces so that the link's name can have its own style. The spaces
    // between words sit at the ends of the outer pieces and must stay there, or the words would
    // run together.
    auto *linkText = new TextLine(QStringLiteral("¿Es un paciente nuevo? Envíale tu "), AppTextStyles::body(), PaletteRole::text);
    linkText->setRuns({{QStringLiteral("link de admisión"), AppTextStyles::sans(700, 15, 22), PaletteRole::text},
                       {QStringLiteral(" y que complete sus datos."), AppTextStyles::body(), PaletteRole::text}});
    linkRow->addWidget(linkText, 1);
    linkRow->addWidget(new IconGlyph(AppIcon(LucideIcons::chevronRight), 18, ThemeColor(PaletteRole::textMuted)));
    AppCard::Params linkCard;
    linkCard.child = linkBody;
    linkCard.onTap = [this] { core::spawn(compartirLinkAdmision(this, _vm), "PasoDatos.linkAdmision"); };
    auto *card = new AppCard(linkCard);
    card->setObjectName(QStringLiteral("nuevo-paciente-link-admision"));
    card->setAccessibleName(QStringLiteral("Enviar link de admisión"));
    column->addWidget(card);
    // Must come last: refresh() uses the avatar, name, phone, selector and counter created above.
    refresh();
}

// Updates only what is derived from the view model. The text fields are not rewritten here, as
// they were bound to its controllers on construction.
void PasoDatos::refresh()
{
    if (!_vm)
        return;
    _avatar->setParams({_vm->iniciales(), {}, 48});
    _nombre->setText(_vm->nombreCompleto());
    // Prefix and hint are set again on each refresh, so they follow a country that changes after
    // the step was built.
    _telefono->setPrefix(prefijoDe(_vm->pais()));
    _telefono->setHint(pistaDe(_vm->pais()));
    // The flag is true while no start month is set; the label is passed in both cases.
    _desde->set(_vm->enTerapiaDesdeLabel(), !_vm->enTerapiaDesde().has_value());
    _sesiones->setValue(_vm->sesionesPrevias());
}

// ---- PasoSesiones

PasoSesiones::PasoSesiones(NuevoPacienteViewModel *viewModel, QWidget *parent) : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("nuevo-paciente-paso-sesiones"));
    // An inner widget holds the whole content so that refresh() can hide it in one go while the
    // step itself keeps its place in the wizard.
    _contenido = new QWidget;
    columnOf(this, 0)->addWidget(_contenido);
    QVBoxLayout *column = columnOf(_contenido, 16);
    auto *precio = new CampoTexto(QStringLiteral("nuevo-paciente-precio"), _vm->precioController(), QStringLiteral("0"));
    precio->setPrefix(QStringLiteral("$"));
    precio->setAllowed(QStringLiteral("[0-9.,]"));
    precio->field()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    // A plain QWidget does not paint its palette's Window colour by itself. Without this the
    // one-pixel line would not show.
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, AppPalette::current().border);
    divider->setPalette(dividerPalette);
    // The position of a label is the value stored: 0 for Presencial, 1 for Online. refresh() reads
    // modalidad() back as an index, so reordering the labels would change the meaning of the
    // stored value.
    _modalidad = new SegmentedTabs({{QStringLiteral("Presencial"), QStringLiteral("Online")},
                                    0,
                                    [this](int index) { _vm->setModalidad(index); },
                                    {QStringLiteral("nuevo-paciente-presencial"), QStringLiteral("nuevo-paciente-online")}});
    column->addWidget(seccion({new Campo(QStringLiteral("Precio por sesión"), false, precio,
                                         QStringLiteral("Si tiene un arancel diferencial, ponlo acá")),
                               divider, new TextLine(QStringLiteral("Modalidad habitual"), AppTextStyles::label(), PaletteRole::text),
                               _modalidad}));

    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QWidget;
    QVBoxLayout *textsColumn = columnOf(texts, 2);
    textsColumn->addWidget(new TextLine(QStringLiteral("Recordatorio por WhatsApp"), AppTextStyles::title(), PaletteRole::text));
    _recordatorioLinea = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    textsColumn->addWidget(_recordatorioLinea);
    rowLayout->addWidget(texts, 1);
    // The initial true is a placeholder; refresh() sets the view model's value before the
    // constructor returns.
    _recordatorio = new AppSwitch({true, [this](bool value) { _vm->setRecordatorio(value); },
                                   QStringLiteral("Recordatorio por WhatsApp")});
    _recordatorio->setObjectName(QStringLiteral("nuevo-paciente-recordatorio"));
    rowLayout->addWidget(_recordatorio);
    column->addWidget(seccion({row}));
    refresh();
}

void PasoSesiones::refresh()
{
    if (!_vm)
        return;
    // Until the habitual values arrive nothing here is the therapist's; the
    // failure shows at the top of the wizard.
    _contenido->setVisible(_vm->habitualesRecibidos());
    _modalidad->setSelectedIndex(_vm->modalidad());
    // With 24 hours in the view model the line reads "Le llega un mensaje 24 h antes de cada
    // sesión".
    _recordatorioLinea->setText(QStringLiteral("Le llega un mensaje ") + QString::number(_vm->horasRecordatorio())
                                + QStringLiteral(" h antes de cada sesión"));
    _recordatorio->setValue(_vm->recordatorio());
}

// ---- PasoNotas

// One template row: name, "TU HABITUAL", the sections, the radio mark.
class PasoNotas::FilaPlantilla final : public TapSurface
{
public:
    // The row is created inert, without an action; rebuildOptions() adds one afterwards. The last
    // flag drops the separator under the final row of the card.
    FilaPlantilla(const OpcionPlantilla &option, bool last, QWidget *parent = nullptr)
        : TapSurface(WithoutAction::inert, parent), _last(last)
    {
        setAccessibleRole(QAccessible::Button);
        setAccessibleName(option.nombre);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        auto *texts = new QWidget;
        auto *column = new QVBoxLayout(texts);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto *title = new TextLine(option.nombre, AppTextStyles::title(), PaletteRole::text);
        if (option.habitual)
            title->setRuns({{QStringLiteral("  TU HABITUAL"), AppTextStyles::tag(), PaletteRole::textMuted}});
        column->addWidget(title);
        if (!option.resumen.isEmpty())
            column->addWidget(new TextLine(option.resumen, AppTextStyles::caption(), PaletteRole::textMuted));
        row->addWidget(texts, 1);
        _mark = new QWidget;
        _mark->setFixedSize(22, 22);
        row->addWidget(_mark);
        // The mark is a plain QWidget without a paint method of its own. The row filters its
        // events and draws the ring in eventFilter().
        _mark->installEventFilter(this);
    }

    // Records the choice, reports it to assistive technology and repaints both widgets, as the
    // row's background and the mark's ring each depend on it.
    void setSelected(bool selected)
    {
        _selected = selected;
        setAccessibleChecked(selected);
        update();
        _mark->update();
    }
    bool selected() const { return _selected; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _mark && event->type() == QEvent::Paint) {
            const AppPalette &palette = AppPalette::current();
            QPainter painter(_mark);
            painter.setRenderHint(QPainter::Antialiasing);
            // The pen is centred on the ellipse, so the rectangle shrinks by half its width to
            // keep the ring inside the mark. Selected: a 6-pixel pen on a 16-pixel circle fills
            // the 22-pixel mark and leaves a 10-pixel hole. Unselected: a 1.5-pixel pen on a
            // 20.5-pixel circle has the same outer edge.
            const double width = _selected ? 6 : 1.5;
            painter.setPen(QPen(_selected ? palette.primary : palette.borderStrong, width));
            painter.drawEllipse(QRectF(_mark->rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2));
            // The paint event is fully handled here and does not go on to the mark; other events
            // take the base class's path.
            return true;
        }
        return TapSurface::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        // The order matters: the selection tint lies at the bottom, the state layer over it, and
        // the separator last so that neither covers it.
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        if (_selected)
            painter.fillRect(rect(), palette.primarySoft);
        QPainterPath shape;
        shape.addRect(QRectF(rect()));
        paintStateLayer(painter, shape, palette.text);
        if (!_last)
            painter.fillRect(QRect(0, height() - 1, width(), 1), palette.border);
    }

private:
    QWidget *_mark;
    bool _last;
    bool _selected = false;
};

PasoNotas::PasoNotas(NuevoPacienteViewModel *viewModel, QWidget *parent) : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("nuevo-paciente-paso-notas"));
    _contenido = new QWidget;
    columnOf(this, 0)->addWidget(_contenido);
    QVBoxLayout *column = columnOf(_contenido, 12);
    column->addWidget(etiquetaConAccion(QStringLiteral("Plantilla de nota"),
                                          [this] { core::spawn(_vm->gestionarPlantillas(), "PasoNotas.plantillas"); },
                                          QStringLiteral("nuevo-paciente-gestionar-plantillas")));
    // Starts as an empty column; rebuildOptions() fills it and the frameworks' holder below once
    // refresh() finds lists to show.
    _plantillasBox = new QWidget;
    columnOf(_plantillasBox, 0);
    AppCard::Params card;
    card.child = _plantillasBox;
    // No padding, so that the tint and separators of the rows reach the card's edges. The rows
    // bring their own inner margins.
    card.padding = QMargins(0, 0, 0, 0);
    column->addWidget(new AppCard(card));
    column->addSpacing(8);
    column->addWidget(etiquetaConAccion(QStringLiteral("Marco terapéutico"),
                                          [this] { core::spawn(_vm->gestionarMarcos(), "PasoNotas.marcos"); },
                                          QStringLiteral("nuevo-paciente-gestionar-marcos")));
    _marcosHolder = new QWidget;
    columnOf(_marcosHolder, 0);
    column->addWidget(_marcosHolder);
    _vocabulario = new TextLine(QString(), AppTextStyles::caption(), PaletteRole::textMuted);
    _vocabulario->setObjectName(QStringLiteral("nuevo-paciente-vocabulario"));
    column->addWidget(_vocabulario);
    auto *summary = new QWidget;
    auto *summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(0, 0, 0, 0);
    summaryRow->setSpacing(10);
    summaryRow->addWidget(new IconGlyph(AppIcon(LucideIcons::sparkles), 18, ThemeColor(PaletteRole::ai)));
    _resumen = new TextLine(QString(), AppTextStyles::body(), PaletteRole::text);
    _resumen->setObjectName(QStringLiteral("nuevo-paciente-resumen-notas"));
    summaryRow->addWidget(_resumen, 1);
    AppCard::Params summaryCard;
    summaryCard.child = summary;
    summaryCard.backgroundColor = ThemeColor(PaletteRole::aiSoft);
    summaryCard.borderColor = ThemeColor(PaletteRole::aiSoft);
    column->addWidget(new AppCard(summaryCard));
    refresh();
}

// Replaces the template rows and framework chips with new ones from the view model's lists. The
// new widgets carry no selection, so refresh() has to apply it afterwards, as it does right after
// this call.
void PasoNotas::rebuildOptions()
{
    QLayout *plantillas = _plantillasBox->layout();
    for (FilaPlantilla *fila : _filas)
        delete fila;
    // Deleting a row also takes it out of the layout, but the list would keep dangling pointers,
    // which refresh() would then use.
    _filas.clear();
    const QList<OpcionPlantilla> &options = _vm->plantillas();
    for (int i = 0; i < options.size(); ++i) {
        auto *fila = new FilaPlantilla(options[i], i == options.size() - 1, _plantillasBox);
        fila->setObjectName(QStringLiteral("nuevo-paciente-plantilla-%1").arg(i));
        // The row remembers its position, not the option. That holds because a changed list leads
        // to a rebuild, and refresh() compares the same positions with the selected index.
        fila->setAction([this, i] { _vm->elegirPlantilla(i); });
        plantillas->addWidget(fila);
        _filas.append(fila);
    }
    delete _marcosRow;
    // Emptied together with the old row, so that refresh() does not reach chips that belonged to
    // it.
    _chips.clear();
    QList<QWidget *> chips;
    const QList<OpcionMarco> &marcos = _vm->marcos();
    for (int i = 0; i < marcos.size(); ++i) {
        auto *chip = new SelectChip({marcos[i].nombre, false, [this, i] { _vm->elegirMarco(i); }});
        chip->setObjectName(QStringLiteral("nuevo-paciente-marco-%1").arg(i));
        // Each chip goes into two lists: _chips keeps it for later selection changes, while the
        // local list has the QWidget pointers that the row is built from.
        _chips.append(chip);
        chips.append(chip);
    }
    _marcosRow = new WrapRow({chips, 8, 8});
    _marcosHolder->layout()->addWidget(_marcosRow);
}

void PasoNotas::refresh()
{
    if (!_vm)
        return;
    // Until the templates and frameworks arrive no stand-in list shows; the
    // failure shows at the top of the wizard.
    _contenido->setVisible(_vm->opcionesRecibidas());
    // Rebuilt only when the lists were reloaded.
    if (!_built || _shownPlantillas != _vm->plantillas() || _shownMarcos != _vm->marcos()) {
        // The flag covers the first pass: two empty lists would equal the still empty copies, and
        // nothing would be built. After that the lists are compared by value, so choosing another
        // option from unchanged lists only moves the selection in the loops below and keeps the
        // widgets.
        _built = true;
        _shownPlantillas = _vm->plantillas();
        _shownMarcos = _vm->marcos();
        rebuildOptions();
    }
    // At most one row matches the index. An index outside the list leaves them all unselected.
    for (int i = 0; i < _filas.size(); ++i)
        _filas[i]->setSelected(i == _vm->indicePlantilla());
    for (int i = 0; i < _chips.size(); ++i)
        _chips[i]->setSelected(i == _vm->indiceMarco());
    const QString resumen = _vm->marco().resumen;
    _vocabulario->setText(QStringLiteral("El vocabulario con el que se redactan las notas: ") + resumen);
    // Hidden when the framework has no summary, as the introductory words would otherwise end in a
    // colon with nothing after it.
    _vocabulario->setVisible(!resumen.isEmpty());
    _resumen->setText(_vm->resumenNotas());
}

// ---- PasoNotaGeneral

PasoNotaGeneral::PasoNotaGeneral(NuevoPacienteViewModel *viewModel, QWidget *parent) : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("nuevo-paciente-paso-nota-general"));
    columnOf(this, 0);
    _editor = new NotaGeneralEditor(_vm->editing(), _vm->nombre());
    // Remembers which name the editor was built with; refresh() compares against it to decide
    // whether a new editor is needed.
    _nombre = _vm->nombre();
    layout()->addWidget(_editor);
}

void PasoNotaGeneral::refresh()
{
    if (!_vm)
        return;
    // The editor's texts name the patient: made again for a new first name,
    // only while the step shows (the document itself is the view model's).
    if (_vm->nombre() != _nombre && isVisibleTo(parentWidget())) {
        // Updated only together with the editor. If the name changes from Ana to Eva while the
        // step is hidden, the old value stays here, and the first refresh() with the step showing
        // still sees the difference and rebuilds.
        _nombre = _vm->nombre();
        // The old editor goes first, which also removes it from the layout, so there is one editor
        // in the step at a time.
        delete _editor;
        _editor = new NotaGeneralEditor(_vm->editing(), _nombre);
        layout()->addWidget(_editor);
    }
    // Runs for a kept editor as well as a new one, and also while the step is hidden.
    _editor->refresh();
}
