/*
 * Lays out the wide agenda page and keeps it in step with its view model. The constructor builds
 * the header, banners, failure lines, both grids and the legend once; after that sync copies the
 * state into them each time the view model reports a change. Buttons do not touch the widgets:
 * they call the view model, and the result comes back through that same signal. The time grid and
 * the month grid share one content box, where one of them is shown at a time. The progress bar
 * floats over that box outside its layout, so placeProgress sets its geometry by hand.
 */
#include "ui/views/agenda/agenda/agenda_desktop.h"

#include "core/async.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/agenda/agenda/agenda_month_grid.h"
#include "ui/views/agenda/agenda/agenda_time_grid.h"
#include "ui/views/agenda/agenda/agenda_view_model.h"
#include "ui/widgets/agenda/agenda_icon_button.h"
#include "ui/widgets/agenda/dashed_rrect_painter.h"
#include "ui/widgets/agenda/desktop_segmented.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/part_failure.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Mixes each channel in a straight line: t = 0 gives a, t = 1 gives b, and a red of 1.0 towards
// 0.5 at t = 0.2 gives 0.9. The alpha of both colours is dropped and the result is opaque.
QColor blend(const QColor &a, const QColor &b, double t)
{
    QColor out;
    out.setRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                a.blueF() + (b.blueF() - a.blueF()) * t);
    return out;
}

// A full-width notice strip: icon, text, the action label and a chevron; a
// tap anywhere runs the action.
class Banner : public TapSurface
{
public:
    // Hands the text line back through textOut, which must not be null, so that the page can set
    // the wording later. The line itself remains a child of the banner.
    Banner(AppIcon icon, const QString &action, std::function<void()> onTap, TextLine **textOut)
        : TapSurface(WithoutAction::inert)
    {
        setAction(std::move(onTap));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(10);
        // An empty box that reserves the icon's place in the layout. paintEvent draws the icon
        // into its geometry, with the palette current at that moment; the chevron works the same
        // way.
        auto *iconBox = new QWidget;
        iconBox->setFixedSize(18, 18);
        _icon = icon;
        row->addWidget(iconBox);
        _iconBox = iconBox;
        auto *text = new TextLine(QString(), AppDesktopText::label(), PaletteRole::text);
        text->setObjectName(QStringLiteral("agenda-banner-text"));
        row->addWidget(text, 1);
        auto *label = new TextLine(action, AppDesktopText::label(), PaletteRole::primary);
        row->addWidget(label);
        auto *chevron = new QWidget;
        chevron->setFixedSize(16, 16);
        row->addWidget(chevron);
        _chevron = chevron;
        *textOut = text;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Inset by half a pixel so that the 1-pixel border falls on whole pixels and is not cut at
        // the widget's edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(shape, palette.primarySoft);
        painter.setPen(QPen(blend(palette.primarySoft, palette.primary, 0.2), 1));
        painter.drawPath(shape);
        // Painted after the fill and before the icons, so the state tints the strip without
        // covering them. The focus ring comes last to lie over everything else.
        paintStateLayer(painter, shape, palette.text);
        _icon.paint(painter, QRectF(_iconBox->geometry()), 18, palette.text);
        AppIcon(LucideIcons::chevronRight).paint(painter, QRectF(_chevron->geometry()), 16, palette.primary);
        paintFocusRing(painter, shape);
    }

private:
    AppIcon _icon;
    QWidget *_iconBox;
    QWidget *_chevron;
};

// A small colour sample for the legend. Fill and dashes are independent: without a fill the
// background shows through, as for "Solicitud", which has the dashed outline alone.
class LegendSwatch : public QWidget
{
public:
    LegendSwatch(std::optional<PaletteRole> fill, bool dashed) : _fill(fill), _dashed(dashed) { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (_fill) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 4, 4);
            painter.fillPath(path, palette.color(*_fill));
        }
        if (_dashed)
            DashedRRectPainter(palette.primary, 4, 1.5).paint(painter, size());
    }

private:
    std::optional<PaletteRole> _fill;
    bool _dashed;
};

// Builds the colour key from a table, so a new meaning takes one more entry. WrapRow receives the
// finished items and lets them run on to further lines, 8 apart, when the width is short.
QWidget *legend()
{
    struct Entry {
        std::optional<PaletteRole> fill;
        bool dashed;
        const char *label;
    };
    const QList<Entry> entries = {{PaletteRole::primarySoft, false, "Sesión"},
                                  {PaletteRole::primary, false, "Próxima"},
                                  {PaletteRole::aiSoft, false, "Nota por revisar"},
                                  {std::nullopt, true, "Solicitud"},
                                  {PaletteRole::surfaceMuted, false, "Bloqueado / hecha"}};
    WrapRow::Params params;
    params.spacing = 16;
    params.runSpacing = 8;
    for (const Entry &entry : entries) {
        auto *item = new QWidget;
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new LegendSwatch(entry.fill, entry.dashed));
        // The labels are plain char literals with accented letters, so they are decoded as UTF-8.
        row->addWidget(new TextLine(QString::fromUtf8(entry.label), AppDesktopText::meta(), PaletteRole::textMuted));
        params.items.append(item);
    }
    auto *wrap = new WrapRow(params);
    wrap->setObjectName(QStringLiteral("agenda-legend"));
    return wrap;
}

