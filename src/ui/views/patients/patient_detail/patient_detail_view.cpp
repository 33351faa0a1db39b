/*
 * Shows one patient's record: it builds the narrow-window screen here and hands the wide one to
 * PatientDetailDesktop, with a LayoutHost holding a builder for each. The view owns the model and
 * the text controllers, and passes the same controllers to either layout. Typing flows from a
 * controller into the model; the model's change signal flows back through syncContactFields and
 * then refreshCompact. buildCompact makes the lasting frame, and refreshCompact fills its slots
 * under keys computed from what they show. The first show starts the load, and the destructor
 * detaches the model from the fields before they go.
 */
#include "ui/views/patients/patient_detail/patient_detail_view.h"

#include "models/templates/marco_terapeutico_picker_state.h"
#include "models/templates/plantilla_nota_picker_request.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/patients/patient_detail/patient_detail_desktop.h"
#include "ui/views/patients/patient_detail/patient_detail_viewmodel.h"
#include "ui/widgets/common/part_failure.h"
#include "ui/views/patients/patient_detail/timeline_plan.h"
#include "ui/views/agenda/turno_manual/sesiones_fijas_panel.h"
#include "ui/widgets/common/ai_block.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/collapsing_title_bar.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/phone_input.h"
#include "ui/widgets/common/segmented_tabs.h"
#include "ui/widgets/common/source_chip.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_controller.h"
#include "ui/widgets/common/text_field_binding.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/patients/hito_list.h"
#include "ui/widgets/patients/timeline_entry.h"
#include "ui/widgets/shell/app_bottom_nav.h"
#include "ui/widgets/templates/marco_terapeutico_picker.h"
#include "ui/widgets/templates/plantilla_nota_picker.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

using models::TimelineItem;
using namespace date_labels;
using models::TimelineItemKind;

namespace {

// Stacks the children top to bottom. Null entries are skipped, so a caller can list an optional
// part in its place, as the timeline card does with its milestones, and no gap is left for it. The
// layout gives the children to the box, which deletes them with itself.
QWidget *column(QList<QWidget *> children, int spacing, QMargins margins = {})
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        if (child)
            layout->addWidget(child);
    return box;
}

// Sets the children side by side, skipping nulls as column does. With stretchEnd a stretch after
// the last child takes the spare width and keeps the children together at the left; without it the
// children share the whole width, which the picker rows need for their chevron.
QWidget *row(QList<QWidget *> children, int spacing, bool stretchEnd = true)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        if (child)
            layout->addWidget(child);
    if (stretchEnd)
        layout->addStretch(1);
    return box;
}

TextLine *text(const QString &value, const AppTextStyle &style, PaletteRole color = PaletteRole::text)
{
    return new TextLine(value, style, color);
}

// The last session at the title bar's right, as two right-aligned lines in
// capitals: when, and which session.
QWidget *lastSessionTrailing(const QString &when, const QString &number)
{
    QList<QWidget *> lines;
    for (const auto &[value, key] : {std::pair{when, "patient-last-session-when"},
                                     std::pair{number, "patient-last-session-number"}}) {
        TextLine *line = text(value, AppTextStyles::overline(), PaletteRole::textMuted);
        line->setUpperCase(true);
        line->setAlignment(Qt::AlignRight);
        line->setObjectName(QString::fromLatin1(key));
        lines.append(line);
    }
    QWidget *box = column(lines, 2);
    box->setObjectName(QStringLiteral("patient-last-session"));
    return box;
}

