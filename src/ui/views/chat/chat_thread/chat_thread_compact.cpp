/*
 * Builds the compact chat screen once, then brings it up to date whenever the view model signals a
 * change. The constructor creates the parts and wires their actions to the model; `refresh`
 * decides which page of the body shows, which texts appear and whether the composer or the
 * read-only bar lies at the bottom. Those two bars stay outside the column layout, so
 * `placeComposer` sets their geometry by hand and gives the list a matching bottom inset. One
 * cached wallpaper pixmap serves both the screen's own painting and the list's background, so the
 * two line up.
 */
#include "ui/views/chat/chat_thread/chat_thread_compact.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/chat/chat/chat_refresh_failure.h"
#include "ui/widgets/common/reload_failed_bar.h"
#include "ui/views/chat/chat_thread/chat_bubble_painter.h"
#include "ui/views/chat/chat_thread/chat_colors.h"
#include "ui/views/chat/chat_thread/chat_thread_compact_row.h"
#include "ui/views/chat/chat_thread/chat_thread_view_model.h"
#include "ui/views/chat/chat_thread/chat_wallpaper_painter.h"
#include "ui/widgets/chat/chat_composer_edit.h"
#include "ui/widgets/chat/chat_composer_notice.h"
#include "ui/widgets/chat/chat_list_view.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Paints a fixed colour of the thread's colour set behind its children.
class Filled : public QWidget
{
public:
    // The colour is kept as a function and asked for at each paint, not stored as a value, so a
    // theme change needs only a repaint. A radius of 0 gives square corners.
    Filled(std::function<QColor(const ChatColors &)> fill, double radius = 0, bool shadow = false,
           QWidget *parent = nullptr)
        : QWidget(parent), _fill(std::move(fill)), _radius(radius), _shadow(shadow)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ChatColors colors = ChatColors::of();
        QRectF box = QRectF(rect());
        if (_shadow) {
            // With a shadow the box gives up its lowest pixel row and the shade is the same shape
            // one pixel lower: in a widget 40 high the fill covers 0 to 39 and the shade 1 to 40.
            // The shade is painted first, so an opaque fill leaves only its lower edge in view.
            box.adjust(0, 0, 0, -1);
            QPainterPath shade;
            shade.addRoundedRect(box.translated(0, 1), _radius, _radius);
            painter.fillPath(shade, colors.shadow);
        }
        QPainterPath path;
        path.addRoundedRect(box, _radius, _radius);
        painter.fillPath(path, _fill(colors));
    }

private:
    std::function<QColor(const ChatColors &)> _fill;
    double _radius;
    bool _shadow;
};

// A painted icon in a colour of the thread's colour set.
class ThreadIcon final : public QWidget
{
public:
    ThreadIcon(AppIcon icon, double size, std::function<QColor(const ChatColors &)> color, QWidget *parent = nullptr)
        : QWidget(parent), _icon(icon), _size(size), _color(std::move(color))
    {
        // Leaves one pixel of room on each side of the rounded-up size: an icon of 22 gets a
        // widget of 24 by 24. The places that position an icon with `move` count on this number,
        // so a change here puts them off centre.
        setFixedSize(int(std::ceil(size)) + 2, int(std::ceil(size)) + 2);
    }
    void setIcon(AppIcon icon, std::function<QColor(const ChatColors &)> color)
    {
        _icon = icon;
        _color = std::move(color);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        _icon.paint(painter, QRectF(rect()), _size, _color(ChatColors::of()));
    }

private:
    AppIcon _icon;
    double _size;
    std::function<QColor(const ChatColors &)> _color;
};

