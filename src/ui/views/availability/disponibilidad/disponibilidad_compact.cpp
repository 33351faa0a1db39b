#include "ui/views/availability/disponibilidad/disponibilidad_compact.h"

#include "core/bottom_sheet_service.h"
#include "core/service_locator.h"
#include "ui/bottom_sheets/bottom_sheet_type.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/availability/disponibilidad/disponibilidad_view_model.h"
#include "ui/widgets/availability/availability_legend.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/app_top_bar.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

using models::AvailabilityBlock;
using models::DayDraft;
using models::StaffHourSlot;

namespace {

// How a tile is filled: selected in the primary colour, plain on the surface with a border, subtle
// in the muted surface with muted ink and no border.
enum class Look { selected, plain, subtle };

// A tile's text is drawn at no less than this share of its size.
constexpr double kSmallestScale = 0.85;

// A rounded tile of centred lines: the day buttons, the hour cells and the chips.
class Tile : public TapSurface
{
public:
    // A muted line takes the second ink. On a selected tile both inks are the same colour, so the
    // flag makes no difference there.
    struct Line {
        QString text;
        AppTextStyle style;
        bool muted = false;
    };

    // The height is fixed and the width expands from 40, so tiles in one row or grid share the
    // room between them.
    Tile(QList<Line> lines, Look look, int height, std::function<void()> onTap, double radius = 12)
        : TapSurface(WithoutAction::inert), _lines(std::move(lines)), _look(look), _radius(radius)
    {
        setFixedHeight(height);
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // An empty handler leaves the tile without an action and with the ordinary cursor, which
        // is how hours that cannot be edited are shown.
        if (onTap) {
            setCursor(Qt::PointingHandCursor);
            setAction(std::move(onTap));
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset puts the one-pixel border on whole pixels; without it the
        // antialiased line would be smeared over two and clipped at the edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
        QColor ink = palette.text;
        QColor muted = palette.textMuted;
        switch (_look) {
        case Look::selected:
            painter.fillPath(shape, palette.primary);
            ink = palette.onPrimary;
            muted = palette.onPrimary;
            break;
        case Look::plain:
            painter.fillPath(shape, palette.surface);
            painter.setPen(QPen(palette.border, 1));
            painter.drawPath(shape);
            break;
        case Look::subtle:
            painter.fillPath(shape, palette.surfaceMuted);
            ink = palette.textMuted;
            break;
        }
        // Painted after the background and before the text, so that hover and press tint the tile
        // without covering its words.
        paintStateLayer(painter, shape, ink);
        double total = 0;
        for (const Line &line : _lines)
            total += line.style.lineHeight();
        double y = (height() - total) / 2;
        for (const Line &line : _lines) {
            // A text a little too wide is drawn a little smaller; one much
            // too wide ("Reservado · " and a long name) is cut with an
            // ellipsis rather than shrunk out of reading size.
            const double room = std::max(1.0, width() - 8.0);
            // The floor of 1 keeps the division below defined for an empty text; the one on the
            // room does the same for a tile narrower than its margins.
            const double natural = std::max(1.0, TextLine::advance(line.text, line.style));
            // For example, a tile 100 wide has room for 92. A text of 100 is scaled to 0.92 and
            // kept whole; one of 120 would need 0.77, is held at 0.85, comes to 102 and is
            // therefore cut.
            const double scale = std::clamp(room / natural, kSmallestScale, 1.0);
            const QString shown = natural * scale <= room
                                      ? line.text
                                      : QFontMetricsF(line.style.font()).elidedText(line.text, Qt::ElideRight, room / scale);
            painter.save();
            // Measured again after the cut, since a shortened text has to be centred by its own
            // width.
            const double w = TextLine::advance(shown, line.style) * scale;
            // The move comes before the scaling, so the offsets stay in widget pixels and only the
            // text shrinks.
            painter.translate((width() - w) / 2, y);
            painter.scale(scale, scale);
            TextLine::paintLine(painter, QPointF(0, 0), shown, line.style, line.muted ? muted : ink);
            painter.restore();
            // Advances by the unscaled height, so a shrunken line does not pull up the ones under
            // it.
            y += line.style.lineHeight();
        }
        paintFocusRing(painter, shape);
    }

private:
    QList<Line> _lines;
    Look _look;
    double _radius;
};

TextLine *text(const QString &value, const AppTextStyle &style, PaletteRole role = PaletteRole::text)
{
    auto *line = new TextLine(value, style, role);
    return line;
}

// The children arrive without a parent; adding them to the layout makes the box their owner, so
// deleting the box deletes them too.
QWidget *column(QList<QWidget *> children, int spacing = 8)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
    return box;
}

// The layout is a QHBoxLayout, and the constructor casts the week bar's layout back to that type;
// a change of layout here has to change that cast.
QWidget *row(QList<QWidget *> children, int spacing = 8)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
    return box;
}