// A key that changes whenever anything a row shows changes.
QString rowsKey(const QList<TimelineItem> &rows, const QString &extra = {})
{
    // The digest is just a short fingerprint of the rows, used as part of a slot's key. Whatever
    // _TimelineCard draws from a row has to be fed in here, so a new visible field needs its own
    // addData.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const TimelineItem &row : rows) {
        hash.addData(row.dateLabel.toUtf8());
        hash.addData(row.title.toUtf8());
        hash.addData(row.body.toUtf8());
        hash.addData(row.sesionId.value_or(QString()).toUtf8());
        hash.addData(row.hitos.join(QLatin1Char('\n')).toUtf8());
        hash.addData(row.uploadLabel.value_or(QString()).toUtf8());
        // One character per state and a closing bar for the end of the row: a session whose only
        // flag is hasNote gives its kind's digit and then "n-----|". The array has no terminating
        // zero, so its size is passed along with it.
        const char flags[] = {char('0' + int(row.kind)), row.hasNote ? 'n' : '-', row.placeholder ? 'p' : '-',
                              row.uploading ? 'u' : '-', row.readyForReview ? 'r' : '-',
                              row.noteLoading ? 'l' : '-', row.noteUnread ? 'x' : '-', '|'};
        hash.addData(QByteArrayView(flags, sizeof flags));
    }
    hash.addData(extra.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

// ---- Compact timeline -------------------------------------------------------------------------------

class _TimelineCard : public AppCard
{
public:
    // `onRetry`: reads again a note that could not be read ("Reintentar" on its card).
    _TimelineCard(const TimelineItem &item, std::function<void()> onTap, std::function<void()> onRetry = {})
        : AppCard(paramsFor(item, std::move(onTap), std::move(onRetry)))
    {
        setObjectName(QStringLiteral("patient-timeline-card"));
    }

private:
    // Static because it runs in the constructor's initializer list, before the AppCard base
    // exists. Everything the card shows is therefore put together as parameters first, from the
    // item alone.
    static AppCard::Params paramsFor(const TimelineItem &item, std::function<void()> onTap, std::function<void()> onRetry)
    {
        AppCard::Params params;
        params.onTap = std::move(onTap);
        auto *date = text(item.dateLabel, AppTextStyles::overline(), PaletteRole::textMuted);
        date->setUpperCase(true);
        QWidget *chip = nullptr;
        if (item.kind == TimelineItemKind::session) {
            StatusChip::Params c;
            // The first state that holds wins, since a row can carry several flags at once: a
            // session with an upload running and a note already present shows the upload. A failed
            // read comes before a running one, and "Notas pendientes" is what remains when nothing
            // else is known. After a retry starts, retryNote stores a state with just loading set,
            // so the chip moves from the failure to "Leyendo nota".
            if (item.uploading) {
                c.label = item.uploadLabel.value_or(QStringLiteral("Procesando audio"));
                c.icon = AppIcon(LucideIcons::loader);
                c.tone = StatusChipTone::warn;
            } else if (item.noteUnread) {
                c.label = QStringLiteral("No se pudo leer la nota");
                c.icon = AppIcon(LucideIcons::alertTriangle);
                c.tone = StatusChipTone::warn;
            } else if (item.noteLoading) {
                c.label = QStringLiteral("Leyendo nota");
                c.icon = AppIcon(LucideIcons::loader);
                c.tone = StatusChipTone::outline;
            } else if (item.hasNote) {
                c.label = QStringLiteral("Notas generadas");
                c.icon = AppIcon(LucideIcons::sparkles);
                c.tone = StatusChipTone::ai;
            } else {
                c.label = QStringLiteral("Notas pendientes");
                c.icon = AppIcon(LucideIcons::clock);
                c.tone = StatusChipTone::warn;
            }
            chip = new StatusChip(c);
            chip->setObjectName(QStringLiteral("patient-timeline-chip"));
        }
        QWidget *retry = nullptr;
        // The button needs both an unread note and a callback. The skeleton timeline passes no
        // callback, so its rows cannot offer a retry.
        if (item.kind == TimelineItemKind::session && item.noteUnread && onRetry) {
            auto *button = new AppButton(AppButton::Params{.label = QStringLiteral("Reintentar"),
                                                           .onPressed = std::move(onRetry),
                                                           .variant = AppButtonVariant::text,
                                                           .size = AppButtonSize::small});
            button->setObjectName(QStringLiteral("patient-timeline-retry"));
            retry = button;
        }
        auto *header = row({date, chip, retry}, 8);
        auto *title = text(item.title, AppTextStyles::titleSm());
        title->setObjectName(QStringLiteral("patient-timeline-title"));
        QWidget *icon = nullptr;
        // A general note that is still a placeholder gets a plus, for adding one; a written note
        // gets a pencil, for editing it.
        if (item.kind == TimelineItemKind::generalNote) {
            icon = new IconGlyph(AppIcon(item.placeholder ? LucideIcons::plus : LucideIcons::pencil), 18,
                                 ThemeColor(PaletteRole::primary));
            icon->setObjectName(QStringLiteral("patient-nota-general"));
        }
        auto *titleRow = row({title, icon}, 8);
        auto *body = text(item.body, AppTextStyles::sans(500, 14, 20), PaletteRole::textMuted);
        body->setObjectName(QStringLiteral("patient-timeline-body"));
        // The general note's body is cut after eight lines with an ellipsis, so a long one does
        // not push the sessions far down the screen. Bodies of other kinds are given no limit
        // here.
        if (item.kind == TimelineItemKind::generalNote) {
            body->setMaxLines(8);
            body->setElide(true);
        }
        QWidget *hitos = item.hitos.isEmpty() ? nullptr : new HitoList(item.hitos);
        params.child = column({header, titleRow, body, hitos}, 6);
        if (item.kind == TimelineItemKind::milestone) {
            params.backgroundColor = ThemeColor(PaletteRole::primarySoft);
            params.borderColor = ThemeColor(PaletteRole::primarySoft);
        }
        // Dashed cards mark the admission entry and the general note that has not been written
        // yet. This test comes after the milestone one, and the two cannot both hold because an
        // item has a single kind.
        if (item.kind == TimelineItemKind::admission
            || (item.kind == TimelineItemKind::generalNote && item.placeholder)) {
            params.dashed = true;
            params.backgroundColor = ThemeColor(PaletteRole::surface, 0);
        }
        return params;
    }
};

// The row that folds or unfolds the older sessions. It keeps no state of its own: the label and
// chevron are fixed from the constructor's arguments, and _PatientTimeline makes a new toggle
// whenever the fold changes.
class _OlderSessionsToggle : public TapSurface
{
public:
    _OlderSessionsToggle(int hidden, bool expanded, std::function<void()> onToggle)
        : TapSurface(TapSurface::WithoutAction::inert)
    {
        setObjectName(QStringLiteral("patient-timeline-older"));
        auto *label = text(patient_record::olderSessionsLabel(hidden), AppTextStyles::label(), PaletteRole::primary);
        label->setObjectName(QStringLiteral("patient-timeline-older-label"));
        auto *chevron = new IconGlyph(AppIcon(expanded ? LucideIcons::chevronUp : LucideIcons::chevronDown), 16,
                                      ThemeColor(PaletteRole::primary));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(4);
        layout->addWidget(label);
        layout->addWidget(chevron);
        layout->addStretch(1);
        setAction(std::move(onToggle));
    }
};

// The compact timeline: rows on a dotted axis; five or more fold after the fourth.
class _PatientTimeline : public QWidget
{
public:
    // The fold state lives with the caller, behind `expanded`, so that a timeline made anew for
    // changed rows opens as the last one was left. The pointed-to bool must outlive this widget.
    // It may be null, as it is for the skeleton, and then counts as folded.
    _PatientTimeline(QList<TimelineItem> rows, std::function<void(TimelineItem)> onTap, bool collapsible,
                     bool *expanded, std::function<void(TimelineItem)> onRetry = {})
        : _rows(std::move(rows)), _onTap(std::move(onTap)), _onRetry(std::move(onRetry)), _collapsible(collapsible),
          _expanded(expanded)
    {
        setObjectName(QStringLiteral("patient-timeline"));
        _layout = new QVBoxLayout(this);
        _layout->setContentsMargins(0, 0, 0, 0);
        _layout->setSpacing(0);
        rebuild();
    }

private:
    void rebuild()
    {
        // takeAt hands back the layout item but leaves its widget alone, so both have to be
        // deleted. Without the first delete the old cards would stay on as children of the
        // timeline, outside the layout.
        while (QLayoutItem *item = _layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const int n = int(_rows.size());
        // The plan splits the rows into a head that is always laid out, an optional toggle, and a
        // tail under it. The loops below just follow these counts, so the folding rule itself
        // stays in compactPlan.
        const patient_record::CompactPlan plan =
            patient_record::compactPlan(n, _collapsible, _expanded && *_expanded);
        auto card = [this](const TimelineItem &item) {
            // Each callback captures its own copy of the row. When the timeline was given no
            // handler, the function stays empty and is passed on that way, which keeps the
            // skeleton's cards without an action.
            std::function<void()> tap;
            if (_onTap)
                tap = [this, item] { _onTap(item); };
            std::function<void()> retry;
            if (_onRetry)
                retry = [this, item] { _onRetry(item); };
            return new _TimelineCard(item, tap, retry);
        };
        // The first entry starts the axis. The last one of the head ends it only when no toggle
        // follows; otherwise the toggle or the tail has that part.
        for (int i = 0; i < plan.head; ++i)
            _layout->addWidget(new TimelineEntry(card(_rows.at(i)), patient_record::markerFor(_rows.at(i), i), i == 0,
                                                 !plan.collapsing && i == plan.head - 1, true));
        if (plan.collapsing) {
            auto *toggle = new _OlderSessionsToggle(plan.hidden, _expanded && *_expanded, [this] {
                if (_expanded)
                    *_expanded = !*_expanded;
                rebuild();
            });
            // With the sessions folded the tail is empty, so the toggle is the last entry on the
            // axis. Once they are unfolded, the last tail row ends it instead.
            _layout->addWidget(new TimelineEntry(toggle, models::TimelineMarker::session, false, plan.tail == 0, false));
        }
        for (int j = 0; j < plan.tail; ++j) {
            // The tail continues after the four rows of the head: with a tail of 2 the loop shows
            // the rows at indexes 4 and 5, and 5 ends the axis. The 4 here and in the marker call
            // must agree with the head that compactPlan gives when it folds.
            const TimelineItem &item = _rows.at(4 + j);
            _layout->addWidget(new TimelineEntry(card(item), patient_record::markerFor(item, j + 4), false,
                                                 j == plan.tail - 1, true));
        }
    }

    QList<TimelineItem> _rows;
    std::function<void(TimelineItem)> _onTap;
    std::function<void(TimelineItem)> _onRetry;
    bool _collapsible;
    bool *_expanded;
    QVBoxLayout *_layout;
};

constexpr int kEventBulletSize = 16;

// Heading "Últimos eventos" and one dotted line per event.
QWidget *eventPanel(const QStringList &events)
{
    auto *heading = text(QStringLiteral("Últimos eventos"), AppTextStyles::overline(), PaletteRole::textMuted);
    heading->setUpperCase(true);
    QList<QWidget *> lines{heading};
    for (const QString &event : events) {
        // A bullet at the size of the text's icons: a ring drawn a few pixels
        // wide reads as a degree sign.
        auto *dot = new IconGlyph(AppIcon(LucideIcons::dot), kEventBulletSize, ThemeColor(PaletteRole::primary));
        lines.append(row({dot, text(event, AppTextStyles::body())}, 8));
    }
    AppCard::Params card;
    card.child = column(lines, 8);
    card.radius = 10;
    auto *panel = new AppCard(card);
    panel->setObjectName(QStringLiteral("patient-events"));
    return panel;
}

// Makes a line edit tied to one of the screen's controllers. The controller belongs to the screen
// and is also handed to the wide layout, so the text does not depend on this line edit staying
// alive. The key becomes the object name.
QLineEdit *boundLine(TextController *controller, const QString &key, const QString &hint)
{
    auto *line = new QLineEdit;
    line->setObjectName(key);
    line->setPlaceholderText(hint);
    bindTextField(line, controller);
    return line;
}

QWidget *labelled(const QString &label, QWidget *field)
{
    return column({text(label, AppTextStyles::label(), PaletteRole::textMuted), new InputFrame(field)}, 6);
}

} // namespace

// ---- Screen ---------------------------------------------------------------------------------------------

PatientDetailView::PatientDetailView(std::optional<QString> pacienteId, int seccionInicial, QWidget *parent)
    : PatientDetailView(new PatientDetailViewModel(std::move(pacienteId), seccionInicial), parent)
{
}

// Takes ownership of the model by making it a child; the other constructor creates one and comes
// through here. The controllers have to exist before bindForm connects them, and before either
// layout builder runs, since both use them.
PatientDetailView::PatientDetailView(PatientDetailViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("patient-detail-view"));
    _viewModel->setParent(this);
    bindReloadKey(this, _viewModel);
    _nombre = new TextController(QString(), this);
    _apellido = new TextController(QString(), this);
    _telefono = new TextController(QString(), this);
    _email = new TextController(QString(), this);
    _precio = new TextController(QString(), this);
    bindForm();
    // The model asks for the fixed-sessions panel through this callback, and the view creates the
    // widget from the request's values. The panel is returned without a parent, so placing and
    // owning it is up to whoever asked.
    _viewModel->setSesionesFijasBuilder([](const PatientDetailViewModel::SesionesFijasRequest &request) -> QWidget * {
        SesionesFijasPanel::Inputs inputs;
        inputs.pacienteId = request.pacienteId;
        inputs.pacienteNombre = request.pacienteNombre;
        inputs.weekday = request.weekday;
        inputs.hora = request.hora;
        inputs.cadence = request.cadence;
        inputs.modality = request.modality;
        inputs.duration = request.duracionMinutos;
        inputs.serieActual = request.titulo;
        return new SesionesFijasPanel(inputs);
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // LayoutHost gets one builder per layout. The wide layout receives the same five controllers
    // as the narrow one and, for the two pickers, callbacks into this view, so both layouts run
    // the same picker code under the same lifetime guard.
    _host = new LayoutHost([this] { return buildCompact(); },
                           [this] {
                               PatientDetailDesktop::Inputs inputs;
                               inputs.nombre = _nombre;
                               inputs.apellido = _apellido;
                               inputs.telefono = _telefono;
                               inputs.email = _email;
                               inputs.precio = _precio;
                               inputs.elegirPlantilla = [this] {
                                   core::spawn(elegirPlantilla(), "PatientDetailView.elegirPlantilla");
                               };
                               inputs.elegirMarco = [this] { core::spawn(elegirMarco(), "PatientDetailView.elegirMarco"); };
                               return new PatientDetailDesktop(_viewModel, inputs);
                           },
                           LayoutHost::Rule::shellSidebar);
    layout->addWidget(_host);
    // The contact fields are brought up to date first, then the rest of the narrow layout. The
    // controllers serve both layouts, so their sync must not depend on the narrow one being there,
    // while refreshCompact returns at once without it.
    connect(_viewModel, &core::BaseViewModel::changed, this, [this] {
        syncContactFields();
        refreshCompact();
    });
}

PatientDetailView::~PatientDetailView()
{
    // The form's text holders go with this screen; the model forgets them first.
    _viewModel->detachFields();
    // The model is a child object, so it is still whole here: QObject deletes the children after
    // this body has ended and the view's own members are gone.
    _viewModel->dispose();
}

// Connects the five controllers and the model in both directions. First and last name have setters
// that the model calls itself; phone, email and price have none and are filled by
// syncContactFields instead.
void PatientDetailView::bindForm()
{
    // The model writes loaded names into this screen's own fields; typing goes back as form values.
    _viewModel->attachField(PatientDetailViewModel::nombreKey, [this](const QString &value) {
        // While the flag is up, a textChanged raised by setText is ignored by the handlers below,
        // so a loaded name is not sent back to the model as if it had been typed. The flag must
        // come down again right after, or real typing would be dropped.
        _syncing = true;
        _nombre->setText(value);
        _syncing = false;
    });
    _viewModel->attachField(PatientDetailViewModel::apellidoKey, [this](const QString &value) {
        _syncing = true;
        _apellido->setText(value);
        _syncing = false;
    });
    connect(_nombre, &TextController::textChanged, this, [this](const QString &value) {
        if (!_syncing)
            _viewModel->updateFormValue(PatientDetailViewModel::nombreKey, value);
    });
    connect(_apellido, &TextController::textChanged, this, [this](const QString &value) {
        if (!_syncing)
            _viewModel->updateFormValue(PatientDetailViewModel::apellidoKey, value);
    });
    connect(_telefono, &TextController::textChanged, this, [this](const QString &value) {
        if (!_syncing)
            _viewModel->setTelefono(value);
    });
    connect(_email, &TextController::textChanged, this, [this](const QString &value) {
        if (!_syncing)
            _viewModel->setEmail(value);
    });
    // The price travels as text in both directions: typed text goes to setPrecioTexto, and
    // syncContactFields writes back what precioTexto makes of the model's value.
    connect(_precio, &TextController::textChanged, this, [this](const QString &value) {
        if (!_syncing)
            _viewModel->setPrecioTexto(value);
    });
}

void PatientDetailView::syncContactFields()
{
    // The contact fields take the record's values when a load or a save brings
    // a new record, never while the therapist types.
    const QString contact = _viewModel->telefono() + QChar(0x1f) + _viewModel->email() + QChar(0x1f)
                            + PatientDetailViewModel::precioTexto(_viewModel->precioSesion()) + QChar(0x1f)
                            + QString::number(_viewModel->recordRevision());
    // The string joins the three values and the record's revision with a separator character, so
    // that "12" and "3" do not read the same as "1" and "23". The revision makes a new record
    // count even when its contact values equal the old ones. Any other change signal ends here and
    // leaves the fields, and the cursor in them, alone.
    if (contact == _syncedContact)
        return;
    // Stored before the fields are written, so a call that came in during the writing would find
    // the same string and return.
    _syncedContact = contact;
    _syncing = true;
    _telefono->setText(_viewModel->telefono());
    _email->setText(_viewModel->email());
    _precio->setText(PatientDetailViewModel::precioTexto(_viewModel->precioSesion()));
    _syncing = false;
}

// A widget is shown again after each hide, so the flag keeps the load to the first time; later
// shows do not read the record again.
void PatientDetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_loaded)
        return;
    _loaded = true;
    // The model gets the name fields' present text before the load starts, so that values the load
    // brings come after these and not before them.
    _viewModel->setNombreValue(_nombre->text());
    _viewModel->setApellidoValue(_apellido->text());
    core::spawn(_viewModel->load(), "PatientDetailViewModel.load");
}

