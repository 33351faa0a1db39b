/*
 * Shows the home screen and keeps its compact face in step with the view model, while a LayoutHost
 * chooses between that face and the desktop one. buildCompact creates the fixed widgets, many of
 * them empty, and stores pointers to them in Compact; refreshCompact then writes the current state
 * into them, at the end of the build and on each changed signal. Lists are rebuilt only when a
 * text key made from their content differs from the last one. Taps go the other way: closures
 * holding a QPointer start view model operations, and the widgets follow on the next refresh.
 */
#include "ui/views/today/today/today_view.h"

#include "core/async.h"
#include "core/motion.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/today/today/today_desktop_layout.h"
#include "ui/views/today/today/today_read_failures.h"
#include "ui/views/today/today/today_session_row.h"
#include "ui/views/today/today/today_view_model.h"
#include "ui/widgets/common/ai_block.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/box_rows.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/section_header.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/app_bottom_nav.h"
#include "ui/widgets/today/today_banner.h"
#include "ui/widgets/today/today_initials_circle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

using models::TodayNoteToReview;
using models::TodayRequest;
using models::TodaySession;
using models::TodaySessionStatus;

namespace {

using Tone = TodayInitialsCircle::Tone;

// A hairline in the border colour.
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

// Opens and closes the day's rows: their height runs between 0 and their
// natural height in 200 ms with an ease-out curve, clipping the rows; at once
// without motion and for the state the page opens with.
class DayRowsReveal : public QObject
{
public:
    static constexpr int kMs = 200;

    // The rows widget is this object's parent, so the two go together and _rows cannot dangle
    // while the animation runs. The animation drives the maximum height and nothing else; finished
    // hands over to settle() for the final state.
    explicit DayRowsReveal(QWidget *rows) : QObject(rows), _rows(rows), _animation(new QVariantAnimation(this))
    {
        _animation->setObjectName(QStringLiteral("today-day-rows-animation"));
        // The ease-out of the design tools: cubic-bezier(0, 0, 0.58, 1).
        QEasingCurve easeOut(QEasingCurve::BezierSpline);
        // The segment takes the two control points and then the end point, which must be (1, 1)
        // for the curve to end at full progress.
        easeOut.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        _animation->setEasingCurve(easeOut);
        connect(_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { _rows->setMaximumHeight(value.toInt()); });
        connect(_animation, &QVariantAnimation::finished, this, [this] { settle(); });
    }

    // Called on refreshes that may have nothing to do with the fold, so an unchanged state returns
    // at once and leaves a running animation alone. Otherwise the new state is stored first,
    // because settle() reads _open both on the direct path and when the animation ends.
    void setOpen(bool open)
    {
        if (_known && open == _open)
            return;
        const bool first = !_known;
        _known = true;
        _open = open;
        // The first call gives 0 and skips the animation. Later calls take what core::Motion makes
        // of the 200; a 0 from there leads straight to settle() as well.
        const int duration = first ? 0 : core::Motion::duration(kMs);
        // Starting from the present height makes a reversal smooth: rows caught at 120 of 300
        // while opening close from 120 to 0, with no jump to 300. Hidden rows count as 0, whatever
        // height they last had.
        const int from = _rows->isVisible() ? _rows->height() : 0;
        _animation->stop();
        if (duration == 0) {
            settle();
            return;
        }
        // The target is measured first, then the limit is lowered, and only then are the rows
        // shown; showing them earlier could let them appear at full height for a moment.
        const int to = open ? naturalHeight() : 0;
        _rows->setMaximumHeight(from);
        _rows->setVisible(true);
        _animation->setDuration(duration);
        _animation->setStartValue(from);
        _animation->setEndValue(to);
        _animation->start();
    }

private:
    // Asks the layout and not the widget, because the widget's own height is held down by the
    // animated limit. Rows whose height depends on their width are measured at the current width;
    // without a layout the size hint has to do.
    int naturalHeight() const
    {
        QLayout *layout = _rows->layout();
        if (!layout)
            return _rows->sizeHint().height();
        layout->activate();
        return layout->hasHeightForWidth() ? layout->totalHeightForWidth(_rows->width()) : layout->sizeHint().height();
    }

    void settle()
    {
        // Lifting the limit lets open rows grow or shrink freely when their content changes later.
        // For closed rows the hiding is what keeps them from taking up height, so the two lines
        // belong together.
        _rows->setMaximumHeight(QWIDGETSIZE_MAX);
        _rows->setVisible(_open);
    }

