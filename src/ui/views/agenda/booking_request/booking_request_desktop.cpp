/*
 * Builds the wide-window page for pending booking requests once, in the constructor, and from then
 * on only updates it. The view model's changed signal leads to refresh(), which picks the empty or
 * the content page, fills the detail part and hands over to refreshList() and refreshAnswers().
 * Those two rebuild their rows only when a text key made from the shown data differs from the last
 * one. Taps go the other way: the buttons and rows start tasks on the view model, and the result
 * comes back through the same signal. Two nested Split widgets decide by width what stands side by
 * side.
 */
#include "ui/views/agenda/booking_request/booking_request_desktop.h"

#include "core/focus_keeper.h"
#include "ui/widgets/common/load_failed_notice.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/agenda/booking_request/booking_request_view_model.h"
#include "ui/widgets/agenda/booking_zone_notice.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Adding a child to the layout also makes the box its parent, so the box deletes the children. The
// box itself has no parent yet, and the caller has to place it somewhere. Its layout is a
// QVBoxLayout in every case, which the casts in the constructor count on.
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

// Text too long for the row is cut with an ellipsis instead of wrapping, so a long name or note
// does not make a row taller.
TextLine *oneLine(const QString &text, const AppTextStyle &style, ThemeColor color = PaletteRole::text)
{
    auto *line = new TextLine(text, style, color);
    line->setMaxLines(1);
    line->setElide(true);
    return line;
}

// Two parts side by side from `breakpoint` on (the first `firstWidth(width)`
// wide, or both equal when it answers 0), one above the other below it.
class Split : public QWidget
{
public:
    // Starts stacked; the first resize picks the real arrangement. firstWidth is asked only from
    // the breakpoint up, so it need not give a usable answer for narrower widths.
    Split(QWidget *first, QWidget *second, int breakpoint, std::function<int(int)> firstWidth, int gap)
        : _first(first), _second(second), _breakpoint(breakpoint), _firstWidth(std::move(firstWidth))
    {
        _layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
        _layout->setContentsMargins(0, 0, 0, 0);
        _layout->setSpacing(gap);
        // Top alignment keeps each part at its own height when the other one is taller.
        _layout->addWidget(first, 0, Qt::AlignTop);
        _layout->addWidget(second, 1, Qt::AlignTop);
    }

    bool sideBySide() const { return _layout->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The split goes by its own width, not the window's, so one Split inside another reacts to
        // the space it was really given.
        arrange(width());
    }

private:
    void arrange(int width)
    {
        const bool side = width >= _breakpoint;
        const int firstWidth = side ? _firstWidth(width) : 0;
        // Leaves the layout alone while nothing changes, as most resize steps inside one range
        // give the same result. With the list's split, going from 700 to 800 wide gives 260 both
        // times and stops here.
        if (side == sideBySide() && firstWidth == _appliedWidth)
            return;
        _appliedWidth = firstWidth;
        _layout->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        if (side && firstWidth > 0) {
            // With a fixed width and no stretch for the first part, all the remaining width goes
            // to the second.
            _first->setFixedWidth(firstWidth);
            _layout->setStretch(0, 0);
        } else {
            // Lifts the limits an earlier setFixedWidth() left behind. Without this a list fixed
            // at 260 would stay 260 wide after the parts were stacked.
            _first->setMinimumWidth(0);
            _first->setMaximumWidth(QWIDGETSIZE_MAX);
            // Side by side with a first width of 0, both parts have stretch 1 and share the width
            // equally; stacked, only the second takes spare height.
            _layout->setStretch(0, side ? 1 : 0);
        }
        _layout->setStretch(1, 1);
    }

    QWidget *_first;
    QWidget *_second;
    int _breakpoint;
    std::function<int(int)> _firstWidth;
    QBoxLayout *_layout;
    // A value no width function here returns, so the first resize gets past the early return and
    // applies the stretches.
    int _appliedWidth = -2;
};

