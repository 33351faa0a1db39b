/*
 * Draws the wide do-not-disturb page and redraws it whenever the view model announces a change.
 * The constructor builds the parts that last (save button, header, error line and an empty body),
 * while refresh() updates the button and the error line in place and fills the body with newly
 * built cards. Switches, tiles and rows keep no choices of their own: their callbacks call the
 * view model, and its changed signal leads back to refresh(). The helpers above the class build
 * the week grid, whose scale and day rows share one set of column widths.
 */
#include "ui/views/availability/no_molestar/no_molestar_desktop_layout.h"

#include "core/async.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/availability/no_molestar/dnd_mode_choice.h"
#include "ui/views/availability/no_molestar/no_molestar_view_model.h"
#include "ui/widgets/common/back_link.h"
#include "ui/widgets/account/settings_card.h"
#include "ui/widgets/common/ends_wrap.h"
#include "ui/widgets/account/settings_flex_item.h"
#include "ui/widgets/account/settings_flex_wrap.h"
#include "ui/widgets/account/settings_page_header.h"
#include "ui/widgets/account/settings_toggle_row.h"
#include "ui/widgets/availability/dnd_day_bar.h"
#include "ui/widgets/availability/dnd_silent_swatch.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/painted_text.h"
#include "ui/widgets/common/part_failure.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

using models::WeekDaySchedule;

namespace {

// The scale row and the day rows are separate layouts, so only these fixed widths keep their
// columns in line. The bar has no width here because it takes what is left of the row.
constexpr int kDayColumn = 96;
constexpr int kHoursColumn = 184;
constexpr int kEditColumn = 28;
constexpr int kTooltipDelayMs = 500;

// Stacks the children in a box that has no parent yet. The layout hands the children over to the
// box, so the caller only has to place the box itself.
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

// A one-pixel rule that takes its width from the layout. The colour is read at each paint, so a
// repaint after a palette change needs no rebuild.
class Divider : public QWidget
{
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppPalette::current().border);
    }
};

// The "Recibes" mark of the legend, drawn at 12 pixels to match the silent swatch beside it.
class ReceiveSquare : public QWidget
{
public:
    ReceiveSquare() { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppPalette::current().primary);
        painter.drawRoundedRect(rect(), 3, 3);
    }
};

// The element followed by its caption.
QWidget *legend(QWidget *mark, const QString &caption)
{
    // The box takes over the mark, so callers can pass a widget made on the spot.
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(mark);
    layout->addWidget(new TextLine(caption, AppDesktopText::caption(), PaletteRole::textMuted));
    return box;
}

// The hour labels over the bar column, spread over its width.
// The scale over the bars, for the eye: each row says its hours in words.
class HourScale : public QWidget, public PaintedText
{
public:
    // The height is rounded up so that a fractional line height does not cut the glyphs: 16.8
    // would give 17. The width is left to the row, which stretches this widget as it stretches the
    // bars.
    HourScale() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); setFixedHeight(int(std::ceil(style().lineHeight()))); }

    // The labels are painted rather than held in child widgets, so this is where their text can be
    // read, as "00 06 12 18 24".
    QString paintedText() const override { return labels().join(QStringLiteral(" ")); }
    bool decorative() const override { return true; }

protected:
    static AppTextStyle style() { return AppDesktopText::caption().withWeight(700); }
    static const QStringList &labels()
    {
        static const QStringList hours{QStringLiteral("00"), QStringLiteral("06"), QStringLiteral("12"),
                                       QStringLiteral("18"), QStringLiteral("24")};
        return hours;
    }
    void paintEvent(QPaintEvent *) override
    {
        const QStringList &labels = HourScale::labels();
        QPainter painter(this);
        const AppTextStyle s = style();
        // The space left after the five labels is shared among the four gaps between them, so the
        // first label starts at the left edge and the last ends at the right one. With a width of
        // 500 and labels of 15 each, the total is 75, the gap is 425 / 4 = 106.25, and the last
        // label runs from 485 to 500. If the width is below the total, the gap turns negative and
        // the labels overlap.
        double total = 0;
        for (const QString &label : labels)
            total += TextLine::advance(label, s);
        const double gap = (width() - total) / (labels.size() - 1);
        double x = 0;
        for (const QString &label : labels) {
            TextLine::paintLine(painter, QPointF(x, 0), label, s, AppPalette::current().textMuted);
            x += TextLine::advance(label, s) + gap;
        }
    }
};