    QWidget *_rows;
    QVariantAnimation *_animation;
    // False until the first setOpen(), which must take effect even when it asks for closed, the
    // value _open already has.
    bool _known = false;
    bool _open = false;
};

// The pointer is passed by value, so the coroutine keeps its own copy in its frame and does not
// depend on the closure that called it. With the view model gone the task ends without doing
// anything.
core::Task<> refreshIfAlive(QPointer<TodayViewModel> vm)
{
    if (vm)
        co_await vm->refresh();
}

// Picks the chip of a compact row. An upcoming session leaves the switch and gets its modality
// instead: with the video icon when online, with no icon when in person.
StatusChip::Params chipFor(const TodaySession &session)
{
    switch (session.status) {
    case TodaySessionStatus::noteReady:
        return {QStringLiteral("Nota lista"), {}, StatusChipTone::neutral};
    case TodaySessionStatus::reviewNote:
        return {QStringLiteral("Revisar nota"), {}, StatusChipTone::ai};
    case TodaySessionStatus::next:
        return {QStringLiteral("Próxima"), {}, StatusChipTone::primary};
    case TodaySessionStatus::upcoming:
        break;
    case TodaySessionStatus::noteUnread:
        // Short, so the row keeps its patient's name; "Reintentar" below says what to do.
        return {QStringLiteral("Nota sin leer"), LucideIcons::alertTriangle, StatusChipTone::warn};
    }
    return session.online ? StatusChip::Params{QStringLiteral("Online"), LucideIcons::video, StatusChipTone::neutral}
                          : StatusChip::Params{QStringLiteral("Presencial"), {}, StatusChipTone::neutral};
}

} // namespace

// Holds the pointers through which refreshCompact reaches the compact widgets. The struct owns
// none of them: they belong to the widget tree under screen, so once built they may be used only
// while screen is non-null. That one is a QPointer and turns null by itself when the screen is
// destroyed.
struct TodayView::Compact {
    QPointer<AppScreen> screen;
    TextLine *date = nullptr;
    TextLine *greeting = nullptr;
    CircleIconButton *uploadsButton = nullptr;
    LoadFailedNotice *error = nullptr;
    AppSkeleton *skeleton = nullptr;
    TodayBanner *uploads = nullptr;
    TodayBanner *agenda = nullptr;
    TodayBanner *credits = nullptr;
    AppCard *manualCard = nullptr;
    AppCard *nextCard = nullptr;
    QWidget *nextHead = nullptr;
    TextLine *nextLabel = nullptr;
    StatusChip *nextModality = nullptr;
    TodayInitialsCircle *nextInitials = nullptr;
    TextLine *nextName = nullptr;
    TextLine *nextDetail = nullptr;
    AiBlock *recap = nullptr;
    TextLine *recapText = nullptr;
    TextLine *firstSession = nullptr;
    AppButton *recapButton = nullptr;
    AppCard *footerCard = nullptr;
    QVBoxLayout *footerHost = nullptr;
    QVBoxLayout *nextFooterHost = nullptr;
    // A single widget for both cards: refreshCompact moves it between footerHost and
    // nextFooterHost, so the rows need not be built twice.
    QWidget *dayFooter = nullptr;
    TextLine *dayTitle = nullptr;
    TextLine *daySubtitle = nullptr;
    IconGlyph *dayChevron = nullptr;
    TapSurface *dayToggle = nullptr;
    QWidget *dayRows = nullptr;
    DayRowsReveal *dayRowsReveal = nullptr;
    QVBoxLayout *dayRowsLayout = nullptr;
    // The content the rows were last built from; refreshCompact compares it with a fresh key
    // before touching dayRowsLayout.
    QString dayRowsKey;
    QVBoxLayout *requestsHost = nullptr;
    QString requestsKey;
    QVBoxLayout *notesHost = nullptr;
    QString notesKey;
};

// A null view model is replaced by a new one, and in both cases the view becomes its parent and so
// its owner; a caller must not delete it. The host receives two builders, one for each face. The
// changed signal is connected whichever face is shown, as refreshCompact returns at once without a
// compact screen.
TodayView::TodayView(TodayViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new TodayViewModel), _c(new Compact)
{
    setObjectName(QStringLiteral("today-view"));
    _viewModel->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _host = new LayoutHost([this] { return buildCompact(); }, [this] { return new TodayDesktopLayout(_viewModel); },
                           LayoutHost::Rule::shellSidebar);
    layout->addWidget(_host);
    connect(_viewModel, &core::BaseViewModel::changed, this, &TodayView::refreshCompact);
    bindReloadKey(this, _viewModel);
}

// dispose() runs while the view model is still alive: as a child object it is deleted later, by
// the base destructor. Deleting _c frees just the struct with its pointers and keys; the widgets
// go with the widget tree.
TodayView::~TodayView()
{
    _viewModel->dispose();
    delete _c;
}

// Runs each time the view is shown and not just the first time, so initialise() has to bear being
// called again.
void TodayView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _viewModel->initialise();
}