// A round send button in the primary colour.
class RoundSend final : public TapSurface
{
public:
    explicit RoundSend(QWidget *parent) : TapSurface(WithoutAction::inert, parent)
    {
        setFixedSize(44, 44);
        setObjectName(QStringLiteral("chat-send"));
        setAccessibleName(QStringLiteral("Enviar"));
        setToolTip(QStringLiteral("Enviar"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.primary);
        painter.drawEllipse(QRectF(rect()));
        AppIcon(LucideIcons::send).paint(painter, QRectF(rect()), 20, palette.onPrimary);
    }
};

// A rounded pill of the thread ("Confirmo", the retry pill).
class ThreadPill final : public TapSurface
{
public:
    ThreadPill(AppIcon icon, const QString &text, std::function<QColor(const ChatColors &)> ink,
               std::function<QColor(const ChatColors &)> fill, QWidget *parent)
        : TapSurface(WithoutAction::inert, parent), _icon(icon), _text(text), _ink(std::move(ink)),
          _fill(std::move(fill))
    {
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        // The 48 is what stands around the text: 12 before the icon, 16 for the icon and 6 between
        // them put the text at x = 34, as painted below, and 14 remain at the right. Changing an
        // offset in `paintEvent` means changing this sum too.
        const double w = TextLine::advance(text, style()) + 48;
        setFixedSize(int(std::ceil(w)), 34);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ChatColors colors = ChatColors::of();
        QPainterPath shade;
        // The shade covers rows 1 to 34 and the fill rows 0 to 33, so one row of shade remains
        // below the pill within its fixed height.
        shade.addRoundedRect(QRectF(rect()).adjusted(0, 1, 0, 0), 16, 16);
        painter.fillPath(shade, colors.shadow);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -1), 16, 16);
        painter.fillPath(path, _fill(colors));
        _icon.paint(painter, QRectF(12, 8, 16, 16), 16, _ink(colors));
        TextLine::paintLine(painter, QPointF(34, 8), _text, style(), _ink(colors));
    }

private:
    // Used both to measure the text in the constructor and to paint it. It must stay one style for
    // both, or the fixed width no longer fits the words. It is static, so the constructor can call
    // it before the object is complete.
    static AppTextStyle style() { return AppTextStyles::sans(700, 13, 17); }
    AppIcon _icon;
    QString _text;
    std::function<QColor(const ChatColors &)> _ink;
    std::function<QColor(const ChatColors &)> _fill;
};

// Six bubble-shaped bars while the thread loads; the second and fifth at the left.
class ThreadPlaceholder final : public QWidget
{
public:
    explicit ThreadPlaceholder(QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 16, 12, 16);
        column->setSpacing(10);
        // The loop bound below must match the number of widths. The bars are bare widgets that
        // paint nothing themselves; they only give the skeleton around them sizes and places.
        const int widths[] = {180, 240, 140, 210, 260, 120};
        for (int i = 0; i < 6; ++i) {
            auto *bar = new QWidget(this);
            bar->setFixedSize(widths[i], 38);
            column->addWidget(bar, 0, (i == 1 || i == 4) ? Qt::AlignLeft : Qt::AlignRight);
        }
        column->addStretch(1);
    }
};

} // namespace

// ---- The compact screen -------------------------------------------------------------------

class ChatThreadCompact::Parts
{
public:
    // Plain pointers: destroying Parts frees none of these widgets. They are set in the
    // constructor and not replaced later, so the other methods use them without null checks.
    QWidget *topBar = nullptr;
    TapSurface *back = nullptr;
    AppAvatar *avatar = nullptr;
    TextLine *title = nullptr;
    TextLine *typing = nullptr;
    TextLine *presence = nullptr;
    QWidget *nextSession = nullptr;
    TextLine *nextMonth = nullptr;
    TextLine *nextDay = nullptr;
    TextLine *nextFirst = nullptr;
    TextLine *nextRelative = nullptr;
    QWidget *nextRelativeTag = nullptr;
    TextLine *nextSecond = nullptr;
    QStackedWidget *body = nullptr;
    AppSkeleton *skeleton = nullptr;
    QWidget *error = nullptr;
    ChatRefreshFailure *failure = nullptr;
    QWidget *thread = nullptr;
    // Over the top of the messages, not in the column: they do not move.
    ReloadFailedBar *refreshFailure = nullptr;
    QWidget *retryBand = nullptr;
    QWidget *retryPill = nullptr;
    ChatListView *list = nullptr;
    QWidget *composer = nullptr;
    QWidget *confirm = nullptr;
    ChatComposerEdit *field = nullptr;
    QWidget *readOnlyBar = nullptr;
    // The cached wallpaper and the inputs it was painted with. `wallpaper()` compares these to
    // decide whether to paint again; a new input to the picture needs a field here, or a stale
    // picture stays in use.
    QPixmap wallpaper;
    QColor wallpaperFor;
    QColor wallpaperPattern;
    // No real start can be -1, so the first comparison always fails and the picture gets painted.
    int wallpaperTop = -1;
};

