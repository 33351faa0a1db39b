/*
 * Shows a therapist's pending booking requests in a single narrow column and sends the answer back
 * to the view model. Two pages are built once, one for no requests and one for a request, and
 * every `changed` signal runs refresh(), which picks the page and rewrites its texts, visibility
 * and button handlers from the view model's current state. User actions go the other way: buttons,
 * tabs and pull-to-refresh call the view model, and nothing on the page changes until it signals
 * again. Rejecting takes a detour through a dialog, whose result a free coroutine passes on.
 */
#include "ui/views/agenda/booking_request/booking_request_compact.h"

#include "ui/widgets/common/load_failed_notice.h"

#include "core/service_locator.h"
#include "services/shell/desktop_dialog_service.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/agenda/booking_request/booking_request_view_model.h"
#include "ui/widgets/agenda/booking_zone_notice.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/collapsing_title_bar.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/segmented_tabs.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Stacks the widgets top to bottom in a new box without margins. Adding them to the layout makes
// the box their parent, so the caller only has to place the box itself. The layout is a
// QVBoxLayout, which the constructor relies on when it casts the layout of the empty page back.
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

// Puts an icon beside the content. The icon is pinned to the top so it stays level with the first
// line when the content has several, and the content takes all the remaining width.
QWidget *iconRow(AppIcon icon, QWidget *content, ThemeColor color = PaletteRole::primary)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new IconGlyph(icon, 18, color), 0, Qt::AlignTop);
    row->addWidget(content, 1);
    return box;
}

// A line one pixel high. The colour is read from the current palette at each paint rather than
// stored, so a repaint after a theme change picks up the new border colour.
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

// The compact reject dialog: a reason field and two actions.
class CompactRejectDialog : public QFrame
{
public:
    // `reason` prefills the field and `onTyped` receives the whole text after every change. The
    // dialog does not reject anything itself: it only hands its text to DesktopDialogService,
    // where rejectThroughDialog() is waiting for it.
    CompactRejectDialog(const QString &reason, std::function<void(const QString &)> onTyped)
    {
        setObjectName(QStringLiteral("reject-request-compact-dialog"));
        setAttribute(Qt::WA_StyledBackground);
        // The selector is the object name set above, so the background and rounded corners apply
        // to this frame and not to its children. Renaming the object means changing the selector
        // too.
        setStyleSheet(QStringLiteral("#reject-request-compact-dialog { background: palette(base); border-radius: 16px; }"));
        setFixedWidth(360);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 16);
        layout->setSpacing(14);
        layout->addWidget(new TextLine(QStringLiteral("Rechazar solicitud"), AppTextStyles::title()));
        auto *field = new QLineEdit;
        field->setObjectName(QStringLiteral("reject-request-compact-reason"));
        field->setPlaceholderText(QStringLiteral("Motivo (opcional)"));
        // Set before textChanged is connected, so prefilling does not report the old reason back
        // as if it had just been typed.
        field->setText(reason);
        // What was written stays whichever way the dialog closes.
        QObject::connect(field, &QLineEdit::textChanged, field, std::move(onTyped));
        InputFrame::makeBare(field);
        layout->addWidget(new TextLine(QStringLiteral("Motivo (opcional)"), AppTextStyles::caption(), PaletteRole::textMuted));
        layout->addWidget(new InputFrame(field));
        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        AppButton::Params cancel;
        cancel.label = QStringLiteral("Cancelar");
        cancel.variant = AppButtonVariant::text;
        cancel.size = AppButtonSize::small;
        // Cancelling closes without passing a value, while confirming pops the field's text. That
        // difference is how the waiting coroutine tells the two apart, so an empty reason that was
        // confirmed is not mistaken for a cancel.
        cancel.onPressed = [] { core::locator().get<DesktopDialogService>().close(); };
        auto *cancelButton = new AppButton(cancel);
        cancelButton->setObjectName(QStringLiteral("reject-request-compact-cancel"));
        AppButton::Params confirm;
        confirm.label = QStringLiteral("Rechazar");
        confirm.variant = AppButtonVariant::text;
        confirm.size = AppButtonSize::small;
        // The raw field pointer is enough here, because the field and this button are children of
        // the same dialog and go away together.
        confirm.onPressed = [field] { core::locator().get<DesktopDialogService>().pop(QVariant(field->text())); };
        auto *confirmButton = new AppButton(confirm);
        confirmButton->setObjectName(QStringLiteral("reject-request-compact-confirm"));
        actions->addWidget(cancelButton);
        actions->addWidget(confirmButton);
        layout->addLayout(actions);
        field->setFocus();
    }
};