// Creates the compact tree, with placeholders where the text depends on state, and ends with
// refreshCompact(), which fills them. c.screen has to be set before that call, because
// refreshCompact takes a null screen to mean there is nothing to fill.
QWidget *TodayView::buildCompact()
{
    Compact &c = *_c;
    QPointer<TodayViewModel> vm(_viewModel);
    // Turns a view model operation without arguments into a click handler. The handler tests the
    // QPointer at the press and spawns the task only if the view model still lives. It stores
    // where as a bare pointer, so the text passed must outlive the button; the string literals
    // used below do.
    const auto run = [vm](core::Task<> (TodayViewModel::*operation)(), const char *where) {
        return [vm, operation, where] {
            if (vm)
                core::spawn((vm.data()->*operation)(), where);
        };
    };

    // Header: the date and greeting at the left, the agenda and uploads buttons at the right.
    c.date = new TextLine(QString(), AppTextStyles::overline(), PaletteRole::textMuted);
    c.date->setUpperCase(true);
    c.greeting = new TextLine(QString(), AppTextStyles::displayMd());
    c.greeting->setObjectName(QStringLiteral("today-shell"));
    c.greeting->setHeading(true);
    AppButton::Params agendaButton;
    agendaButton.label = QStringLiteral("Agenda");
    agendaButton.icon = LucideIcons::calendar;
    agendaButton.variant = AppButtonVariant::secondary;
    agendaButton.size = AppButtonSize::small;
    agendaButton.onPressed = run(&TodayViewModel::openAgenda, "TodayViewModel.openAgenda");
    auto *agenda = new AppButton(agendaButton);
    agenda->setObjectName(QStringLiteral("today-agenda"));
    agenda->setAccessibleName(QStringLiteral("Agenda"));
    c.uploadsButton = new CircleIconButton({.icon = LucideIcons::cloudUpload,
                                            .label = QStringLiteral("Sesiones pendientes de procesar"),
                                            .onTap = run(&TodayViewModel::openPendingUploads,
                                                         "TodayViewModel.openPendingUploads")});
    c.uploadsButton->setObjectName(QStringLiteral("today-pending-uploads"));
    auto *headerTexts = BoxRows::column({c.date, c.greeting}, 4);
    auto *header = BoxRows::row({headerTexts, agenda, c.uploadsButton}, 8, {1, 0, 0});

    c.error = new LoadFailedNotice(_viewModel, {.name = QStringLiteral("today-error"),
                                                .message = QStringLiteral("No se pudo cargar el día.")});

    // Banners.
    c.uploads = new TodayBanner({.tone = TodayBanner::Tone::warn,
                                 .icon = LucideIcons::cloudUpload,
                                 .text = QStringLiteral("La conexión está lenta. Las sesiones pueden tardar un rato en "
                                                        "procesarse."),
                                 .countBelow = true,
                                 .onTap = run(&TodayViewModel::openPendingUploads, "TodayViewModel.openPendingUploads")});
    c.uploads->setObjectName(QStringLiteral("today-pending-uploads-banner"));
    c.agenda = new TodayBanner({.tone = TodayBanner::Tone::warn,
                                .icon = LucideIcons::calendarX,
                                .text = QStringLiteral("Tu agenda está cerrada. Configurá tu disponibilidad para que los "
                                                       "pacientes puedan pedir turno."),
                                .onTap = run(&TodayViewModel::openDisponibilidad, "TodayViewModel.openDisponibilidad")});
    c.agenda->setObjectName(QStringLiteral("today-no-availability-banner"));
    // Built without text, as the sentence holds figures; refreshCompact writes it whenever it
    // shows the banner.
    c.credits = new TodayBanner({.tone = TodayBanner::Tone::danger,
                                 .icon = LucideIcons::alertTriangle,
                                 .onTap = run(&TodayViewModel::openMisCreditos, "TodayViewModel.openMisCreditos")});
    c.credits->setObjectName(QStringLiteral("today-low-credits-banner"));

    // The manual start.
    AppButton::Params manualAgenda;
    manualAgenda.label = QStringLiteral("Agenda");
    manualAgenda.variant = AppButtonVariant::secondary;
    manualAgenda.fullWidth = true;
    manualAgenda.onPressed = run(&TodayViewModel::openAgenda, "TodayViewModel.openAgenda");
    AppButton::Params manualStart;
    manualStart.label = QStringLiteral("Iniciar");
    manualStart.fullWidth = true;
    manualStart.onPressed = run(&TodayViewModel::startManualSession, "TodayViewModel.startManualSession");
    auto *manualStartButton = new AppButton(manualStart);
    manualStartButton->setObjectName(QStringLiteral("today-manual-start"));
    auto *overline = new TextLine(QStringLiteral("No tienes consultas agendadas"), AppTextStyles::overline(),
                                  PaletteRole::primary);
    overline->setUpperCase(true);
    c.manualCard = new AppCard(
        {.child = BoxRows::column({overline, new TextLine(QStringLiteral("Iniciar una sesión"), AppTextStyles::title()),
                        new TextLine(QStringLiteral("Grabá con el micrófono o usá un archivo de audio."),
                                     AppTextStyles::meta(), PaletteRole::textMuted),
                        BoxRows::row({new AppButton(manualAgenda), manualStartButton}, 10, {1, 1})},
                       8)});
    c.manualCard->setObjectName(QStringLiteral("today-manual-card"));
    // An empty frame for the day's footer when there is no next session. footerHost is the layout
    // of its inner widget, and has nothing in it while the footer sits in the next session's card.
    c.footerCard = new AppCard({.child = new QWidget, .padding = QMargins(16, 4, 16, 4)});
    c.footerCard->setObjectName(QStringLiteral("today-day-card"));
    c.footerHost = new QVBoxLayout(c.footerCard->child());
    c.footerHost->setContentsMargins(0, 0, 0, 0);

    // The next session.
    c.nextLabel = new TextLine(QString(), AppTextStyles::overline(), PaletteRole::primary);
    c.nextLabel->setUpperCase(true);
    c.nextLabel->setObjectName(QStringLiteral("today-next-label"));
    c.nextModality = new StatusChip({});
    c.nextModality->setObjectName(QStringLiteral("today-next-modality"));
    c.nextInitials = new TodayInitialsCircle(QString(), 48, Tone::primary);
    c.nextName = new TextLine(QString(), AppTextStyles::title());
    c.nextName->setObjectName(QStringLiteral("today-next-name"));
    c.nextName->setMaxLines(1);
    c.nextName->setElide(true);
    c.nextDetail = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    c.nextDetail->setObjectName(QStringLiteral("today-next-detail"));
    c.recapText = new TextLine(QString(), AppTextStyles::body());
    c.recapText->setMaxLines(3);
    c.recapText->setElide(true);
    c.recapText->setObjectName(QStringLiteral("today-recap"));
    c.recap = new AiBlock({.label = QStringLiteral("Repaso listo"), .children = {c.recapText}});
    c.firstSession = new TextLine(QStringLiteral("Primera sesión con este paciente."), AppTextStyles::meta(),
                                  PaletteRole::textMuted);
    c.firstSession->setObjectName(QStringLiteral("today-first-session"));
    AppButton::Params recapButton;
    recapButton.variant = AppButtonVariant::secondary;
    recapButton.fullWidth = true;
    recapButton.label = QStringLiteral("Preparar");
    recapButton.onPressed = [vm] {
        if (vm)
            vm->openRecap();
    };
    c.recapButton = new AppButton(recapButton);
    c.recapButton->setObjectName(QStringLiteral("today-prep"));
    AppButton::Params start;
    start.label = QStringLiteral("Iniciar");
    start.icon = LucideIcons::mic;
    start.fullWidth = true;
    start.onPressed = run(&TodayViewModel::startSession, "TodayViewModel.startSession");
    auto *startButton = new AppButton(start);
    startButton->setObjectName(QStringLiteral("today-start-session"));
    auto *nextFooter = new QWidget;
    c.nextFooterHost = new QVBoxLayout(nextFooter);
    c.nextFooterHost->setContentsMargins(0, 0, 0, 0);
    auto *divider = new Divider;
    c.nextCard = new AppCard(
        {.child = BoxRows::column({BoxRows::row({c.nextLabel, c.nextModality}, 8, {1, 0}),
                        BoxRows::row({c.nextInitials, BoxRows::column({c.nextName, c.nextDetail}, 2)}, 12, {0, 1}), c.recap,
                        c.firstSession, BoxRows::row({c.recapButton, startButton}, 10, {1, 1}), divider, nextFooter},
                       12)});
    c.nextCard->setObjectName(QStringLiteral("today-next-session"));

    // The day's footer: its title and, unfolded, its sessions.
    c.dayTitle = new TextLine(QString(), AppTextStyles::label());
    c.dayTitle->setObjectName(QStringLiteral("today-day-title"));
    c.daySubtitle = new TextLine(QString(), AppTextStyles::caption(), PaletteRole::textMuted);
    c.dayChevron = new IconGlyph(LucideIcons::chevronDown, 18, ThemeColor(PaletteRole::textMuted));
    c.dayToggle = new TapSurface(TapSurface::WithoutAction::inert);
    c.dayToggle->setObjectName(QStringLiteral("today-day-toggle"));
    {
        auto *row = new QHBoxLayout(c.dayToggle);
        row->setContentsMargins(0, 8, 0, 8);
        row->setSpacing(10);
        row->addWidget(new IconGlyph(LucideIcons::calendar, 18, ThemeColor(PaletteRole::textMuted)));
        row->addWidget(BoxRows::column({c.dayTitle, c.daySubtitle}, 2), 1);
        row->addWidget(c.dayChevron);
    }
    // The tap changes the view model alone. The chevron and the rows follow in refreshCompact,
    // which reads dayExpanded(), so the fold has one source.
    c.dayToggle->setAction([vm] {
        if (vm)
            vm->toggleDay();
    });
    c.dayRows = new QWidget;
    c.dayRows->setObjectName(QStringLiteral("today-day-rows"));
    c.dayRowsLayout = new QVBoxLayout(c.dayRows);
    c.dayRowsLayout->setContentsMargins(0, 0, 0, 0);
    c.dayRowsLayout->setSpacing(0);
    c.dayRowsReveal = new DayRowsReveal(c.dayRows);
    // Not put in a card yet: the first refreshCompact that gets past the failure check chooses the
    // host.
    c.dayFooter = BoxRows::column({c.dayToggle, c.dayRows}, 0);

    auto *attention = new SectionHeader({.title = QStringLiteral("Lo que necesita tu atención")});
    auto *requests = new QWidget;
    c.requestsHost = new QVBoxLayout(requests);
    c.requestsHost->setContentsMargins(0, 0, 0, 0);
    auto *notes = new QWidget;
    c.notesHost = new QVBoxLayout(notes);
    c.notesHost->setContentsMargins(0, 0, 0, 0);

    // The manual card, its footer card and the next session's card all stand in the column;
    // refreshCompact shows either the manual pair or the next card, so the order here serves both
    // cases.
    auto *content = BoxRows::column({c.uploads, c.agenda, c.credits, c.manualCard, c.footerCard, c.nextCard, attention, requests,
                          notes},
                         16);
    c.skeleton = new AppSkeleton({.loading = false, .child = content});
    c.skeleton->setObjectName(QStringLiteral("today-loading"));

    AppBottomNav::Params nav;
    nav.currentTab = AppTab::today;
    nav.onTap = [vm](AppTab tab) {
        if (vm)
            core::spawn(vm->onTabSelected(tab), "TodayViewModel.onTabSelected");
    };
    auto *fab = new CircleIconButton({.icon = LucideIcons::mic,
                                      .label = QStringLiteral("Iniciar sesión"),
                                      .onTap = run(&TodayViewModel::startManualSession,
                                                   "TodayViewModel.startManualSession"),
                                      .filled = true});
    fab->setObjectName(QStringLiteral("today-record-fab"));

    // The header and the failure notice are kept outside the skeleton, so they are not hidden when
    // refreshCompact hides the skeleton and everything in it.
    AppScreen::Params screen;
    screen.children = {header, c.error, c.skeleton};
    screen.floatingButton = fab;
    screen.floatingButtonCentred = true;
    screen.bottomNavigation = new AppBottomNav(nav);
    // Hands the task back instead of spawning it, so the screen can await the end of the refresh.
    screen.onRefresh = [vm] { return refreshIfAlive(vm); };
    c.screen = new AppScreen(screen);
    c.screen->setObjectName(QStringLiteral("today-view-compact"));
    refreshCompact();
    return c.screen;
}