// The model must not be null here: its chat controller is read while the list is built. The
// actions and handlers below check `_model` again each time they run, because the model may be
// gone by then.
ChatThreadCompact::ChatThreadCompact(ChatThreadViewModel *model, QWidget *parent)
    : QWidget(parent), _model(model), _parts(std::make_unique<Parts>())
{
    setObjectName(QStringLiteral("chat-thread-compact"));
    Parts &p = *_parts;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Top bar.
    p.topBar = new Filled([](const ChatColors &c) { return c.topBar; }, 0, false, this);
    p.topBar->setObjectName(QStringLiteral("chat-top-bar"));
    auto *bar = new QHBoxLayout(p.topBar);
    bar->setContentsMargins(8, 10, 16, 10);
    bar->setSpacing(10);
    p.back = new TapSurface(TapSurface::WithoutAction::inert, p.topBar);
    p.back->setObjectName(QStringLiteral("nav-back"));
    p.back->setAccessibleName(QStringLiteral("Volver"));
    p.back->setToolTip(QStringLiteral("Volver"));
    p.back->setFixedSize(36, 36);
    auto *backIcon = new ThreadIcon(LucideIcons::arrowLeft, 22, [](const ChatColors &c) { return c.topBarText; }, p.back);
    // The icon widget is 24 wide in a button of 36, so (36 - 24) / 2 = 6 centres it. No layout
    // does this, so the offset must follow either size.
    backIcon->move(6, 6);
    p.back->setAction([] {
        // The service is looked up at the tap, not captured, so the button does nothing where no
        // navigation service is registered.
        if (core::locator().isRegistered<core::NavigationService>())
            core::locator().get<core::NavigationService>().back();
    });
    bar->addWidget(p.back);
    p.avatar = new AppAvatar({QString(), QString(), 38, AppAvatarTone::primary}, p.topBar);
    bar->addWidget(p.avatar);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    p.title = new TextLine(QString(), AppTextStyles::sans(700, 16, 21), PaletteRole::onPrimary, p.topBar);
    p.title->setObjectName(QStringLiteral("chat-title"));
    p.title->setElide(true);
    p.title->setMaxLines(1);
    p.title->setHeading(true);
    titles->addWidget(p.title);
    p.typing = new TextLine(QStringLiteral("escribiendo…"), AppTextStyles::sans(600, 13, 17), PaletteRole::onPrimary, p.topBar);
    p.typing->setObjectName(QStringLiteral("chat-typing"));
    p.typing->setAccessibleName(QStringLiteral("chat-typing"));
    titles->addWidget(p.typing);
    p.presence = new TextLine(QString(), AppTextStyles::sans(400, 13, 17), PaletteRole::onPrimary, p.topBar);
    p.presence->setObjectName(QStringLiteral("chat-presence"));
    p.presence->setAccessibleName(QStringLiteral("chat-presence"));
    p.presence->setElide(true);
    p.presence->setMaxLines(1);
    titles->addWidget(p.presence);
    bar->addLayout(titles, 1);
    column->addWidget(p.topBar);

    // Next session.
    auto *nextBox = new QWidget(this);
    auto *nextOuter = new QVBoxLayout(nextBox);
    // The outer box only holds the margins and paints nothing, so the wallpaper shows around the
    // card. `refresh` hides this box and not the card alone; otherwise the 8 pixels on top would
    // remain as a gap.
    nextOuter->setContentsMargins(10, 8, 10, 0);
    p.nextSession = new Filled([](const ChatColors &c) { return c.bar; }, 12, true, nextBox);
    p.nextSession->setObjectName(QStringLiteral("chat-next-session-bar"));
    p.nextSession->setAccessibleName(QStringLiteral("chat-next-session"));
    nextOuter->addWidget(p.nextSession);
    auto *nextRow = new QHBoxLayout(p.nextSession);
    nextRow->setContentsMargins(10, 8, 12, 8);
    nextRow->setSpacing(10);
    // The fill ignores the thread's colour set and reads the application palette inside the
    // function, so it is still looked up at each paint and follows the theme.
    auto *tile = new Filled([](const ChatColors &) { return AppPalette::current().primarySoft; }, 8, false, p.nextSession);
    tile->setFixedSize(40, 40);
    auto *tileColumn = new QVBoxLayout(tile);
    tileColumn->setContentsMargins(0, 3, 0, 3);
    tileColumn->setSpacing(0);
    p.nextMonth = new TextLine(QString(), AppTextStyles::sans(700, 10, 12), PaletteRole::primary, tile);
    p.nextMonth->setAlignment(Qt::AlignHCenter);
    p.nextDay = new TextLine(QString(), AppTextStyles::sans(700, 16, 20), PaletteRole::primary, tile);
    p.nextDay->setAlignment(Qt::AlignHCenter);
    tileColumn->addWidget(p.nextMonth);
    tileColumn->addWidget(p.nextDay);
    nextRow->addWidget(tile);
    auto *nextTexts = new QVBoxLayout;
    nextTexts->setSpacing(2);
    auto *firstRow = new QHBoxLayout;
    firstRow->setSpacing(8);
    p.nextFirst = new TextLine(QString(), AppTextStyles::sans(700, 12, 16), PaletteRole::text, p.nextSession);
    p.nextFirst->setElide(true);
    p.nextFirst->setMaxLines(1);
    // With an ignored width hint a long text cannot widen the row or push the tag out: the line
    // takes whatever the tag leaves and is elided there.
    p.nextFirst->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    firstRow->addWidget(p.nextFirst, 1);
    p.nextRelativeTag = new Filled([](const ChatColors &) { return AppPalette::current().primary; }, 9, false, p.nextSession);
    p.nextRelativeTag->setObjectName(QStringLiteral("chat-next-session-tag"));
    auto *tagRow = new QHBoxLayout(p.nextRelativeTag);
    tagRow->setContentsMargins(8, 1, 8, 1);
    p.nextRelative = new TextLine(QString(), AppTextStyles::sans(700, 11, 15), PaletteRole::onPrimary, p.nextRelativeTag);
    tagRow->addWidget(p.nextRelative);
    firstRow->addWidget(p.nextRelativeTag);
    nextTexts->addLayout(firstRow);
    auto *secondRow = new QHBoxLayout;
    secondRow->setSpacing(4);
    secondRow->addWidget(new ThreadIcon(LucideIcons::clock, 12, [](const ChatColors &c) { return c.muted; }, p.nextSession));
    p.nextSecond = new TextLine(QString(), AppTextStyles::sans(400, 12, 16), PaletteRole::textMuted, p.nextSession);
    p.nextSecond->setElide(true);
    p.nextSecond->setMaxLines(1);
    p.nextSecond->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    secondRow->addWidget(p.nextSecond, 1);
    nextTexts->addLayout(secondRow);
    nextRow->addLayout(nextTexts, 1);
    column->addWidget(nextBox);

    // Body.
    p.body = new QStackedWidget(this);
    p.skeleton = new AppSkeleton({true, new ThreadPlaceholder}, p.body);
    p.body->addWidget(p.skeleton);

    p.error = new QWidget(p.body);
    auto *errorOuter = new QVBoxLayout(p.error);
    errorOuter->setContentsMargins(24, 24, 24, 24);
    errorOuter->addStretch(1);
    auto *card = new Filled([](const ChatColors &c) { return c.otherBubble; }, 14, true, p.error);
    card->setObjectName(QStringLiteral("chat-error-card"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(18, 18, 18, 18);
    p.failure = new ChatRefreshFailure(_model, {.name = QStringLiteral("chat-load-error"), .standsAlone = true}, card);
    cardColumn->addWidget(p.failure);
    errorOuter->addWidget(card);
    errorOuter->addStretch(1);
    p.body->addWidget(p.error);

    p.thread = new QWidget(p.body);
    auto *threadColumn = new QVBoxLayout(p.thread);
    threadColumn->setContentsMargins(0, 6, 0, 0);
    threadColumn->setSpacing(6);
    // The pill stands in a band of its own above the list, ruled off from it:
    // the list's first row, cut where the list begins, passes under the band
    // instead of under the pill's words.
    p.retryBand = new Filled([](const ChatColors &c) { return c.background; }, 0, false, p.thread);
    p.retryBand->setObjectName(QStringLiteral("chat-retry-band"));
    auto *bandColumn = new QVBoxLayout(p.retryBand);
    bandColumn->setContentsMargins(0, 0, 0, 0);
    bandColumn->setSpacing(6);
    p.retryPill = new ThreadPill(
        LucideIcons::alertCircle, QStringLiteral("No se envió. Tocá para reintentar."),
        [](const ChatColors &) { return AppPalette::current().danger; }, [](const ChatColors &c) { return c.notice; },
        p.retryBand);
    p.retryPill->setObjectName(QStringLiteral("chat-retry"));
    // The part is stored as a plain QWidget, so the cast relies on ThreadPill deriving from
    // TapSurface. It holds as long as the pill is built from such a class; the same goes for the
    // confirm pill.
    static_cast<TapSurface *>(p.retryPill)->setAction([this] {
        if (_model)
            core::spawn(_model->retryFailed(), "ChatThreadView.retryFailed");
    });
    bandColumn->addWidget(p.retryPill, 0, Qt::AlignHCenter);
    auto *rule = new Filled([](const ChatColors &) { return AppPalette::current().border; }, 0, false, p.retryBand);
    rule->setFixedHeight(1);
    bandColumn->addWidget(rule);
    threadColumn->addWidget(p.retryBand);
    // A reload that failed over the messages kept from before says so over
    // the top of them, moving none.
    p.refreshFailure = new ReloadFailedBar(_model, QStringLiteral("chat-refresh-failed"), false);
    p.refreshFailure->goesWith(this);

    auto *empty = new Filled([](const ChatColors &c) { return c.notice; }, 10, true);
    empty->setObjectName(QStringLiteral("chat-empty"));
    auto *emptyRow = new QHBoxLayout(empty);
    emptyRow->setContentsMargins(14, 8, 14, 8);
    auto *emptyText = new TextLine(QStringLiteral("Todavía no hay mensajes."), AppTextStyles::meta(), PaletteRole::text, empty);
    emptyText->setAlignment(Qt::AlignHCenter);
    emptyRow->addWidget(emptyText);
    auto *jump = new TapSurface(TapSurface::WithoutAction::inert);
    jump->setObjectName(QStringLiteral("chat-jump-latest"));
    jump->setFixedSize(38, 38);
    auto *jumpIcon = new ThreadIcon(LucideIcons::chevronDown, 20, [](const ChatColors &c) { return c.muted; }, jump);
    // The same centring as for the back arrow: an icon of 20 has a widget of 22, and (38 - 22) / 2
    // = 8.
    jumpIcon->move(8, 8);
    ChatListView::Slots listSlots;
    // The row maker is kept by the list and runs whenever a row is needed, so it captures a
    // guarded pointer, which turns null when the model is destroyed instead of dangling.
    const QPointer<ChatThreadViewModel> guarded = _model;
    listSlots.row = [guarded](const ChatMessageController &controller, int index, QWidget *parent) -> QWidget * {
        auto *row = new ChatThreadCompactRow(guarded, parent);
        row->setMessage(controller, index);
        return row;
    };
    listSlots.updateRow = [](QWidget *row, const ChatMessageController &controller, int index) {
        // The cast is valid because the `row` slot above creates nothing but ChatThreadCompactRow.
        // Both slots go through `setMessage`, so a new row and an updated one are filled the same
        // way.
        static_cast<ChatThreadCompactRow *>(row)->setMessage(controller, index);
    };
    // The wallpaper goes on behind the messages as they scroll.
    listSlots.background = [this](QPainter &painter, const QRect &area) {
        // `area` is in the viewport's coordinates while the picture covers the whole screen
        // widget, so the viewport's place in the screen is added. The list is reached through
        // `_parts` when painting happens, since it does not exist yet when this function is made.
        const QPoint offset = _parts->list->viewport()->mapTo(this, QPoint(0, 0));
        const QPixmap &wallpaper = this->wallpaper();
        // The source rectangle counts device pixels and the target logical ones. At a ratio of 2,
        // with the viewport 120 below the screen's top, an area at (0, 0) of 360 by 50 is copied
        // from (0, 240), 720 by 100.
        const QRect source(area.translated(offset).topLeft() * wallpaper.devicePixelRatio(),
                           area.size() * wallpaper.devicePixelRatio());
        // A source that reaches past the picture's edge is not copied in part; the whole area gets
        // the plain background colour, which is also the wallpaper's base.
        if (!wallpaper.isNull() && QRect(QPoint(0, 0), wallpaper.size()).contains(source))
            painter.drawPixmap(area, wallpaper, source);
        else
            painter.fillRect(area, ChatColors::of().background);
    };
    listSlots.empty = empty;
    listSlots.jumpToLatest = jump;
    p.list = new ChatListView(_model->chatController(), listSlots, p.thread);
    jump->setAction([this] { _parts->list->scrollToLatest(); });
    connect(p.list, &ChatListView::reachedOldest, this, [this] {
        if (_model)
            core::spawn(_model->loadOlder(), "ChatThreadView.loadOlder");
    });
    threadColumn->addWidget(p.list, 1);
    p.body->addWidget(p.thread);
    column->addWidget(p.body, 1);

    // Composer and read-only bar, laid over the bottom of the list.
    p.composer = new QWidget(this);
    // The composer is a child of the screen but is not added to `column`, so no layout gives it a
    // size or place; `placeComposer` has to run whenever its height may have changed.
    p.composer->setObjectName(QStringLiteral("chat-composer-area"));
    auto *composerColumn = new QVBoxLayout(p.composer);
    composerColumn->setContentsMargins(8, 6, 8, 8);
    composerColumn->setSpacing(6);
    p.confirm = new ThreadPill(
        LucideIcons::checkCircle, QStringLiteral("Confirmo"),
        [](const ChatColors &) { return AppPalette::current().primary; }, [](const ChatColors &c) { return c.field; },
        p.composer);
    p.confirm->setObjectName(QStringLiteral("chat-confirm-attendance"));
    static_cast<TapSurface *>(p.confirm)->setAction([this] {
        // Sends the fixed word through the same `send` as typed messages. The field is not
        // touched, so a text half written there stays.
        if (_model)
            core::spawn(_model->send(QStringLiteral("Confirmo")), "ChatThreadView.confirm");
    });
    composerColumn->addWidget(p.confirm, 0, Qt::AlignLeft);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(6);
    auto *fieldBox = new Filled([](const ChatColors &c) { return c.field; }, 22, true, p.composer);
    auto *fieldLayout = new QHBoxLayout(fieldBox);
    fieldLayout->setContentsMargins(12, 6, 12, 6);
    p.field = new ChatComposerEdit(fieldBox);
    p.field->setHint(QStringLiteral("Escribí un mensaje"));
    // The rounded box is the field: the edit inside draws no frame of its own.
    p.field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0px; }"));
    fieldLayout->addWidget(p.field);
    // Aligned to the bottom like the send button beside it, so when the field grows by a line the
    // button stays level with the last line.
    fieldRow->addWidget(fieldBox, 1, Qt::AlignBottom);
    auto *send = new RoundSend(p.composer);
    fieldRow->addWidget(send, 0, Qt::AlignBottom);
    composerColumn->addLayout(fieldRow);
    composerColumn->addWidget(new ChatComposerNotice(p.field, p.composer));
    // The composer lies over the list at its own height: when the field grows
    // or the notice line shows, it is placed again.
    p.composer->installEventFilter(this);

    // The send step: nothing for a blank text, else the field is emptied, the
    // typing signal withdrawn, then the text goes as typed.
    const auto sendStep = [this] {
        ChatComposerEdit *field = _parts->field;
        // Copied before the field is cleared, since the field holds the only other copy. Trimming
        // serves just the test: three spaces stop here, while "  hola " is sent with its spaces.
        const QString text = field->toPlainText();
        if (text.trimmed().isEmpty())
            return;
        field->clear();
        if (_model) {
            _model->onComposerChanged(QString());
            core::spawn(_model->send(text), "ChatThreadView.send");
        }
    };
    // The button and the field's own send signal share one step, so both treat blank text and
    // clearing alike.
    send->setAction(sendStep);
    connect(p.field, &ChatComposerEdit::sendRequested, this, sendStep);
    connect(p.field, &ChatComposerEdit::edited, this, [this](const QString &text) {
        if (_model)
            _model->onComposerChanged(text);
    });
    // Moving the cursor reports the text again even when it has not changed, so the model also
    // hears from a user who moves through the text without editing it.
    connect(p.field, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (_model)
            _model->onComposerChanged(_parts->field->toPlainText());
    });

    p.readOnlyBar = new Filled([](const ChatColors &c) { return c.bar; }, 0, false, this);
    p.readOnlyBar->setObjectName(QStringLiteral("chat-readonly-banner"));
    p.readOnlyBar->setAccessibleName(QStringLiteral("chat-readonly-banner"));
    auto *readOnlyRow = new QHBoxLayout(p.readOnlyBar);
    readOnlyRow->setContentsMargins(16, 12, 16, 12);
    readOnlyRow->setSpacing(8);
    // Kept at the top, so the lock stays beside the first line when the sentence wraps on a narrow
    // screen.
    readOnlyRow->addWidget(new ThreadIcon(LucideIcons::lock, 14, [](const ChatColors &c) { return c.muted; }, p.readOnlyBar),
                           0, Qt::AlignTop);
    auto *readOnlyText = new TextLine(
        QStringLiteral("Esta conversación permanece en solo lectura hasta que haya una nueva reserva."),
        AppTextStyles::caption(), PaletteRole::textMuted, p.readOnlyBar);
    readOnlyRow->addWidget(readOnlyText, 1);

    // Connected and first run only at the end: `refresh` reads nearly every part, and a call
    // before they are all built would meet null pointers.
    connect(_model, &core::BaseViewModel::changed, this, &ChatThreadCompact::refresh);
    refresh();
}

