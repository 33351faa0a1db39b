/*
 * Builds the desktop thread as one column of header, next-session strip, notice and a stack of
 * three pages: placeholder, load failure and thread. The model's changed signal leads to refresh,
 * which reads the model's state anew and sets texts, visibility and the current page. Input goes
 * the other way, as the composer, the pills, the list and the rows start work on the model, whose
 * results come back through the same signal. The panel and its strips share one rounded outline,
 * given by shape, so the fills stay inside the border.
 */
#include "ui/views/chat/chat_thread/chat_thread_panel.h"

#include "core/async.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/chat/chat/chat_refresh_failure.h"
#include "ui/widgets/common/reload_failed_bar.h"
#include "ui/views/chat/chat_thread/chat_thread_view_model.h"
#include "ui/widgets/chat/chat_composer_edit.h"
#include "ui/widgets/chat/chat_desktop_bubble.h"
#include "ui/widgets/chat/chat_desktop_composer_field.h"
#include "ui/widgets/chat/chat_desktop_day_label.h"
#include "ui/widgets/chat/chat_desktop_system_pill.h"
#include "ui/widgets/chat/chat_list_view.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_warn_notice.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRowPadX = 16;
constexpr int kRowGap = 6;
// The day label takes 20 of these and the other 8 are the gap under it.
constexpr int kDayHeight = 28;

// A strip with a rule under it (or over it) on a palette colour.
class Strip : public QWidget
{
public:
    // The fill is kept as a role and looked up at each paint, so a new palette shows on the next
    // repaint.
    Strip(PaletteRole fill, bool ruleAbove, QWidget *parent = nullptr)
        : QWidget(parent), _fill(fill), _ruleAbove(ruleAbove)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A strip at the panel's top or bottom keeps to the panel's rounded
        // corners, so the panel reads as the kit's card.
        for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
            if (qobject_cast<ChatThreadPanel *>(up)) {
                painter.setClipPath(ChatThreadPanel::shape(QRectF(mapFrom(up, QPoint(0, 0)), QSizeF(up->size()))));
                break;
            }
        }
        const AppPalette &palette = AppPalette::current();
        painter.fillRect(rect(), palette.color(_fill));
        // The rule is one unit high and painted over the fill, along the top or the bottom edge.
        painter.fillRect(QRect(0, _ruleAbove ? 0 : height() - 1, width(), 1), palette.border);
    }

private:
    PaletteRole _fill;
    bool _ruleAbove;
};

// A fully rounded pill with an icon and a text, a button.
class Pill final : public TapSurface
{
public:
    Pill(AppIcon icon, const QString &text, PaletteRole ink, PaletteRole fill, bool outline, QWidget *parent)
        : TapSurface(WithoutAction::inert, parent), _icon(icon), _ink(ink), _fill(fill), _outline(outline)
    {
        auto *row = new QHBoxLayout(this);
        // The left margin leaves room for the icon painted in paintEvent: it starts at 12 and is
        // 16 wide, which leaves 6 before the text at 34.
        row->setContentsMargins(34, 6, 14, 6);
        auto *label = new TextLine(text, AppTextStyles::label(), ink, this);
        row->addWidget(label);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        // Keeps the pill at the size its text asks for, so a layout does not stretch it across the
        // panel.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        QPainterPath path;
        // Half a unit in on each side, so a pen one unit wide lies fully inside the widget and on
        // whole pixels.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        path.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(path, palette.color(_fill));
        if (_outline) {
            painter.setPen(QPen(palette.border, 1));
            painter.drawPath(path);
        }
        _icon.paint(painter, QRectF(12, height() / 2.0 - 8, 16, 16), 16, palette.color(_ink));
    }

private:
    AppIcon _icon;
    PaletteRole _ink;
    PaletteRole _fill;
    bool _outline;
};

