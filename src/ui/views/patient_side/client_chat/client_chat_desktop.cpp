/*
 * Builds the wide layout of the chat once, in the constructor, and rewrites its changing parts in
 * refresh(), which runs at the end of construction and again on each changed signal. The view
 * model holds the state: widgets read from it, and taps, tab choices and sent messages go back to
 * it as calls. The conversation header and the crisis notice are read a single time, so a later
 * change in the view model doesn't reach them. ChatBody decides whether the side column shows,
 * independently of refresh().
 */
#include "ui/views/patient_side/client_chat/client_chat_desktop.h"

#include "core/service_locator.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/views/patient_side/client_chat/client_chat_lines.h"
#include "ui/views/patient_side/client_chat/client_chat_view_model.h"
#include "ui/widgets/agenda/booking_zone_notice.h"
#include "ui/widgets/chat/chat_desktop_composer_field.h"
#include "ui/widgets/chat/client_counterpart_card.h"
#include "ui/widgets/chat/client_turn_card.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_desktop_page.h"
#include "ui/widgets/patient_side/client_top_nav.h"
#include "ui/widgets/patient_side/client_warn_notice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Side column and conversation side by side from 820 wide; the
// conversation alone below that.
class ChatBody final : public QWidget
{
public:
    // The side column keeps 300 and the conversation takes the rest: in a body 820 wide that is
    // 820 - 300 - 24 = 496. A hidden column drops out of the layout together with the gap, so the
    // conversation then gets the full width.
    ChatBody(QWidget *side, QWidget *conversation) : _side(side)
    {
        setObjectName(QStringLiteral("client-chat-body"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(24);
        side->setFixedWidth(300);
        row->addWidget(side, 0, Qt::AlignTop);
        row->addWidget(conversation, 1);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Tests the width of the whole body, not that of the conversation. The conversation grows
        // by 324 when the column hides, so a test on it could switch the column back and forth.
        _side->setVisible(ClientChatViewModel::showsSideColumn(width()));
    }

private:
    // Not owned through this pointer; adding it to the row makes it a child of the body.
    QWidget *_side;
};

// A separator one pixel high, as wide as its layout makes it. The colour is looked up on each
// paint, so a changed palette shows at the next repaint.
class Hairline final : public QWidget
{
public:
    Hairline() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppPalette::current().border);
    }
};

} // namespace