// Lets the therapist choose the patient's note template. It waits for the picker, then either
// opens the template management or applies the choice. Both layouts start it through core::spawn,
// so nobody waits for its result.
core::Task<> PatientDetailView::elegirPlantilla()
{
    // Taken before the wait because the view can be destroyed while the picker is open. The guard
    // lives in the coroutine and can still be asked afterwards, when reading the view's own
    // members would no longer be allowed.
    const core::AliveToken::Guard alive = _alive.guard();
    models::PlantillaNotaPickerRequest request;
    request.plantillas = _viewModel->plantillas();
    request.estiloActual = _viewModel->estiloNota();
    // The picker is opened from the patient's profile and not from a session, so the current
    // choice and the patient's choice are one and the same, here and for the template id below.
    request.estiloPaciente = _viewModel->estiloNota();
    request.plantillaIdActual = _viewModel->plantillaNotaId();
    request.plantillaIdPaciente = _viewModel->plantillaNotaId();
    request.nombrePaciente = _viewModel->nombreCompleto();
    // The number of the session to come: with 12 sessions on record the picker is told 13.
    request.numeroSesion = _viewModel->cantidadSesiones() + 1;
    request.siempreInicial = true;
    request.modo = models::PlantillaNotaPickerModo::perfil;
    request.mostrarAlcance = true;
    const std::optional<models::PlantillaNotaPickerResult> result = co_await showPlantillaNotaPicker(request);
    // The guard is tested before the model is touched. An empty result means that nothing was
    // chosen, and the patient's template stays as it is.
    if (!alive || !result)
        co_return;
    // Going to manage the templates is not a choice: the style and id in the result are left
    // unused.
    if (result->gestionarPlantillas) {
        co_await _viewModel->openPlantillas();
        co_return;
    }
    co_await _viewModel->aplicarPlantilla(result->estiloNota, result->plantillaNotaId, result->siempre);
}