// One row of the desktop list: the day over the first message of a day, then
// the bubble (own at the right) or the system pill (centred).
class DesktopRow final : public QWidget
{
public:
    DesktopRow(QPointer<ChatThreadViewModel> model, QWidget *parent) : QWidget(parent), _model(std::move(model)) {}

    // Fills a new row and also refills one already shown, since the list's updateRow slot calls it
    // too. The message may then be of the other kind, so the child that no longer fits is deleted
    // and at most one of bubble and pill exists.
    void setMessage(const ChatMessageController &controller, int index)
    {
        const ChatDisplayMessage &message = controller.at(index);
        // The id and the failed flag are copied for the tap handler, which runs long after this
        // call and has no controller to ask.
        _id = message.id;
        _failed = message.failed;
        const bool startsDay = controller.startsDay(index);
        // The day label is made only once a row needs it. After that it is kept and merely hidden
        // when the row stops starting a day.
        if (startsDay && !_day)
            _day = new ChatDesktopDayLabel(QString(), this);
        if (_day) {
            _day->setText(date_labels::chatDayLabel(message.time()));
            _day->setVisible(startsDay);
        }
        const QString me = _model ? _model->currentUserId() : QString();
        if (message.isSystem()) {
            delete _bubble;
            // heightForWidth and place test these pointers, so a deleted child has to be set to
            // null at once.
            _bubble = nullptr;
            if (!_pill)
                _pill = new ChatDesktopSystemPill(message.text, this);
            _pill->setText(message.text);
            // A child made after its parent is on screen stays hidden until it is shown.
            _pill->show();
        } else {
            delete _pill;
            _pill = nullptr;
            // An unknown user owns nothing, so an empty id never matches a message without an
            // author.
            const bool mine = !me.isEmpty() && message.authorId == me;
            // A delivery status goes along with own messages only; the bubble of another sender
            // gets none.
            const std::optional<ChatDeliveryStatus> status = mine ? std::optional(message.status) : std::nullopt;
            if (!_bubble)
                _bubble = new ChatDesktopBubble(message.text, QString(), mine, status, this);
            // The constructor above gets an empty time, so this call also completes a bubble just
            // made.
            _bubble->setContent(message.text, date_labels::clockTime(message.time()), mine, status);
            QString key = QStringLiteral("chat-message");
            if (mine && message.status == ChatDeliveryStatus::seen)
                key = QStringLiteral("chat-message-seen");
            else if (mine && (message.status == ChatDeliveryStatus::sent || message.status == ChatDeliveryStatus::delivered))
                key = QStringLiteral("chat-message-sent");
            _bubble->setObjectName(key);
            _bubble->setAccessibleName(key);
            _bubble->show();
        }
        // Swapping children or showing the day need not change the row's size, so no resize event
        // can be relied on to place them.
        place();
    }

    bool hasHeightForWidth() const override { return true; }
    // Adds up what place lays out, with the same inner width. A bubble 40 high under a day label
    // gives 6 + 28 + 40 + 6 = 80, and place starts that bubble at 34. The two methods must be
    // changed together.
    int heightForWidth(int width) const override
    {
        const int inner = std::max(1, width - 2 * kRowPadX);
        int h = kRowGap;
        // isVisibleTo asks whether the label would show if the row did. isVisible would be false
        // while the row itself is not on screen, and the height would then come out 28 short.
        if (_day && _day->isVisibleTo(const_cast<DesktopRow *>(this)))
            h += kDayHeight;
        if (_bubble)
            h += _bubble->heightForWidth(inner);
        if (_pill)
            h += _pill->heightForWidth(inner);
        return h + kRowGap;
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A failed message is sent again when tapped.
        if (event->button() == Qt::LeftButton && _failed && _model)
            core::spawn(_model->retryMessage(_id), "ChatThreadPanel.retryMessage");
    }

private:
    void place()
    {
        // At least one unit of width is kept, so a row not yet laid out does not hand its children
        // a zero or negative width.
        const int inner = std::max(1, width() - 2 * kRowPadX);
        int y = kRowGap;
        if (_day && _day->isVisibleTo(this)) {
            _day->setGeometry(kRowPadX, y, inner, kDayHeight - 8);
            y += kDayHeight;
        }
        if (_bubble)
            _bubble->setGeometry(kRowPadX, y, inner, _bubble->heightForWidth(inner));
        if (_pill)
            _pill->setGeometry(kRowPadX, y, inner, _pill->heightForWidth(inner));
    }

