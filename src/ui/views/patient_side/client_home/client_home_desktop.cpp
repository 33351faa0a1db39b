/*
 * Lays out the wide home page once and afterwards updates it in place from the view model. The
 * constructor builds the fixed parts with empty texts, connects to the model's changed signal and
 * calls refresh() to fill them. refresh() sets the texts of the right column each time, but has
 * rebuildSessions() replace the cards of the left column only when sessionCardsKey() differs from
 * the key last shown. Taps go straight to view model methods; the page holds no booking state of
 * its own.
 */
#include "ui/views/patient_side/client_home/client_home_desktop.h"

#include "core/async.h"
#include "core/focus_keeper.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/lucide_icons.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/patient_side/client_home/client_home_view_model.h"
#include "ui/views/patient_side/client_home/client_unread_pill.h"
#include "ui/widgets/agenda/booking_zone_notice.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/patient_side/client_card_title.h"
#include "ui/widgets/patient_side/client_date_tile.h"
#include "ui/widgets/patient_side/client_desktop_eyebrow.h"
#include "ui/widgets/patient_side/client_desktop_page.h"
#include "ui/widgets/patient_side/client_desktop_title.h"
#include "ui/widgets/patient_side/client_top_nav.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

StatusChip *statusChip(const models::ReservationDto &reservation)
{
    // Label and tone come from the same reservation through two separate calls; isConfirmed()
    // decides the tone alone.
    const bool confirmed = ClientHomeViewModel::isConfirmed(reservation);
    return new StatusChip(StatusChip::Params{.label = ClientHomeViewModel::statusLabel(reservation),
                                             .tone = confirmed ? StatusChipTone::primary : StatusChipTone::warn});
}

ClientDateTile *dateTile(const models::ReservationDto &reservation, double size, bool highlighted)
{
    // Weekday and day number are both taken from this one converted start, so they cannot disagree
    // when an appointment falls on another date in the displayed zone.
    const core::CivilDateTime start = ClientHomeViewModel::displayStart(reservation);
    return new ClientDateTile(ClientHomeViewModel::weekdayShort(start.date()), QString::number(start.date().day()), size,
                              highlighted);
}

// A row of the session list that reschedules its own appointment when tapped. The row is the
// single tap target; the tile, texts and chip inside it are display only.
class SessionRow final : public TapSurface
{
public:
    SessionRow(ClientHomeViewModel *vm, const models::ReservationDto &reservation) : TapSurface(WithoutAction::inert)
    {
        setObjectName(QStringLiteral("client-home-session-row"));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 14, 0, 14);
        row->setSpacing(14);
        row->addWidget(dateTile(reservation, 52, false));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *time = new TextLine(ClientHomeViewModel::timeRange(reservation), AppDesktopText::label());
        time->setObjectName(QStringLiteral("client-home-session-time"));
        texts->addWidget(time);
        texts->addWidget(new TextLine(ClientHomeViewModel::shortModality(reservation) + QStringLiteral(" · con ")
                                          + vm->therapistFirstName(),
                                      AppDesktopText::meta(), PaletteRole::textMuted));
        row->addLayout(texts, 1);
        row->addWidget(statusChip(reservation), 0, Qt::AlignVCenter);
        // Mouse events must pass through the children to reach the row, or a tap on the text would
        // miss the action. The search is recursive but finds only widgets already parented, so it
        // has to follow the last addWidget() and addLayout(); a child added below it would swallow
        // taps.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The action keeps its own copy, because the list that the rows are built from is local to
        // rebuildSessions() and is gone by the time of a tap.
        const models::ReservationDto target = reservation;
        setAction([vm, target] { vm->reschedule(target); });
        // The texts are separate child widgets, so the row as a whole gets one spoken name that
        // describes the session.
        setAccessibleName(ClientHomeViewModel::sessionRowName(reservation));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base paints first and the rule goes over it, across the top pixel row. The first row
        // has one as well, which sets it off from the card's heading.
        TapSurface::paintEvent(event);
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), 1), AppPalette::current().border);
    }
};