// Both extras are optional: an empty name sets no object name, and an empty handler is passed on
// as it is.
QWidget *card(QWidget *child, const QString &name = {}, std::function<void()> onTap = {})
{
    auto *box = new AppCard(AppCard::Params{.child = child, .onTap = std::move(onTap)});
    if (!name.isEmpty())
        box->setObjectName(name);
    return box;
}

// The order decides which state wins: an hour that is both reserved and blocked reads as reserved.
// Whether it is offered comes from the caller, which has already ruled out hours that cannot be
// edited.
QString statusOf(const StaffHourSlot &slot, bool offered)
{
    if (slot.reservedBy())
        return QStringLiteral("Reservado · ") + *slot.reservedBy();
    if (slot.blocked())
        return QStringLiteral("Bloqueado");
    return offered ? QStringLiteral("Disponible") : QStringLiteral("No disponible");
}

// 08:00 to 20:30 every half hour, none offered: the stand-ins while a day loads.
QList<StaffHourSlot> placeholderSlots()
{
    QList<StaffHourSlot> hourSlots;
    // Counts in minutes with the end included: 480 to 1230 in steps of 30 gives 26 hours. 510
    // becomes "08:30", padded with zeros on both sides of the colon.
    for (int minutes = 8 * 60; minutes <= 20 * 60 + 30; minutes += 30)
        hourSlots << StaffHourSlot(QStringLiteral("%1:%2")
                                   .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                   .arg(minutes % 60, 2, 10, QLatin1Char('0')),
                               false, false, std::nullopt, false);
    return hourSlots;
}

} // namespace

DisponibilidadCompact::DisponibilidadCompact(DisponibilidadViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("disponibilidad-compact"));
    DisponibilidadViewModel *vm = viewModel;

    // Made without a handler: refresh() sets or clears it, depending on whether the model allows
    // going back.
    auto *previous = new CircleIconButton(CircleIconButton::Params{
        .icon = AppIcon(LucideIcons::chevronLeft), .label = QStringLiteral("Semana anterior")});
    previous->setObjectName(QStringLiteral("disponibilidad-previous-week"));
    previous->setToolTip(QStringLiteral("Semana anterior"));
    _previous = previous;
    auto *next = new CircleIconButton(CircleIconButton::Params{
        .icon = AppIcon(LucideIcons::chevronRight),
        .label = QStringLiteral("Semana siguiente"),
        .onTap = [vm] { core::spawn(vm->nextWeek(), "DisponibilidadViewModel.nextWeek"); }});
    next->setObjectName(QStringLiteral("disponibilidad-next-week"));
    next->setToolTip(QStringLiteral("Semana siguiente"));
    // Empty until the refresh() at the end of the constructor fills it, like the summary below.
    _month = text(QString(), AppTextStyles::label(), PaletteRole::textMuted);
    _month->setUpperCase(true);
    _weekNav = row({previous, _month, next}, 4);
    static_cast<QHBoxLayout *>(_weekNav->layout())->setAlignment(_month, Qt::AlignVCenter);

    auto *topBar = new AppTopBar(AppTopBar::Params{.onLeading = [vm] { vm->goBack(); },
                                                   .leadingIcon = AppIcon(LucideIcons::chevronLeft),
                                                   .leadingLabel = QStringLiteral("Volver"),
                                                   .trailing = _weekNav,
                                                   .showLeadingLabel = true});
    auto *heading = text(QStringLiteral("Disponibilidad"), AppTextStyles::displayMd());
    heading->setHeading(true);
    auto *lead = text(QStringLiteral("Elige qué horarios ofreces cada día. Tus pacientes solo pueden pedir turno en "
                                     "los marcados."),
                      AppTextStyles::body(), PaletteRole::textMuted);
    // Kept as a member because refresh() gives this same widget to the screen again on each pass.
    _title = column({topBar, heading, lead}, 6);

    _summary = text(QString(), AppTextStyles::meta(), PaletteRole::text);
    _summary->setObjectName(QStringLiteral("disponibilidad-summary"));
    _summary->setAlignment(Qt::AlignHCenter);
    _save = new AppButton(AppButton::Params{.label = QStringLiteral("Guardar disponibilidad"), .fullWidth = true});
    _save->setObjectName(QStringLiteral("disponibilidad-save"));

    _screen = new AppScreen(AppScreen::Params{.bottomBar = new StickyBottomBar(StickyBottomBar::Params{
                                                  .children = {_summary, _save}})});
    _loadError = new LoadFailedNotice(vm, {.name = QStringLiteral("disponibilidad-load-error"),
                                           .message = QStringLiteral("No pudimos cargar tu disponibilidad.")});
    // The day's count of reserved hours is the server's: none until the week came.
    _loadError->withhold(_summary, LoadFailedNotice::Withhold::untilReceived);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_screen);
    // Bound to this widget as receiver, so notifications stop when it is destroyed.
    connect(vm, &DisponibilidadViewModel::changed, this, &DisponibilidadCompact::refresh);
    refresh();
}