    QPointer<ChatThreadViewModel> _model;
    QString _id;
    bool _failed = false;
    ChatDesktopDayLabel *_day = nullptr;
    ChatDesktopBubble *_bubble = nullptr;
    ChatDesktopSystemPill *_pill = nullptr;
};

// Five grey bubbles while the thread loads.
class PanelPlaceholder final : public QWidget
{
public:
    explicit PanelPlaceholder(QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        // Even places go left and odd ones right, so 320, 380 and 300 stand on one side and 220
        // and 180 on the other, like two people writing in turn.
        const int widths[] = {320, 220, 380, 180, 300};
        for (int i = 0; i < 5; ++i) {
            auto *bar = new QWidget(this);
            bar->setFixedSize(widths[i], 40);
            bar->setObjectName(QStringLiteral("chat-placeholder-bubble"));
            column->addWidget(bar, 0, i % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
        }
        // The stretch takes the spare height, so the bars stay together at the top instead of
        // spreading out.
        column->addStretch(1);
    }
};

} // namespace

// ---- Header ---------------------------------------------------------------------------------

class ChatThreadPanel::Header final : public Strip
{
public:
    // Only builds the children, with empty texts. refresh fills them through the public pointers
    // and shows at most one of the typing and presence lines at a time.
    explicit Header(QWidget *parent) : Strip(PaletteRole::surface, false, parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        avatar = new AppAvatar({QString(), QString(), 40, AppAvatarTone::primary}, this);
        row->addWidget(avatar);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        title = new TextLine(QString(), AppTextStyles::title(), PaletteRole::text, this);
        title->setObjectName(QStringLiteral("chat-title"));
        // Together with the single line below, a long name is cut short instead of making the
        // header taller.
        title->setElide(true);
        title->setMaxLines(1);
        title->setHeading(true);
        texts->addWidget(title);
        typing = new TextLine(QStringLiteral("escribiendo…"), AppTextStyles::label(), PaletteRole::primary, this);
        typing->setObjectName(QStringLiteral("chat-typing"));
        typing->setAccessibleName(QStringLiteral("chat-typing"));
        texts->addWidget(typing);
        presence = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, this);
        presence->setObjectName(QStringLiteral("chat-presence"));
        presence->setAccessibleName(QStringLiteral("chat-presence"));
        presence->setElide(true);
        presence->setMaxLines(1);
        texts->addWidget(presence);
        // The stretch gives the texts the width left beside the avatar, which is also the width
        // the title and the presence are cut to.
        row->addLayout(texts, 1);
    }

    AppAvatar *avatar;
    TextLine *title;
    TextLine *typing;
    TextLine *presence;
};