// "Agendar otra sesión": an accent tile announced as a button.
class BookAnotherTile final : public TapSurface
{
public:
    // The subtitle is handed out through the pointer argument: the tile creates and parents the
    // line, and the page keeps the pointer so that refresh() can write the therapist's name into
    // it.
    BookAnotherTile(ClientHomeViewModel *vm, TextLine **subtitle) : TapSurface(WithoutAction::inert)
    {
        setObjectName(QStringLiteral("client-home-agendar-otra"));
        setAccessibleName(QStringLiteral("Agendar otra sesión"));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(22, 20, 22, 20);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *title = new TextLine(QStringLiteral("Agendar otra sesión"), AppDesktopText::title(), PaletteRole::onPrimary);
        texts->addWidget(title);
        *subtitle = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::onPrimary);
        texts->addWidget(*subtitle);
        row->addLayout(texts, 1);
        row->addWidget(new IconGlyph(AppIcon(LucideIcons::chevronRight), 22, ThemeColor(PaletteRole::onPrimary)), 0,
                       Qt::AlignVCenter);
        // As in SessionRow, the children let the mouse through, so this has to stay after the
        // texts and the chevron are in the layout.
        for (QWidget *child : findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        setAction([vm] { vm->bookAnother(); });
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        // The accent fill goes down before the base class paints, the reverse of SessionRow;
        // painted afterwards it would cover whatever TapSurface draws.
        painter.fillPath(path, AppPalette::current().primary);
        // Two painters may not be active on one widget at a time, so this one ends before the base
        // class opens its own.
        painter.end();
        TapSurface::paintEvent(event);
    }
};

} // namespace

