/*
 * Shows manual booking as three steps in one page: pick or create a patient, pick a day and time,
 * then choose whether it repeats. The widgets are built once in the constructor, and what the user
 * does goes to the view model, whose changed signal brings control back to refresh(). That method
 * redraws the header, the current step and the bottom bar from the model. Match cards and time
 * slots are the exception: they are remade when a text key built from the model's answer differs
 * from the last one. Form text travels the other way, copied from the line edits into the model on
 * each edit. While a booking is running, the close, back and main buttons lose their handlers.
 */
#include "ui/views/agenda/turno_manual/turno_manual_view.h"

#include "core/focus_keeper.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/agenda/turno_manual/turno_manual_view_model.h"
#include "ui/widgets/agenda/month_calendar.h"
#include "ui/widgets/agenda/recurrence_pill.h"
#include "ui/widgets/agenda/time_slot_card.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/section_header.h"
#include "ui/widgets/common/select_chip.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/step_progress.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/shell/system_back_keys.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// These names serve twice: as keys of _fields and as the field names handed to the model through
// setFormValue(). Changing one here changes what the model receives.
const QString kBusqueda = QStringLiteral("busqueda");
const QString kNombre = QStringLiteral("nombre");
const QString kApellido = QStringLiteral("apellido");
const QString kTelefono = QStringLiteral("telefono");

// One repetition choice: the number given to selectCadence(), the chip's text, and its object
// name. A null key means the object name is built from the number instead.
struct Cadencia {
    int value;
    const char *label;
    const char *key;
};
// Chips are created in this order and refreshRepeticion() looks up a chip's value by its position,
// so chip i must stay entry i. The third entry has no key and gets the object name
// "turno-manual-cadence-2".
const Cadencia kCadencias[] = {
    {0, "Una vez", "turno-manual-cadence-once"},
    {1, "Cada semana", "turno-manual-cadence-weekly"},
    {2, "Cada 2 semanas", nullptr},
    {3, "Cada mes", nullptr},
};

// Both arrays are indexed directly by the model's step, which therefore has to stay between 0 and
// 2. A new step needs an entry in each, a page in _stepPages and a label under the progress bar.
const char *const kStepTitles[] = {"Turno manual", "Elige el horario", "¿Se repite?"};
const char *const kStepSubtitles[] = {
    "Busca a alguien que ya atiendes, o carga sus datos si todavía no está en tu lista.",
    "Ves el calendario y los turnos libres, igual que cuando un paciente reserva.",
    "Una sola vez, o el mismo horario cada semana, cada dos semanas o cada mes.",
};