// Shows the conversation's reservation in one row: icon, time, relative label and service. The
// icon is a plain widget that the strip paints through an event filter, which saves a class of its
// own; setConversation fills in the rest.
class ChatThreadPanel::NextSessionStrip final : public Strip
{
public:
    explicit NextSessionStrip(QWidget *parent) : Strip(PaletteRole::background, false, parent)
    {
        setObjectName(QStringLiteral("chat-next-session-strip"));
        setAccessibleName(QStringLiteral("chat-next-session"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        row->setSpacing(10);
        auto *icon = new QWidget(this);
        icon->setFixedSize(18, 18);
        icon->installEventFilter(this);
        _icon = icon;
        row->addWidget(icon);
        text = new TextLine(QString(), AppDesktopText::metaStrong(), PaletteRole::text, this);
        text->setObjectName(QStringLiteral("chat-next-session-text"));
        text->setElide(true);
        text->setMaxLines(1);
        // The day and the time come first: the line takes the width it needs
        // (cut only when the row itself is too narrow), and the service name
        // beside it makes do with what is left.
        row->addWidget(text, 0);
        chip = new StatusChip({}, this);
        chip->setObjectName(QStringLiteral("chat-next-session-chip"));
        row->addWidget(chip);
        service = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, this);
        service->setElide(true);
        service->setMaxLines(1);
        // Ignored leaves the text's own width out of the layout's sums, so a long service name
        // cannot take room from the time.
        service->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(service, 1);
    }

    void setConversation(const models::ChatConversation &conversation)
    {
        // The moment is read once and used for both the heading and the chip, so the two cannot
        // disagree when a session starts between two readings.
        const core::Instant now = ClinicTime::nowUtc();
        text->setText((conversation.inProgressAt(now) ? QStringLiteral("Sesión en curso") : QStringLiteral("Próxima sesión"))
                      + QStringLiteral(" · ") + date_labels::longDate(ClinicTime::wall(conversation.reservationStart()))
                      + QStringLiteral(" · ") + conversation.reservationTimeRange());
        // Without a relative label the chip is hidden and its old content left as it was.
        const std::optional<QString> relative = conversation.reservationRelativeLabel(now);
        chip->setVisible(relative.has_value());
        if (relative)
            chip->setParams({*relative, {}, StatusChipTone::primary});
        // A service name that is absent or only spaces becomes empty, and its line is hidden.
        const QString name = conversation.serviceName().value_or(QString()).trimmed();
        service->setText(name);
        service->setVisible(!name.isEmpty());
    }

    TextLine *text;
    StatusChip *chip;
    TextLine *service;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _icon && event->type() == QEvent::Paint) {
            QPainter painter(_icon);
            painter.setRenderHint(QPainter::Antialiasing);
            AppIcon(LucideIcons::calendarClock).paint(painter, QRectF(_icon->rect()), 16, AppPalette::current().primary);
            // Returning true ends the paint event here, so the icon widget's own handler does not
            // run after it.
            return true;
        }
        return Strip::eventFilter(watched, event);
    }

private:
    QWidget *_icon;
};

// ---- The panel --------------------------------------------------------------------------------

