/*
 * Sets up the chat page around one view model and lets LayoutHost choose between a compact and a
 * desktop page by window width. Both pages get the same view model, so messages and the message
 * controller don't belong to either page. The compact page is built here: its widgets are created
 * once, and refresh() updates them on each changed signal. User actions go back to the view model,
 * whose next signal brings the result to the screen.
 */
#include "ui/views/patient_side/client_chat/client_chat_view.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/views/patient_side/client_chat/client_chat_desktop.h"
#include "ui/views/patient_side/client_chat/client_chat_lines.h"
#include "ui/views/patient_side/client_chat/client_chat_send_button.h"
#include "ui/views/patient_side/client_chat/client_chat_view_model.h"
#include "ui/widgets/agenda/booking_zone_notice.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Background for the header and the composer, with a border line on the side that faces the
// conversation.
class Bar final : public QWidget
{
public:
    explicit Bar(bool lineBelow) : _lineBelow(lineBelow) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const AppPalette &palette = AppPalette::current();
        painter.fillRect(rect(), palette.surface);
        // One pixel high: in a bar 68 high the line is at y = 67 when below, at y = 0 when above.
        painter.fillRect(QRect(0, _lineBelow ? height() - 1 : 0, width(), 1), palette.border);
    }

private:
    bool _lineBelow;
};

// Header, scrolling conversation and composer from top to bottom. The header texts and the crisis
// message are read once, while the request card, the zone notice and the lines follow the view
// model.
class ClientChatCompact final : public QWidget
{
public:
    // `vm` must not be null, since the header already reads from it.
    explicit ClientChatCompact(ClientChatViewModel *vm) : _vm(vm)
    {
        setObjectName(QStringLiteral("client-chat-compact"));
        auto *page = new QVBoxLayout(this);
        page->setContentsMargins(0, 0, 0, 0);
        page->setSpacing(0);

        // Header.
        auto *header = new Bar(true);
        auto *headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(12, 10, 16, 10);
        headerRow->setSpacing(12);
        auto *back = new CircleIconButton(CircleIconButton::Params{
            .icon = AppIcon(char16_t(57416)), .label = QStringLiteral("Volver"), .onTap = [vm] { vm->goBack(); }});
        back->setObjectName(QStringLiteral("client-chat-back"));
        headerRow->addWidget(back);
        headerRow->addWidget(new AppAvatar(AppAvatar::Params{.initials = vm->therapistInitials(), .size = 48}));
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        auto *name = new TextLine(vm->therapistName(), AppTextStyles::titleSm());
        name->setObjectName(QStringLiteral("client-chat-name"));
        names->addWidget(name);
        names->addWidget(new TextLine(QStringLiteral("Suele responder en el día"), AppTextStyles::caption(),
                                      PaletteRole::textMuted));
        headerRow->addLayout(names, 1);
        page->addWidget(header);

        // The conversation.
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        auto *crisis = new NoticeBanner(NoticeBanner::Params{
            .message = vm->crisisBanner(), .icon = AppIcon(char16_t(57688)), .tone = NoticeBannerTone::primary});
        crisis->setObjectName(QStringLiteral("client-chat-crisis"));
        column->addWidget(crisis);
        // A fixed place between the crisis banner and the request card, filled or emptied by
        // refresh().
        _zoneHolder = new QWidget;
        auto *zone = new QVBoxLayout(_zoneHolder);
        zone->setContentsMargins(0, 0, 0, 0);
        column->addWidget(_zoneHolder);

        auto *requestBody = new QWidget;
        auto *request = new QVBoxLayout(requestBody);
        request->setContentsMargins(0, 0, 0, 0);
        request->setSpacing(6);
        auto *top = new QHBoxLayout;
        auto *caption = new TextLine(QStringLiteral("Solicitud enviada"), AppTextStyles::overline(), PaletteRole::textMuted);
        caption->setUpperCase(true);
        top->addWidget(caption, 1);
        // The chip and the two text lines below start empty; refresh() fills them before the
        // constructor returns.
        _status = new StatusChip(StatusChip::Params{});
        _status->setObjectName(QStringLiteral("client-chat-status"));
        top->addWidget(_status);
        request->addLayout(top);
        _requestDate = new TextLine(QString(), AppTextStyles::sans(700, 15, 22));
        _requestDate->setObjectName(QStringLiteral("client-chat-request-date"));
        request->addWidget(_requestDate);
        _requestMeta = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
        _requestMeta->setObjectName(QStringLiteral("client-chat-request-meta"));
        request->addWidget(_requestMeta);
        _requestCard = new AppCard(AppCard::Params{.child = requestBody});
        _requestCard->setObjectName(QStringLiteral("client-chat-request"));
        column->addWidget(_requestCard);

        auto *lines = new QWidget;
        _lines = new QVBoxLayout(lines);
        _lines->setContentsMargins(0, 0, 0, 0);
        _lines->setSpacing(10);
        // Spare height goes to the lines, where the stretch that fill() puts first uses it to push
        // a short conversation down to the composer.
        column->addWidget(lines, 1);
        auto *scroll = new AppScrollArea;
        // The crisis banner and the request card are part of the scrolled content, so they move
        // away with the lines; on the desktop the crisis notice stays fixed above them.
        scroll->setContent(content);
        _scroll = scroll;
        page->addWidget(scroll, 1);

        // The composer.
        auto *composerBar = new Bar(false);
        auto *composerRow = new QHBoxLayout(composerBar);
        composerRow->setContentsMargins(12, 10, 12, 10);
        composerRow->setSpacing(10);
        // Submitting from the field and tapping the button both end in send(). The text stays in
        // the shared controller, so neither passes it on.
        auto *composer = new AppTextArea(AppTextArea::Params{
            .hint = QStringLiteral("Escribe un mensaje"),
            .controller = vm->messageController(),
            .onSubmitted = [vm](const QString &) { vm->send(); },
            .maxLines = 4,
            .textInputAction = AppTextArea::InputAction::send});
        composer->setObjectName(QStringLiteral("client-chat-composer"));
        // Set on the inner editor, as that is the widget that takes the keyboard focus.
        composer->editor()->setAccessibleName(QStringLiteral("Mensaje para ") + vm->therapistFirstName());
        composerRow->addWidget(composer, 1);
        composerRow->addWidget(new ClientChatSendButton([vm] { vm->send(); }), 0, Qt::AlignVCenter);
        page->addWidget(composerBar);

        // Connected with `this` as context, so a destroyed page gets no more signals. The first
        // refresh() must come after all the members it uses are assigned.
        connect(vm, &ClientChatViewModel::changed, this, [this] { refresh(); });
        refresh();
    }

protected:
    // Fills the area behind the scrolled conversation; the bars paint their own surface over it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppPalette::current().background);
    }