// One pending request of the list; the selected one on the primary container.
class RequestRow : public TapSurface
{
public:
    // The selection is fixed at construction: there is no setter, so moving it to another request
    // means building new rows. Placeholder rows pass an empty onTap.
    RequestRow(const QString &initials, const QString &name, const QString &slot, const QString &note, bool selected,
               std::function<void()> onTap)
        : TapSurface(WithoutAction::inert), _selected(selected)
    {
        setObjectName(QStringLiteral("booking-request-row"));
        setAccessibleName(name);
        setAccessibleChecked(selected);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        row->addWidget(new AppAvatar(AppAvatar::Params{initials, QString(), 40, AppAvatarTone::primary}), 0, Qt::AlignTop);
        QList<QWidget *> lines{oneLine(name, AppDesktopText::label()),
                               oneLine(slot, AppDesktopText::meta(), PaletteRole::primary)};
        // A request without a note gets two lines instead of three, with no gap left for the
        // missing one.
        if (!note.isEmpty()) {
            auto *noteLine = oneLine(note, AppDesktopText::meta(), PaletteRole::textMuted);
            noteLine->setObjectName(QStringLiteral("booking-request-row-note"));
            lines.append(noteLine);
        }
        row->addWidget(column(lines, 2), 1);
        setAction(std::move(onTap));
    }

    bool selected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        QPainterPath shape;
        // The half-pixel inset puts the centre of the 1 px outline on pixel centres. On the bare
        // rect, half of the stroke would fall outside the widget and be clipped.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        if (_selected) {
            painter.fillPath(shape, palette.primarySoft);
            painter.setPen(QPen(palette.primary, 1));
            painter.drawPath(shape);
        }
        // Painted after the selection fill, which would otherwise cover the state layer and the
        // focus ring.
        paintStateLayer(painter, shape, palette.text);
        paintFocusRing(painter, shape);
    }

private:
    bool _selected;
};

// A one-pixel line between answers. It reads the palette at each paint, so it takes up a changed
// border colour with the next repaint.
class Rule : public QWidget
{
public:
    Rule() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppPalette::current().border);
    }
};

// Wraps the child in a card with the page's common padding; the key becomes the object name by
// which the card can be found.
AppCard *card(QWidget *child, const QString &key)
{
    AppCard::Params params;
    params.child = child;
    params.padding = QMargins(20, 18, 20, 18);
    auto *widget = new AppCard(params);
    widget->setObjectName(key);
    return widget;
}

} // namespace

// Width of the list column for a given total width. Below 640 the -1 means there is no side
// column, from 640 to 879 it is 260, and from 880 on it starts at 300 and takes a quarter of what
// is added: 1000 gives 300 + 120 / 4 = 330, 1280 gives 400.
int BookingRequestDesktop::listWidthFor(int width)
{
    if (width < 640)
        return -1;
    if (width < 880)
        return 260;
    return 300 + (width - 880) / 4;
}