// A value, even an empty one, goes to reject, which asks again for a blank reason.
core::Task<> rejectThroughDialog(QPointer<BookingRequestViewModel> target)
{
    // The view model is held through a QPointer because the screen can be closed while the dialog
    // is open. It is checked on entry, in the typing callback and again after the wait.
    if (!target)
        co_return;
    QWidget *dialog = new CompactRejectDialog(target->unsentRejectReason(), [target](const QString &typed) {
        if (target)
            target->keepUnsentRejectReason(typed);
    });
    const std::optional<QVariant> typed = co_await core::locator().get<DesktopDialogService>().showDialog(dialog);
    // Ends without rejecting when the view model is gone, when the dialog gave no result, or when
    // the result is an invalid QVariant. A QVariant holding an empty string is still valid, so a
    // blank reason passes this test.
    if (!target || !typed || !typed->isValid())
        co_return;
    // Kept as a local of the coroutine, so the text stays alive until the awaited reject has
    // finished.
    const QString reason = typed->toString();
    co_await target->reject(reason);
}

} // namespace

// Builds both pages and all their widgets up front; refresh() later only updates them, apart from
// the answer rows, which it rebuilds. The callbacks capture the raw view model pointer, so the
// view model has to outlive this widget.
BookingRequestCompact::BookingRequestCompact(BookingRequestViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("booking-request-compact"));
    BookingRequestViewModel *vm = _viewModel;
    _pages = new QStackedWidget;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_pages);

    // Empty.
    auto *badge = new IconGlyph(AppIcon(LucideIcons::inbox), 28, PaletteRole::primary);
    badge->setFixedSize(64, 64);
    auto *emptyTitle = new TextLine(QStringLiteral("No tenés solicitudes pendientes"), AppTextStyles::title());
    emptyTitle->setAlignment(Qt::AlignHCenter);
    auto *emptyText = new TextLine(QStringLiteral("Cuando un paciente pida un turno, lo vas a ver acá para aceptarlo o "
                                                  "proponer otro horario."),
                                   AppTextStyles::body(), PaletteRole::textMuted);
    emptyText->setAlignment(Qt::AlignHCenter);
    auto *empty = column({badge, emptyTitle, emptyText}, 12);
    empty->setObjectName(QStringLiteral("booking-request-empty"));
    // column() takes no alignment, so the badge is centred afterwards on its own layout item; the
    // two texts centre themselves through setAlignment.
    static_cast<QVBoxLayout *>(empty->layout())->setAlignment(badge, Qt::AlignHCenter);
    CollapsingTitleBar::Params emptyBar;
    emptyBar.title = QStringLiteral("Solicitudes");
    emptyBar.onBack = [vm] { vm->goBack(); };
    auto *emptyTitleBar = new CollapsingTitleBar(emptyBar);
    emptyTitleBar->setObjectName(QStringLiteral("booking-request"));
    AppScreen::Params emptyScreen;
    emptyScreen.titleBar = emptyTitleBar;
    emptyScreen.children = {empty};
    emptyScreen.topPadding = 48;
    // This lambda is not a coroutine: it returns the task made by load() directly, so the running
    // task does not depend on the lambda or its capture staying alive.
    emptyScreen.onRefresh = [vm]() -> core::Task<> { return vm->load(); };
    // The order of the two addWidget calls fixes the page numbers refresh() uses: 0 is the empty
    // page, 1 the request page.
    _pages->addWidget(new AppScreen(emptyScreen));

    // A request.
    auto *pending = new StatusChip(StatusChip::Params{QStringLiteral("Pendiente"), AppIcon(), StatusChipTone::warn});
    CollapsingTitleBar::Params bar;
    bar.onBack = [vm] { vm->goBack(); };
    bar.trailing = pending;
    _titleBar = new CollapsingTitleBar(bar);

    // A failed load shows why and "Reintentar", never a count or a request it does not know.
    _loadError = new LoadFailedNotice(vm, {.name = QStringLiteral("booking-request-load-error"),
                                           .message = QStringLiteral("No se pudo cargar la solicitud."),
                                           .desktop = false});

    // No labels are given here, since the number of requests is not settled yet; refresh() fills
    // them in. Choosing a tab only asks the view model to select that position, and the selected
    // index shown comes back from the model.
    SegmentedTabs::Params segments;
    segments.onChanged = [vm](int position) { core::spawn(vm->selectIndex(position), "BookingRequestCompact.select"); };
    _segments = new SegmentedTabs(segments);
    _segments->setObjectName(QStringLiteral("booking-request-segments"));

    auto *overline = new TextLine(QStringLiteral("Pidió este turno"), AppTextStyles::overline(), PaletteRole::textMuted);
    overline->setUpperCase(true);
    _slotLine = new TextLine(QString(), AppTextStyles::title());
    _slotLine->setObjectName(QStringLiteral("booking-request-slot-line"));
    _modalityLine = new TextLine(QString(), AppTextStyles::body(), PaletteRole::textMuted);
    _modalityLine->setObjectName(QStringLiteral("booking-request-modality-line"));
    _stillFree = iconRow(AppIcon(LucideIcons::check),
                         new TextLine(QStringLiteral("Sigue libre en tu agenda"), AppTextStyles::meta()));
    _stillFree->setObjectName(QStringLiteral("booking-request-still-free"));
    _zoneNotice = new BookingZoneNotice(BookingZoneNotice::Params{});
    AppCard::Params slotCard;
    slotCard.child = column({overline, iconRow(AppIcon(LucideIcons::calendar), column({_slotLine, _modalityLine}, 2)),
                             _stillFree, _zoneNotice},
                            10);
    auto *slot = new AppCard(slotCard);
    slot->setObjectName(QStringLiteral("booking-request-slot"));

    // Intake card.
    auto *tile = new IconGlyph(AppIcon(LucideIcons::clipboardList), 20, PaletteRole::primary);
    tile->setFixedSize(40, 40);
    _intakeName = new TextLine(QString(), AppTextStyles::label());
    _intakeName->setMaxLines(1);
    _intakeName->setElide(true);
    _intakeCount = new TextLine(QString(), AppTextStyles::caption(), PaletteRole::textMuted);
    _intakeCount->setObjectName(QStringLiteral("booking-request-intake-count"));
    _intakeChevron = new IconGlyph(AppIcon(LucideIcons::chevronDown), 18, PaletteRole::textMuted);
    auto *head = new QWidget;
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(12);
    headRow->addWidget(tile);
    headRow->addWidget(column({_intakeName, _intakeCount}, 2), 1);
    headRow->addWidget(_intakeChevron);
    auto *rows = new QWidget;
    _intakeRows = new QVBoxLayout(rows);
    _intakeRows->setContentsMargins(0, 0, 0, 0);
    _intakeRows->setSpacing(10);
    // Plain text with no handler of its own. The tap that expands or collapses the answers belongs
    // to the whole card and is set in refreshIntake().
    _intakeMore = new TextLine(QString(), AppTextStyles::label(), PaletteRole::primary);
    _intakeMore->setObjectName(QStringLiteral("booking-request-intake-more"));
    _intakeMore->setAlignment(Qt::AlignHCenter);
    _intakeMoreBox = column({new Divider, _intakeMore}, 10);
    AppCard::Params intake;
    intake.child = column({head, new Divider, rows, _intakeMoreBox}, 12);
    _intakeCard = new AppCard(intake);
    _intakeCard->setObjectName(QStringLiteral("booking-request-intake"));

    NoticeBanner::Params safety;
    safety.message = QStringLiteral("Revisa la sección Salud y seguridad antes de responder");
    safety.icon = AppIcon(LucideIcons::shieldAlert);
    safety.tone = NoticeBannerTone::warn;
    safety.onTap = [vm] { vm->openSafetySection(); };
    _safety = new NoticeBanner(safety);
    _safety->setObjectName(QStringLiteral("booking-request-safety"));

    // Tabs, slot, intake and safety notice share one skeleton, so a single setLoading or
    // setVisible call in refresh() covers all of them. The load error sits outside it and can
    // therefore be shown while the skeleton is hidden.
    _skeleton = new AppSkeleton(AppSkeleton::Params{false, column({_segments, slot, _intakeCard, _safety}, 14)});

    // Decisions.
    AppButton::Params accept;
    accept.fullWidth = true;
    _accept = new AppButton(accept);
    _accept->setObjectName(QStringLiteral("booking-accept"));
    AppButton::Params write;
    write.icon = AppIcon(LucideIcons::messageCircle);
    write.variant = AppButtonVariant::secondary;
    write.height = 54;
    _write = new AppButton(write);
    _write->setObjectName(QStringLiteral("booking-write"));
    _write->setFixedSize(54, 54);
    // The button has an icon and no label, so the tooltip and the accessible name are what tell
    // the user, or a screen reader, what it does.
    _write->setToolTip(QStringLiteral("Escribir"));
    _write->setAccessibleName(QStringLiteral("Escribir"));
    AppButton::Params other;
    other.label = QStringLiteral("Otro horario");
    other.variant = AppButtonVariant::text;
    _otherTime = new AppButton(other);
    _otherTime->setObjectName(QStringLiteral("booking-other-time"));
    AppButton::Params reject;
    reject.label = QStringLiteral("Rechazar");
    reject.variant = AppButtonVariant::text;
    _reject = new AppButton(reject);
    _reject->setObjectName(QStringLiteral("booking-reject"));
    auto *first = new QWidget;
    auto *firstRow = new QHBoxLayout(first);
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->setSpacing(10);
    firstRow->addWidget(_accept, 1);
    firstRow->addWidget(_write);
    auto *second = new QWidget;
    auto *secondRow = new QHBoxLayout(second);
    secondRow->setContentsMargins(0, 0, 0, 0);
    secondRow->addWidget(_otherTime, 1);
    secondRow->addWidget(_reject, 1);

    AppScreen::Params screen;
    screen.titleBar = _titleBar;
    screen.children = {_loadError, _skeleton};
    screen.bottomBar = new StickyBottomBar(StickyBottomBar::Params{{first, second}, 12});
    screen.onRefresh = [vm]() -> core::Task<> { return vm->load(); };
    _pages->addWidget(new AppScreen(screen));

    // Connected with this widget as receiver, so Qt drops the connection when the widget is
    // destroyed. The direct call that follows fills in the first state without waiting for a
    // signal, and must stay last because refresh() uses the members created above.
    connect(_viewModel, &BookingRequestViewModel::changed, this, &BookingRequestCompact::refresh);
    refresh();
}