// Brings the page in line with the model. The month, summary, save button and error notice are
// updated in place, while the day strip and the content are made anew, so nothing may hold on to a
// widget of theirs from one notification to the next.
void DisponibilidadCompact::refresh()
{
    DisponibilidadViewModel *vm = _viewModel;
    _month->setText(vm->monthLabel());
    auto *previous = static_cast<CircleIconButton *>(_previous);
    // The button keeps its place when going back is not allowed; it just gets an empty handler, so
    // the month beside it does not jump.
    if (vm->canGoBackWeek())
        previous->setOnTap([vm] { core::spawn(vm->previousWeek(), "DisponibilidadViewModel.previousWeek"); });
    else
        previous->setOnTap({});

    _summary->setText(QString());
    // Two runs in one line: the lead in bold, then the tail after a " · " in the muted colour, so
    // both are centred together.
    _summary->setRuns({TextLine::Run{vm->summaryLead(), AppTextStyles::meta().withWeight(700), PaletteRole::text},
                       TextLine::Run{QStringLiteral(" · ") + vm->summaryTail(), AppTextStyles::meta(),
                                     PaletteRole::textMuted}});
    const bool saving = vm->busy(DisponibilidadViewModel::saveKey());
    _save->setLabel(saving ? QStringLiteral("Guardando…") : QStringLiteral("Guardar disponibilidad"));
    // With no handler during a save a second one cannot be started from here, and during a load a
    // draft about to be replaced cannot be sent.
    if (saving || vm->busy(DisponibilidadViewModel::loadKey()))
        _save->setOnPressed({});
    else
        _save->setOnPressed([vm] { core::spawn(vm->save(), "DisponibilidadViewModel.save"); });
    _save->setVisible(vm->saveOffered());

    // Starts from the screen's current parameters and replaces just the children, so the bottom
    // bar given in the constructor stays.
    AppScreen::Params params = _screen->params();
    params.children = {_title, buildDayStrip(), _loadError};
    // Failed with nothing of the day held: the failure stands alone.
    if (!vm->failureStandsAlone() || vm->selected())
        params.children << buildContent();
    _screen->setParams(std::move(params));
}

// One tile per date of the shown week, with the short name, the day number and the count of the
// day. The whole strip is made again when the selection changes, which is how the highlight moves.
QWidget *DisponibilidadCompact::buildDayStrip()
{
    DisponibilidadViewModel *vm = _viewModel;
    QList<QWidget *> days;
    for (const QDate &date : vm->weekDates()) {
        const DayDraft *draft = vm->draftFor(date);
        const bool selected = date == vm->selectedDate();
        // Selection wins over everything. A day without a draft looks plain, because just a draft
        // that is switched off gets the subtle look.
        const Look look = selected ? Look::selected : (!draft || draft->enabled) ? Look::plain : Look::subtle;
        const QString count = vm->countLabel(date);
        // The handler holds its own copy of the date, as it runs long after this loop has ended.
        auto *day = new Tile({{DisponibilidadViewModel::shortDayName(date), AppTextStyles::caption(), true},
                              {QString::number(date.day()), AppTextStyles::title().withWeight(700)},
                              {count.isEmpty() ? QStringLiteral(" ") : count, AppTextStyles::caption(), true}},
                             look, 72, [vm, date] { vm->selectDay(date); });
        day->setObjectName(QStringLiteral("disponibilidad-day"));
        // The tiles share one object name; this property tells which day a tile stands for.
        day->setProperty("date", date);
        day->setAccessibleName(DisponibilidadViewModel::dayName(date) + QLatin1Char(' ') + QString::number(date.day())
                               + QStringLiteral(", ") + count);
        day->setAccessibleChecked(selected);
        days << day;
    }
    return row(days, 6);
}