// Follows the same course as elegirPlantilla for the therapeutic framework, with the guard taken
// before the wait and tested after it. The choice is handed over with a plain call to selectMarco,
// so there is nothing to wait for at the end.
core::Task<> PatientDetailView::elegirMarco()
{
    const core::AliveToken::Guard alive = _alive.guard();
    models::MarcoTerapeuticoPickerRequest request;
    request.marcos = _viewModel->marcos();
    request.enfoqueActual = _viewModel->enfoqueTerapeutico();
    request.marcoIdActual = _viewModel->marcoTerapeuticoId();
    const std::optional<models::MarcoTerapeuticoPickerResult> result = co_await showMarcoTerapeuticoPicker(request);
    if (!alive || !result)
        co_return;
    if (result->gestionarMarcos) {
        co_await _viewModel->openMarcos();
        co_return;
    }
    _viewModel->selectMarco(result->enfoqueTerapeutico, result->marcoTerapeuticoId);
}

// ---- Compact layout --------------------------------------------------------------------------------------

QWidget *PatientDetailView::buildCompact()
{
    // Builds the parts that last as long as the narrow layout: title bar, empty slots, buttons,
    // tabs and form. What depends on the record is left to refreshCompact, which reaches these
    // parts through the members set here.
    CollapsingTitleBar::Params bar;
    bar.onBack = [this] { _viewModel->goBack(); };
    bar.subtitleKey = QStringLiteral("patient-summary");
    bar.titleKey = QStringLiteral("patient-title");
    _titleBar = new CollapsingTitleBar(bar);

    _recap = new WidgetSlot(QStringLiteral("patient-recap"));

    AppButton::Params ask;
    ask.label = QStringLiteral("Preguntale a Halvora");
    ask.icon = AppIcon(LucideIcons::sparkles);
    ask.variant = AppButtonVariant::ai;
    ask.height = 48;
    ask.fullWidth = true;
    ask.onPressed = [this] { core::spawn(_viewModel->askAi(), "PatientDetailViewModel.askAi"); };
    _ask = new AppButton(ask);
    _ask->setObjectName(QStringLiteral("patient-ask-ai"));

    SegmentedTabs::Params tabs;
    tabs.labels = PatientDetailViewModel::secciones();
    tabs.selectedIndex = _viewModel->seccion();
    // The names follow the order of secciones(): 0 is the timeline, 1 the admission answers, 2 the
    // configuration. refreshCompact tests the section by these same numbers, so a change of order
    // has to be made in all three places.
    tabs.keys = {QStringLiteral("patient-tab-timeline"), QStringLiteral("patient-tab-admision"),
                 QStringLiteral("patient-tab-config")};
    tabs.onChanged = [this](int index) { _viewModel->selectSection(index); };
    _tabs = new SegmentedTabs(tabs);

    _section = new WidgetSlot(QStringLiteral("patient-section"));
    // The form is made once and then shown or hidden, not put in the section slot. A change in the
    // model therefore does not replace the line edit someone is typing in.
    _config = buildConfigForm();

    AppBottomNav::Params nav;
    nav.currentTab = AppTab::patients;
    nav.onTap = [this](AppTab tab) { core::spawn(_viewModel->onTabSelected(tab), "PatientDetailView.onTabSelected"); };

    // A load that failed says so at the top: alone when nothing of the
    // patient is known (or the patient is gone), above what was read when a
    // reload failed.
    auto *failed = new LoadFailedNotice(_viewModel, {.name = QStringLiteral("patient-load-error"),
                                                     .message = QStringLiteral("No se pudo cargar el paciente.")});

    AppScreen::Params screen;
    screen.titleBar = _titleBar;
    // The section slot and the form share one place on the screen: for the configuration tab the
    // slot is filled with nothing and the form is shown, and for the other tabs the form is
    // hidden.
    screen.children = {failed, _recap, _ask, _tabs, _section, _config};
    screen.bottomNavigation = new AppBottomNav(nav);
    screen.onRefresh = [this]() -> core::Task<> { return _viewModel->refreshTimeline(); };
    // _screen must be set before the refresh, which returns early while it is null. The refresh is
    // needed here because a layout built after the model's last change would otherwise wait for
    // the next signal to show anything.
    _screen = new AppScreen(screen);
    _screen->setObjectName(QStringLiteral("patient-detail-compact"));
    refreshCompact();
    return _screen;
}