// Brings the whole page in line with the view model. It can run any number of times, so every
// property that depends on state is set in both directions (shown or hidden, handler or none)
// instead of only when it turns on.
void BookingRequestCompact::refresh()
{
    const BookingRequestViewModel &model = *_viewModel;
    BookingRequestViewModel *vm = _viewModel;
    if (model.isEmpty()) {
        // Returns early and leaves the request page as it was. That page is hidden now and is
        // rewritten on the next refresh that finds a request.
        _pages->setCurrentIndex(0);
        return;
    }
    _pages->setCurrentIndex(1);
    const bool loading = model.loading();
    const bool locked = model.locked();
    // A reload that failed keeps the request it had read (a bar over the
    // page says so); the failure stands alone only with nothing to keep.
    const bool failed = model.failureStandsAlone();
    // Starts from a copy of the bar's present parameters so that the back action and the
    // "Pendiente" chip set in the constructor survive; only title and subtitle change. Failure is
    // tested before loading, so it wins if both hold.
    CollapsingTitleBar::Params bar = _titleBar->params();
    bar.title = failed ? QStringLiteral("Solicitud de turno")
                : loading ? QStringLiteral("Nombre del paciente") : model.fullName();
    bar.subtitle = failed    ? QString()
                   : loading ? QStringLiteral("Solicitud de turno pendiente") : model.requestSummary();
    _titleBar->setParams(bar);
    // The name is taken away while loading, so looking up "booking-request" does not find this bar
    // while it still carries sample text.
    _titleBar->setObjectName(loading ? QString() : QStringLiteral("booking-request"));
    _loadError->sync();
    _skeleton->setVisible(!failed);
    _skeleton->setLoading(loading);

    _segments->setVisible(model.hasMultiple());
    if (model.hasMultiple()) {
        SegmentedTabs::Params segments = _segments->params();
        QStringList labels;
        QStringList spoken;
        const int count = int(model.requests().size());
        for (int i = 0; i < count; ++i) {
            labels << QString::number(i + 1);
            spoken << QStringLiteral("Solicitud %1 de %2").arg(i + 1).arg(count);
        }
        segments.labels = labels;
        segments.spoken = spoken;
        segments.selectedIndex = model.index();
        // Skips setParams when nothing visible changed. The spoken texts need no comparison, since
        // they depend on the count just as the labels do: three requests give "1", "2", "3" and
        // "Solicitud 1 de 3" to "Solicitud 3 de 3".
        if (segments.labels != _segments->params().labels || segments.selectedIndex != _segments->params().selectedIndex)
            _segments->setParams(segments);
    }
    // The fixed date, time and modality are sample text that fills the lines under the skeleton
    // during loading; they are never taken from a request.
    _slotLine->setText(loading ? QStringLiteral("Martes 12 de marzo · 17:00 a 17:50") : model.slotLine());
    _modalityLine->setText(loading ? QStringLiteral("Presencial · 50 min") : model.modalityLine());
    _stillFree->setVisible(!loading && model.slotStillFree());
    const std::optional<models::ReservationDto> shown = model.currentReservation();
    // True only if there is a current reservation, which is what allows `shown` to be dereferenced
    // in the branch below.
    const bool zone = shown && model.deviceZoneDiffers();
    _zoneNotice->setVisible(zone);
    if (zone)
        _zoneNotice->setParams(BookingZoneNotice::Params{core::Instant::fromQDateTime(shown->startDate()),
                                                         core::Instant::fromQDateTime(shown->endDate()), true});
    refreshIntake();
    _safety->setVisible(model.hasSafetyFlags());

    // Nothing to answer while the request is not known.
    for (QWidget *action : {static_cast<QWidget *>(_accept), static_cast<QWidget *>(_write),
                            static_cast<QWidget *>(_otherTime), static_cast<QWidget *>(_reject)})
        action->setVisible(!failed);
    _accept->setLabel(model.submitting() ? QStringLiteral("Aceptando...")
                                         : QStringLiteral("Aceptar ") + model.shortSlotLine());
    // An empty function leaves the button without an action while the model is locked. Handlers
    // are replaced on each refresh, so a change of the lock takes effect once the view model emits
    // `changed`.
    _accept->setOnPressed(locked ? std::function<void()>() : [vm] { core::spawn(vm->accept(), "BookingRequest.accept"); });
    _write->setOnPressed(locked ? std::function<void()>() : [vm] { core::spawn(vm->openChat(), "BookingRequest.openChat"); });
    // Moving waits while anything else is being sent, and while a move is asked.
    _otherTime->setOnPressed(locked || model.askingMove()
                                 ? std::function<void()>()
                                 : [vm] { core::spawn(vm->proposeAnotherTime(), "BookingRequest.proposeAnotherTime"); });
    // The handler calls a method of this view, not of the view model, so it checks through a
    // QPointer that the view still exists.
    QPointer<BookingRequestCompact> self(this);
    _reject->setOnPressed(locked ? std::function<void()>() : [self] {
        if (self)
            self->openRejectDialog();
    });
}