QWidget *DisponibilidadCompact::buildContent()
{
    DisponibilidadViewModel *vm = _viewModel;
    const DayDraft *draft = vm->selected();
    QList<QWidget *> parts{buildDayCard()};
    if (!draft || draft->enabled) {
        parts << buildSlots();
    } else {
        auto *note = new AppCard(AppCard::Params{.child = text(vm->offNote(), AppTextStyles::body()),
                                                 .backgroundColor = ThemeColor(PaletteRole::primarySoft),
                                                 .borderColor = ThemeColor(PaletteRole::primarySoft)});
        note->setObjectName(QStringLiteral("disponibilidad-off-note"));
        parts << note;
    }
    parts << buildRepeatCard();
    auto *blocksRow = row({new TextLine(QStringLiteral("Días libres y bloqueos"), AppTextStyles::bodyLg().withWeight(600))});
    parts << card(blocksRow, QStringLiteral("disponibilidad-blocks"),
                  [vm] { core::spawn(vm->openBlocks(), "DisponibilidadViewModel.openBlocks"); });
    auto *content = column(parts, 16);
    // The skeleton shows just while a load runs and the day has no draft. A reload over a day
    // already held leaves its hours in view and usable.
    auto *skeleton = new AppSkeleton(AppSkeleton::Params{
        .loading = vm->busy(DisponibilidadViewModel::loadKey()) && !draft, .child = content});
    skeleton->setObjectName(QStringLiteral("disponibilidad-skeleton"));
    return skeleton;
}

QWidget *DisponibilidadCompact::buildDayCard()
{
    DisponibilidadViewModel *vm = _viewModel;
    const DayDraft *draft = vm->selected();
    auto *toggle = new AppSwitch(AppSwitch::Params{.value = draft && draft->enabled,
                                                   .onChanged = [vm](bool value) { vm->setEnabled(value); },
                                                   .label = vm->dayTitle()});
    toggle->setObjectName(QStringLiteral("disponibilidad-day-toggle"));
    auto *title = column({text(vm->dayTitle(), AppTextStyles::title()),
                          text(vm->daySubtitle(), AppTextStyles::meta(), PaletteRole::textMuted)},
                         2);
    // The title takes the spare width, which pushes the switch to the right edge.
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QList<QWidget *> parts{row({title, toggle}, 12)};
    if (draft && draft->enabled) {
        parts << text(QStringLiteral("Marcar rápido"), AppTextStyles::label(), PaletteRole::textMuted);
        QList<QWidget *> chips;
        for (const AvailabilityBlock &block : AvailabilityBlock::all()) {
            // A block the model does not find available for this day gets no chip, so the row can
            // be shorter on some days or empty.
            if (!vm->blockAvailable(block))
                continue;
            const bool on = vm->blockSelected(block);
            auto *chip = new Tile({{(on ? QStringLiteral("✓ ") : QString()) + block.label, AppTextStyles::label()}},
                                  on ? Look::selected : Look::plain, 36, [vm, block] { vm->toggleBlock(block); }, 18);
            chip->setObjectName(QStringLiteral("disponibilidad-chip"));
            // The name leaves out the tick of the visible label; the state is given as checked, so
            // it is not read out twice.
            chip->setAccessibleName(block.label);
            chip->setAccessibleChecked(on);
            chips << chip;
        }
        // An empty row would still add the column's spacing of 12 at the bottom of the card.
        if (!chips.isEmpty())
            parts << row(chips, 8);
    }
    return card(column(parts, 12), QStringLiteral("disponibilidad-day-card"));
}