// The 2-pixel bar over the content's top edge while a range loads.
class ProgressBar : public QWidget
{
public:
    ProgressBar()
    {
        setObjectName(QStringLiteral("agenda-progress"));
        // The bar lies over the grid, so clicks on that strip have to reach what is under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Fills the left two fifths and does not move: a width of 500 gives 200. Multiplying
        // before dividing keeps the integer result from being rounded too early.
        painter.fillRect(QRect(0, 0, width() * 2 / 5, height()), AppPalette::current().primary);
    }
};

} // namespace

// Needs a non-null view model, since its titles and view are read while building. The button
// handlers keep the plain pointer, so the view model has to live for as long as they can be
// pressed.
AgendaDesktop::AgendaDesktop(AgendaViewModel *viewModel, QWidget *parent) : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("agenda-desktop"));
    AgendaViewModel *vm = viewModel;

    auto *previous = new AgendaIconButton(AppIcon(LucideIcons::chevronLeft), QStringLiteral("Anterior"), [vm] {
        core::spawn(vm->showPreviousDesktopRange(), "AgendaViewModel.showPreviousDesktopRange");
    });
    previous->setObjectName(QStringLiteral("agenda-previous"));
    AppButton::Params today;
    today.label = QStringLiteral("Hoy");
    today.variant = AppButtonVariant::secondary;
    today.size = AppButtonSize::small;
    today.onPressed = [vm] { core::spawn(vm->showDesktopToday(), "AgendaViewModel.showDesktopToday"); };
    auto *todayButton = new AppButton(today);
    todayButton->setObjectName(QStringLiteral("agenda-today"));
    auto *next = new AgendaIconButton(AppIcon(LucideIcons::chevronRight), QStringLiteral("Siguiente"), [vm] {
        core::spawn(vm->showNextDesktopRange(), "AgendaViewModel.showNextDesktopRange");
    });
    next->setObjectName(QStringLiteral("agenda-next"));
    // The index is converted straight to and from AgendaDesktopView, so the labels must stay in
    // the order of that enum's values.
    _segmented = new DesktopSegmented({QStringLiteral("Día"), QStringLiteral("Semana"), QStringLiteral("Mes")},
                                      int(vm->desktopView()), [vm](int index) {
                                          core::spawn(vm->showDesktopView(AgendaDesktopView(index)),
                                                      "AgendaViewModel.showDesktopView");
                                      });
    _segmented->setObjectName(QStringLiteral("agenda-view-switch"));
    AppButton::Params hours;
    hours.label = QStringLiteral("Disponibilidad");
    hours.icon = AppIcon(LucideIcons::clock);
    hours.variant = AppButtonVariant::secondary;
    hours.size = AppButtonSize::small;
    hours.onPressed = [vm] { core::spawn(vm->openAvailability(), "AgendaViewModel.openAvailability"); };
    auto *hoursButton = new AppButton(hours);
    hoursButton->setObjectName(QStringLiteral("agenda-hours"));
    AppButton::Params manual;
    manual.label = QStringLiteral("Nueva sesión");
    manual.icon = AppIcon(LucideIcons::plus);
    manual.size = AppButtonSize::small;
    manual.onPressed = [vm] { core::spawn(vm->openManualReservation(), "AgendaViewModel.openManualReservation"); };
    auto *manualButton = new AppButton(manual);
    manualButton->setObjectName(QStringLiteral("agenda-manual-fab"));

    DesktopPageHeader::Params header;
    header.eyebrow = vm->desktopEyebrow();
    header.title = vm->desktopTitle();
    header.actions = {previous, todayButton, next, _segmented, hoursButton, manualButton};
    auto *headerWidget = new DesktopPageHeader(header);
    // The header takes its texts once, so its lines are kept for sync to update. The eyebrow is
    // looked up by object name and may be null, which sync checks for.
    _title = headerWidget->titleLine();
    _eyebrow = headerWidget->findChild<TextLine *>(QStringLiteral("desktop-page-eyebrow"));

    // Both banners write their text line into _requestsText, so the order matters. The fixed
    // wording is set on the first line before the second banner overwrites the pointer; from then
    // on it means the requests banner, whose count sync rewrites.
    _newBanner = new Banner(AppIcon(LucideIcons::bellRing), QStringLiteral("Actualizar"), [vm] {
        core::spawn(vm->applyNewReservationsBanner(), "AgendaViewModel.applyNewReservationsBanner");
    }, &_requestsText);
    _requestsText->setText(QStringLiteral("Hay turnos nuevos en tu agenda"));
    _newBanner->setObjectName(QStringLiteral("agenda-new-banner"));
    _requestsBanner = new Banner(AppIcon(LucideIcons::inbox), QStringLiteral("Revisar"), [vm] {
        core::spawn(vm->openRequests(), "AgendaViewModel.openRequests");
    }, &_requestsText);
    _requestsBanner->setObjectName(QStringLiteral("agenda-requests-banner"));
    // Receives the view model itself, and sync leaves it alone.
    _failed = new LoadFailedNotice(vm, {.name = QStringLiteral("agenda-load-failed"),
                                        .message = QStringLiteral("No se pudo cargar la agenda."),
                                        .desktop = true});
    // For a range that fails after the agenda has loaded, such as the next week; the notice above
    // is for the load of the page.
    _rangeFailed =
        new TextLine(QStringLiteral("No se pudo cargar la agenda."), AppDesktopText::body(), PaletteRole::textMuted);
    _rangeFailed->setObjectName(QStringLiteral("agenda-range-failed"));

    _content = new QWidget;
    auto *contentLayout = new QVBoxLayout(_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    _timeGrid = new AgendaTimeGridScroller(vm);
    _monthGrid = new AgendaMonthGrid(vm);
    contentLayout->addWidget(_timeGrid);
    contentLayout->addWidget(_monthGrid);
    // Made a child of the content without entering its layout, so it covers the top edge and does
    // not push the grids down when it appears.
    _progress = new ProgressBar;
    _progress->setParent(_content);

    DesktopPage::Params page;
    page.header = headerWidget;
    _availabilitySlot = partFailureSlot(QStringLiteral("agenda-availability-unread"));
    // The order here is the order on the page from top to bottom. All of these, the availability
    // slot included, must have been created by now.
    page.children = {_newBanner, _requestsBanner, _failed, _rangeFailed, _availabilitySlot, _content, legend()};
    page.spacing = 18;
    _page = new DesktopPage(page);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);

    // Connected once every widget exists, because sync uses them without checks. The direct call
    // then fills the page without waiting for a first change.
    connect(vm, &core::BaseViewModel::changed, this, &AgendaDesktop::sync);
    sync();
}

