/*
 * Draws the form that books a fixed weekly, fortnightly or monthly series for a patient, with a
 * preview of its dates. The panel keeps almost no form state: a user's choice goes to the view
 * model, whose changed signal runs refresh(), and that writes the current state back into the
 * widgets. The constructor therefore builds the widgets first, then connects the signal, fills
 * them once and starts loading the series. While refresh() runs, the _updating flag stops the
 * drop-downs from reporting its writes as choices. open() wraps the panel in a side panel and
 * answers with a bool.
 */
#include "ui/views/agenda/turno_manual/sesiones_fijas_panel.h"

#include "core/service_locator.h"
#include "services/agenda/professional_calendar.h"
#include "services/shell/desktop_dialog_service.h"
#include "text/spanish_count.h"
#include "time/date_labels.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/agenda/turno_manual/turno_manual_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_select.h"
#include "ui/widgets/common/desktop_side_panel.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/patients/desk_field_label.h"
#include "ui/widgets/patients/desk_note.h"
#include "ui/widgets/patients/desk_segmented.h"
#include "ui/widgets/patients/desk_tag.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

using date_labels::dayMonth;
using date_labels::shortDate;

namespace {

// Indexed by weekday minus 1, so 1 is "L" and 7 is "D".
const QStringList kDayLetters{QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("J"),
                              QStringLiteral("V"), QStringLiteral("S"), QStringLiteral("D")};

// A 44-square day button, filled with the primary colour when chosen.
class DayButton : public TapSurface
{
public:
    // The weekday must be 1 to 7, as it indexes the letters. Two days share the letter M, so the
    // accessible name and the object name are derived from the weekday instead.
    DayButton(int weekday, std::function<void()> onTap)
        : TapSurface(WithoutAction::disabled), _letter(kDayLetters.at(weekday - 1))
    {
        setObjectName(QStringLiteral("sesiones-fijas-dia-") + QString::number(weekday));
        setAccessibleName(TurnoManualViewModel::weekdayName(weekday));
        setFixedSize(44, 44);
        setAction(std::move(onTap));
    }

    void setSelected(bool selected)
    {
        // refresh() calls this on all seven buttons at each change; leaving early repaints just
        // those whose state differs.
        if (_selected == selected)
            return;
        _selected = selected;
        setAccessibleChecked(selected);
        update();
    }
    bool selected() const { return _selected; }
    QString letter() const { return _letter; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        QPainterPath shape;
        // The half-pixel inset centres the 1-pixel border on whole pixels: a 44-pixel button gets
        // an outline from 0.5 to 43.5. Without it the border would blur and be cut at the edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        QColor content = palette.text;
        if (_selected) {
            painter.fillPath(shape, palette.primary);
            content = palette.onPrimary;
        } else {
            painter.fillPath(shape, palette.surface);
            painter.setPen(QPen(palette.border, 1));
            painter.drawPath(shape);
        }
        // Painted over the fill but under the letter, so the hover or press tint doesn't veil the
        // text. The focus ring comes last, on top.
        paintStateLayer(painter, shape, content);
        const AppTextStyle style = AppDesktopText::label();
        // The local name hides QWidget::width(), hence this->width() below. A letter 10 wide
        // starts at x = (44 - 10) / 2 = 17.
        const double width = TextLine::advance(_letter, style);
        TextLine::paintLine(painter, QPointF((this->width() - width) / 2, (height() - style.lineHeight()) / 2), _letter,
                            style, content);
        paintFocusRing(painter, shape);
    }

private:
    QString _letter;
    bool _selected = false;
};

// One date of the series preview; a taken date is struck through and muted.
class DateChip : public QWidget
{
public:
    // The date must be valid, because its month indexes the list below.
    DateChip(QDate date, bool taken) : _taken(taken)
    {
        static const QStringList months{"ene", "feb", "mar", "abr", "may", "jun",
                                        "jul", "ago", "sep", "oct", "nov", "dic"};
        // Day 5 of month 3 reads "5 mar".
        _text = QString::number(date.day()) + QStringLiteral(" ") + months.at(date.month() - 1);
        setObjectName(QStringLiteral("sesiones-fijas-fecha-") + date.toString(Qt::ISODate));
        setProperty("taken", taken);
        // The strike-through is visible only, so the accessible name says in words that the date
        // is taken.
        setAccessibleName(taken ? _text + QStringLiteral(" (ocupado)") : _text);
        QFont font = AppDesktopText::meta().font();
        const int textWidth = QFontMetrics(font).horizontalAdvance(_text);
        // The width is fixed from the text in the font used for painting, plus 10 pixels on each
        // side: a text 40 wide gives a chip 60 wide.
        setFixedSize(textWidth + 20, 26);
    }