ChatThreadPanel::ChatThreadPanel(ChatThreadViewModel *model, std::optional<QString> notice, bool showNextSession,
                                 QWidget *parent)
    : QWidget(parent), _model(model), _showNextSession(showNextSession)
{
    // The model must not be null here: its controller is read and its signal connected below. The
    // children are built from top to bottom, and the first refresh comes last because it touches
    // nearly all of them.
    setObjectName(QStringLiteral("chat-thread-panel"));
    auto *column = new QVBoxLayout(this);
    // One unit is left free on each side for the border the panel paints itself, as children are
    // painted over their parent.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    _header = new Header(this);
    column->addWidget(_header);
    _nextSession = new NextSessionStrip(this);
    column->addWidget(_nextSession);
    _notice = new ClientWarnNotice(QString(), this);
    // The notice sits in a box that carries its margins. Hiding the box removes the margins as
    // well, where hiding the notice alone would leave a gap of 12.
    auto *noticeBox = new QWidget(this);
    auto *noticeLayout = new QVBoxLayout(noticeBox);
    noticeLayout->setContentsMargins(12, 12, 12, 0);
    noticeLayout->addWidget(_notice);
    column->addWidget(noticeBox);
    // Keeps the way back from the notice to its box for setNotice, which shows and hides the box.
    // The value is stored as a QObject pointer and must be read back as that type.
    _notice->setProperty("box", QVariant::fromValue(static_cast<QObject *>(noticeBox)));

    // Holds three pages of which one shows at a time, and takes all the height the strips above
    // leave over.
    _body = new QStackedWidget(this);
    column->addWidget(_body, 1);

    _skeleton = new AppSkeleton({true, new PanelPlaceholder}, _body);
    _body->addWidget(_skeleton);

    _error = new QWidget(_body);
    auto *errorColumn = new QVBoxLayout(_error);
    errorColumn->setContentsMargins(24, 24, 24, 24);
    // Equal stretches above and below keep the failure in the middle of the page.
    errorColumn->addStretch(1);
    _failure = new ChatRefreshFailure(_model, {.name = QStringLiteral("chat-load-error"), .standsAlone = true}, _error);
    errorColumn->addWidget(_failure);
    errorColumn->addStretch(1);
    _body->addWidget(_error);

    _thread = new QWidget(_body);
    auto *threadColumn = new QVBoxLayout(_thread);
    threadColumn->setContentsMargins(0, 0, 0, 0);
    threadColumn->setSpacing(0);
    // The pill stands in a band of its own above the list, with a rule under
    // it: the list's first row, cut where the list begins, is seen to pass
    // under the band instead of under the pill's words.
    _retryBand = new Strip(PaletteRole::surface, false, _thread);
    _retryBand->setObjectName(QStringLiteral("chat-retry-band"));
    auto *bandColumn = new QVBoxLayout(_retryBand);
    bandColumn->setContentsMargins(0, 8, 0, 8);
    _retryPill = new Pill(LucideIcons::alertCircle, QStringLiteral("No se envió. Tocá para reintentar."),
                          PaletteRole::danger, PaletteRole::background, true, _retryBand);
    _retryPill->setObjectName(QStringLiteral("chat-retry"));
    // Retries the failed messages with one call on the model, while a tap on a row retries only
    // that row's message.
    _retryPill->setAction([this] {
        if (_model)
            core::spawn(_model->retryFailed(), "ChatThreadPanel.retryFailed");
    });
    bandColumn->addWidget(_retryPill, 0, Qt::AlignHCenter);
    threadColumn->addWidget(_retryBand);
    // A reload that failed over the messages kept from before says so over
    // the top of them, moving none.
    _refreshFailure = new ReloadFailedBar(_model, QStringLiteral("chat-refresh-failed"), true);
    _refreshFailure->goesWith(this);

    auto *empty = new TextLine(QStringLiteral("Todavía no hay mensajes."), AppTextStyles::body(), PaletteRole::textMuted);
    empty->setObjectName(QStringLiteral("chat-empty"));
    empty->setAlignment(Qt::AlignHCenter);
    auto *jump = new TapSurface(TapSurface::WithoutAction::inert);
    jump->setObjectName(QStringLiteral("chat-jump-latest"));
    jump->setFixedSize(36, 36);
    ChatListView::Slots listSlots;
    // The row slot captures this pointer by value and passes it on to the rows. It turns null when
    // the model is deleted, and the rows test it before use.
    const QPointer<ChatThreadViewModel> guarded = _model;
    listSlots.row = [guarded](const ChatMessageController &controller, int index, QWidget *parent) -> QWidget * {
        auto *row = new DesktopRow(guarded, parent);
        row->setMessage(controller, index);
        return row;
    };
    // The cast is unchecked and relies on the row slot above making nothing but DesktopRow. A
    // second kind of row would have to change both slots.
    listSlots.updateRow = [](QWidget *row, const ChatMessageController &controller, int index) {
        static_cast<DesktopRow *>(row)->setMessage(controller, index);
    };
    listSlots.background = [](QPainter &painter, const QRect &area) {
        painter.fillRect(area, AppPalette::current().surface);
    };
    listSlots.empty = empty;
    listSlots.jumpToLatest = jump;
    // The slots are handed over here, so they are filled in before this line.
    _list = new ChatListView(_model->chatController(), listSlots, _thread);
    // Set after the list exists, though _list is read through this only when the button is tapped.
    jump->setAction([this] { _list->scrollToLatest(); });
    // Reaching the oldest message asks the model for earlier ones, and the panel keeps no paging
    // state of its own for it.
    connect(_list, &ChatListView::reachedOldest, this, [this] {
        if (_model)
            core::spawn(_model->loadOlder(), "ChatThreadPanel.loadOlder");
    });
    threadColumn->addWidget(_list, 1);

    _composer = new Strip(PaletteRole::surface, true, _thread);
    auto *composerColumn = new QVBoxLayout(_composer);
    composerColumn->setContentsMargins(12, 10, 12, 12);
    composerColumn->setSpacing(8);
    _confirm = new Pill(LucideIcons::checkCircle, QStringLiteral("Confirmo"), PaletteRole::primary,
                        PaletteRole::primarySoft, false, _composer);
    _confirm->setObjectName(QStringLiteral("chat-confirm-attendance"));
    // Confirming sends the word as a message, through the same model call the composer uses.
    _confirm->setAction([this] {
        if (_model)
            core::spawn(_model->send(QStringLiteral("Confirmo")), "ChatThreadPanel.confirm");
    });
    composerColumn->addWidget(_confirm, 0, Qt::AlignLeft);
    ChatDesktopComposerField::Params field;
    field.onSend = [this](const QString &text) {
        if (_model)
            core::spawn(_model->send(text), "ChatThreadPanel.send");
    };
    // Changes of the composer's text are passed on to the model, not only the text that is sent.
    field.onChanged = [this](const QString &text) {
        if (_model)
            _model->onComposerChanged(text);
    };
    _field = new ChatDesktopComposerField(field, _composer);
    // The confirm pill and the field share the composer strip, so hiding the strip for a read-only
    // thread takes both away.
    composerColumn->addWidget(_field);
    threadColumn->addWidget(_composer);

    // Stands in the same column as the composer, and refresh shows exactly one of the two.
    _readOnlyBar = new Strip(PaletteRole::background, true, _thread);
    _readOnlyBar->setObjectName(QStringLiteral("chat-readonly-banner"));
    _readOnlyBar->setAccessibleName(QStringLiteral("chat-readonly-banner"));
    auto *readOnlyRow = new QHBoxLayout(_readOnlyBar);
    readOnlyRow->setContentsMargins(16, 12, 16, 12);
    auto *readOnlyText = new TextLine(
        QStringLiteral("Esta conversación permanece en solo lectura hasta que haya una nueva reserva."),
        AppTextStyles::meta(), PaletteRole::textMuted, _readOnlyBar);
    readOnlyText->setAlignment(Qt::AlignHCenter);
    readOnlyRow->addWidget(readOnlyText, 1);
    threadColumn->addWidget(_readOnlyBar);
    _body->addWidget(_thread);

    // Called even without a notice, because that is what hides the notice's box at the start.
    setNotice(std::move(notice));
    connect(_model, &core::BaseViewModel::changed, this, &ChatThreadPanel::refresh);
    // The signal tells only of later changes, so the state the model already has is shown by this
    // call.
    refresh();
}