// Defined here because the unique_ptr needs the complete Parts to delete it, and Parts is defined
// only in this source file.
ChatThreadCompact::~ChatThreadCompact() = default;

// Sets everything anew from the model's present state and takes no account of what changed, so it
// can run any number of times. The order matters towards the end: the body's page is chosen first,
// the bars' visibility follows from it, and `placeComposer` comes last because it reads that
// visibility.
void ChatThreadCompact::refresh()
{
    if (!_model)
        return;
    Parts &p = *_parts;
    const std::optional<models::ChatConversation> &conversation = _model->shownConversation();
    const bool canGoBack = core::locator().isRegistered<core::NavigationService>()
                           && core::locator().get<core::NavigationService>().canGoBack();
    p.back->setVisible(canGoBack);
    p.avatar->setVisible(conversation.has_value());
    if (conversation) {
        const AppAvatar::Params avatar{conversation->initials(), conversation->counterpartAvatarUrl().value_or(QString()),
                                       38, AppAvatarTone::primary};
        // This runs at every change of the model, typing included, so the avatar is set again only
        // when its initials or photo differ. Size and tone are the same constants each time and
        // need no comparison.
        const AppAvatar::Params &shown = p.avatar->params();
        if (shown.initials != avatar.initials || shown.photoUrl != avatar.photoUrl)
            p.avatar->setParams(avatar);
        // A professional sees the other person's name; any other viewer sees the title used for
        // the conversation in lists.
        p.title->setText(conversation->viewerIsProfessional() ? conversation->counterpartName()
                                                               : conversation->listTitle());
    } else {
        p.title->setText(QStringLiteral("Chat"));
    }
    const ChatColors colors = ChatColors::of();
    p.title->setFixedColor(colors.topBarText);
    p.typing->setFixedColor(colors.topBarText);
    p.presence->setFixedColor(colors.topBarSecond);
    const bool typing = _model->counterpartTyping();
    const std::optional<QString> presence = _model->presenceLabel();
    p.typing->setVisible(typing);
    // Typing and presence take turns under the title: while the other side types, the presence is
    // hidden even if there is one. Its text is still updated, so it is current when it comes back.
    p.presence->setVisible(!typing && presence.has_value());
    p.presence->setText(presence.value_or(QString()));

    const bool readOnly = conversation && _model->readOnly();
    // The parent is the outer box with the margins. It shows only for a conversation that can
    // still be written in; the texts below are filled in either case.
    p.nextSession->parentWidget()->setVisible(conversation && !readOnly);
    if (conversation) {
        const core::Instant now = ClinicTime::nowUtc();
        p.nextMonth->setText(conversation->reservationMonthShort());
        p.nextDay->setText(QString::number(conversation->reservationDay()));
        p.nextFirst->setText((conversation->inProgressAt(now) ? QStringLiteral("Sesión en curso")
                                                              : QStringLiteral("Próxima sesión"))
                             + QStringLiteral(" · ")
                             + date_labels::longDate(ClinicTime::wall(conversation->reservationStart())));
        const std::optional<QString> relative = conversation->reservationRelativeLabel(now);
        p.nextRelativeTag->setVisible(relative.has_value());
        p.nextRelative->setText(relative.value_or(QString()));
        // Trimmed before the test, so a name that is missing or made of spaces leaves the time
        // range alone, without a dangling separator.
        const QString service = conversation->serviceName().value_or(QString()).trimmed();
        p.nextSecond->setText(conversation->reservationTimeRange()
                              + (service.isEmpty() ? QString() : QStringLiteral(" · ") + service));
    }

    // A thread read once stays in view while it loads again and after a
    // reload that failed; one never read (or gone from the server) shows the
    // placeholder while it loads, then the failure alone: no empty-thread
    // text and no composer for a conversation nobody could read.
    if (!conversation && _model->loadError() && !_model->isBusy()) {
        p.failure->setMessage(QStringLiteral("No se pudo cargar el chat."), nullptr, *_model->loadError());
        p.body->setCurrentWidget(p.error);
    } else if (!conversation) {
        p.skeleton->setLoading(true);
        p.body->setCurrentWidget(p.skeleton);
    } else {
        p.body->setCurrentWidget(p.thread);
    }
    const bool refreshFailed = conversation && _model->pageLoadFailed();
    ChatRefreshFailure::showOver(p.refreshFailure, p.list, _model,
                                 refreshFailed ? std::optional<QString>(QStringLiteral("No se pudo actualizar el chat."))
                                               : std::nullopt,
                                 nullptr, _model->loadError().value_or(QString()));
    p.retryBand->setVisible(_model->hasFailed());
    // Read only after the page has been chosen above; earlier it would give the page of the
    // previous refresh.
    const bool showThread = p.body->currentWidget() == p.thread;
    // The composer's visibility still tells the state before this refresh, so the field is emptied
    // at the moment a conversation turns read-only. After the next line the composer would be
    // hidden and the test could no longer succeed.
    if (readOnly && p.composer->isVisible())
        p.field->clear();
    p.composer->setVisible(showThread && !readOnly);
    p.readOnlyBar->setVisible(showThread && readOnly);
    // The pill lies inside the composer, so it appears only when the composer does. Showing or
    // hiding it changes the composer's height, which the placing at the end takes into account.
    p.confirm->setVisible(_model->awaitingConfirmation());
    // The text left unsent in this conversation comes back once its thread shows.
    if (!_draftShown && conversation && showThread && !readOnly) {
        // Set before the draft is taken, so `takeDraft` is called at most once for this screen.
        // Text already in the field wins over the draft.
        _draftShown = true;
        const QString draft = _model->takeDraft();
        if (!draft.isEmpty() && p.field->toPlainText().isEmpty()) {
            p.field->setPlainText(draft);
            p.field->moveCursor(QTextCursor::End);
        }
    }
    placeComposer();
}