// Creates each lasting widget once and leaves the changing texts empty or on a sample value, since
// the refresh() near the end fills them. The view model is kept as a plain pointer and must not be
// null, as that refresh() reads it at once.
BookingRequestDesktop::BookingRequestDesktop(BookingRequestViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("booking-request-desktop"));
    // The callbacks capture this local pointer instead of the view, so the view model has to be
    // alive whenever one of them runs.
    BookingRequestViewModel *vm = _viewModel;

    DesktopPageHeader::Params header;
    header.title = QStringLiteral("Solicitudes de turno");
    header.subtitle = QStringLiteral("Solicitudes");
    _header = new DesktopPageHeader(header);
    _header->setObjectName(QStringLiteral("booking-request"));

    // Only one of the two shows, so the page is as tall as the one shown.
    _pages = new QWidget;
    auto *pagesColumn = new QVBoxLayout(_pages);
    pagesColumn->setContentsMargins(0, 0, 0, 0);
    // Empty.
    auto *badge = new IconGlyph(AppIcon(LucideIcons::inbox), 28, PaletteRole::primary);
    badge->setFixedSize(64, 64);
    auto *emptyTitle = new TextLine(QStringLiteral("No tenés solicitudes pendientes"), AppDesktopText::heading());
    emptyTitle->setAlignment(Qt::AlignHCenter);
    auto *emptyText = new TextLine(QStringLiteral("Cuando un paciente pida un turno, lo vas a ver acá para aceptarlo o "
                                                  "proponer otro horario."),
                                   AppDesktopText::body(), PaletteRole::textMuted);
    emptyText->setAlignment(Qt::AlignHCenter);
    emptyText->setMaximumWidth(460);
    // Centred at most 460 wide; a row with room either side keeps its height for its width.
    auto *emptyTextRow = new QWidget;
    auto *emptyTextLayout = new QHBoxLayout(emptyTextRow);
    emptyTextLayout->setContentsMargins(0, 0, 0, 0);
    emptyTextLayout->addStretch(1);
    // Stretch 100 against 1 on either side gives the text nearly all the width, about 392 of 400,
    // until it reaches its maximum of 460; beyond that the sides take the rest equally.
    emptyTextLayout->addWidget(emptyText, 100);
    emptyTextLayout->addStretch(1);
    auto *emptyColumn = column({badge, emptyTitle, emptyTextRow}, 12);
    // The cast holds because column() installs a QVBoxLayout; the alignment and the margins are
    // set afterwards since column() takes neither.
    auto *emptyLayout = static_cast<QVBoxLayout *>(emptyColumn->layout());
    emptyLayout->setAlignment(badge, Qt::AlignHCenter);
    emptyLayout->setContentsMargins(24, 40, 24, 40);
    _emptyPage = card(emptyColumn, QStringLiteral("booking-request-empty"));
    pagesColumn->addWidget(_emptyPage);

    // List.
    _listHeading = new TextLine(QString(), AppDesktopText::title());
    _listHeading->setObjectName(QStringLiteral("booking-request-list-heading"));
    auto *rows = new QWidget;
    // Holds nothing but request rows, so refreshList() can empty it completely without touching
    // the heading above.
    _listRows = new QVBoxLayout(rows);
    _listRows->setContentsMargins(0, 0, 0, 0);
    _listRows->setSpacing(4);
    auto *list = card(column({_listHeading, rows}, 12), QStringLiteral("booking-request-list"));

    // Detail header.
    _avatar = new AppAvatar(AppAvatar::Params{QStringLiteral("NP"), QString(), 56, AppAvatarTone::primary});
    _name = new TextLine(QString(), AppDesktopText::pageTitle());
    _name->setObjectName(QStringLiteral("booking-request-name"));
    _summary = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _summary->setObjectName(QStringLiteral("booking-request-summary"));
    auto *pending = new StatusChip(StatusChip::Params{QStringLiteral("Pendiente"), AppIcon(), StatusChipTone::warn});
    WrapRow::Params headRow;
    headRow.items = {_avatar, column({_name, _summary}, 2), pending};
    headRow.spacing = 16;
    headRow.runSpacing = 10;
    auto *detailHead = new WrapRow(headRow);

    // Slot card.
    auto *overline = new TextLine(QStringLiteral("Pidió este turno"), AppDesktopText::overline(), PaletteRole::textMuted);
    overline->setUpperCase(true);
    _slotLine = new TextLine(QString(), AppDesktopText::headingLg());
    _slotLine->setObjectName(QStringLiteral("booking-request-slot-line"));
    _modalityLine = new TextLine(QString(), AppDesktopText::body(), PaletteRole::textMuted);
    _modalityLine->setObjectName(QStringLiteral("booking-request-modality-line"));
    _stillFree = new QWidget;
    _stillFree->setObjectName(QStringLiteral("booking-request-still-free"));
    auto *freeRow = new QHBoxLayout(_stillFree);
    freeRow->setContentsMargins(0, 0, 0, 0);
    freeRow->setSpacing(8);
    freeRow->addWidget(new IconGlyph(AppIcon(LucideIcons::check), 16, PaletteRole::primary));
    freeRow->addWidget(new TextLine(QStringLiteral("Sigue libre en tu agenda"), AppDesktopText::meta()), 1);
    // Starts without times; refresh() supplies them when the device's zone differs.
    _zoneNotice = new BookingZoneNotice(BookingZoneNotice::Params{});
    AppButton::Params accept;
    accept.size = AppButtonSize::medium;
    // Has no label here because its text names the slot and changes while submitting. The other
    // three keep their labels, and refresh() swaps only their callbacks.
    _accept = new AppButton(accept);
    _accept->setObjectName(QStringLiteral("booking-accept"));
    AppButton::Params move;
    move.label = QStringLiteral("Re-agendar");
    move.variant = AppButtonVariant::secondary;
    move.size = AppButtonSize::medium;
    _move = new AppButton(move);
    _move->setObjectName(QStringLiteral("booking-move"));
    AppButton::Params write;
    write.label = QStringLiteral("Escribir");
    write.variant = AppButtonVariant::text;
    write.size = AppButtonSize::medium;
    _write = new AppButton(write);
    _write->setObjectName(QStringLiteral("booking-write"));
    AppButton::Params reject;
    reject.label = QStringLiteral("Rechazar");
    reject.variant = AppButtonVariant::text;
    reject.size = AppButtonSize::medium;
    _reject = new AppButton(reject);
    _reject->setObjectName(QStringLiteral("booking-reject"));
    WrapRow::Params buttons;
    buttons.items = {_accept, _move, _write, _reject};
    buttons.spacing = 10;
    buttons.runSpacing = 10;
    auto *actions = new WrapRow(buttons);
    auto *slotCard = card(column({overline, _slotLine, _modalityLine, _stillFree, _zoneNotice, actions}, 10),
                          QStringLiteral("booking-request-slot"));

    // Side items and answers.
    NoticeBanner::Params safety;
    safety.message = QStringLiteral("Revisa la sección Salud y seguridad antes de responder");
    safety.icon = AppIcon(LucideIcons::shieldAlert);
    safety.tone = NoticeBannerTone::warn;
    safety.onTap = [vm] { vm->openSafetySection(); };
    _safety = new NoticeBanner(safety);
    _safety->setObjectName(QStringLiteral("booking-request-safety"));
    _note = new TextLine(QString(), AppDesktopText::body());
    _noteCard = card(column({new TextLine(QStringLiteral("Mensaje del paciente"), AppDesktopText::title()), _note}, 8),
                     QStringLiteral("booking-request-note"));
    _sideItems = column({_safety, _noteCard}, 14);
    // The trailing stretch takes spare height, so the banner and the note stay together at the
    // top.
    static_cast<QVBoxLayout *>(_sideItems->layout())->addStretch(1);

    _answersSubtitle = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _answersSubtitle->setObjectName(QStringLiteral("booking-request-answers-subtitle"));
    auto *answerRows = new QWidget;
    _answerRows = new QVBoxLayout(answerRows);
    _answerRows->setContentsMargins(0, 0, 0, 0);
    _answerRows->setSpacing(10);
    AppButton::Params toggle;
    toggle.variant = AppButtonVariant::text;
    toggle.size = AppButtonSize::small;
    // Only flips the state in the view model; the rows and the label follow when refreshAnswers()
    // runs again.
    toggle.onPressed = [vm] { vm->toggleIntake(); };
    _answersToggle = new AppButton(toggle);
    _answersToggle->setObjectName(QStringLiteral("booking-request-answers-toggle"));
    auto *answersHead = new QWidget;
    auto *answersHeadRow = new QHBoxLayout(answersHead);
    answersHeadRow->setContentsMargins(0, 0, 0, 0);
    answersHeadRow->addWidget(
        column({new TextLine(QStringLiteral("Respuestas del formulario"), AppDesktopText::title()), _answersSubtitle}, 2), 1);
    answersHeadRow->addWidget(_answersToggle, 0, Qt::AlignTop);
    auto *answers = card(column({answersHead, answerRows}, 12), QStringLiteral("booking-request-answers"));

    // A width of 0 asks for equal halves: at 654, less the gap of 14, each side gets 320. When the
    // side items are hidden the layout skips them and the answers take the full width.
    auto *lower = new Split(_sideItems, answers, 654, [](int) { return 0; }, 14);
    lower->setObjectName(QStringLiteral("booking-request-lower"));
    auto *detail = column({detailHead, slotCard, lower}, 18);
    detail->setObjectName(QStringLiteral("booking-request-detail"));
    // The breakpoint matches the lower limit in listWidthFor(), so its -1 does not reach the
    // layout; change both together. At 1005 wide the list takes 331 and the gap 20, which leaves
    // the detail the 654 its own split needs.
    auto *listDetail = new Split(list, detail, 640, [](int width) { return listWidthFor(width); }, 20);
    listDetail->setObjectName(QStringLiteral("booking-request-list-detail"));

    // A failed load shows why and "Reintentar", never a count or a request it does not know.
    _loadError = new LoadFailedNotice(vm, {.name = QStringLiteral("booking-request-load-error"),
                                           .message = QStringLiteral("No se pudo cargar la solicitud."),
                                           .desktop = true});
    _skeleton = new AppSkeleton(AppSkeleton::Params{false, listDetail});
    // The failure notice stands outside the skeleton, so it can still be seen when refresh() hides
    // the list and the detail.
    _contentPage = column({_loadError, _skeleton}, 12);
    pagesColumn->addWidget(_contentPage);

    DesktopPage::Params page;
    page.header = _header;
    page.children = {_pages};
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DesktopPage(page));

    // The list on the left is read before the request it shows, whenever
    // its rows come; in the request, the zone's notice (built anew with each
    // request) before the answers under it.
    QWidget *zone = _zoneNotice;
    // The captured widgets are the lasting containers; rebuilding rows replaces only what is
    // inside the list and the answers, so these pointers stay good.
    core::FocusKeeper::keepOrder(this, [list, detailHead, zone, actions, lower] {
        return QList<QWidget *>{list, detailHead, zone, actions, lower};
    });
    connect(_viewModel, &BookingRequestViewModel::changed, this, &BookingRequestDesktop::refresh);
    // Fills the page from the current state right away, without waiting for a first signal.
    refresh();
    // Once, after the first frame: every pending request, the given one selected.
    QPointer<BookingRequestViewModel> model(_viewModel);
    // With this view as the context the timer does not fire once the view is gone. The view model
    // can go separately, hence the QPointer and the check for disposal before the task starts.
    QTimer::singleShot(0, this, [model] {
        if (model && !model->isDisposed())
            core::spawn(model->showAllPendingRequests(), "BookingRequestDesktop.showAll");
    });
}