// An absent notice hides the box and leaves the old text in place, unseen. One that is present but
// empty still shows the box.
void ChatThreadPanel::setNotice(std::optional<QString> notice)
{
    if (notice)
        _notice->setText(*notice);
    if (auto *box = qobject_cast<QWidget *>(_notice->property("box").value<QObject *>()))
        box->setVisible(notice.has_value());
}

// Brings the whole panel in line with the model and may be called at any time, as it works from
// the model's present state rather than from what changed. Only the draft is handled once, behind
// _draftShown.
void ChatThreadPanel::refresh()
{
    if (!_model)
        return;
    const std::optional<models::ChatConversation> &conversation = _model->shownConversation();
    _header->avatar->setVisible(conversation.has_value());
    if (conversation) {
        _header->avatar->setParams({conversation->initials(), conversation->counterpartAvatarUrl().value_or(QString()),
                                    40, AppAvatarTone::primary});
        // A professional sees the other person's name, and the other side sees the conversation's
        // list title.
        _header->title->setText(conversation->viewerIsProfessional() ? conversation->counterpartName()
                                                                      : conversation->listTitle());
    } else {
        _header->title->setText(QStringLiteral("Chat"));
    }
    const bool typing = _model->counterpartTyping();
    const std::optional<QString> presence = _model->presenceLabel();
    _header->typing->setVisible(typing);
    // Typing takes the place of presence, so the header shows one line under the title, or none
    // when the other side is idle and its presence is unknown.
    _header->presence->setVisible(!typing && presence.has_value());
    _header->presence->setText(presence.value_or(QString()));

    // Without a conversation the thread does not count as read-only, so the read-only bar does not
    // come up while loading.
    const bool readOnly = conversation && _model->readOnly();
    _nextSession->setVisible(_showNextSession && conversation && !readOnly);
    if (conversation)
        _nextSession->setConversation(*conversation);

    // A thread read once stays in view while it loads again and after a
    // reload that failed; one never read (or gone from the server) shows the
    // placeholder while it loads, then the failure alone: no empty-thread
    // text and no composer for a conversation nobody could read.
    if (!conversation && _model->loadError() && !_model->isBusy()) {
        _failure->setMessage(QStringLiteral("No se pudo cargar el chat."), nullptr, *_model->loadError());
        _body->setCurrentWidget(_error);
    } else if (!conversation) {
        _skeleton->setLoading(true);
        _body->setCurrentWidget(_skeleton);
    } else {
        _body->setCurrentWidget(_thread);
    }
    // Asks for a conversation too, since without one the stack already shows the failure page or
    // the placeholder. Otherwise the bar gets no message.
    const bool refreshFailed = conversation && _model->pageLoadFailed();
    ChatRefreshFailure::showOver(_refreshFailure, _list, _model,
                                 refreshFailed ? std::optional<QString>(QStringLiteral("No se pudo actualizar el chat."))
                                               : std::nullopt,
                                 nullptr, _model->loadError().value_or(QString()));
    _retryBand->setVisible(_model->hasFailed());
    // Has to run before the next line hides the composer, as the test would then be false. Later
    // refreshes of a read-only thread find the composer hidden and clear nothing.
    if (readOnly && _composer->isVisible())
        _field->edit()->clear(); // an unsent text goes with the composer
    _composer->setVisible(!readOnly);
    _readOnlyBar->setVisible(readOnly);
    _confirm->setVisible(_model->awaitingConfirmation());
    _field->setHint(_model->composerHint());
    // The text left unsent in this conversation comes back once its thread shows.
    if (!_draftShown && conversation && !readOnly && _body->currentWidget() == _thread) {
        // Set before the text is touched: should filling the field lead back into refresh, the
        // draft is not taken a second time. It is set for an empty draft too, so the model is
        // asked once per panel.
        _draftShown = true;
        const QString draft = _model->takeDraft();
        // Text already typed into the field wins, and the draft is not put over it.
        if (!draft.isEmpty() && _field->edit()->toPlainText().isEmpty()) {
            _field->edit()->setPlainText(draft);
            // setPlainText leaves the cursor at the start, and the writer should go on where the
            // draft ends.
            _field->edit()->moveCursor(QTextCursor::End);
        }
    }
}

// Gives the outline for a panel rectangle in whichever coordinates the caller uses: the panel
// passes its own rect, a strip the same rect moved into its own space. Both must come from here,
// or the fills of the strips would cross the rounded border.
QPainterPath ChatThreadPanel::shape(const QRectF &panel)
{
    QPainterPath path;
    // The half unit puts the middle of the one-unit border on pixel centres, so the straight edges
    // stay sharp and inside the widget.
    path.addRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    return path;
}

void ChatThreadPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = AppPalette::current();
    const QPainterPath path = shape(QRectF(rect()));
    // Fill first, then border, since the fill reaches to the middle of the border line and would
    // cover its inner half.
    painter.fillPath(path, palette.surface);
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(path);
}