// Updates the card's header and toggle on every call, but rebuilds the answer rows only if their
// content or the expanded state differs from what was last built.
void BookingRequestCompact::refreshIntake()
{
    const BookingRequestViewModel &model = *_viewModel;
    BookingRequestViewModel *vm = _viewModel;
    _intakeName->setText(model.formularioNombre());
    _intakeCount->setText(model.answerRows().isEmpty() ? QStringLiteral("Sin respuestas") : model.intakeCountLabel());
    const bool expandable = model.canExpandIntake();
    _intakeChevron->setVisible(expandable);
    _intakeChevron->setIcon(AppIcon(model.intakeExpanded() ? LucideIcons::chevronUp : LucideIcons::chevronDown));
    AppCard::Params card = _intakeCard->params();
    // The whole card is the toggle, and only when there is something to expand; otherwise the
    // handler is cleared so a tap does nothing.
    card.onTap = expandable ? std::function<void()>([vm] { vm->toggleIntake(); }) : std::function<void()>();
    _intakeCard->setParams(card);
    _intakeMoreBox->setVisible(expandable);
    // With 4 hidden answers the collapsed card reads "Ver 4 respuestas más".
    _intakeMore->setText(model.intakeExpanded() ? QStringLiteral("Ver menos")
                                                : QStringLiteral("Ver ") + QString::number(model.intakeHiddenCount()) +
                                                      QStringLiteral(" respuestas más"));

    const QList<IntakeAnswerRow> rows = model.intakeExpanded() ? model.answerRows() : model.intakePreview();
    // The sign is part of the key because the same rows look different expanded and collapsed. It
    // also means the key is never empty, so it differs from a still empty `_intakeKey` and the
    // first call builds the rows, even if only the line saying there are none.
    QString key = model.intakeExpanded() ? QStringLiteral("+") : QStringLiteral("-");
    for (const IntakeAnswerRow &row : rows)
        key += row.question + QLatin1Char('\x1f') + row.answer + QLatin1Char('\x1e');
    if (key == _intakeKey)
        return;
    _intakeKey = key;
    // takeAt hands over the layout item but not its widget, so each is disposed of separately. The
    // widget is hidden at once because deleteLater waits for the event loop, and until then the
    // old row would still show among the new ones.
    while (QLayoutItem *item = _intakeRows->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (rows.isEmpty()) {
        auto *none = new TextLine(QStringLiteral("Todavía no hay respuestas del formulario de admisión."),
                                  AppTextStyles::body(), PaletteRole::textMuted);
        none->setObjectName(QStringLiteral("booking-request-intake-none"));
        _intakeRows->addWidget(none);
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        // Lines go between rows, not before the first: three expanded answers get two. The
        // collapsed preview has none and instead cuts questions to one line and answers to two.
        if (i > 0 && model.intakeExpanded())
            _intakeRows->addWidget(new Divider);
        auto *question = new TextLine(rows.at(i).question, AppTextStyles::caption(), PaletteRole::textMuted);
        auto *answer = new TextLine(rows.at(i).answer, AppTextStyles::body());
        if (!model.intakeExpanded()) {
            question->setMaxLines(1);
            question->setElide(true);
            answer->setMaxLines(2);
            answer->setElide(true);
        }
        auto *row = column({question, answer}, 2);
        row->setObjectName(QStringLiteral("booking-request-answer"));
        _intakeRows->addWidget(row);
    }
}

void BookingRequestCompact::openRejectDialog()
{
    // The coroutine is a free function that receives the view model and not this view, so a dialog
    // already open can still deliver its answer if this widget is destroyed meanwhile.
    core::spawn(rejectThroughDialog(QPointer<BookingRequestViewModel>(_viewModel)), "BookingRequestCompact.reject");
}

#include "moc_booking_request_compact.cpp"