// Runs on every change of the view model and can be repeated at will, as it sets each value from
// the current state instead of adjusting the old one. The label and the callbacks of the buttons
// are set anew each time.
void BookingRequestDesktop::refresh()
{
    const BookingRequestViewModel &model = *_viewModel;
    BookingRequestViewModel *vm = _viewModel;
    const bool loading = model.loading();
    const bool locked = model.locked();
    const int count = int(model.requests().size());
    // A reload that failed keeps the requests it had read, and their count.
    const bool failed = model.failureStandsAlone();
    // A number appears only when it is known: one request reads "1 pendiente", four read "4
    // pendientes", and during loading or after a failure that stands alone the plain word is
    // shown.
    const QString subtitle = loading || failed ? QStringLiteral("Solicitudes")
                             : count == 1 ? QStringLiteral("1 pendiente")
                                          : QString::number(count) + QStringLiteral(" pendientes");
    // The line is looked up by its object name inside the header. If that name changes there, the
    // subtitle silently stops updating.
    if (auto *line = _header->findChild<TextLine *>(QStringLiteral("desktop-page-subtitle")))
        line->setText(subtitle);
    _emptyPage->setVisible(model.isEmpty());
    _contentPage->setVisible(!model.isEmpty());
    // The content page is hidden now, so it keeps its old texts; they are replaced before it
    // matters, in the refresh that shows it again.
    if (model.isEmpty())
        return;
    _loadError->sync();
    _skeleton->setVisible(!failed);
    _skeleton->setLoading(loading);
    refreshList();

    // While loading, sample texts fill the lines, so the layout has something of ordinary length
    // to size itself by.
    _avatar->setParams(AppAvatar::Params{loading ? QStringLiteral("NP") : model.initials(), QString(), 56,
                                         AppAvatarTone::primary});
    _name->setText(loading ? QStringLiteral("Nombre del paciente") : model.fullName());
    _summary->setText(loading ? QStringLiteral("Solicitud de turno pendiente") : model.requestSummary());
    _slotLine->setText(loading ? QStringLiteral("Martes 12 de marzo · 17:00 a 17:50") : model.slotLine());
    _modalityLine->setText(loading ? QStringLiteral("Presencial · 50 min") : model.modalityLine());
    _stillFree->setVisible(!loading && model.slotStillFree());
    // Can be empty, when no request is current. The zone notice and the patient's note below both
    // depend on it.
    const std::optional<models::ReservationDto> shown = model.currentReservation();
    const bool zone = shown && model.deviceZoneDiffers();
    _zoneNotice->setVisible(zone);
    // zone is true only if a reservation exists, which is what makes reading its start and end
    // valid here.
    if (zone)
        _zoneNotice->setParams(BookingZoneNotice::Params{core::Instant::fromQDateTime(shown->startDate()),
                                                         core::Instant::fromQDateTime(shown->endDate()), true});

    _accept->setLabel(model.submitting() ? QStringLiteral("Aceptando...")
                                         : QStringLiteral("Aceptar ") + model.shortSlotLine());
    // While locked, the buttons get an empty function, so a press has no task to start. This takes
    // effect with a refresh, so a change of the lock has to be announced through the changed
    // signal.
    _accept->setOnPressed(locked ? std::function<void()>() : [vm] { core::spawn(vm->accept(), "BookingRequest.accept"); });
    // Also emptied while the question about another time is open, so it is not asked twice; the
    // other buttons depend on the lock alone.
    _move->setOnPressed(locked || model.askingMove()
                            ? std::function<void()>()
                            : [vm] { core::spawn(vm->proposeAnotherTime(), "BookingRequest.proposeAnotherTime"); });
    _write->setOnPressed(locked ? std::function<void()>() : [vm] { core::spawn(vm->openChat(), "BookingRequest.openChat"); });
    _reject->setOnPressed(locked ? std::function<void()>()
                                 : [vm] { core::spawn(vm->rejectWithDialog(), "BookingRequest.rejectWithDialog"); });

    _safety->setVisible(model.hasSafetyFlags());
    // A note of nothing but spaces becomes empty here and hides its card.
    const QString note = shown ? shown->patientNote().value_or(QString()).trimmed() : QString();
    _noteCard->setVisible(!note.isEmpty());
    _note->setText(note);
    // Hides the column itself when both items are hidden, since an empty but visible one would
    // still claim half of the split.
    _sideItems->setVisible(model.hasSafetyFlags() || !note.isEmpty());
    refreshAnswers();
}