    bool taken() const { return _taken; }
    QString text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, _taken ? palette.surfaceMuted : palette.primarySoft);
        QFont font = AppDesktopText::meta().font();
        // Set on a local copy of the font, so the shared text style is left as it is.
        font.setStrikeOut(_taken);
        painter.setFont(font);
        painter.setPen(_taken ? palette.textMuted : palette.text);
        painter.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
    bool _taken;
};

// A rounded box with a hairline border: the read-only field and the preview.
class RoundedBox : public QWidget
{
public:
    // The filled form uses the background colour and serves the read-only end date; the other uses
    // the surface colour and frames the preview.
    explicit RoundedBox(double radius, bool filled) : _radius(radius), _filled(filled) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
        painter.fillPath(shape, _filled ? palette.background : palette.surface);
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(shape);
    }

private:
    double _radius;
    bool _filled;
};

// A title in the desktop title style above its content.
QWidget *group(const QString &title, QWidget *content)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new TextLine(title, AppDesktopText::title(), PaletteRole::text));
    column->addWidget(content);
    return box;
}

// A field label above its content.
QWidget *field(const QString &label, QWidget *content)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new DeskFieldLabel(label));
    column->addWidget(content);
    return box;
}

// Equal stretch gives both fields half of the width left after the 12-pixel gap, whatever their
// contents.
QWidget *twoFields(QWidget *left, QWidget *right)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    return box;
}

AppSelect *select(const QString &key)
{
    auto *box = new AppSelect;
    box->setObjectName(key);
    // Sizes the box by the minimum length below, not by its longest option, so the two-column
    // layout holds still when refresh() swaps the options.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(6);
    return box;
}

// Fills a drop-down with (value, label) options; the value shows only when an
// option holds it, otherwise the hint. Without options it is disabled.
void fillSelect(AppSelect *box, const QList<QPair<QVariant, QString>> &options, const QVariant &value,
                const QString &hint)
{
    box->clear();
    for (const auto &option : options)
        box->addItem(option.second, option.first);
    box->setPlaceholderText(hint);
    // findData() gives -1 for a value that no option holds, the same index that clears the
    // selection. It is set even then, since adding items to an empty box can select the first one
    // by itself.
    box->setCurrentIndex(value.isValid() ? box->findData(value) : -1);
    box->setEnabled(!options.isEmpty());
}

} // namespace