// Builds the configuration form with its labels empty; refreshCompact fills them and decides which
// messages are visible. It has to run before the first refresh, which uses the labels, the switch
// and the save button without checking for null.
QWidget *PatientDetailView::buildConfigForm()
{
    auto *nombre = boundLine(_nombre, QStringLiteral("patient-nombre"), QString());
    auto *apellido = boundLine(_apellido, QStringLiteral("patient-apellido"), QString());
    auto *telefono = boundLine(_telefono, QStringLiteral("patient-telefono"), QString());
    // Input hints guide the input method, such as an on-screen keyboard, and do not hold back a
    // hardware one. The phone field therefore gets acceptPhoneOnly as well.
    telefono->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    acceptPhoneOnly(telefono);
    auto *email = boundLine(_email, QStringLiteral("patient-email"), QString());
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    auto *precio = boundLine(_precio, QStringLiteral("patient-precio"), QStringLiteral("2.500"));
    precio->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    AppSwitch::Params sw;
    sw.label = QStringLiteral("No enviar WhatsApp de recordatorio");
    sw.value = _viewModel->whatsAppRecordatoriosOptOut();
    sw.onChanged = [this](bool value) { _viewModel->setWhatsAppRecordatoriosOptOut(value); };
    _whatsApp = new AppSwitch(sw);
    _whatsApp->setObjectName(QStringLiteral("patient-whatsapp-opt-out"));

    _validation = text(QString(), AppTextStyles::body(), PaletteRole::danger);
    _validation->setObjectName(QStringLiteral("patient-validation"));

    _plantillaLabel = text(QString(), AppTextStyles::label());
    _plantillaDetail = text(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    AppCard::Params plantilla;
    plantilla.child = row({column({_plantillaLabel, _plantillaDetail}, 2),
                           new IconGlyph(AppIcon(LucideIcons::chevronRight), 18, ThemeColor(PaletteRole::textMuted))},
                          8, false);
    plantilla.onTap = [this] { core::spawn(elegirPlantilla(), "PatientDetailView.elegirPlantilla"); };
    auto *plantillaCard = new AppCard(plantilla);
    plantillaCard->setObjectName(QStringLiteral("note-style-picker"));

    _marcoLabel = text(QString(), AppTextStyles::label());
    AppCard::Params marco;
    marco.child = row({_marcoLabel, new IconGlyph(AppIcon(LucideIcons::chevronRight), 18,
                                                  ThemeColor(PaletteRole::textMuted))},
                      8, false);
    marco.onTap = [this] { core::spawn(elegirMarco(), "PatientDetailView.elegirMarco"); };
    auto *marcoCard = new AppCard(marco);
    marcoCard->setObjectName(QStringLiteral("patient-marco-picker"));

    _saveError = text(QStringLiteral("No se pudo guardar. Intentá de nuevo."), AppTextStyles::body(), PaletteRole::danger);
    _saveError->setObjectName(QStringLiteral("patient-save-error"));

    AppButton::Params save;
    save.label = QStringLiteral("Guardar");
    save.fullWidth = true;
    save.onPressed = [this] { core::spawn(_viewModel->save(), "PatientDetailViewModel.save"); };
    _save = new AppButton(save);
    _save->setObjectName(QStringLiteral("patient-save"));

    // The failure slot among these parts is found again by name: refreshCompact looks inside the
    // form for this name with "-slot" added. Renaming it here means renaming it there too.
    auto *form = column({labelled(QStringLiteral("Nombre"), nombre), labelled(QStringLiteral("Apellido"), apellido),
                         labelled(QStringLiteral("Teléfono"), telefono), labelled(QStringLiteral("Email"), email),
                         labelled(QStringLiteral("Precio sesión"), precio), _whatsApp, _validation,
                         text(QStringLiteral("Plantilla de nota"), AppTextStyles::titleSm()), plantillaCard,
                         text(QStringLiteral("Marco terapéutico"), AppTextStyles::titleSm()), marcoCard,
                         partFailureSlot(QStringLiteral("patient-plantillas-unread")), _saveError,
                         _save},
                        16);
    form->setObjectName(QStringLiteral("patient-config"));
    return form;
}

// Brings the narrow layout in line with the model. It runs at the end of buildCompact and on each
// change signal, so it has to be cheap to repeat: the title bar and the switch are compared first,
// and the slots are filled under a key. Something new shown in a slot must also go into that
// slot's key.
void PatientDetailView::refreshCompact()
{
    // There is nothing to refresh until buildCompact has run, as when the wide layout is the one
    // in use.
    if (!_screen)
        return;
    PatientDetailViewModel &vm = *_viewModel;
    const bool bones = vm.showBones();

    // A record that could not be read shows its failure alone (see the desktop layout).
    const bool unreadable = vm.recordUnreadable();
    // Starts from a copy of the bar's present parameters, so the back action and the object names
    // set in buildCompact are kept.
    CollapsingTitleBar::Params bar = _titleBar->params();
    // A failed read comes first and gets a neutral title. The sample name appears just while
    // loading with no name known yet; during a reload the known name stays. The subtitle follows
    // the same three steps.
    bar.title = unreadable                                  ? QStringLiteral("Ficha del paciente")
                : vm.nombreCompleto().isEmpty() && bones ? QStringLiteral("Nombre del paciente")
                                                         : vm.nombreCompleto();
    bar.subtitle = unreadable                                 ? QString()
                   : vm.profileSummary().isEmpty() && bones ? QStringLiteral("En terapia desde marzo · 12 sesiones · SOAP")
                                                            : vm.profileSummary();
    // The last session at the bar's right: its date and time on one line, the
    // session's number under it, so the date is never cut on a phone.
    const QString lastSession = unreadable ? QString() : vm.lastSessionLabel();
    const bool trailingChanged = lastSession != _titleBarTrailing;
    if (trailingChanged) {
        _titleBarTrailing = lastSession;
        bar.trailing = _titleBarTrailing.isEmpty()
                           ? nullptr
                           : lastSessionTrailing(vm.lastSessionWhen(), vm.lastSessionNumber());
    }
    if (trailingChanged || bar.title != _titleBar->params().title || bar.subtitle != _titleBar->params().subtitle)
        _titleBar->setParams(bar);

    // Recap.
    if (!unreadable && (vm.hasRecap() || bones)) {
        // While loading, sample paragraphs, chips and events stand in for the real ones, so the
        // skeleton takes about the shape of the recap that will replace it.
        QStringList paragraphs = bones ? QStringList{QStringLiteral("Resumen de las últimas sesiones del paciente.")}
                                       : vm.recapParagraphs();
        QStringList chips;
        if (bones) {
            chips = {QStringLiteral("Sesión 2 · 1 oct"), QStringLiteral("Sesión 1 · 10 mar")};
        } else {
            for (const models::SesionRecienteDto &sesion : vm.sesionesRecientes())
                chips.append(QStringLiteral("Sesión %1 · ").arg(sesion.numero())
                             + dayMonth(ClinicTime::wall(sesion.cuando())));
        }
        const QStringList events = bones ? QStringList{QStringLiteral("Familia"), QStringLiteral("Sueño")}
                                         : vm.ultimosEventos();
        // The leading 1 or 0 keeps the skeleton's key apart from the real recap's, whatever the
        // texts are. The texts are joined with a control character, so one paragraph "ab" and two
        // paragraphs "a" and "b" give different keys.
        const QString key = QString::number(bones) + paragraphs.join(QChar(1)) + chips.join(QChar(1)) + events.join(QChar(1));
        // The builder borrows the lists above by reference, so it may be run during this call but
        // not kept for later.
        _recap->fillFor(key, [&]() -> QWidget * {
            QList<QWidget *> texts;
            for (const QString &paragraph : paragraphs)
                texts.append(text(paragraph, AppTextStyles::body()));
            auto *scroll = new QScrollArea;
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setWidget(column(texts, 12));
            // A fixed height keeps a long recap from pushing the tabs and the section off the
            // screen; the text scrolls inside it.
            scroll->setFixedHeight(140);
            // It takes the focus so the keys scroll it: a reader hears what it holds.
            scroll->setAccessibleName(QStringLiteral("Repaso de las últimas 2 sesiones"));
            scroll->viewport()->setAutoFillBackground(false);
            // This has to come after setWidget, which turns the background filling of its widget
            // on. With the filling off here and on the viewport, the block behind the text shows
            // through.
            scroll->widget()->setAutoFillBackground(false);
            QList<QWidget *> chipWidgets;
            for (const QString &chip : chips)
                chipWidgets.append(new SourceChip(SourceChip::Params{chip, {}}));
            AiBlock::Params block;
            block.label = QStringLiteral("Repaso de las últimas 2 sesiones");
            block.children = {scroll, new WrapRow(WrapRow::Params{chipWidgets, 6, 6})};
            if (!events.isEmpty())
                block.children.append(eventPanel(events));
            AppSkeleton::Params skeleton;
            skeleton.loading = bones;
            skeleton.child = new AiBlock(block);
            return new AppSkeleton(skeleton);
        });
    } else {
        // With no recap to show, the slot gets a key of its own and a null widget, so a recap
        // shown earlier does not stay on the screen.
        _recap->fillFor(QStringLiteral("none"), [] { return static_cast<QWidget *>(nullptr); });
    }

    _tabs->setSelectedIndex(vm.seccion());
    _tabs->setVisible(!unreadable);
    _ask->setVisible(!unreadable);

    // The section.
    const bool failed = unreadable;
    // The form waits until the record has been read: during loading the skeleton stands in its
    // place, and after a failed read the notice stands alone, even when the configuration tab is
    // the selected one.
    const bool showConfig = !bones && !failed && vm.seccion() == 2;
    _config->setVisible(showConfig);
    // The order of the branches matters: loading comes before a failure, and both come before the
    // selected section. An empty timeline is tested ahead of the filled one, so _PatientTimeline
    // is not made for a loaded record without rows.
    if (bones) {
        // Rows that are already known are shown under the skeleton too; the placeholder rows serve
        // when there are none yet.
        const QList<TimelineItem> rows = vm.timeline().isEmpty() ? patient_record::placeholderRows() : vm.timeline();
        _section->fillFor(QStringLiteral("bones") + rowsKey(rows), [&]() -> QWidget * {
            AppSkeleton::Params skeleton;
            skeleton.loading = true;
            // The skeleton's timeline has no tap or retry handlers, does not fold, and needs no
            // place to keep a fold state.
            skeleton.child = new _PatientTimeline(rows, {}, false, nullptr);
            return new AppSkeleton(skeleton);
        });
    } else if (failed) {
        // The notice at the top stands alone.
        _section->fillFor(QStringLiteral("failed"), [] { return static_cast<QWidget *>(nullptr); });
    } else if (vm.seccion() == 0 && vm.timeline().isEmpty()) {
        _section->fillFor(QStringLiteral("empty"), [] {
            return text(QStringLiteral("Este paciente todavía no tiene sesiones."), AppTextStyles::body(),
                        PaletteRole::textMuted);
        });
    } else if (vm.seccion() == 0) {
        // The key is taken from the same rows the builder reads. Notes arrive one by one after the
        // record, and each that changes its row's flags changes the key, so the timeline can be
        // made anew several times in a row. The fold survives this because it is kept in the
        // view's _compactExpanded.
        _section->fillFor(QStringLiteral("timeline") + rowsKey(vm.timeline()), [this]() -> QWidget * {
            return new _PatientTimeline(
                _viewModel->timeline(),
                [this](TimelineItem item) {
                    core::spawn(_viewModel->openTimelineItem(item), "PatientDetailViewModel.openTimelineItem");
                },
                true, &_compactExpanded,
                [this](TimelineItem item) {
                    // Tapping twice does no harm to the order of things: retryNote returns at once
                    // unless the note is held as unread, and its first call has already turned
                    // that state into loading.
                    core::spawn(_viewModel->retryNote(item.sesionId.value_or(QString())),
                                "PatientDetailViewModel.retryNote");
                });
        });
    } else if (vm.seccion() == 1) {
        const std::optional<models::RespuestaFormularioDto> latest = vm.ultimaRespuestaAdmision();
        // The three digits are the expanded, unread and loading flags: an open card with its
        // answers read and nothing running gives "admision100". The ids and answer counts that
        // follow make a new or longer set of answers change the key.
        QString key = QStringLiteral("admision") + QString::number(vm.admisionExpandida())
                      + QString::number(vm.admisionUnread()) + QString::number(vm.admisionLoading());
        for (const models::RespuestaFormularioDto &r : vm.respuestasAdmision())
            key += r.id() + QString::number(r.respuestas().size());
        _section->fillFor(key, [this]() -> QWidget * {
            const PatientDetailViewModel &m = *_viewModel;
            const std::optional<models::RespuestaFormularioDto> last = m.ultimaRespuestaAdmision();
            // The failure takes the section just when there is no answer to show. Answers already
            // held stay visible when a later read fails, and the text for a patient without a form
            // is reserved for a read that did not fail.
            if (!last && m.admisionUnread())
                return partFailure(
                    QStringLiteral("No se pudieron cargar las respuestas de admisión."),
                    [this] { core::spawn(_viewModel->retryAdmision(), "PatientDetailViewModel.retryAdmision"); },
                    m.admisionLoading(), QStringLiteral("patient-admision-error"), false);
            if (!last)
                return text(QStringLiteral("Este paciente todavía no completó un formulario de admisión."),
                            AppTextStyles::body(), PaletteRole::textMuted);
            QList<QWidget *> parts{text(QStringLiteral("Formulario de admisión"), AppTextStyles::titleSm())};
            QList<QWidget *> inside{row({text(last->formularioNombre(), AppTextStyles::label()),
                                         new IconGlyph(AppIcon(m.admisionExpandida() ? LucideIcons::chevronUp
                                                                                     : LucideIcons::chevronDown),
                                                       18, ThemeColor(PaletteRole::textMuted))},
                                        8, false)};
            // Open, the card lists each question with its answer; closed, it shows how many
            // questions there are and the hint to tap.
            if (m.admisionExpandida()) {
                for (const models::PreguntaAdmision &pregunta : last->preguntas()) {
                    inside.append(text(pregunta.pregunta(), AppTextStyles::label(), PaletteRole::textMuted));
                    auto *answer = text(PatientDetailViewModel::formatRespuesta(*last, pregunta), AppTextStyles::body());
                    answer->setObjectName(QStringLiteral("patient-admision-answer"));
                    inside.append(answer);
                }
            } else {
                auto *count = text(PatientDetailViewModel::preguntasLabel(int(last->preguntas().size()))
                                       + QStringLiteral(" · toca para ver"),
                                   AppTextStyles::meta(), PaletteRole::textMuted);
                count->setObjectName(QStringLiteral("patient-admision-count"));
                inside.append(count);
            }
            AppCard::Params card;
            card.child = column(inside, 8);
            // The tap flips a flag in the model and does not touch the card. The flag is part of
            // the key above, so the next refresh fills the slot with the other form of the card.
            card.onTap = [this] { _viewModel->toggleAdmisionExpandida(); };
            auto *latestCard = new AppCard(card);
            latestCard->setObjectName(QStringLiteral("patient-admision-latest"));
            parts.append(latestCard);
            if (m.respuestasAdmision().size() > 1) {
                parts.append(text(QStringLiteral("Respuestas anteriores"), AppTextStyles::titleSm()));
                // Starts at 1 because the first answer is taken to be the latest one, already
                // shown above; this relies on the list running from newest to oldest. With three
                // answers, those at 1 and 2 are listed here, by name and question count and
                // without a tap action.
                for (qsizetype i = 1; i < m.respuestasAdmision().size(); ++i) {
                    const models::RespuestaFormularioDto &earlier = m.respuestasAdmision().at(i);
                    AppCard::Params e;
                    e.child = column({text(earlier.formularioNombre(), AppTextStyles::label()),
                                      text(PatientDetailViewModel::preguntasLabel(int(earlier.preguntas().size())),
                                           AppTextStyles::meta(), PaletteRole::textMuted)},
                                     4);
                    auto *earlierCard = new AppCard(e);
                    earlierCard->setObjectName(QStringLiteral("patient-admision-earlier"));
                    parts.append(earlierCard);
                }
            }
            return column(parts, 16);
        });
    } else {
        // The configuration tab ends up here: the slot is emptied, because the form stands beside
        // it as a widget of its own.
        _section->fillFor(QStringLiteral("nothing"), [] { return static_cast<QWidget *>(nullptr); });
    }

    // The configuration form's live parts.
    _validation->setText(vm.validationMessage());
    _validation->setVisible(vm.hasValidationMessage());
    // The model's text replaces the one given when the label was made. Text and visibility are set
    // apart from each other, here and for the validation message, so a hidden label may hold any
    // text.
    _saveError->setText(vm.saveErrorText());
    _saveError->setVisible(vm.hasError());
    _plantillaLabel->setText(vm.plantillaActual());
    _plantillaDetail->setText(vm.plantillaDetalle());
    _marcoLabel->setText(vm.marcoLabel());
    showPartFailure(
        _config->findChild<QWidget *>(QStringLiteral("patient-plantillas-unread-slot")), vm.plantillasFailure(),
        [this] { core::spawn(_viewModel->retryPlantillas(), "PatientDetailViewModel.retryPlantillas"); },
        vm.plantillasLoading(), QStringLiteral("patient-plantillas-unread"), false);
    // The switch is written to just when it differs from the model, so a refresh that follows the
    // user's own tap leaves it alone once the model has taken the value.
    if (_whatsApp->value() != vm.whatsAppRecordatoriosOptOut())
        _whatsApp->setValue(vm.whatsAppRecordatoriosOptOut());
    const bool saving = vm.busy(PatientDetailViewModel::submitKey);
    _save->setLabel(saving ? QStringLiteral("Guardando…") : QStringLiteral("Guardar"));
    // While a save is running the button has no action, so a second tap cannot start another save.
    // The refresh after submitKey is no longer busy puts back both the action and the label.
    _save->setOnPressed(saving ? std::function<void()>()
                               : [this] { core::spawn(_viewModel->save(), "PatientDetailViewModel.save"); });
}

#include "moc_patient_detail_view.cpp"