// Brings the widgets into line with the view model, from the top of the page down, and can be run
// as often as wanted. Single widgets are simply overwritten; the three lists are compared by key
// first. The failure check sits after the header, so the date, greeting and uploads button stay
// current even when the rest is left as it was.
void TodayView::refreshCompact()
{
    Compact &c = *_c;
    if (!c.screen)
        return;
    // Two ways to the same object: vm for reads during this call, guard for closures, which run
    // later and may find it gone.
    const TodayViewModel &vm = *_viewModel;
    QPointer<TodayViewModel> guard(_viewModel);
    const bool loading = vm.busy(TodayViewModel::contentKey());
    c.date->setText(vm.dateLabel());
    c.greeting->setText(vm.greeting());
    // The Params are built whole: parts left out would fall back to their defaults, so the icon,
    // label and action are given again though only the dot changes.
    c.uploadsButton->setParams({.icon = LucideIcons::cloudUpload,
                                .label = QStringLiteral("Sesiones pendientes de procesar"),
                                .onTap = [guard] {
                                    if (guard)
                                        core::spawn(guard->openPendingUploads(), "TodayViewModel.openPendingUploads");
                                },
                                .dot = vm.pendingUploadsCount() > 0});

    // A day read before stays under a reload that failed (a bar over the
    // page says so); the failure stands alone only with nothing to keep.
    const bool failed = vm.failureStandsAlone();
    // With a failure that stands alone the whole content is hidden and the function leaves early,
    // so the lists and their keys keep their last values until a later refresh gets past this
    // point.
    c.skeleton->setVisible(!failed);
    if (failed)
        return;
    c.skeleton->setLoading(loading);

    c.uploads->setVisible(vm.showPendingUploadsBanner());
    if (vm.showPendingUploadsBanner())
        c.uploads->setParams({.tone = TodayBanner::Tone::warn,
                              .icon = LucideIcons::cloudUpload,
                              .text = vm.pendingUploadsBannerText(),
                              .countText = vm.pendingUploadsBannerCountLabel(),
                              .countBelow = true,
                              .onTap = [guard] {
                                  if (guard)
                                      core::spawn(guard->openPendingUploads(), "TodayViewModel.openPendingUploads");
                              }});
    c.agenda->setVisible(vm.showNoAvailabilityBanner());
    c.credits->setVisible(vm.creditsUsedPercent() >= 80);
    // The limit is inclusive: 79 hides the banner and 80 shows it. With a balance label of 40 and
    // 85 percent used it reads "Te estás quedando sin créditos · Quedan 40 créditos (85 % usado)".
    if (vm.creditsUsedPercent() >= 80)
        c.credits->setParams({.tone = TodayBanner::Tone::danger,
                              .icon = LucideIcons::alertTriangle,
                              .text = QStringLiteral("Te estás quedando sin créditos · Quedan ") + vm.creditsBalanceLabel()
                                      + QStringLiteral(" créditos (") + QString::number(vm.creditsUsedPercent())
                                      + QStringLiteral(" % usado)"),
                              .onTap = [guard] {
                                  if (guard)
                                      core::spawn(guard->openMisCreditos(), "TodayViewModel.openMisCreditos");
                              }});

    // The next session, or the manual start with the day under it.
    const bool manual = !loading && !vm.nextSession();
    // manual needs both: no load under way and no next session. While loading, the next session's
    // card stays up even if there is no session yet, so the getters in the branch below are also
    // called in that state. The footer card appears only if the day has sessions; an empty day
    // shows the manual card alone.
    c.manualCard->setVisible(manual);
    c.footerCard->setVisible(manual && !vm.sessions().isEmpty());
    c.nextCard->setVisible(!manual);
    QVBoxLayout *footerHost = manual ? c.footerHost : c.nextFooterHost;
    // Adding the footer to the other layout reparents it, and Qt takes it out of the old one.
    // Comparing parents avoids doing so on every refresh; on the first run the footer has neither
    // host as parent and is placed here.
    if (c.dayFooter->parentWidget() != footerHost->parentWidget())
        footerHost->addWidget(c.dayFooter);
    if (!manual) {
        c.nextLabel->setText(vm.nextSessionLabel());
        // The icon depends on the exact text "Online", so a changed wording in the view model
        // would lose the video icon without an error.
        const bool online = vm.nextSessionModality() == QStringLiteral("Online");
        c.nextModality->setParams({vm.nextSessionModality(), online ? AppIcon(LucideIcons::video) : AppIcon(),
                                   StatusChipTone::neutral});
        c.nextInitials->setInitials(vm.nextPatientInitials());
        c.nextName->setText(vm.nextPatientName());
        c.nextDetail->setText(vm.nextSessionDetail());
        const std::optional<QString> recap = vm.recapPreview();
        // A recap shows the block and turns the button to "Ver repaso". Without one, a first
        // session gets its short line instead, and the button stays, as "Preparar", only if
        // showPrepareButton() says so. The empty fallback clears the text, so no earlier patient's
        // recap remains in the hidden block.
        c.recap->setVisible(recap.has_value());
        c.recapText->setText(recap.value_or(QString()));
        c.firstSession->setVisible(!recap && vm.isFirstSession());
        c.recapButton->setVisible(recap.has_value() || vm.showPrepareButton());
        c.recapButton->setLabel(recap ? QStringLiteral("Ver repaso") : QStringLiteral("Preparar"));
    }

    // The day's footer.
    c.dayTitle->setText(vm.dayTitle());
    const QString subtitle = vm.daySubtitle();
    c.daySubtitle->setText(subtitle);
    c.daySubtitle->setVisible(!subtitle.isEmpty());
    c.dayChevron->setIcon(vm.dayExpanded() ? LucideIcons::chevronUp : LucideIcons::chevronDown);
    c.dayToggle->setAccessibleChecked(vm.dayExpanded());
    const QList<TodaySession> rows = vm.visibleSessions();
    // One line per session, made of its times, name, status, modality, recurrence and an r or -
    // for a retry under way. Anything new drawn on a row has to go into this key too, or a change
    // in it would leave the old row standing.
    QString rowsKey;
    for (const TodaySession &s : rows)
        rowsKey += s.startLabel + s.endLabel + s.patientName + QString::number(int(s.status)) + QString::number(s.online)
                   + s.recurrenceLabel.value_or(QString()) + (vm.retryingNote(s.sesionId.value_or(QString())) ? u'r' : u'-')
                   + QLatin1Char('\n');
    // Equal keys leave the widgets alone, so a refresh caused by something else does not disturb
    // hover or focus in the list. A different key rebuilds the entire list.
    if (rowsKey != c.dayRowsKey) {
        c.dayRowsKey = rowsKey;
        BoxRows::clear(c.dayRowsLayout);
        int index = 0;
        for (const TodaySession &session : rows) {
            const bool done =
                session.status == TodaySessionStatus::noteReady || session.status == TodaySessionStatus::reviewNote;
            auto *row = new TapSurface(TapSurface::WithoutAction::inert);
            row->setObjectName(QStringLiteral("today-session-%1").arg(index++));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 10, 0, 10);
            line->setSpacing(12);
            auto *startLabel = new TextLine(session.startLabel, AppTextStyles::sans(700, 14, 18),
                                            done ? PaletteRole::textMuted : PaletteRole::text);
            auto *endLabel = new TextLine(session.endLabel, AppTextStyles::caption(), PaletteRole::textMuted);
            auto *times = BoxRows::column({startLabel, endLabel}, 0);
            times->setFixedWidth(48);
            line->addWidget(times);
            auto *name = new TextLine(session.patientName, AppTextStyles::label(),
                                      done ? PaletteRole::textMuted : PaletteRole::text);
            name->setMaxLines(1);
            name->setElide(true);
            QList<QWidget *> middle{name};
            if (session.recurrenceLabel)
                middle.append(BoxRows::row({new StatusChip({*session.recurrenceLabel, LucideIcons::repeat, StatusChipTone::outline}),
                                    new QWidget},
                                   0, {0, 1}));
            // A note that could not be read: the chip says so, with its "Reintentar" below.
            QList<QWidget *> right{new StatusChip(chipFor(session))};
            // A retry needs an id to ask for; a session without one shows the chip alone.
            if (session.status == TodaySessionStatus::noteUnread && session.sesionId) {
                const QString sesionId = *session.sesionId;
                right.append(todayNoteRetryButton(
                    [guard, sesionId] {
                        if (guard)
                            core::spawn(guard->retryNote(sesionId), "TodayViewModel.retryNote");
                    },
                    vm.retryingNote(sesionId), QStringLiteral("today-session-retry")));
            }
            line->addWidget(BoxRows::column(middle, 4), 1);
            auto *status = new QWidget;
            auto *statusColumn = new QVBoxLayout(status);
            statusColumn->setContentsMargins(0, 0, 0, 0);
            statusColumn->setSpacing(2);
            // Each part is added with its own right alignment, so chip and button keep their
            // natural widths and share the right edge.
            for (QWidget *part : right)
                statusColumn->addWidget(part, 0, Qt::AlignRight);
            line->addWidget(status, 0, Qt::AlignVCenter);
            // The action keeps its own copy: session refers into rows, a local list that is gone
            // by the time of a tap.
            const TodaySession chosen = session;
            row->setAction([guard, chosen] {
                if (guard)
                    core::spawn(guard->openSession(chosen), "TodayViewModel.openSession");
            });
            c.dayRowsLayout->addWidget(row);
        }
    }
    // After the rows are built, so an opening knows how tall they are.
    c.dayRowsReveal->setOpen(vm.dayExpanded());

    // Booking requests.
    const QList<TodayRequest> preview = vm.requestPreview();
    // The tile counts all visible requests while the list shows the preview: 5 visible with 2
    // previewed gives a tile of 5 and two rows.
    const int visibleCount = int(vm.visibleRequests().size());
    // The failure card is used only with nothing to preview; requests that are there win over a
    // failed read.
    const bool requestsUnread = vm.requestsUnread() && preview.isEmpty();
    // The key starts with the count and one state letter, so it is not empty even without
    // requests, and the first refresh builds a card in that case too: "0|-" for an empty list,
    // "0|x" after a failed read, "0|r" while it is read again. The last two differ so that the
    // retry button is rebuilt when its state changes.
    QString requestsKey = QString::number(visibleCount) + QLatin1Char('|')
                          + (requestsUnread ? (vm.retryingRequests() ? u'r' : u'x') : u'-');
    for (const TodayRequest &request : preview)
        requestsKey += request.patientName + request.detail + request.whenLabel;
    if (requestsKey != c.requestsKey) {
        c.requestsKey = requestsKey;
        BoxRows::clear(c.requestsHost);
        const auto openAll = [guard] {
            if (guard)
                core::spawn(guard->openRequests(), "TodayViewModel.openRequests");
        };
        if (requestsUnread) {
            c.requestsHost->addWidget(todayRequestsFailedCard(guard, AppTextStyles::label()));
        } else if (preview.isEmpty()) {
            auto *card = new AppCard(
                {.child = BoxRows::row({new IconGlyph(LucideIcons::inbox, 20, ThemeColor(PaletteRole::textMuted)),
                                new TextLine(QStringLiteral("Sin solicitudes de turno pendientes"), AppTextStyles::label(),
                                             PaletteRole::textMuted),
                                new IconGlyph(LucideIcons::chevronRight, 18, ThemeColor(PaletteRole::textMuted))},
                               12, {0, 1, 0}),
                 .onTap = openAll});
            card->setObjectName(QStringLiteral("today-requests"));
            c.requestsHost->addWidget(card);
        } else {
            auto *tileNumber = new TextLine(QString::number(visibleCount), AppTextStyles::sans(700, 16, 20), PaletteRole::primary);
            tileNumber->setAlignment(Qt::AlignCenter);
            auto *tile = new AppCard({.child = tileNumber,
                                      .padding = QMargins(0, 10, 0, 10),
                                      .radius = 10,
                                      .backgroundColor = ThemeColor(PaletteRole::primarySoft),
                                      .borderColor = ThemeColor(PaletteRole::primarySoft)});
            tile->setFixedSize(40, 40);
            QList<QWidget *> items{BoxRows::row({tile, BoxRows::column({new TextLine(QStringLiteral("Solicitudes de turno"), AppTextStyles::label()),
                                                     new TextLine(QStringLiteral("Llegaron por tu link de admisión"),
                                                                  AppTextStyles::meta(), PaletteRole::textMuted)},
                                                    2)},
                                        12, {0, 1})};
            int index = 0;
            for (const TodayRequest &request : preview) {
                auto *name = new TextLine(request.patientName, AppTextStyles::label());
                name->setMaxLines(1);
                name->setElide(true);
                auto *row = new AppCard(
                    {.child = BoxRows::row({new TodayInitialsCircle(TodayViewModel::_initials(request.patientName), 36, Tone::neutral),
                                    BoxRows::column({name, new TextLine(request.detail, AppTextStyles::caption(), PaletteRole::textMuted)}, 2),
                                    new TextLine(request.whenLabel, AppTextStyles::sans(600, 13, 18), PaletteRole::primary)},
                                   10, {0, 1, 0}),
                     .padding = QMargins(12, 10, 12, 10),
                     .radius = 12});
                row->setObjectName(QStringLiteral("today-request-%1").arg(index++));
                const TodayRequest chosen = request;
                row->setAction([guard, chosen] {
                    if (guard)
                        core::spawn(guard->openRequest(chosen), "TodayViewModel.openRequest");
                });
                items.append(row);
            }
            const int more = vm.moreRequests();
            // Nothing is added for 0, and 1 has its own singular wording; 3 gives "+3 solicitudes
            // más esperando respuesta".
            if (more > 0) {
                auto *moreLine = new TextLine(more == 1 ? QStringLiteral("+1 solicitud más esperando respuesta")
                                                        : QStringLiteral("+") + QString::number(more)
                                                              + QStringLiteral(" solicitudes más esperando respuesta"),
                                              AppTextStyles::meta(), PaletteRole::textMuted);
                moreLine->setAlignment(Qt::AlignHCenter);
                moreLine->setObjectName(QStringLiteral("today-requests-more"));
                items.append(moreLine);
            }
            AppButton::Params review;
            review.label = QStringLiteral("Revisar solicitudes");
            review.fullWidth = true;
            review.onPressed = openAll;
            auto *reviewButton = new AppButton(review);
            // The name today-requests sits on whatever opens the requests page: this button, the
            // card of the empty list or the failure card, just one of them at a time. The full
            // card around this button therefore has a name of its own.
            reviewButton->setObjectName(QStringLiteral("today-requests"));
            items.append(reviewButton);
            auto *card = new AppCard({.child = BoxRows::column(items, 10),
                                      .backgroundColor = ThemeColor(PaletteRole::primarySoft, 0.45),
                                      .borderColor = ThemeColor(PaletteRole::primary, 0.28)});
            card->setObjectName(QStringLiteral("today-requests-card"));
            c.requestsHost->addWidget(card);
        }
    }

    // Notes to review.
    const QList<TodayNoteToReview> &notes = vm.notesToReview();
    const QList<TodayNoteToReview> unread = vm.unreadNotesBeyondDay();
    QString notesKey;
    // The key stays empty only when both lists are, and an empty key means no card. Three drafts
    // and one unread note start it with "3/1"; the previewed drafts follow, then each unread note
    // with r or - for its retry. Drafts outside the preview count through the total alone, as no
    // row shows them.
    if (!notes.isEmpty() || !unread.isEmpty()) {
        notesKey = QString::number(notes.size()) + QLatin1Char('/') + QString::number(unread.size());
        for (const TodayNoteToReview &note : vm.notePreview())
            notesKey += QLatin1Char('|') + note.sesionId + note.patientName + note.whenLabel;
        for (const TodayNoteToReview &note : unread)
            notesKey += QLatin1Char('|') + note.sesionId + (vm.retryingNote(note.sesionId) ? u'r' : u'-');
    }
    if (notesKey != c.notesKey) {
        c.notesKey = notesKey;
        // The old card goes even when no new one follows, which is how the section disappears once
        // both lists are empty.
        BoxRows::clear(c.notesHost);
        if (!notesKey.isEmpty()) {
            auto *tile = new AppCard({.child = new IconGlyph(LucideIcons::fileText, 20, ThemeColor(PaletteRole::ai)),
                                      .padding = QMargins(10, 10, 10, 10),
                                      .radius = 10,
                                      .backgroundColor = ThemeColor(PaletteRole::aiSoft),
                                      .borderColor = ThemeColor(PaletteRole::aiSoft)});
            tile->setFixedSize(40, 40);
            // The count covers drafts alone: with only unread notes the title has no figure, with
            // one draft it is singular, and with 4 it reads "4 notas por revisar".
            auto *title = new TextLine(notes.isEmpty()      ? QStringLiteral("Notas por revisar")
                                       : notes.size() == 1 ? QStringLiteral("1 nota por revisar")
                                                           : QString::number(notes.size()) + QStringLiteral(" notas por revisar"),
                                       AppTextStyles::label());
            title->setObjectName(QStringLiteral("today-notes-title"));
            QList<QWidget *> items{BoxRows::row({tile, BoxRows::column({title, new TextLine(QStringLiteral("Borradores listos esperando tu aprobación"),
                                                                        AppTextStyles::meta(), PaletteRole::textMuted)},
                                                    2)},
                                        12, {0, 1})};
            int index = 0;
            for (const TodayNoteToReview &note : vm.notePreview()) {
                auto *name = new TextLine(note.patientName, AppTextStyles::label());
                name->setMaxLines(1);
                name->setElide(true);
                auto *row = new TapSurface(TapSurface::WithoutAction::inert);
                row->setObjectName(QStringLiteral("today-note-%1").arg(index++));
                auto *line = new QHBoxLayout(row);
                line->setContentsMargins(0, 6, 0, 6);
                line->setSpacing(10);
                line->addWidget(new TodayInitialsCircle(TodayViewModel::_initials(note.patientName), 32, Tone::primary));
                line->addWidget(name, 1);
                line->addWidget(new TextLine(note.whenLabel, AppTextStyles::caption(), PaletteRole::textMuted));
                line->addWidget(new IconGlyph(LucideIcons::chevronRight, 16, ThemeColor(PaletteRole::textMuted)));
                const TodayNoteToReview chosen = note;
                row->setAction([guard, chosen] {
                    if (guard)
                        core::spawn(guard->openNote(chosen), "TodayViewModel.openNote");
                });
                items.append(row);
            }
            const int more = vm.moreNotes();
            // The rest is summed up in one line: 1 gives "+1 nota más", 4 gives "+4 notas más", 0
            // gives no line.
            if (more > 0) {
                auto *moreLine = new TextLine(more == 1 ? QStringLiteral("+1 nota más")
                                                        : QStringLiteral("+") + QString::number(more) + QStringLiteral(" notas más"),
                                              AppTextStyles::meta(), PaletteRole::textMuted);
                moreLine->setObjectName(QStringLiteral("today-notes-more"));
                items.append(moreLine);
            }
            // The sentence needs at least one name, so the line is left out for an empty list.
            // guard goes in as a QPointer, and the line's button tests it again when pressed.
            if (!unread.isEmpty())
                items.append(todayUnreadNotesLine(guard, unread, AppTextStyles::meta()));
            auto *card = new AppCard({.child = BoxRows::column(items, 6)});
            card->setObjectName(QStringLiteral("today-notes"));
            c.notesHost->addWidget(card);
        }
    }
}

#include "moc_today_view.cpp"