// Lays whichever bar is visible across the bottom edge and tells the list how much of it is
// covered. `refresh` shows at most one of the two. With neither, the inset returns to 0, or the
// list would keep an empty strip.
void ChatThreadCompact::placeComposer()
{
    Parts &p = *_parts;
    QWidget *overlay = p.readOnlyBar->isVisible() ? p.readOnlyBar : (p.composer->isVisible() ? p.composer : nullptr);
    if (!overlay) {
        p.list->setBottomInset(0);
        return;
    }
    // Wrapped text makes the height depend on the width, so that is asked first and the size hint
    // serves only where it does not. On a screen of 360 by 640 a bar 58 high goes to y = 582, and
    // the list gets an inset of 58.
    const int h = overlay->hasHeightForWidth() ? overlay->heightForWidth(width()) : overlay->sizeHint().height();
    overlay->setGeometry(0, height() - h, width(), h);
    // Raising repaints the bar, so only when something came over it.
    if (children().last() != overlay)
        overlay->raise();
    // The list keeps its last message above what lies over it.
    p.list->setBottomInset(h);
}

void ChatThreadCompact::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The column layout moves only its own widgets, so the bar laid over it must be fitted to the
    // new width and height here.
    placeComposer();
}

bool ChatThreadCompact::eventFilter(QObject *watched, QEvent *event)
{
    // Qt posts a layout request to the composer when something inside it wants another size, such
    // as the growing field. The event is only observed, then passed to the base class, so the
    // composer still receives it.
    if (_parts && watched == _parts->composer && event->type() == QEvent::LayoutRequest)
        placeComposer();
    return QWidget::eventFilter(watched, event);
}