// One line of the week grid: day name, bar, hours text and, in custom mode,
// the edit column.
QHBoxLayout *gridRow(QWidget *owner, QWidget *day, QWidget *bar, QWidget *hours, QWidget *edit, bool editColumn)
{
    // Installs the layout on the owner, which then owns the widgets placed in it. The scale row
    // and the day rows must both come through here: the same margins, spacing and widths are what
    // put the hour labels over the bars.
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(12);
    day->setFixedWidth(kDayColumn);
    hours->setFixedWidth(kHoursColumn);
    layout->addWidget(day);
    // The bar alone has a stretch factor, so it absorbs the spare width. In a row of 600 with the
    // edit column, 16 of margins, 308 of fixed columns and 36 of spacing leave it 240; without
    // that column it gets 280.
    layout->addWidget(bar, 1);
    layout->addWidget(hours);
    if (editColumn) {
        edit->setFixedWidth(kEditColumn);
        layout->addWidget(edit);
    } else {
        // The edit widget was never given a parent, so nobody else would free it. Callers must not
        // touch the pointer afterwards when they pass false for the edit column.
        delete edit;
    }
    return layout;
}

// A weekday of the week card; in custom mode the whole row opens that day.
class DayRow : public TapSurface
{
public:
    // The row is built the same way in both modes, and only an editable one receives the action,
    // the hand cursor and the tooltip timer. The other event handlers ask hasAction() to tell the
    // two apart.
    DayRow(const WeekDaySchedule &day, bool editable, std::function<void()> onTap)
        : TapSurface(WithoutAction::inert), _tooltip(QStringLiteral("Editar ") + day.label().toLower())
    {
        setObjectName(QStringLiteral("dnd-day-row-%1").arg(day.weekday()));
        auto *name = new TextLine(day.label(), AppDesktopText::label());
        // A switched-off day can still hold ranges. They are withheld from the bar so that it
        // agrees with daySummary(), which calls such a day silent.
        auto *bar = new DndDayBar(day.enabled() ? day.ranges() : QList<models::TimeRange>(), 24);
        auto *hours = new TextLine(NoMolestarViewModel::daySummary(day), AppDesktopText::meta(), PaletteRole::textMuted);
        // In a row that is not editable, gridRow() deletes this icon, so it must not be used below
        // that call.
        auto *icon = new IconGlyph(AppIcon(LucideIcons::pencil), 16, PaletteRole::primary);
        gridRow(this, name, bar, hours, icon, editable);
        if (editable) {
            setCursor(Qt::PointingHandCursor);
            setAccessibleName(_tooltip);
            setAction(std::move(onTap));
            // Single shot, so one stay of the pointer shows the tooltip once. The timer is a
            // member and goes away with the row, which matters because refresh() replaces the
            // rows.
            _timer.setSingleShot(true);
            _timer.setInterval(kTooltipDelayMs);
            QObject::connect(&_timer, &QTimer::timeout, this, [this] {
                if (isHovered())
                    QToolTip::showText(QCursor::pos(), _tooltip, this);
            });
        }
        // Set in both modes, with an empty string for a row that cannot be opened, so a reader of
        // the property finds the same text the tooltip would show.
        setProperty("hoverTooltip", editable ? _tooltip : QString());
    }

protected:
    // The base class handles the event first, and then the wait begins. Starting a timer that is
    // already running restarts it, so the 500 ms count from the latest entry.
    void enterEvent(QEnterEvent *event) override
    {
        TapSurface::enterEvent(event);
        if (hasAction())
            _timer.start();
    }