// A caller may pass a view model; otherwise one is created in series mode for the patient in the
// inputs. Either way the panel becomes its parent and deletes it.
SesionesFijasPanel::SesionesFijasPanel(Inputs inputs, TurnoManualViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("sesiones-fijas-panel"));
    if (!viewModel) {
        TurnoManualViewModel::Params params;
        params.modoSerie = true;
        // Read from _inputs, since the parameter was already moved from in the initialiser list.
        params.pacienteId = _inputs.pacienteId;
        params.pacienteNombre = _inputs.pacienteNombre;
        viewModel = new TurnoManualViewModel(params);
    }
    _viewModel = viewModel;
    _viewModel->setParent(this);
    TurnoManualViewModel *model = _viewModel;

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    // A missing or blank text means there is no current series to mention. The note is decided
    // once here and refresh() doesn't revisit it.
    if (_inputs.serieActual && !_inputs.serieActual->trimmed().isEmpty()) {
        auto *text = new TextLine(QStringLiteral("Ya tiene sesiones fijas: ") + *_inputs.serieActual +
                                      QStringLiteral(". Guardar agrega una serie nueva; para dar de baja la actual, "
                                                     "cancélala desde la Agenda."),
                                  AppDesktopText::meta());
        auto *note = new DeskNote(text, AppIcon(LucideIcons::info), DeskNoteTone::neutral);
        note->setObjectName(QStringLiteral("sesiones-fijas-nota"));
        column->addWidget(note);
    }

    auto *days = new QWidget;
    auto *daysRow = new QHBoxLayout(days);
    daysRow->setContentsMargins(0, 0, 0, 0);
    daysRow->setSpacing(8);
    for (int weekday = 1; weekday <= 7; ++weekday) {
        // The weekday is captured by value, as the loop variable is gone by the time of a tap. The
        // tap doesn't mark the button itself; that happens in refresh() once the model has
        // changed.
        auto *button = new DayButton(weekday, [model, weekday] {
            core::spawn(model->elegirDiaSerie(weekday), "SesionesFijasPanel.elegirDiaSerie");
        });
        // Kept in weekday order, because refresh() derives the weekday from the position in this
        // list.
        _dayButtons.append(button);
        daysRow->addWidget(button);
    }
    daysRow->addStretch(1);
    column->addWidget(group(QStringLiteral("Día"), days));

    _hora = select(QStringLiteral("sesiones-fijas-hora"));
    // The activated signal fires for the user's picks, even for the option already chosen, and not
    // for setCurrentIndex(). The item's data holds the slot's start text, which is what the model
    // looks for.
    connect(_hora, &QComboBox::activated, this, [this, model](int index) {
        if (!_updating && index >= 0)
            model->elegirHoraSerie(_hora->itemData(index).toString());
    });
    _duracion = select(QStringLiteral("sesiones-fijas-duracion"));
    connect(_duracion, &QComboBox::activated, this, [this, model](int index) {
        // Index -1 means no option, so there is no data to read.
        if (!_updating && index >= 0)
            model->selectDuration(_duracion->itemData(index).toInt());
    });
    column->addWidget(twoFields(field(QStringLiteral("Hora"), _hora), field(QStringLiteral("Duración"), _duracion)));

    // The numbers are the cadence values exchanged with the view model; refresh() selects by the
    // same ones, so they must stay in step with it.
    _frecuencia = new DeskSegmented({{1, QStringLiteral("Semanal")}, {2, QStringLiteral("Quincenal")},
                                     {3, QStringLiteral("Mensual")}},
                                    model->cadence(), [model](const QVariant &value) { model->selectCadence(value.toInt()); });
    _frecuencia->setObjectName(QStringLiteral("sesiones-fijas-frecuencia"));
    _modalidad = new DeskSegmented({{0, QStringLiteral("Presencial")}, {1, QStringLiteral("Online")}}, model->modality(),
                                   [model](const QVariant &value) { model->selectModality(value.toInt()); });
    _modalidad->setObjectName(QStringLiteral("sesiones-fijas-modalidad"));
    WrapRow::Params groups;
    groups.items = {group(QStringLiteral("Frecuencia"), _frecuencia), group(QStringLiteral("Modalidad"), _modalidad)};
    groups.spacing = 28;
    groups.runSpacing = 18;
    groups.crossAlignment = Qt::AlignTop;
    column->addWidget(new WrapRow(groups));

    _inicio = select(QStringLiteral("sesiones-fijas-empieza"));
    connect(_inicio, &QComboBox::activated, this, [this, model](int index) {
        if (_updating || index < 0)
            return;
        // Read before the coroutine starts, so it gets its own date and doesn't depend on the
        // drop-down, whose options may be replaced meanwhile.
        const QDate date = _inicio->itemData(index).toDate();
        core::spawn(model->elegirInicioSerie(date), "SesionesFijasPanel.elegirInicioSerie");
    });
    // The end date follows from the other choices, so it is drawn as a box with text that
    // refresh() fills, not as an input.
    auto *termina = new RoundedBox(10, true);
    termina->setObjectName(QStringLiteral("sesiones-fijas-termina-box"));
    termina->setFixedHeight(44);
    auto *terminaRow = new QHBoxLayout(termina);
    terminaRow->setContentsMargins(14, 0, 14, 0);
    _termina = new TextLine(QString(), AppDesktopText::body().withWeight(600));
    _termina->setObjectName(QStringLiteral("sesiones-fijas-termina"));
    // One line with an ellipsis, because the box has a fixed height of 44.
    _termina->setMaxLines(1);
    _termina->setElide(true);
    terminaRow->addWidget(_termina);
    column->addWidget(twoFields(field(QStringLiteral("Empieza"), _inicio), field(QStringLiteral("Termina"), termina)));

    auto *preview = new RoundedBox(14, false);
    preview->setObjectName(QStringLiteral("sesiones-fijas-preview"));
    auto *previewColumn = new QVBoxLayout(preview);
    previewColumn->setContentsMargins(16, 14, 16, 16);
    previewColumn->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _titulo = new TextLine(QString(), AppDesktopText::label());
    _titulo->setObjectName(QStringLiteral("sesiones-fijas-titulo"));
    _resumen = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _resumen->setObjectName(QStringLiteral("sesiones-fijas-resumen"));
    texts->addWidget(_titulo);
    texts->addWidget(_resumen);
    head->addLayout(texts, 1);
    _reservadas = new DeskTag(QString(), DeskTagTone::primary);
    _reservadas->setObjectName(QStringLiteral("sesiones-fijas-reservadas"));
    head->addWidget(_reservadas, 0, Qt::AlignTop);
    previewColumn->addLayout(head);
    // Keeps the chips' place in the preview: refreshPreview() replaces the row inside this host
    // without touching the layout around it.
    _chipsHost = new QWidget;
    auto *chipsLayout = new QVBoxLayout(_chipsHost);
    chipsLayout->setContentsMargins(0, 0, 0, 0);
    previewColumn->addWidget(_chipsHost);
    column->addWidget(preview);
    column->addStretch(1);

    _footnote = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _footnote->setObjectName(QStringLiteral("sesiones-fijas-footnote"));
    AppButton::Params save;
    save.label = QStringLiteral("Guardar sesiones fijas");
    save.icon = AppIcon(LucideIcons::calendarCheck);
    save.size = AppButtonSize::small;
    save.variant = AppButtonVariant::primary;
    // Gets its action from refresh(), which removes it again while a save is running.
    _guardar = new AppButton(save);
    _guardar->setObjectName(QStringLiteral("turno-manual-agendar"));

    DesktopSidePanel::Params frame;
    frame.eyebrow = _inputs.pacienteNombre;
    frame.title = QStringLiteral("Sesiones fijas");
    frame.subtitle = QStringLiteral("Reserva el mismo día y horario en tu agenda, sin que ") +
                     shortName(_inputs.pacienteNombre) + QStringLiteral(" tenga que pedir turno cada vez.");
    frame.body = body;
    frame.actions = {_guardar};
    frame.footnote = _footnote;
    auto *panel = new DesktopSidePanel(frame);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    // From here on each change in the model redraws the form. The direct call after it shows the
    // initial state, which no signal has announced.
    connect(_viewModel, &TurnoManualViewModel::changed, this, &SesionesFijasPanel::refresh);
    refresh();
    // Started last, because the changes it announces run refresh(), which needs the widgets built
    // above.
    core::spawn(_viewModel->initSerie(_inputs.cadence, _inputs.duration, _inputs.hora, _inputs.modality,
                                      _inputs.weekday),
                "SesionesFijasPanel.initSerie");
}