// Tab walks the widgets in the order given. Cards and slots are made as the
// answers arrive, which would otherwise put them at the end of the window's
// Tab order, after the bottom bar's buttons.
void chainTabOrder(const QList<QWidget *> &order)
{
    // Links neighbours from front to back: for A, B, C it sets A before B, then B before C. A list
    // with fewer than two widgets changes nothing. The widgets must already be in the same window,
    // or Qt refuses the link.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

// Keyboard focus to the first control of a step that takes Tab.
void focusFirstIn(QWidget *page)
{
    // The focus chain is a ring through the whole window, so the walk starts after the page, skips
    // widgets outside it and ends on coming round to the page again. If nothing qualifies, the
    // focus stays where it was.
    for (QWidget *widget = page->nextInFocusChain(); widget && widget != page; widget = widget->nextInFocusChain()) {
        if (!page->isAncestorOf(widget))
            continue;
        // isVisibleTo(page) asks whether the widget would show if the page did, so a control
        // inside a hidden box is passed over even when the window itself is not on screen yet.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(page)) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// Stacks the children without margins. The layout makes them children of the returned box, which
// has no parent itself until the caller puts it into a layout or a card.
QWidget *column(QList<QWidget *> children, int spacing)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
    return box;
}

// A caption-style label above its field.
QWidget *campo(const QString &label, QWidget *fieldWidget)
{
    return column({new TextLine(label, AppTextStyles::caption(), PaletteRole::textMuted), fieldWidget}, 6);
}

} // namespace

// Takes the first letter of each word until there are two: "Ana María Pérez" gives "AM" and "Ana"
// gives "A". Leading signs are passed over, so "(Ana) 25 Pérez" gives "AP", as "25" holds no
// letter. A blank name gives an empty string.
QString TurnoManualView::letrasDe(const QString &name)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    static const QRegularExpression letter(QStringLiteral("[A-Za-zÀ-ÿÁÉÍÓÚÜÑáéíóúüñ]"));
    QString letters;
    for (const QString &word : name.split(space, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch found = letter.match(word);
        if (!found.hasMatch())
            continue;
        letters += found.captured(0).toUpper();
        if (letters.size() >= 2)
            break;
    }
    return letters;
}

// Uses the given model or creates one; either way the view becomes its owner. The order of the
// body matters: all widgets exist before the first refresh(), which touches them without null
// checks, and the signals are connected before init() starts.
TurnoManualView::TurnoManualView(TurnoManualViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new TurnoManualViewModel)
{
    setObjectName(QStringLiteral("turno-manual-view"));
    // As a child of the view, the model is deleted by Qt after the destructor's body has run, so
    // the destructor can still call it. The handlers below hold it as a plain pointer and rely on
    // this ownership.
    _viewModel->setParent(this);
    // Alt+Left goes back a step, as Esc does, wherever the focus is on the page.
    SystemBackKeys::setOwnBack(this, [this] {
        handleBack();
        return true;
    });
    TurnoManualViewModel *model = _viewModel;

    // Header: close and the step overline.
    CircleIconButton::Params close;
    close.icon = AppIcon(LucideIcons::x);
    close.label = QStringLiteral("Cancelar y volver a la agenda");
    // A starting handler; refresh() sets it again each time and leaves it empty during a booking.
    close.onTap = [model] { model->cancelar(); };
    _close = new CircleIconButton(close);
    _close->setObjectName(QStringLiteral("turno-manual-cerrar"));
    _close->setToolTip(close.label);
    _overline = new TextLine(QString(), AppTextStyles::overline(), PaletteRole::textMuted);
    _overline->setObjectName(QStringLiteral("turno-manual-paso"));
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(_close);
    headerRow->addStretch(1);
    headerRow->addWidget(_overline);

    // Progress and its labels.
    _progress = new StepProgress(StepProgress::Params{1, 3, false});
    _progress->setObjectName(QStringLiteral("turno-manual-progress"));
    auto *labels = new QWidget;
    auto *labelsRow = new QHBoxLayout(labels);
    labelsRow->setContentsMargins(0, 0, 0, 0);
    labelsRow->setSpacing(8);
    // Kept in step order, since refresh() compares a label's position with the current step to
    // choose its weight and colour.
    for (const char *text : {"Paciente", "Horario", "Repetición"}) {
        auto *label = new TextLine(QString::fromUtf8(text), AppTextStyles::caption());
        _stepLabels.append(label);
        labelsRow->addWidget(label, 1);
    }
    auto *progress = column({_progress, labels}, 8);
    progress->setObjectName(QStringLiteral("turno-manual-progress-box"));

    _title = new TextLine(QString(), AppTextStyles::displayMd());
    _title->setObjectName(QStringLiteral("turno-manual-title"));
    _title->setHeading(true);
    _subtitle = new TextLine(QString(), AppTextStyles::body(), PaletteRole::textMuted);
    _subtitle->setObjectName(QStringLiteral("turno-manual-subtitle"));

    // Only the current step is shown, so the page is as tall as that step.
    _steps = new QWidget;
    auto *stepsColumn = new QVBoxLayout(_steps);
    stepsColumn->setContentsMargins(0, 0, 0, 0);
    // A page's position in this list is its step number. The builders also fill the member
    // pointers that the refresh methods use, so they have to run before the first refresh().
    _stepPages = {buildPaciente(), buildHorario(), buildRepeticion()};
    for (QWidget *page : std::as_const(_stepPages))
        stepsColumn->addWidget(page);

    // Bottom bar: the error, then Atrás and the main button.
    _error = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::danger);
    _error->setObjectName(QStringLiteral("turno-manual-error"));
    AppButton::Params atras;
    atras.label = QStringLiteral("Atrás");
    atras.variant = AppButtonVariant::secondary;
    _atras = new AppButton(atras);
    _atras->setObjectName(QStringLiteral("turno-manual-atras"));
    // The label is a start value, and there is no handler yet: refreshBar() sets both for the
    // current step.
    AppButton::Params main;
    main.label = QStringLiteral("Continuar");
    main.fullWidth = true;
    _main = new AppButton(main);
    _main->setObjectName(QStringLiteral("turno-manual-continuar"));
    auto *buttons = new QWidget;
    auto *buttonsRow = new QHBoxLayout(buttons);
    buttonsRow->setContentsMargins(0, 0, 0, 0);
    buttonsRow->setSpacing(12);
    buttonsRow->addWidget(_atras);
    buttonsRow->addWidget(_main, 1);
    StickyBottomBar::Params bar;
    bar.children = {_error, buttons};
    _bar = new StickyBottomBar(bar);
    _bar->setObjectName(QStringLiteral("turno-manual-bar"));

    // The agenda that could not be read: the failure under the title on
    // every step, with "Reintentar"; no free time is offered meanwhile.
    auto *failure = new LoadFailedNotice(_viewModel, {.name = QStringLiteral("turno-manual-load-error"),
                                                      .message = QStringLiteral("No se pudieron cargar tus horarios.")});

    AppScreen::Params screen;
    screen.children = {header, progress, column({_title, _subtitle}, 6), failure, _steps};
    screen.spacing = 20;
    screen.topPadding = 20;
    screen.bottomBar = _bar;
    auto *page = new AppScreen(screen);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    connect(_viewModel, &TurnoManualViewModel::changed, this, &TurnoManualView::refresh);
    connect(_viewModel, &TurnoManualViewModel::busquedaCleared, this, [this] {
        if (QLineEdit *search = _fields.value(kBusqueda)) {
            // Blocks textChanged while the field is emptied, so a clearing asked for by the model
            // does not come back to it as an edit and start onBusquedaChanged().
            const QSignalBlocker quiet(search);
            search->clear();
        }
    });
    // The model gets the starting text of every field before anything is drawn. refresh() comes
    // after the page is in the view's layout because it chains the Tab order, which needs the
    // widgets in one window. init() goes last so that its changes find the view connected.
    copyFormValues();
    refresh();
    core::spawn(_viewModel->init(), "TurnoManualView.init");
}