    // Stopping the timer cancels a tooltip still waiting to appear, and hideText() removes one
    // already on screen. Both are needed, since the pointer can leave before or after the delay
    // ends.
    void leaveEvent(QEvent *event) override
    {
        TapSurface::leaveEvent(event);
        _timer.stop();
        QToolTip::hideText();
    }

    void paintEvent(QPaintEvent *) override
    {
        // A row without an action shows no hover or focus marks, so it does not look as if it
        // could be pressed. Its name, bar and hours are child widgets and paint themselves
        // regardless.
        if (!hasAction())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect().toRectF(), 8, 8);
        paintStateLayer(painter, shape, AppPalette::current().text);
        paintFocusRing(painter, shape);
    }

private:
    QString _tooltip;
    QTimer _timer;
};

} // namespace

// Only the lasting widgets are made here. Anything that depends on the preferences or the schedule
// belongs in refresh(), or it would keep its first value.
NoMolestarDesktopLayout::NoMolestarDesktopLayout(NoMolestarViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("no-molestar-desktop"));
    NoMolestarViewModel *vm = _viewModel;
    _save = new AppButton(AppButton::Params{.label = QStringLiteral("Guardar"),
                                            .icon = AppIcon(LucideIcons::save),
                                            .size = AppButtonSize::small});
    _save->setObjectName(QStringLiteral("dnd-save"));
    core::NavigationService &navigation = core::locator().get<core::NavigationService>();
    // Whether there is a way back is asked once, when the page is built. Without one, the header
    // gets a null back link, and later refreshes do not look again.
    BackLink *back = nullptr;
    if (navigation.canGoBack())
        back = new BackLink(QStringLiteral("Notificaciones"), [vm] { vm->goBack(); });
    auto *header = new SettingsPageHeader(
        SettingsPageHeader::Params{.title = QStringLiteral("Horario de No Molestar"),
                                   .subtitle = QStringLiteral("Silencia los avisos cuando no estás atendiendo."),
                                   .backLink = back,
                                   .actions = {_save}});
    // Starts empty and hidden; refresh() shows it only while the view model holds a save error.
    _error = new TextLine(QString(), AppDesktopText::body(), PaletteRole::danger);
    _error->setObjectName(QStringLiteral("dnd-save-error"));
    _error->hide();
    // The body stays in the page for good and only its content is exchanged, so the header, the
    // save button and the error line survive each rebuild.
    _body = new QWidget;
    _bodyLayout = new QVBoxLayout(_body);
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    _page = new DesktopPage(DesktopPage::Params{.header = header, .children = {_error, _body}, .spacing = 20});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);
    // The signal only tells of later changes, so the first content needs the direct call below.
    // That call must come after the body and its layout exist, because refresh() adds to them.
    connect(vm, &NoMolestarViewModel::changed, this, &NoMolestarDesktopLayout::refresh);
    refresh();
}