SesionesFijasPanel::~SesionesFijasPanel()
{
    // Runs before the base destructor deletes the view model along with the other children.
    _viewModel->dispose();
}

// Shows the panel and waits for it to close. The answer is true only if it closed with a value
// that reads as true; closing without a result gives false, so callers can reload just when
// something was saved.
core::Task<bool> SesionesFijasPanel::open(Inputs inputs)
{
    auto *panel = new SesionesFijasPanel(std::move(inputs));
    const std::optional<QVariant> result =
        co_await core::locator().get<DesktopDialogService>().showSidePanel(panel, kWidth);
    co_return result && result->toBool();
}

QString SesionesFijasPanel::shortName(const QString &name)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Skipping empty parts makes a blank name give an empty list, which leads to the fallback "el
    // paciente"; "Ana María" gives "Ana".
    const QStringList parts = name.trimmed().split(space, Qt::SkipEmptyParts);
    return parts.isEmpty() ? QStringLiteral("el paciente") : parts.first();
}

// Writes the model's whole state into the widgets, in any order of changes, so it can run at any
// time after construction.
void SesionesFijasPanel::refresh()
{
    // Stays set until the end of the method. An early return added in between would leave the
    // drop-downs ignoring the user.
    _updating = true;
    const TurnoManualViewModel &model = *_viewModel;
    // The cast holds because the constructor puts nothing but DayButton objects in this list.
    // Position 0 is weekday 1; a model weekday outside 1 to 7 leaves all of them unselected.
    for (int i = 0; i < _dayButtons.size(); ++i)
        static_cast<DayButton *>(_dayButtons.at(i))->setSelected(model.weekday() == i + 1);
    refreshHora();
    refreshDuracion();
    _frecuencia->setSelected(model.cadence());
    _modalidad->setSelected(model.modality());
    refreshInicio();
    _termina->setText(model.serieVenceLabel());
    refreshPreview();

    // The footnote doubles as the error line. Text, style and colour are all set in both branches,
    // so a cleared error leaves no bold or red behind.
    if (model.errorText()) {
        _footnote->setText(*model.errorText());
        _footnote->setStyle(AppDesktopText::meta().withWeight(600));
        _footnote->setColor(PaletteRole::danger);
    } else {
        _footnote->setText(QStringLiteral("Si un día ya está ocupado, se saltea."));
        _footnote->setStyle(AppDesktopText::meta());
        _footnote->setColor(PaletteRole::textMuted);
    }
    // A separate pointer because the model reference above is const and agendar() changes the
    // model. The action captures this pointer by value.
    TurnoManualViewModel *vm = _viewModel;
    _guardar->setLabel(model.agendando() ? QStringLiteral("Guardando…") : QStringLiteral("Guardar sesiones fijas"));
    // With no action attached, a second press during a save cannot start another booking.
    if (model.agendando())
        _guardar->setOnPressed({});
    else
        _guardar->setOnPressed([vm] { core::spawn(vm->agendar(), "SesionesFijasPanel.agendar"); });
    _updating = false;
}