private:
    // Updates the request card in place, then builds the zone notice and the lines anew and
    // scrolls to the end.
    void refresh()
    {
        const std::optional<models::ReservationDto> latest = _vm->latestReservation();
        _requestCard->setVisible(latest.has_value());
        // This and the labels below are read even when there is no reservation, with the card
        // merely hidden. The view model's methods must therefore give an answer in that case too.
        const bool confirmed = _vm->requestConfirmed();
        // One flag picks both icon and tone, so the two can't disagree.
        _status->setParams(StatusChip::Params{.label = _vm->requestStatusLabel(),
                                              .icon = AppIcon(char16_t(confirmed ? 57452 : 57479)),
                                              .tone = confirmed ? StatusChipTone::primary : StatusChipTone::warn});
        _requestDate->setText(_vm->requestDateLabel());
        _requestMeta->setText(_vm->requestMeta());
        QLayout *zone = _zoneHolder->layout();
        // Removes the notice of the previous refresh, so that at most one is present. Item and
        // widget are deleted separately, because takeAt() passes the item to the caller and leaves
        // the widget alive.
        while (QLayoutItem *item = zone->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (latest && _vm->deviceZoneDiffers())
            zone->addWidget(new BookingZoneNotice(BookingZoneNotice::Params{
                .start = core::Instant::fromQDateTime(latest->startDate()),
                .end = core::Instant::fromQDateTime(latest->endDate()),
                .showSummary = true}));
        // An empty holder would still cost the column's spacing of 12, so it is hidden.
        _zoneHolder->setVisible(zone->count() > 0);
        // `true` selects the compact bubbles and pills.
        client_chat_lines::fill(_lines, _vm->messages(), true);
        QTimer::singleShot(0, _scroll, [scroll = _scroll] {
            // Runs from the event loop, once the layout has had a chance to take in the new lines;
            // the maximum read straight after fill() would still belong to the old content.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        });
    }

    // Belongs to ClientChatView, which makes it its own child; the page only uses it.
    ClientChatViewModel *_vm;
    QWidget *_zoneHolder;
    AppCard *_requestCard;
    StatusChip *_status;
    TextLine *_requestDate;
    TextLine *_requestMeta;
    // The layout inside the lines' widget; fill() replaces its whole content, so nothing else
    // should be added to it.
    QVBoxLayout *_lines;
    AppScrollArea *_scroll;
};

} // namespace

// Without a view model it creates its own, so `_viewModel` is never null after construction.
ClientChatView::ClientChatView(ClientChatViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new ClientChatViewModel)
{
    setObjectName(QStringLiteral("client-chat-view"));
    // Takes ownership of a passed view model too: it is deleted with this view, so the caller must
    // not delete it afterwards or hand in one that lives on the stack.
    _viewModel->setParent(this);
    ClientChatViewModel *vm = _viewModel;
    // Passes functions rather than finished pages, so the host can create a page when its rule
    // calls for it. They capture the view model and not the view.
    _host = new LayoutHost([vm] { return new ClientChatCompact(vm); }, [vm] { return new ClientChatDesktop(vm); },
                           LayoutHost::Rule::windowWidth, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
}

ClientChatView::~ClientChatView()
{
    // Runs before the base class destructor deletes the children, so the view model and the host
    // still exist at this point.
    _viewModel->dispose();
}