// Rebuilds the cards from the view model's present state instead of patching them. The new content
// is complete before the old one is deleted at the end.
void NoMolestarDesktopLayout::refresh()
{
    NoMolestarViewModel *vm = _viewModel;
    // This is the working copy, so the page shows choices that are not saved yet. The callbacks
    // below capture the view model and not this reference, because they run long after this
    // function has returned.
    const models::NotificationPreferences &p = vm->current();
    const bool busy = vm->isBusy();
    const bool custom = p.dndMode() == DndMode::custom;

    // Starts from the button's present parameters so that the icon and size given in the
    // constructor are kept. While busy, the callback is left empty, so this button cannot start a
    // second save on top of the first.
    AppButton::Params saveParams = _save->params();
    saveParams.label = busy ? QStringLiteral("Guardando...") : QStringLiteral("Guardar");
    saveParams.onPressed = busy ? std::function<void()>() : [vm] { core::spawn(vm->save(), "NoMolestarViewModel.save"); };
    _save->setParams(std::move(saveParams));
    _error->setText(vm->saveError().value_or(QString()));
    _error->setVisible(vm->saveError().has_value());

    // Mode card.
    auto *enabled = new SettingsToggleRow(SettingsToggleRow::Params{.title = QStringLiteral("Activar No Molestar"),
                                                                    .subtitle = vm->modeSubtitle(),
                                                                    .value = p.dndEnabled(),
                                                                    .onChanged = [vm](bool value) { vm->setEnabled(value); },
                                                                    .switchKey = QStringLiteral("dnd-enabled"),
                                                                    .padding = QMargins(0, 0, 0, 4)});
    auto *when = new TextLine(QStringLiteral("¿Cuándo quieres recibirlos?"), AppDesktopText::title().withWeight(600));
    when->setHeading(true);
    // Without a professional there are no working hours to follow, so the tile gets an empty
    // callback; setMode() refuses the same case for other callers. The two tiles take opposite
    // values of one flag, so exactly one is selected.
    auto *working = new DndModeChoice(DndModeChoice::Params{
        .title = QStringLiteral("Según tu horario de atención"),
        .description = QStringLiteral(
            "Recibes avisos solo mientras atiendes. Se actualiza solo cuando cambias tu agenda o bloqueas un día."),
        .selected = !custom,
        .onTap = vm->hasProfessional() ? std::function<void()>([vm] { vm->setMode(DndMode::workingHours); })
                                       : std::function<void()>(),
        .look = DndModeChoice::Look::desktopTile});
    working->setObjectName(QStringLiteral("dnd-working-hours"));
    auto *customChoice = new DndModeChoice(DndModeChoice::Params{
        .title = QStringLiteral("Horario personalizado"),
        .description = QStringLiteral("Eliges en qué franja y qué días recibes avisos."),
        .selected = custom,
        .onTap = [vm] { vm->setMode(DndMode::custom); },
        .look = DndModeChoice::Look::desktopTile});
    customChoice->setObjectName(QStringLiteral("dnd-custom"));
    auto *options = new SettingsFlexWrap({new SettingsFlexItem(240, 1, working), new SettingsFlexItem(240, 1, customChoice)}, 12);

    // The headline can be empty, either because the working hours could not be read or because the
    // schedule has no days. The line is still added, so the summary keeps its shape.
    auto *headline = new TextLine(vm->weekHeadline(), AppDesktopText::title());
    headline->setObjectName(QStringLiteral("dnd-week-headline"));
    QList<QWidget *> summaryLines{headline};
    // There is a second line only when the week has at least two different stretches of days. A
    // week that is the same throughout fits in the headline.
    if (const std::optional<QString> detail = vm->weekDetail()) {
        auto *detailLine = new TextLine(*detail, AppDesktopText::meta(), PaletteRole::textMuted);
        detailLine->setObjectName(QStringLiteral("dnd-week-detail"));
        summaryLines << detailLine;
    }
    // The mode is looked up when the button is pressed. In custom mode it opens weekday 1, Monday;
    // otherwise editSchedule() goes to the screen where the working hours are set.
    auto *edit = new AppButton(AppButton::Params{.label = QStringLiteral("Editar horario"),
                                                 .onPressed =
                                                     [vm] {
                                                         if (vm->canEditDays())
                                                             core::spawn(vm->editDay(1), "NoMolestarViewModel.editDay");
                                                         else
                                                             core::spawn(vm->editSchedule(true),
                                                                         "NoMolestarViewModel.editSchedule");
                                                     },
                                                 .icon = AppIcon(LucideIcons::calendarClock),
                                                 .variant = AppButtonVariant::text,
                                                 .size = AppButtonSize::small});
    edit->setObjectName(QStringLiteral("dnd-edit-schedule"));
    auto *summary = new EndsWrap(column(summaryLines, 2), edit);
    // The order here is the order on the card, and the summary is held back so the notice about
    // unread hours can come before it. That notice also stays during a new read, so it does not
    // vanish the moment the user retries.
    QList<QWidget *> modeParts{enabled, new Divider, when, options};
    // The working hours that could not be read say so under the choices.
    if (vm->workingHoursUnread() || vm->readingWorkingHours())
        modeParts << partFailure(QStringLiteral("No se pudo cargar tu horario de atención."),
                                 [vm] { core::spawn(vm->retryWorkingHours(), "NoMolestarViewModel.retryWorkingHours"); },
                                 vm->readingWorkingHours(), QStringLiteral("dnd-working-hours-unread"), true);
    modeParts << summary;
    auto *modeCard = new SettingsCard(SettingsCard::Params{.children = modeParts});
    modeCard->setObjectName(QStringLiteral("dnd-mode-card"));

    // Exceptions card.
    auto *exceptions = new SettingsCard(SettingsCard::Params{
        .title = QStringLiteral("Pueden sonar igual"),
        .children = {new SettingsToggleRow(SettingsToggleRow::Params{
                         .title = QStringLiteral("Próxima sesión"),
                         .subtitle = QStringLiteral("El aviso de 15 minutos antes, aunque sea fuera de horario"),
                         .value = p.dndAllowSessionReminder(),
                         .onChanged = [vm](bool value) { vm->setAllowReminder(value); },
                         .switchKey = QStringLiteral("dnd-allow-reminder"),
                         .padding = QMargins(0, 4, 0, 10)}),
                     new SettingsToggleRow(SettingsToggleRow::Params{
                         .title = QStringLiteral("Nuevas solicitudes"),
                         .subtitle = QStringLiteral("Para responder rápido a pacientes nuevos"),
                         .value = p.dndAllowNewRequests(),
                         .onChanged = [vm](bool value) { vm->setAllowRequests(value); },
                         .switchKey = QStringLiteral("dnd-allow-requests"),
                         .topDivider = true,
                         .padding = QMargins(0, 14, 0, 4)})},
        .gap = 4});
    exceptions->setObjectName(QStringLiteral("dnd-exceptions-card"));

    // Week card.
    auto *legends = new QWidget;
    auto *legendsLayout = new QHBoxLayout(legends);
    legendsLayout->setContentsMargins(0, 0, 0, 0);
    legendsLayout->setSpacing(14);
    legendsLayout->addWidget(legend(new ReceiveSquare, QStringLiteral("Recibes")));
    legendsLayout->addWidget(legend(new DndSilentSwatch(12), QStringLiteral("En silencio")));
    QList<QWidget *> weekRows;
    // The scale goes through the same grid as the days, with blank widgets in the day and hours
    // columns. In custom mode a blank edit cell takes its 28 pixels too; otherwise the labels
    // would stretch past the end of the bars.
    auto *scaleRow = new QWidget;
    gridRow(scaleRow, new QWidget, new HourScale, new QWidget, new QWidget, custom);
    weekRows << scaleRow;
    for (const WeekDaySchedule &day : vm->displaySchedule()) {
        // Copied out of the loop because the callback outlives both the day and the temporary list
        // it comes from.
        const int weekday = day.weekday();
        // The callback is passed in both modes, but the row keeps it only when it is editable.
        weekRows << new DayRow(day, custom, [vm, weekday] { core::spawn(vm->editDay(weekday), "NoMolestarViewModel.editDay"); });
    }
    auto *weekCard = new SettingsCard(SettingsCard::Params{.title = QStringLiteral("Así queda tu semana"),
                                                           .trailing = legends,
                                                           .children = {column(weekRows, 2)}});
    weekCard->setObjectName(QStringLiteral("dnd-week-card"));

    auto *left = column({modeCard, exceptions}, 20);
    auto *content = new SettingsFlexWrap({new SettingsFlexItem(480, 2, left), new SettingsFlexItem(520, 3, weekCard)}, 20);
    // Runs from the coalesced notification, never inside a handler of the old widgets.
    delete _content;
    // On the first run there is no old content and the delete does nothing. Deleting a widget also
    // takes it out of its layout, so the body holds just the new content once it is added below.
    _content = content;
    _bodyLayout->addWidget(content);
}

#include "moc_no_molestar_desktop_layout.cpp"