// Reads the whole state again on each change and keeps none of its own, so it can be called at any
// time and any number of times.
void AgendaDesktop::sync()
{
    // The pointer turns null when the view model is destroyed; the page then stays as it was.
    if (!_viewModel)
        return;
    AgendaViewModel &vm = *_viewModel;
    _title->setText(vm.desktopTitle());
    if (_eyebrow)
        _eyebrow->setText(vm.desktopEyebrow());
    _segmented->setSelected(int(vm.desktopView()));
    _newBanner->setVisible(vm.showNewReservationsBanner());
    _requestsBanner->setVisible(vm.pendingRequestCount() > 0);
    _requestsText->setText(vm.pendingRequestsLabel());
    // Covers the first load and a later change of range, so the bar shows for either.
    const bool loading = vm.showSkeleton() || vm.busy(AgendaViewModel::rangeKey());
    // An agenda that never loaded shows no grid: an empty week would read as
    // a free one. A reload that failed keeps the week it had read beside the
    // failure.
    const bool failed = vm.pageLoadFailed();
    // Shown when the range failed, the page itself did not, and nothing is loading. It therefore
    // goes away while a retry runs and returns if that fails too.
    _rangeFailed->setVisible(!failed && !loading && vm.hasErrorFor(AgendaViewModel::rangeKey()));
    _content->setVisible(!vm.failureStandsAlone());
    const bool month = vm.desktopView() == AgendaDesktopView::month;
    // Updates just the grid about to be seen, before it is shown. The other may hold old data,
    // which does no harm because switching to it passes through here first.
    if (month)
        _monthGrid->sync();
    else
        _timeGrid->sync();
    _monthGrid->setVisible(month);
    _timeGrid->setVisible(!month);
    // The time grid shades the days off and draws the blocks; the month grid shows neither.
    const bool unread = !month && !vm.failureStandsAlone() && vm.availabilityUnread();
    // The retry handler can outlive the view model, so it holds a guarded pointer and checks it
    // when pressed.
    const QPointer<AgendaViewModel> model = _viewModel;
    // Called on each sync, with an empty text when there is nothing to report, so an earlier
    // failure does not stay in the slot.
    showPartFailure(
        _availabilitySlot, unread ? AgendaViewModel::availabilityUnreadText() : QString(),
        [model] {
            if (model)
                core::spawn(model->retryAvailability(), "AgendaViewModel.retryAvailability");
        },
        vm.retryingAvailability(), QStringLiteral("agenda-availability-unread"), true);
    _progress->setVisible(loading);
    placeProgress();
}

// Insets the bar by 16 on both sides: a content width of 800 gives 768, and one under 32 gives 0
// instead of a negative width. It is raised because the grids are its siblings.
void AgendaDesktop::placeProgress()
{
    _progress->setGeometry(16, 0, std::max(0, _content->width() - 32), 2);
    _progress->raise();
}

// No layout manages the bar, so a new window size has to be passed on to it here.
void AgendaDesktop::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeProgress();
}

#include "moc_agenda_desktop.cpp"