// Returns a reference to the cached picture of the whole screen, repainted first if an input
// changed. The next call may replace its content, so callers use it at once and do not keep it.
const QPixmap &ChatThreadCompact::wallpaper()
{
    Parts &p = *_parts;
    const ChatColors colors = ChatColors::of();
    // The pattern starts where the messages do, so the bars above lie on the
    // plain background and no icon peeks out beside them.
    const int top = p.body->geometry().top();
    // The wallpaper is painted once per size, start and colours, then only copied.
    const double ratio = devicePixelRatioF();
    if (p.wallpaper.size() != size() * ratio || p.wallpaperFor != colors.background
        || p.wallpaperPattern != colors.pattern || p.wallpaperTop != top) {
        p.wallpaper = QPixmap(size() * ratio);
        // Set before the painter opens, so that painting uses logical units. At a ratio of 2 a
        // screen of 360 by 640 gets 720 by 1280 pixels, and with the body starting at 130 the
        // pattern is painted in logical 360 by 510.
        p.wallpaper.setDevicePixelRatio(ratio);
        p.wallpaper.fill(colors.background);
        QPainter painter(&p.wallpaper);
        painter.translate(0, top);
        ChatWallpaperPainter(colors.background, colors.pattern).paint(painter, QSizeF(width(), height() - top));
        // Recorded together with the new picture; leaving one out would make the comparison above
        // fail each time and repaint the wallpaper at every paint.
        p.wallpaperFor = colors.background;
        p.wallpaperPattern = colors.pattern;
        p.wallpaperTop = top;
    }
    return p.wallpaper;
}

void ChatThreadCompact::paintEvent(QPaintEvent *event)
{
    const QPixmap &picture = wallpaper();
    const double ratio = picture.devicePixelRatio();
    QPainter painter(this);
    // Only the exposed part is copied, with the source scaled to device pixels: at a ratio of 2, a
    // rectangle at (10, 20) of 100 by 40 comes from (20, 40), 200 by 80.
    painter.drawPixmap(event->rect(), picture,
                       QRect(event->rect().topLeft() * ratio, event->rect().size() * ratio));
}

#include "moc_chat_thread_compact.cpp"