// Rebuilds the rows from scratch when something they show has changed. The heading is set before
// that check, because its count disappears during loading even if the rows stay the same.
void BookingRequestDesktop::refreshList()
{
    const BookingRequestViewModel &model = *_viewModel;
    const bool loading = model.loading();
    const QList<models::ReservationDto> &requests = model.requests();
    _listHeading->setText(QStringLiteral("Pendientes · ") +
                          (loading ? QString() : QString::number(requests.size())));
    // Only a first load shows placeholders; a reload with requests already read keeps their rows
    // on screen.
    const bool placeholders = loading && requests.isEmpty();
    // The index is part of the key because the highlight is fixed in each row: moving from the
    // first to the second request turns a leading 0 into 1 and forces a rebuild.
    QString key = placeholders ? QStringLiteral("placeholders") : QString::number(model.index());
    if (!placeholders) {
        for (const models::ReservationDto &request : requests)
            key += QLatin1Char('|') + request.id() + request.ownerName().value_or(QString()) +
                   BookingRequestViewModel::slotLineOf(request) + request.patientNote().value_or(QString());
    }
    // Keeps the existing rows, and with them focus and hover, when a change concerned something
    // else. The key has at least one character, so it cannot match an empty initial one.
    if (key == _listKey)
        return;
    _listKey = key;
    while (QLayoutItem *item = _listRows->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // deleteLater() waits for the event loop, so the old row is hidden now to keep it from
            // showing among the new ones. Deleting it at once could destroy a row whose own tap
            // led here.
            old->hide();
            old->deleteLater();
        }
        // takeAt() hands over the layout item but does not delete it, and the item does not own
        // its widget, so both need their own removal.
        delete item;
    }
    if (placeholders) {
        for (int i = 0; i < 3; ++i)
            _listRows->addWidget(new RequestRow(QStringLiteral("NP"), QStringLiteral("Nombre del paciente"),
                                                QStringLiteral("Mar 13 · 17:00 · Online"), QString(), false, {}));
        return;
    }
    BookingRequestViewModel *vm = _viewModel;
    for (int i = 0; i < requests.size(); ++i) {
        const models::ReservationDto &request = requests.at(i);
        // A missing name and one of only spaces both end up as "Paciente".
        const QString name = request.ownerName().value_or(QString()).trimmed();
        // The row remembers its position, not the request. That works because a different order or
        // set of ids changes the key and replaces the rows along with their positions.
        _listRows->addWidget(new RequestRow(BookingRequestViewModel::initialsOf(request),
                                            name.isEmpty() ? QStringLiteral("Paciente") : name,
                                            BookingRequestViewModel::slotLineOf(request),
                                            request.patientNote().value_or(QString()).trimmed(), i == model.index(),
                                            [vm, i] { core::spawn(vm->selectIndex(i), "BookingRequestDesktop.select"); }));
    }
}