// `viewModel` must not be null: it is read while the widgets are built. The callbacks keep the
// plain pointer, so they may only fire while the view model exists.
ClientChatDesktop::ClientChatDesktop(ClientChatViewModel *viewModel, QWidget *parent) : QWidget(parent), _vm(viewModel)
{
    setObjectName(QStringLiteral("client-chat-desktop"));
    ClientChatViewModel *vm = viewModel;
    _nav = new ClientTopNav(ClientTab::chat, [vm](ClientTab tab) { vm->selectTab(tab); });

    // The side column.
    auto *sideContent = new QWidget;
    auto *side = new QVBoxLayout(sideContent);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(16);
    // Starts with empty parameters, as the counterpart card does; the refresh() at the end of the
    // constructor fills both.
    _turn = new ClientTurnCard(ClientTurnCard::Params{});
    _turn->setObjectName(QStringLiteral("client-chat-turn"));
    side->addWidget(_turn);
    // Keeps a fixed place between the two cards, so refresh() can add or remove the zone notice
    // without looking up a position in the side column.
    _zoneHolder = new QWidget;
    auto *zone = new QVBoxLayout(_zoneHolder);
    zone->setContentsMargins(0, 0, 0, 0);
    side->addWidget(_zoneHolder);
    _counterpart = new ClientCounterpartCard(ClientCounterpartCard::Params{});
    _counterpart->setObjectName(QStringLiteral("client-chat-counterpart"));
    side->addWidget(_counterpart);
    // Takes up spare height, so the cards stay together at the top.
    side->addStretch(1);
    auto *sideScroll = new AppScrollArea;
    sideScroll->setContent(sideContent);
    _side = sideScroll;
    _side->setObjectName(QStringLiteral("client-chat-side"));

    // The conversation.
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 16, 20, 16);
    headerRow->setSpacing(12);
    headerRow->addWidget(new AppAvatar(AppAvatar::Params{.initials = vm->therapistInitials(), .size = 44}));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    auto *name = new TextLine(vm->therapistName(), AppDesktopText::title());
    name->setObjectName(QStringLiteral("client-chat-name"));
    name->setHeading(true);
    names->addWidget(name);
    names->addWidget(new TextLine(vm->specialty(), AppDesktopText::meta(), PaletteRole::textMuted));
    headerRow->addLayout(names, 1);
    column->addWidget(header);
    column->addWidget(new Hairline);
    auto *warn = new ClientWarnNotice(vm->crisisBanner());
    warn->setObjectName(QStringLiteral("client-chat-crisis"));
    // The holder insets the notice by 20 at the sides and 14 above. It adds nothing below, where
    // the 12 of the lines' own top margin makes the gap.
    auto *warnHolder = new QWidget;
    auto *warnRow = new QVBoxLayout(warnHolder);
    warnRow->setContentsMargins(20, 14, 20, 0);
    warnRow->addWidget(warn);
    column->addWidget(warnHolder);
    auto *linesContent = new QWidget;
    _lines = new QVBoxLayout(linesContent);
    _lines->setContentsMargins(20, 12, 20, 12);
    _lines->setSpacing(10);
    auto *scroll = new AppScrollArea;
    scroll->setContent(linesContent);
    _linesScroll = scroll;
    // The only stretched item in the panel: spare height goes to the lines, while the header, the
    // notice and the composer keep their places as the lines scroll.
    column->addWidget(scroll, 1);
    column->addWidget(new Hairline);
    // The field works on the view model's message controller, so send() needs no text and the
    // callback ignores its argument.
    auto *composer = new ChatDesktopComposerField(ChatDesktopComposerField::Params{
        .hint = QStringLiteral("Mensaje para ") + vm->therapistFirstName(),
        .onSend = [vm](const QString &) { vm->send(); },
        .controller = vm->messageController()});
    composer->setObjectName(QStringLiteral("client-chat-composer"));
    auto *composerHolder = new QWidget;
    auto *composerRow = new QVBoxLayout(composerHolder);
    composerRow->setContentsMargins(16, 12, 16, 12);
    composerRow->addWidget(composer);
    column->addWidget(composerHolder);
    // Without padding the hairlines run to the card's edges; header, notice, lines and composer
    // each bring their own margins.
    auto *card = new AppCard(AppCard::Params{.child = panel, .padding = QMargins(0, 0, 0, 0)});
    _conversation = card;
    _conversation->setObjectName(QStringLiteral("client-chat-conversation"));

    auto *body = new ChatBody(_side, _conversation);
    // The page itself doesn't scroll, since the side column and the lines each have their own
    // scroll area.
    auto *page = new ClientDesktopPage(ClientDesktopPage::Params{.header = _nav, .children = {body}, .scrollable = false});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // With `this` as context the connection ends when the widget is destroyed. The direct call
    // comes last because refresh() uses members assigned throughout the constructor.
    connect(vm, &ClientChatViewModel::changed, this, [this] { refresh(); });
    refresh();
}

// Brings everything that depends on the reservation or the messages up to date. The cards are
// reused with new content, while the zone notice and the lines are thrown away and built again.
void ClientChatDesktop::refresh()
{
    ClientChatViewModel *vm = _vm;
    const std::optional<models::ReservationDto> latest = vm->latestReservation();
    _turn->setVisible(latest.has_value());
    // Without a reservation the card keeps its former content, which doesn't show because the card
    // was hidden just above.
    if (latest)
        _turn->setContent(ClientTurnCard::Params{.dateLabel = vm->turnDayLine(),
                                                 .timeLabel = vm->turnTimeLine(),
                                                 .meta = vm->requestMeta(),
                                                 .statusLabel = vm->requestStatusLabel(),
                                                 .confirmed = vm->requestConfirmed(),
                                                 .onReschedule = [vm] { vm->reschedule(); }});
    QLayout *zone = _zoneHolder->layout();
    // takeAt() hands over the layout item but doesn't delete the widget in it, so both are deleted
    // here. It returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = zone->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (latest && vm->deviceZoneDiffers())
        zone->addWidget(new BookingZoneNotice(BookingZoneNotice::Params{.start = core::Instant::fromQDateTime(latest->startDate()),
                                                                        .end = core::Instant::fromQDateTime(latest->endDate()),
                                                                        .showSummary = true}));
    // The count is 0 or 1 here. Hiding the empty holder also removes its spacing, which would
    // otherwise double the gap of 16 between the cards.
    _zoneHolder->setVisible(zone->count() > 0);
    _counterpart->setContent(ClientCounterpartCard::Params{.initials = vm->therapistInitials(),
                                                           .name = vm->therapistName(),
                                                           .subtitle = vm->therapistSubtitle()});
    client_chat_lines::fill(_lines, vm->messages(), false);
    // The newest line in view.
    QTimer::singleShot(0, _linesScroll, [scroll = _linesScroll] {
        // Put off to the event loop because the layout takes in new lines through posted events;
        // right after fill() the maximum is still the old one. The scroll area is the timer's
        // context, so nothing runs once it is destroyed.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    });
}