QWidget *DisponibilidadCompact::buildSlots()
{
    DisponibilidadViewModel *vm = _viewModel;
    const DayDraft *draft = vm->selected();
    const QList<StaffHourSlot> hourSlots = draft ? draft->hourSlots : placeholderSlots();
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (int i = 0; i < hourSlots.size(); ++i) {
        const StaffHourSlot slot = hourSlots.at(i);
        const bool editable = DayDraft::isEditable(slot);
        // An hour that cannot be edited is not shown as offered even if its slot is marked
        // available, so a reserved hour carries no tick.
        const bool offered = editable && slot.available();
        const Look look = !editable ? Look::subtle : offered ? Look::selected : Look::plain;
        QString status = statusOf(slot, offered);
        // The sign follows whatever state was chosen, as in "Bloqueado ↻".
        if (slot.recurring())
            status += QStringLiteral(" ↻");
        std::function<void()> onTap;
        if (draft && editable)
            onTap = [vm, slot] { vm->toggleSlot(slot); };
        auto *cell = new Tile({{slot.start() + (offered ? QStringLiteral(" ✓") : QString()),
                                AppTextStyles::bodyLg().withWeight(600)},
                               {status, AppTextStyles::caption(), !offered}},
                              look, 56, std::move(onTap));
        cell->setObjectName(QStringLiteral("disponibilidad-slot"));
        cell->setProperty("start", slot.start());
        // Tests in the same order as statusOf(), so the spoken state agrees with the visible one,
        // but says "reservado" without the name.
        const QString state = slot.reservedBy() ? QStringLiteral("reservado")
                              : slot.blocked()  ? QStringLiteral("bloqueado")
                              : offered         ? QStringLiteral("disponible")
                                                : QStringLiteral("no disponible");
        cell->setAccessibleName(slot.start() + QStringLiteral(", ") + state);
        // Just hours that can be changed report a checked state; the others are announced by name
        // alone.
        if (editable)
            cell->setAccessibleChecked(offered);
        // Fills row by row: the slot at index 7 goes to row 2, column 1, both counted from 0.
        layout->addWidget(cell, i / 3, i % 3);
    }
    auto *legend = new AvailabilityLegend(AvailabilityLegend::Look::compact);
    return column({text(QStringLiteral("Horarios"), AppTextStyles::title()), grid, legend}, 12);
}

// With no draft the switch shows as on and the copy button has no handler, as there are no hours
// to copy yet.
QWidget *DisponibilidadCompact::buildRepeatCard()
{
    DisponibilidadViewModel *vm = _viewModel;
    const DayDraft *draft = vm->selected();
    auto *toggle = new AppSwitch(AppSwitch::Params{.value = !draft || draft->repeatWeekly,
                                                   .onChanged = [vm](bool value) { vm->setRepeatWeekly(value); },
                                                   .label = vm->repeatTitle()});
    toggle->setObjectName(QStringLiteral("disponibilidad-repeat"));
    auto *title = column({text(vm->repeatTitle(), AppTextStyles::title()),
                          text(QStringLiteral("Se aplica a las próximas semanas. Puedes cambiar un día puntual cuando "
                                              "quieras."),
                               AppTextStyles::meta(), PaletteRole::textMuted)},
                         2);
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    DisponibilidadCompact *self = this;
    auto *copy = new AppButton(AppButton::Params{
        .label = QStringLiteral("Copiar estos horarios a otros días"),
        .onPressed = draft ? std::function<void()>([self] { core::spawn(self->openCopySheet(), "copy sheet"); })
                           : std::function<void()>(),
        .icon = AppIcon(LucideIcons::copy),
        .variant = AppButtonVariant::text,
        .fullWidth = true});
    copy->setObjectName(QStringLiteral("disponibilidad-copy"));
    return card(column({row({title, toggle}, 12), copy}, 12), QStringLiteral("disponibilidad-repeat-card"));
}

// Asks for the target days in a bottom sheet and copies the selected day's hours to them. The page
// may be destroyed while the sheet is open, so after the wait the code uses its own locals and no
// member.
core::Task<> DisponibilidadCompact::openCopySheet()
{
    core::ServiceLocator &locator = core::locator();
    // With no draft or no sheet service it ends quietly, without opening anything.
    if (!_viewModel->selected() || !locator.isRegistered<core::BottomSheetService>())
        co_return;
    // Becomes null if the view model is destroyed during the wait, which is tested before the
    // copy.
    QPointer<DisponibilidadViewModel> vm(_viewModel);
    QList<QDate> others;
    // The day being copied is left out, so it cannot be chosen as its own target.
    for (const QDate &date : _viewModel->weekDates())
        if (date != _viewModel->selectedDate())
            others << date;
    core::SheetRequest request;
    request.title = QStringLiteral("Copiar a");
    request.data = QVariant::fromValue(others);
    const std::optional<core::SheetResponse> answer =
        co_await locator.get<core::BottomSheetService>().showCustomSheet(int(BottomSheetType::copyDay), request);
    if (!vm || !answer || !answer->confirmed)
        co_return;
    // The dates travel as a QList<QDate> inside a QVariant in both directions. An answer holding a
    // type that does not convert gives an empty list, and then nothing is copied.
    const QList<QDate> chosen = answer->data.value<QList<QDate>>();
    if (!chosen.isEmpty())
        vm->copyTo(QSet<QDate>(chosen.cbegin(), chosen.cend()));
}

#include "moc_disponibilidad_compact.cpp"