// Shows at most five answers until the list is expanded, and rebuilds them only when the visible
// ones change.
void BookingRequestDesktop::refreshAnswers()
{
    const BookingRequestViewModel &model = *_viewModel;
    _answersSubtitle->setText(model.intakeSubtitle());
    const QList<IntakeAnswerRow> &all = model.answerRows();
    const bool toggles = all.size() > 5;
    _answersToggle->setVisible(toggles);
    _answersToggle->setLabel(model.intakeToggleLabel());
    // With five answers all are shown and there is no toggle; with six, the collapsed list shows
    // the first five and the expanded one all six.
    const QList<IntakeAnswerRow> rows = toggles && !model.intakeExpanded() ? all.mid(0, 5) : all;
    QString key;
    // The control characters mark where each part ends. Without them "ab" with "c" and "a" with
    // "bc" would give the same key, and the change would be missed.
    for (const IntakeAnswerRow &row : rows)
        key += row.question + QLatin1Char('\x1f') + row.answer + QLatin1Char('\x1e');
    // An empty key does not count as unchanged. It equals the initial one, so on the first pass
    // without answers the text saying there are none would not be added.
    if (key == _answersKey && !key.isEmpty())
        return;
    _answersKey = key;
    while (QLayoutItem *item = _answerRows->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // Hidden first and deleted later, as in refreshList().
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (rows.isEmpty()) {
        auto *none = new TextLine(QStringLiteral("Todavía no hay respuestas del formulario de admisión."),
                                  AppDesktopText::body(), PaletteRole::textMuted);
        none->setObjectName(QStringLiteral("booking-request-answers-none"));
        _answerRows->addWidget(none);
        return;
    }
    for (const IntakeAnswerRow &row : rows) {
        // The line comes before each answer, the first included, which also sets the answers apart
        // from the card's heading.
        _answerRows->addWidget(new Rule);
        auto *answer = column({new TextLine(row.question, AppDesktopText::metaStrong(), PaletteRole::textMuted),
                               new TextLine(row.answer, AppDesktopText::body())},
                              4);
        answer->setObjectName(QStringLiteral("booking-request-answer"));
        _answerRows->addWidget(answer);
    }
}

#include "moc_booking_request_desktop.cpp"