// The start text is both label and data, so the value matched by fillSelect() and the one sent
// back on a choice have the same form.
void SesionesFijasPanel::refreshHora()
{
    const TurnoManualViewModel &model = *_viewModel;
    QList<QPair<QVariant, QString>> options;
    for (const HorarioSlot &slot : model.slotsOfDay())
        options.append({slot.start, slot.start});
    QString hint = QStringLiteral("Elegir");
    // Loading is checked first: the list may be empty then too, and "Sin horarios libres" would be
    // premature.
    if (model.cargandoHorarios())
        hint = QStringLiteral("Cargando…");
    else if (options.isEmpty())
        hint = QStringLiteral("Sin horarios libres");
    // Without a chosen slot the value is an invalid QVariant, which makes fillSelect() show the
    // hint.
    const QVariant value = model.selectedSlot() ? QVariant(model.selectedSlot()->start) : QVariant();
    fillSelect(_hora, options, value, hint);
}

void SesionesFijasPanel::refreshDuracion()
{
    QList<QPair<QVariant, QString>> options;
    for (int minutes : _viewModel->duracionesSerie())
        options.append({minutes, QString::number(minutes) + QStringLiteral(" min")});
    // The data is the plain number of minutes, so 60 is matched against the model's int while the
    // list reads "60 min".
    fillSelect(_duracion, options, _viewModel->durationMinutes(), QString());
}

void SesionesFijasPanel::refreshInicio()
{
    QList<QPair<QVariant, QString>> options;
    for (const QDate &date : _viewModel->fechasInicioSerie())
        options.append({date, shortDate(date)});
    // The options carry the QDate itself and the short text is for display only; the handler for
    // this drop-down reads the date back.
    fillSelect(_inicio, options, _viewModel->selectedDate(), QString());
}

// Updates the preview's texts on each call but rebuilds the chips only when they would look
// different.
void SesionesFijasPanel::refreshPreview()
{
    const TurnoManualViewModel &model = *_viewModel;
    _titulo->setText(model.serieTitulo());
    _resumen->setText(model.serieResumen());
    // The count of reserved sessions has no meaning until a time is chosen, so the tag stays
    // hidden.
    _reservadas->setVisible(model.selectedSlot().has_value());
    _reservadas->setLabel(spanish_count::counted(model.serieReservadas(), QStringLiteral("reservada"), QStringLiteral("reservadas")),
                          DeskTagTone::primary);
    // The chips follow the dates; they are few and rebuilt as a group when
    // the dates or the taken ones change.
    const QList<QDate> dates = model.serieFechas();
    const QList<QDate> taken = model.collisionDates();
    QString key;
    // The "x" marks a taken date, so the key also changes when the dates stay the same and one of
    // them becomes taken.
    for (const QDate &date : dates)
        key += date.toString(Qt::ISODate) + (taken.contains(date) ? QStringLiteral("x ") : QStringLiteral(" "));
    // The check on _chips lets the first call build a row even if there are no dates and the keys
    // already match.
    if (_chips && key == _chipsKey)
        return;
    _chipsKey = key;
    WrapRow::Params chips;
    for (const QDate &date : dates)
        chips.items.append(new DateChip(date, taken.contains(date)));
    chips.spacing = 6;
    chips.runSpacing = 6;
    auto *row = new WrapRow(chips);
    row->setObjectName(QStringLiteral("sesiones-fijas-fechas"));
    if (_chips) {
        _chipsHost->layout()->removeWidget(_chips);
        // Hidden at once because deletion waits for the event loop; until then the old row would
        // still be painted under or over the new one.
        _chips->hide();
        _chips->deleteLater();
    }
    // Remembered so that the next rebuild can remove exactly this row; the host's layout becomes
    // its owner below.
    _chips = row;
    _chipsHost->layout()->addWidget(row);
}

#include "moc_sesiones_fijas_panel.cpp"