TurnoManualView::~TurnoManualView()
{
    // The fields die with the view, so the next opening starts empty.
    _viewModel->cancelarBusqueda();
    _viewModel->dispose();
}

// Creates a bare line edit and registers it under `name`, the key for both _fields and the model;
// `key` is just the object name. The field joins _fields before the signal is connected, so the
// first edit already copies it.
QLineEdit *TurnoManualView::makeField(const QString &name, const QString &key)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(key);
    InputFrame::makeBare(edit);
    _fields.insert(name, edit);
    connect(edit, &QLineEdit::textChanged, this, [this, name] {
        // The copy comes first so that the search triggered below finds the new text in the model
        // and not the text before this keystroke.
        copyFormValues();
        if (name == kBusqueda)
            _viewModel->onBusquedaChanged();
    });
    return edit;
}

// Copies every registered field, not just the edited one, so the model's values agree with the
// screen after each edit. A field made with makeField() is included without further wiring.
void TurnoManualView::copyFormValues()
{
    for (auto it = _fields.constBegin(); it != _fields.constEnd(); ++it)
        _viewModel->setFormValue(it.key(), it.value()->text());
}

// Builds two alternatives in one layout, the search with its new-patient form and the card of the
// chosen patient. refreshPaciente() shows one of them at a time, and the stretch below keeps it at
// the top.
QWidget *TurnoManualView::buildPaciente()
{
    TurnoManualViewModel *model = _viewModel;
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("turno-manual-paso-paciente"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    // Search and its matches.
    QLineEdit *search = makeField(kBusqueda, QStringLiteral("turno-manual-buscar"));
    // The booking starts by typing the patient's name.
    core::FocusKeeper::markEntry(search);
    search->setPlaceholderText(QStringLiteral("Buscar paciente"));
    search->setAccessibleName(QStringLiteral("Buscar paciente"));
    auto *searchRow = new QWidget;
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(10);
    auto *glyph = new IconGlyph(AppIcon(LucideIcons::search), 18, PaletteRole::textMuted);
    searchLayout->addWidget(glyph);
    searchLayout->addWidget(search, 1);
    auto *matches = new QWidget;
    // Starts empty and keeps its place between the search and the form; refreshPaciente() fills it
    // with a card for each match.
    _matchesColumn = new QVBoxLayout(matches);
    _matchesColumn->setContentsMargins(0, 0, 0, 0);
    _matchesColumn->setSpacing(8);

    NoticeBanner::Params notice;
    notice.icon = AppIcon(LucideIcons::info);
    notice.tone = NoticeBannerTone::primary;
    _noMatchesNotice = new NoticeBanner(notice);
    _noMatchesNotice->setObjectName(QStringLiteral("turno-manual-sin-resultados"));

    QLineEdit *nombre = makeField(kNombre, QStringLiteral("turno-manual-nombre"));
    QLineEdit *apellido = makeField(kApellido, QStringLiteral("turno-manual-apellido"));
    QLineEdit *telefono = makeField(kTelefono, QStringLiteral("turno-manual-telefono"));
    telefono->setPlaceholderText(QStringLiteral("99 123 456"));
    // Lets through digits, spaces, plus signs and hyphens, in any number, so an empty field is
    // valid too. "99 123 456" can be typed, while a letter is refused as it is entered. This
    // limits characters and does not check that the number is complete.
    static const QRegularExpression phone(QStringLiteral("[0-9 +\\-]*"));
    telefono->setValidator(new QRegularExpressionValidator(phone, telefono));
    auto *names = new QWidget;
    auto *namesRow = new QHBoxLayout(names);
    namesRow->setContentsMargins(0, 0, 0, 0);
    namesRow->setSpacing(12);
    namesRow->addWidget(campo(QStringLiteral("Nombre"), new InputFrame(nombre)), 1);
    namesRow->addWidget(campo(QStringLiteral("Apellido"), new InputFrame(apellido)), 1);
    auto *crear = new TextLine(QStringLiteral("Crear paciente"), AppTextStyles::title());
    crear->setHeading(true);
    _nuevoBox = column({_noMatchesNotice, crear, names, campo(QStringLiteral("Teléfono"), new InputFrame(telefono))}, 12);
    _nuevoBox->setObjectName(QStringLiteral("turno-manual-nuevo"));

    // The new-patient form sits inside the search box, so choosing a patient hides it as well,
    // whatever its own visibility.
    _buscarBox = column({new InputFrame(searchRow), matches, _nuevoBox}, 12);

    // The chosen patient.
    // The initials circle of the chosen patient: the kit's avatar, so the
    // letters sit in the middle of the circle as on every other screen.
    _elegidoIniciales = new AppAvatar({QString(), QString(), 44, AppAvatarTone::primary});
    _elegidoIniciales->setObjectName(QStringLiteral("turno-manual-iniciales"));
    _elegidoNombre = new TextLine(QString(), AppTextStyles::title());
    _elegidoNombre->setObjectName(QStringLiteral("turno-manual-paciente"));
    auto *caption = new TextLine(QStringLiteral("Paciente de tu lista"), AppTextStyles::caption(), PaletteRole::textMuted);
    TextLink::Params link;
    link.text = QStringLiteral("Cambiar");
    link.style = AppTextStyles::label();
    // Dropping the patient brings the search back at the next refresh, and refreshPaciente() then
    // puts the caret in it because _buscando was false while a patient was chosen.
    link.onPressed = [model] { model->quitarPaciente(); };
    auto *cambiar = new TextLink(link);
    cambiar->setObjectName(QStringLiteral("turno-manual-cambiar"));
    auto *chosen = new QWidget;
    auto *chosenRow = new QHBoxLayout(chosen);
    chosenRow->setContentsMargins(0, 0, 0, 0);
    chosenRow->setSpacing(12);
    chosenRow->addWidget(_elegidoIniciales);
    chosenRow->addWidget(column({_elegidoNombre, caption}, 2), 1);
    chosenRow->addWidget(cambiar);
    AppCard::Params card;
    card.child = chosen;
    _elegidoBox = new AppCard(card);
    _elegidoBox->setObjectName(QStringLiteral("turno-manual-elegido"));

    layout->addWidget(_buscarBox);
    layout->addWidget(_elegidoBox);
    layout->addStretch(1);
    return box;
}

// Builds the fixed parts of the time step. Labels, enabled days and slots are left empty here and
// filled by refreshHorario(), which keeps these widgets and replaces just the grid of slots.
QWidget *TurnoManualView::buildHorario()
{
    TurnoManualViewModel *model = _viewModel;
    SelectChip::Params presencial;
    presencial.label = QStringLiteral("Presencial");
    // Modality 0 is in person and 1 is online. refreshHorario() and refreshRepeticion() test the
    // same numbers.
    presencial.onTap = [model] { model->selectModality(0); };
    _presencial = new SelectChip(presencial);
    _presencial->setObjectName(QStringLiteral("turno-manual-presencial"));
    SelectChip::Params online;
    online.label = QStringLiteral("Online");
    online.onTap = [model] { model->selectModality(1); };
    _online = new SelectChip(online);
    _online->setObjectName(QStringLiteral("turno-manual-online"));
    StatusChip::Params duration;
    duration.tone = StatusChipTone::primary;
    _durationChip = new StatusChip(duration);
    WrapRow::Params chips;
    chips.items = {_presencial, _online, _durationChip};
    chips.spacing = 8;
    chips.runSpacing = 8;

    MonthCalendar::Params calendar;
    calendar.month = model->month();
    // Choosing a day is a plain call, while changing month returns a task that has to be spawned
    // to run. These handlers are set once and survive later updates because refreshHorario()
    // starts from the calendar's current parameters.
    calendar.onSelect = [model](int day) { model->selectDay(day); };
    calendar.onPrevious = [model] { core::spawn(model->previousMonth(), "TurnoManualView.previousMonth"); };
    calendar.onNext = [model] { core::spawn(model->nextMonth(), "TurnoManualView.nextMonth"); };
    // Across a desktop page the circles keep a finger's size.
    calendar.maxCellSide = 48;
    _calendar = new MonthCalendar(calendar);
    _calendar->setObjectName(QStringLiteral("turno-manual-calendario"));

    _slotsHeader = new SectionHeader(SectionHeader::Params{});
    _fueraDeHorario = new TextLine(QString(), AppTextStyles::caption(), PaletteRole::textMuted);
    _fueraDeHorario->setObjectName(QStringLiteral("turno-manual-fuera-de-horario"));
    _slotsMessage = new TextLine(QString(), AppTextStyles::body(), PaletteRole::textMuted);
    _slotsMessage->setObjectName(QStringLiteral("turno-manual-slots-message"));
    // A lasting place for the grid: the grid itself is thrown away and rebuilt, and the host keeps
    // its position under the message.
    _slotGridHost = new QWidget;
    auto *hostLayout = new QVBoxLayout(_slotGridHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);

    // Where the page is wide enough the free times stand beside the
    // calendar, so both are in view without scrolling; narrower, under it.
    auto *times = column({_slotsHeader, _fueraDeHorario, _slotsMessage, _slotGridHost}, 16);
    // The minimum widths and the gap add up to 340 + 20 + 300 = 660, the room both columns need
    // side by side.
    auto *dayAndTimes = new DesktopColumns(DesktopColumns::Params{.first = _calendar,
                                                                  .second = times,
                                                                  .firstMinWidth = 340,
                                                                  .secondMinWidth = 300,
                                                                  .gap = 20});
    dayAndTimes->setObjectName(QStringLiteral("turno-manual-dia-y-horarios"));
    auto *box = column({new WrapRow(chips), dayAndTimes}, 16);
    box->setObjectName(QStringLiteral("turno-manual-paso-horario"));
    return box;
}

// Builds the cadence chips, the series details and the summary. The summary stands outside
// _seriesBox, so it also shows for a single appointment, when the series details are hidden.
QWidget *TurnoManualView::buildRepeticion()
{
    TurnoManualViewModel *model = _viewModel;
    WrapRow::Params cadences;
    cadences.spacing = 8;
    cadences.runSpacing = 8;
    for (const Cadencia &cadencia : kCadencias) {
        SelectChip::Params chip;
        chip.label = QString::fromUtf8(cadencia.label);
        const int value = cadencia.value;
        chip.onTap = [model, value] { model->selectCadence(value); };
        auto *widget = new SelectChip(chip);
        // Entries with a key use it; the others end in their number, so the object names stay
        // distinct as long as the values do.
        widget->setObjectName(cadencia.key ? QString::fromLatin1(cadencia.key)
                                           : QStringLiteral("turno-manual-cadence-") + QString::number(value));
        _cadenceChips.append(widget);
        cadences.items.append(widget);
    }

    WrapRow::Params weekdays;
    weekdays.spacing = 8;
    weekdays.runSpacing = 8;
    const char *const shortNames[] = {"Lun", "Mar", "Mié", "Jue", "Vie", "Sáb", "Dom"};
    // Weekdays run from 1 for Monday to 7 for Sunday, so the name is found at weekday - 1: 3 gives
    // "Mié". refreshRepeticion() makes the same shift the other way, from chip position to
    // weekday.
    for (int weekday = 1; weekday <= 7; ++weekday) {
        SelectChip::Params chip;
        chip.label = QString::fromUtf8(shortNames[weekday - 1]);
        chip.onTap = [model, weekday] { model->selectWeekday(weekday); };
        auto *widget = new SelectChip(chip);
        widget->setObjectName(QStringLiteral("turno-manual-weekday-") + QString::number(weekday));
        _weekdayChips.append(widget);
        weekdays.items.append(widget);
    }
    auto *diaTitle = new TextLine(QStringLiteral("Día de la semana"), AppTextStyles::title());
    diaTitle->setHeading(true);
    _pill = new RecurrencePill(QString());
    _pill->setObjectName(QStringLiteral("turno-manual-pill"));
    _collision = new TextLine(QString(), AppTextStyles::body().withWeight(600), PaletteRole::danger);
    _collision->setObjectName(QStringLiteral("turno-manual-collision-warning"));
    _seriesCaption = new TextLine(QString(), AppTextStyles::caption(), PaletteRole::textMuted);
    _seriesCaption->setObjectName(QStringLiteral("turno-manual-series-caption"));
    auto *pillRow = new QWidget;
    auto *pillLayout = new QHBoxLayout(pillRow);
    pillLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch after the pill takes the spare width, so the pill is not pulled across the row.
    pillLayout->addWidget(_pill);
    pillLayout->addStretch(1);
    _seriesBox = column({diaTitle, new WrapRow(weekdays), pillRow, _collision, _seriesCaption}, 12);
    _seriesBox->setObjectName(QStringLiteral("turno-manual-series"));

    _resumenNombre = new TextLine(QString(), AppTextStyles::title());
    _resumenNombre->setObjectName(QStringLiteral("turno-manual-resumen-nombre"));
    _resumenFecha = new TextLine(QString(), AppTextStyles::body());
    _resumenFecha->setObjectName(QStringLiteral("turno-manual-resumen-fecha"));
    _resumenDetalle = new TextLine(QString(), AppTextStyles::caption(), PaletteRole::textMuted);
    _resumenDetalle->setObjectName(QStringLiteral("turno-manual-resumen-detalle"));
    AppCard::Params card;
    card.child = column({_resumenNombre, _resumenFecha, _resumenDetalle}, 4);
    auto *summary = new AppCard(card);
    summary->setObjectName(QStringLiteral("turno-manual-resumen"));

    auto *box = column({new WrapRow(cadences), _seriesBox, summary}, 18);
    box->setObjectName(QStringLiteral("turno-manual-paso-repeticion"));
    return box;
}

// Redraws everything that depends on the model and can run at any time and any number of times.
// Work that must happen once per change, such as moving the focus, is guarded by _shownStep and
// _buscando.
void TurnoManualView::refresh()
{
    const TurnoManualViewModel &model = *_viewModel;
    const int step = model.step();
    // Steps count from 0 in the model and from 1 on screen, so step 0 reads "PASO 1 DE 3".
    _overline->setText(QStringLiteral("NUEVO TURNO · PASO ") + QString::number(step + 1) + QStringLiteral(" DE 3"));
    _progress->setParams(StepProgress::Params{step + 1, 3, false});
    for (int i = 0; i < _stepLabels.size(); ++i) {
        // At step 1, "Paciente" is in normal colour and lighter weight, "Horario" is in normal
        // colour and bold, and "Repetición" is muted.
        _stepLabels.at(i)->setStyle(AppTextStyles::caption().withWeight(i == step ? 800 : 600));
        _stepLabels.at(i)->setColor(i > step ? PaletteRole::textMuted : PaletteRole::text);
    }
    _title->setText(QString::fromUtf8(kStepTitles[step]));
    _subtitle->setText(QString::fromUtf8(kStepSubtitles[step]));
    for (int i = 0; i < _stepPages.size(); ++i)
        _stepPages.at(i)->setVisible(i == step);
    const bool agendando = model.agendando();
    TurnoManualViewModel *vm = _viewModel;
    // An empty function takes the action away while the booking runs, so the page cannot be
    // cancelled halfway. The explicit std::function gives both branches of the conditional a
    // common type.
    _close->setOnTap(agendando ? std::function<void()>() : [vm] { vm->cancelar(); });
    // Forgets that the search was on screen, so coming back to the first step counts as a fresh
    // start and moves the caret there again.
    if (step != 0)
        _buscando = false;
    // A new step starts with the keyboard on its first control (the first
    // step on its search, below), so Tab and Space go on from there.
    if (step != _shownStep && step > 0) {
        // The focus move is queued until this refresh is over, because the step's controls are
        // filled and put in Tab order further down. By then the step may have changed or the page
        // may be gone, hence the weak pointer and the second check of the step.
        QPointer<QWidget> page = _stepPages.at(step);
        QMetaObject::invokeMethod(
            this,
            [this, page, step] {
                if (page && _viewModel->step() == step)
                    focusFirstIn(page);
            },
            Qt::QueuedConnection);
    }
    // Stored after the comparison above. Later refreshes of the same step then leave the keyboard
    // where the user put it.
    _shownStep = step;
    if (step == 0)
        refreshPaciente();
    else if (step == 1)
        refreshHorario();
    else
        refreshRepeticion();
    refreshBar();
}

// Shows either the search or the chosen patient, and remakes the match cards when the list of
// matches has changed.
void TurnoManualView::refreshPaciente()
{
    const TurnoManualViewModel &model = *_viewModel;
    const bool chosen = model.pacienteId().has_value();
    _buscarBox->setVisible(!chosen);
    _elegidoBox->setVisible(chosen);
    // Opening the page, "Cambiar" and coming back to the first step all
    // start with the caret in the search, so typing finds the patient.
    if (!chosen && !_buscando) {
        // Queued so that it runs after the boxes have settled. The visibility check drops the
        // request if a patient was chosen or the step changed in the meantime.
        QPointer<QLineEdit> search = _fields.value(kBusqueda);
        QMetaObject::invokeMethod(
            this,
            [this, search] {
                if (search && search->isVisibleTo(this))
                    search->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }
    // True while the search is on screen. Without it, each refresh would pull the caret back to
    // the search, even while the user is typing in "Nombre".
    _buscando = !chosen;
    if (chosen) {
        _elegidoNombre->setText(model.nombrePaciente());
        _elegidoIniciales->setParams({letrasDe(model.nombrePaciente()), QString(), 44, AppAvatarTone::primary});
        // The cards and their key stay as they were while a patient is chosen, so they can be
        // shown again unchanged if the matches are still the same.
        return;
    }
    // Joins the ids in order, for example "a1|b2|" for two matches. An equal key means the same
    // patients in the same order, and the cards, with any focus on them, are left alone.
    QString key;
    for (const models::PacienteListaDto &paciente : model.matches())
        key += paciente.id() + QLatin1Char('|');
    if (key != _matchesKey) {
        _matchesKey = key;
        // takeAt() hands the layout item to the caller, so the item is deleted here, and the
        // widget separately. The card is hidden at once because deleteLater() waits for the event
        // loop, which also lets a refresh started from a card's own handler finish before that
        // card goes.
        while (QLayoutItem *item = _matchesColumn->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                old->hide();
                old->deleteLater();
            }
            delete item;
        }
        TurnoManualViewModel *vm = _viewModel;
        // The search leads the Tab order, then come the cards, then the form fields. With no
        // matches Tab goes from the search straight to the form; while the form is hidden Qt skips
        // its fields.
        QList<QWidget *> cards{_fields.value(kBusqueda)};
        for (const models::PacienteListaDto &paciente : model.matches()) {
            AppCard::Params card;
            card.child = new TextLine(paciente.nombreCompleto(), AppTextStyles::bodyLg());
            QPointer<AppButton> main = _main;
            // The search gives up the focus (no on-screen keyboard stays
            // open) to "Continuar", the next thing to press.
            card.onTap = [vm, paciente, main] {
                // The handler holds its own copy of the patient, so it does not depend on the
                // model's list of matches, which may be replaced. The choice is made first and the
                // focus moved after it, once the refresh it brings can no longer disturb it.
                vm->elegirPaciente(paciente);
                if (main)
                    main->setFocus(Qt::TabFocusReason);
            };
            auto *widget = new AppCard(card);
            widget->setObjectName(QStringLiteral("turno-manual-paciente-") + paciente.id());
            _matchesColumn->addWidget(widget);
            cards.append(widget);
        }
        chainTabOrder(cards + QList<QWidget *>{_fields.value(kNombre), _fields.value(kApellido), _fields.value(kTelefono)});
    }
    _noMatchesNotice->setParams(NoticeBanner::Params{
        QStringLiteral("Nadie coincide con «") + model.lastQuery() +
            QStringLiteral("». Créalo abajo para seguir con el turno."),
        AppIcon(LucideIcons::info), NoticeBannerTone::primary, {}});
    // The fields for a new patient show after a search found nobody, and go
    // again when a later one finds someone; what was typed stays.
    _nuevoBox->setVisible(model.noMatches());
}

// Updates the calendar and messages on every call, but remakes the slot grid just when the slots
// or the selection differ from those shown. Every path ends by chaining the Tab order again.
void TurnoManualView::refreshHorario()
{
    const TurnoManualViewModel &model = *_viewModel;
    _presencial->setSelected(model.modality() == 0);
    _online->setSelected(model.modality() == 1);
    _durationChip->setLabel(model.durationLabel());
    // Starts from the current parameters to keep the handlers and cell size given in
    // buildHorario(); a fresh Params would lose them.
    MonthCalendar::Params calendar = _calendar->params();
    calendar.month = model.month();
    calendar.enabledDays = model.availableDays();
    calendar.selectedDay = model.selectedDayNumber();
    calendar.todayDay = model.todayDay();
    _calendar->setParams(calendar);
    SectionHeader::Params header;
    header.title = model.slotsTitle();
    header.chip = StatusChip::Params{QString::number(model.durationMinutes()) + QStringLiteral(" min"), AppIcon(),
                                     StatusChipTone::primary};
    _slotsHeader->setParams(header);
    // Nothing is said of a day whose availability and appointments were not read.
    const bool unread = model.failureStandsAlone();
    _fueraDeHorario->setVisible(model.diaFueraDeHorario() && !unread);
    _fueraDeHorario->setText(model.tieneHorarioHabitual()
                                 ? QStringLiteral("Este día no está en tu disponibilidad.")
                                 : QStringLiteral("Todavía no cargaste tu disponibilidad. Estos horarios son una guía de día."));

    // No time is offered against appointments that were not read.
    const QList<HorarioSlot> offered =
        model.cargandoHorarios() || unread ? QList<HorarioSlot>() : model.slotsOfDay();
    // Loading is tested first because the list is also empty then, and "no free times" would be
    // said before the answer is known. With slots on offer the old text stays but the label is
    // hidden below.
    if (model.cargandoHorarios())
        _slotsMessage->setText(QStringLiteral("Cargando horarios…"));
    else if (offered.isEmpty())
        _slotsMessage->setText(QStringLiteral("No quedan horarios libres este día."));
    _slotsMessage->setVisible(offered.isEmpty() && !unread);

    // The selection is part of the key because a card gets its selected look when it is made. With
    // "10:00" selected and two slots the key could be "10:00#10:00-10:50 11:00-11:50 "; with
    // nothing selected it begins with "#".
    const QString selected = model.selectedSlot() ? model.selectedSlot()->start : QString();
    QString key = selected + QLatin1Char('#');
    for (const HorarioSlot &slot : offered)
        key += slot.start + QLatin1Char('-') + slot.end + QLatin1Char(' ');
    if (key == _slotsKey) {
        chainHorario(); // another month brings day cells of its own
        return;
    }
    _slotsKey = key;
    // Choosing a slot lays the grid out again: the keyboard stays on that slot.
    QString focusedSlot;
    // Remembers the object name and not the pointer, since the card is about to be replaced. This
    // must come before the grid is hidden, as hiding a focused widget moves the focus elsewhere.
    if (_slotGrid && _slotGrid->isAncestorOf(QApplication::focusWidget()))
        focusedSlot = QApplication::focusWidget()->objectName();
    if (_slotGrid) {
        _slotGridHost->layout()->removeWidget(_slotGrid);
        _slotGrid->hide();
        // Deletion is deferred because a tap on one of these cards may be what led here, and its
        // handler is still running.
        _slotGrid->deleteLater();
        // chainHorario() takes a non-null pointer to mean there are slots to chain, so it must not
        // keep pointing at the old grid.
        _slotGrid = nullptr;
    }
    if (offered.isEmpty()) {
        chainHorario();
        return;
    }
    // Two equal columns in slot order; an odd last card stands beside an empty cell.
    _slotGrid = new QWidget;
    _slotGrid->setObjectName(QStringLiteral("turno-manual-slot-grid"));
    auto *grid = new QGridLayout(_slotGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    TurnoManualViewModel *vm = _viewModel;
    for (int i = 0; i < offered.size(); ++i) {
        const HorarioSlot slot = offered.at(i);
        TimeSlotCard::Params params;
        params.start = slot.start;
        params.end = slot.end;
        params.selected = slot.start == selected;
        params.onTap = [vm, slot] { vm->selectSlot(slot); };
        auto *card = new TimeSlotCard(params);
        card->setObjectName(QStringLiteral("turno-slot-") + slot.start);
        // The start time makes the name the same from one grid to the next, which is what lets the
        // focus return below. Cards fill rows from the left: slot 3 goes to row 1, column 1, and
        // slot 4 to row 2, column 0.
        grid->addWidget(card, i / 2, i % 2);
    }
    // The grid joins the window here, before chaining, because Qt links Tab order only between
    // widgets of the same window.
    _slotGridHost->layout()->addWidget(_slotGrid);
    chainHorario();
    // If the slot that had the focus is no longer offered, nothing is found and the focus is not
    // restored.
    if (!focusedSlot.isEmpty())
        if (QWidget *again = _slotGrid->findChild<QWidget *>(focusedSlot))
            again->setFocus(Qt::TabFocusReason);
}

// Sets the Tab order of the whole step: modality, month arrows, days, slots, then the bottom bar.
// It is run again on each refresh of the step, since day cells and slot cards can be new each
// time.
void TurnoManualView::chainHorario()
{
    QList<QWidget *> order{_presencial, _online, _calendar->previousButton(), _calendar->nextButton()};
    for (TapSurface *cell : _calendar->dayCells())
        order.append(cell);
    if (_slotGrid) {
        // Slots in reading order: row by row, left to right.
        auto *grid = static_cast<QGridLayout *>(_slotGrid->layout());
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int column = 0; column < 2; ++column)
                if (QLayoutItem *item = grid->itemAtPosition(row, column); item && item->widget())
                    order.append(item->widget());
    }
    order << _atras << _main;
    chainTabOrder(order);
}

// Marks the chosen cadence, fills the series details when there is a series, and writes the
// summary of what is about to be booked.
void TurnoManualView::refreshRepeticion()
{
    const TurnoManualViewModel &model = *_viewModel;
    for (int i = 0; i < _cadenceChips.size(); ++i)
        _cadenceChips.at(i)->setSelected(kCadencias[i].value == model.cadence());
    // Cadence 0 is a single appointment. The series details are then hidden and not updated, and
    // they are brought up to date when a repeating cadence is chosen.
    const bool series = model.cadence() != 0;
    _seriesBox->setVisible(series);
    if (series) {
        for (int i = 0; i < _weekdayChips.size(); ++i)
            _weekdayChips.at(i)->setSelected(model.weekday() == i + 1);
        // No preview means no pill; the empty label just replaces old text in the hidden widget.
        const std::optional<QString> pill = model.pillPreview();
        _pill->setVisible(pill.has_value());
        _pill->setLabel(pill.value_or(QString()));
        const QString warning = model.collisionWarningText();
        _collision->setVisible(!warning.isEmpty());
        _collision->setText(warning);
        // Weekly gives 12, every two weeks 8 and monthly 6. These figures are written here and not
        // asked of the model, so they have to change together with the number of appointments a
        // series books.
        const int count = model.cadence() == 1 ? 12 : model.cadence() == 2 ? 8 : 6;
        _seriesCaption->setText(QStringLiteral("Se agendan ") + QString::number(count) +
                                QStringLiteral(" turnos desde el primero. Si un día ya está ocupado, se saltea."));
    }
    _resumenNombre->setText(model.nombrePaciente());
    _resumenFecha->setText(model.resumenFecha());
    // Modality 1 reads "Online" and any other value "Presencial", followed by the model's words
    // for the repetition.
    _resumenDetalle->setText((model.modality() == 1 ? QStringLiteral("Online") : QStringLiteral("Presencial")) +
                             QStringLiteral(" · ") + model.resumenSerie());
}

// Sets the error and both buttons for the current step. One main button serves all steps, so its
// name, label and handler are replaced together on every path.
void TurnoManualView::refreshBar()
{
    const TurnoManualViewModel &model = *_viewModel;
    const int step = model.step();
    const bool agendando = model.agendando();
    _error->setVisible(model.errorText().has_value());
    _error->setText(model.errorText().value_or(QString()));
    TurnoManualViewModel *vm = _viewModel;
    // The first step has nothing to go back to, so the button is hidden there; Esc still works
    // through handleBack().
    _atras->setVisible(step > 0);
    _atras->setOnPressed(agendando ? std::function<void()>() : [vm] { vm->atras(); });
    if (step < 2) {
        // The object name follows the button's role: "continuar" on the first two steps and
        // "agendar" on the last. Code that looks the button up by name has to know the step.
        _main->setObjectName(QStringLiteral("turno-manual-continuar"));
        _main->setLabel(QStringLiteral("Continuar"));
        _main->setOnPressed([vm] { vm->continuar(); });
        return;
    }
    _main->setObjectName(QStringLiteral("turno-manual-agendar"));
    if (agendando) {
        _main->setLabel(QStringLiteral("Agendando…"));
        // Clearing the handler keeps a second press from starting another booking while the first
        // is under way.
        _main->setOnPressed({});
        return;
    }
    _main->setLabel(model.cadence() != 0 ? QStringLiteral("Agendar serie") : QStringLiteral("Agendar turno"));
    // agendar() is a task and has to be spawned, unlike the plain continuar() call of the earlier
    // steps.
    _main->setOnPressed([vm] { core::spawn(vm->agendar(), "TurnoManualView.agendar"); });
}

// Shared by Esc and Alt+Left. It ignores the press during a booking, the same rule the close and
// back buttons follow by losing their handlers.
void TurnoManualView::handleBack()
{
    if (_viewModel->agendando())
        return;
    // On the first step back leaves the page; later steps go one step back.
    _viewModel->atras();
}

void TurnoManualView::keyPressEvent(QKeyEvent *event)
{
    // The modifiers must be exactly Alt, so Ctrl+Alt+Left is not taken as back, and Left alone
    // goes on to the base class. Esc counts with any modifier.
    const bool back = event->key() == Qt::Key_Escape ||
                      (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier);
    if (!back) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted even if handleBack() then does nothing, so during a booking the key does not travel
    // on to a parent widget that might act on it.
    event->accept();
    handleBack();
}

#include "moc_turno_manual_view.cpp"