// The order matters in places: the widgets that refresh() writes to must all exist before the call
// at the end, and the left column receives nothing but its stretch here.
ClientHomeDesktop::ClientHomeDesktop(ClientHomeViewModel *viewModel, QWidget *parent) : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("client-home-desktop"));
    ClientHomeViewModel *vm = viewModel;
    _nav = new ClientTopNav(ClientTab::home, [vm](ClientTab tab) { vm->selectTab(tab); });

    // Title and subtitle start empty. The greeting comes from the model in refresh(), which writes
    // through the title pointer kept here.
    auto *titleBlock = new ClientDesktopTitle(QString(), QString(), 36);
    _title = titleBlock->title();
    _title->setObjectName(QStringLiteral("client-home-shell"));

    // Left column: next session and the other sessions.
    auto *leftColumn = new QWidget;
    _left = new QVBoxLayout(leftColumn);
    _left->setContentsMargins(0, 0, 0, 0);
    _left->setSpacing(24);

    // Right column.
    auto *rightColumn = new QWidget;
    auto *right = new QVBoxLayout(rightColumn);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(24);
    // The tile's constructor fills _anotherSubtitle, so this must run before the first refresh().
    right->addWidget(new BookAnotherTile(vm, &_anotherSubtitle));

    auto *chatBody = new QWidget;
    auto *chatColumn = new QVBoxLayout(chatBody);
    chatColumn->setContentsMargins(0, 0, 0, 0);
    chatColumn->setSpacing(10);
    auto *chatTop = new QHBoxLayout;
    chatTop->setSpacing(12);
    _chatAvatar = new AppAvatar(AppAvatar::Params{.initials = vm->therapistInitials(), .size = 40});
    chatTop->addWidget(_chatAvatar);
    _chatTitle = new TextLine(QString(), AppDesktopText::label());
    chatTop->addWidget(_chatTitle, 1);
    _chatTime = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _chatTime->setObjectName(QStringLiteral("client-home-chat-time"));
    chatTop->addWidget(_chatTime);
    chatColumn->addLayout(chatTop);
    auto *chatBottom = new QHBoxLayout;
    chatBottom->setSpacing(10);
    _chatPreview = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    _chatPreview->setObjectName(QStringLiteral("client-home-chat-preview"));
    // The preview is held to one elided line, so a long message cannot make the card grow.
    _chatPreview->setMaxLines(1);
    _chatPreview->setElide(true);
    chatBottom->addWidget(_chatPreview, 1);
    _unread = new ClientUnreadPill;
    chatBottom->addWidget(_unread, 0, Qt::AlignVCenter);
    chatColumn->addLayout(chatBottom);
    // The whole card opens the chat; the avatar, texts and unread pill have no action of their own
    // here.
    auto *chatCard = new AppCard(AppCard::Params{.child = chatBody, .onTap = [vm] { vm->openChat(); }, .padding = QMargins(20, 20, 20, 20)});
    chatCard->setObjectName(QStringLiteral("client-home-chat"));
    right->addWidget(chatCard);

    auto *intakeBody = new QWidget;
    auto *intakeColumn = new QVBoxLayout(intakeBody);
    intakeColumn->setContentsMargins(0, 0, 0, 0);
    intakeColumn->setSpacing(4);
    _intakeTitle = new TextLine(QString(), AppDesktopText::label());
    intakeColumn->addWidget(_intakeTitle);
    _intakeDate = new TextLine(QString(), AppDesktopText::meta(), PaletteRole::textMuted);
    intakeColumn->addWidget(_intakeDate);
    auto *intakeCard = new AppCard(AppCard::Params{
        .child = intakeBody,
        .onTap = [vm] { core::spawn(vm->openAnswers(true), "ClientHomeViewModel.openAnswers"); },
        .padding = QMargins(20, 20, 20, 20)});
    intakeCard->setObjectName(QStringLiteral("client-home-mis-respuestas"));
    // Kept as a plain QWidget pointer, since refresh() only shows or hides the card.
    _intakeCard = intakeCard;
    right->addWidget(intakeCard);
    right->addStretch(1);
    // This stretch must remain the last item of the left column: rebuildSessions() leaves one item
    // standing and inserts the cards before it.
    _left->addStretch(1);

    // The flex values give a 9 to 5 share: 1120 pixels would split into 720 and 400. The two
    // minimum widths and the gap add up to 784.
    auto *columns = new DesktopColumns(DesktopColumns::Params{.first = leftColumn,
                                                              .second = rightColumn,
                                                              .firstFlex = 9,
                                                              .secondFlex = 5,
                                                              .firstMinWidth = 460,
                                                              .secondMinWidth = 300,
                                                              .gap = 24});
    // Starts out as loading; the refresh() at the end of the constructor replaces this with the
    // model's real state.
    _skeleton = new AppSkeleton(AppSkeleton::Params{.loading = true, .child = columns});
    auto *failure = new LoadFailedNotice(vm, {.name = QStringLiteral("client-home-load-error"),
                                              .message = QStringLiteral("No se pudo cargar tu inicio."),
                                              .desktop = true});
    // Never loaded: no "Todavía no tenés sesiones agendadas." under the failure.
    failure->withhold(_skeleton);
    auto *page = new ClientDesktopPage(
        ClientDesktopPage::Params{.header = _nav, .children = {titleBlock, failure, _skeleton}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // The sessions come with their data, after the right column was built:
    // Tab reads the page from the top, the sessions before the side column.
    core::FocusKeeper::keepOrder(this, [this, titleBlock, leftColumn, rightColumn] {
        return QList<QWidget *>{_nav, titleBlock, leftColumn, rightColumn};
    });
    // With this widget as the context object, Qt drops the connection when the page is destroyed,
    // so the lambda cannot run on a dead page.
    connect(vm, &ClientHomeViewModel::changed, this, [this] { refresh(); });
    // The model may have loaded before this page was built, so the page reads it now and does not
    // wait for the next signal.
    refresh();
}

void ClientHomeDesktop::refresh()
{
    // Busy is asked for the content key alone, so work the model tracks under another key does not
    // bring the skeleton back.
    _skeleton->setLoading(_vm->busy(ClientHomeViewModel::contentKey()));
    _title->setText(_vm->greeting());

    // Told of every chat change, the page mostly finds its session cards
    // current: they are rebuilt only when what they show can differ.
    const QString signature = _vm->sessionCardsKey();
    // _shownSessions starts as a one-character string, not an empty one, so even an empty key
    // differs on the first refresh and the cards, or the line for an empty list, get built.
    if (signature != _shownSessions) {
        _shownSessions = signature;
        rebuildSessions();
    }

    _anotherSubtitle->setText(QStringLiteral("Elige un horario de la agenda de ") + _vm->therapistFirstName());
    // Parameters are replaced as a whole, so the size has to be repeated with the same 40 as in
    // the constructor.
    _chatAvatar->setParams(AppAvatar::Params{.initials = _vm->therapistInitials(), .size = 40});
    _chatTitle->setText(QStringLiteral("Chat con ") + _vm->therapistFirstName());
    const QString time = _vm->chatTimeLabel();
    _chatTime->setText(time);
    // An empty time is hidden, so that it takes no room or spacing beside the title.
    _chatTime->setVisible(!time.isEmpty());
    const int unread = _vm->unreadChatCount();
    _chatPreview->setText(_vm->chatPreviewText());
    // Unread messages change weight and colour together: with a count of 2 the preview is bold in
    // the normal text colour, with 0 it returns to the regular muted style.
    _chatPreview->setStyle(unread > 0 ? AppDesktopText::meta().withWeight(700) : AppDesktopText::meta());
    _chatPreview->setColor(unread > 0 ? PaletteRole::text : PaletteRole::textMuted);
    _unread->setCount(unread);

    // The texts below are set even while the card is hidden, so it is up to date whenever it
    // appears.
    _intakeCard->setVisible(_vm->hasCompletedIntake());
    _intakeTitle->setText(_vm->intakeCardTitle());
    // Two runs form one line, so the date stays muted while "Ver respuestas" looks like a link.
    // The tap belongs to the whole card.
    _intakeDate->setRuns({{_vm->completedFormDateLabel() + QStringLiteral(" · "), AppDesktopText::meta(), PaletteRole::textMuted},
                          {QStringLiteral("Ver respuestas"), AppDesktopText::meta().withWeight(600), PaletteRole::primary}});
}

// Throws away the left column's cards and builds new ones: first the next session, if there is
// one, then the list of the others. Pointers to the old cards or their children are invalid once
// the event loop runs, so the page keeps none.
void ClientHomeDesktop::rebuildSessions()
{
    // The stretch at the end stays.
    while (_left->count() > 1) {
        QLayoutItem *item = _left->takeAt(0);
        if (QWidget *widget = item->widget()) {
            // deleteLater() destroys the widget only once control is back in the event loop.
            // Hiding it now keeps the old card from showing together with its replacement.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, which must be freed here. Deleting it does not
        // delete the widget it pointed to.
        delete item;
    }
    ClientHomeViewModel *vm = _vm;
    const std::optional<models::ReservationDto> next = vm->nextSession();
    // Insert position, counted from the top. With a next session its card takes 0 and the list 1;
    // without one the list takes 0. Either way the stretch stays last.
    int at = 0;
    if (next) {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        auto *top = new QHBoxLayout;
        top->addWidget(new ClientDesktopEyebrow(QStringLiteral("Próxima sesión")), 1);
        top->addWidget(statusChip(*next));
        column->addLayout(top);
        auto *middle = new QHBoxLayout;
        middle->setSpacing(18);
        middle->addWidget(dateTile(*next, 72, true), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *time = new TextLine(ClientHomeViewModel::timeRange(*next), AppDesktopText::heading());
        time->setObjectName(QStringLiteral("client-home-next-time"));
        time->setHeading(true);
        texts->addWidget(time);
        texts->addWidget(new TextLine(QStringLiteral("Con ") + vm->therapistName(), AppDesktopText::body()));
        auto *modality = new TextLine(ClientHomeViewModel::modalityLabel(*next), AppDesktopText::meta(), PaletteRole::textMuted);
        modality->setObjectName(QStringLiteral("client-home-next-modality"));
        texts->addWidget(modality);
        middle->addLayout(texts, 1);
        column->addLayout(middle);
        // The test is made for this appointment's own time, and the notice receives the exact
        // instants instead of the converted civil times shown above.
        if (ClientHomeViewModel::zoneDiffersAt(*next))
            column->addWidget(new BookingZoneNotice(BookingZoneNotice::Params{
                .start = core::Instant::fromQDateTime(next->startDate()),
                .end = core::Instant::fromQDateTime(next->endDate()),
                .showSummary = true}));
        auto *write = new AppButton(AppButton::Params{.label = QStringLiteral("Escribir a ") + vm->therapistFirstName(),
                                                      .onPressed = [vm] { vm->openChat(); },
                                                      .variant = AppButtonVariant::secondary,
                                                      .size = AppButtonSize::small});
        write->setObjectName(QStringLiteral("client-home-escribir"));
        auto *move = new AppButton(AppButton::Params{.label = QStringLiteral("Reprogramar"),
                                                     .onPressed = [vm] { vm->reschedule(); },
                                                     .variant = AppButtonVariant::secondary,
                                                     .size = AppButtonSize::small});
        move->setObjectName(QStringLiteral("client-home-reprogramar"));
        // Both buttons sit in a wrapping row, so they can go on two lines when the column is
        // narrow.
        column->addWidget(new WrapRow(WrapRow::Params{.items = {write, move}, .spacing = 10, .runSpacing = 10}));
        auto *card = new AppCard(AppCard::Params{.child = body, .padding = QMargins(24, 24, 24, 24)});
        card->setObjectName(QStringLiteral("client-home-next"));
        _left->insertWidget(at++, card);
    }

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(new ClientCardTitle(QStringLiteral("Tus sesiones")), 1, Qt::AlignVCenter);
    auto *all = new AppButton(AppButton::Params{.label = QStringLiteral("Ver todas"),
                                                .onPressed = [vm] { vm->openSessions(); },
                                                .variant = AppButtonVariant::text,
                                                .size = AppButtonSize::small});
    all->setObjectName(QStringLiteral("client-home-ver-todas"));
    head->addWidget(all, 0, Qt::AlignVCenter);
    column->addLayout(head);
    // The next session has its own card above, so the list leaves it out: with three upcoming
    // sessions the card shows the first and the list the other two. Without a next session the
    // full upcoming list is used.
    const QList<models::ReservationDto> listed = next ? vm->laterSessions() : vm->upcomingSessions();
    if (listed.isEmpty()) {
        // The word "otras" would be wrong with no card above, so the text depends on whether a
        // next session exists.
        auto *empty = new TextLine(next ? QStringLiteral("No tenés otras sesiones agendadas.")
                                        : QStringLiteral("Todavía no tenés sesiones agendadas."),
                                   AppDesktopText::body(), PaletteRole::textMuted);
        empty->setObjectName(QStringLiteral("client-home-sessions-empty"));
        column->addWidget(empty);
    }
    for (const models::ReservationDto &reservation : listed)
        column->addWidget(new SessionRow(vm, reservation));
    auto *card = new AppCard(AppCard::Params{.child = body, .padding = QMargins(24, 20, 24, 12)});
    card->setObjectName(QStringLiteral("client-home-sessions"));
    // Inserted at the counted position; addWidget() would put the card below the stretch and break
    // the rule that the stretch comes last.
    _left->insertWidget(at, card);
}
