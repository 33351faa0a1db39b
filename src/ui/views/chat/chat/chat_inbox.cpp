/*
 * Shows the model's conversations as tappable rows under a search field, with separate pages for
 * loading, failure and emptiness. Typing goes to the model's `setQuery`, and its `changed` signal
 * brings `refresh`, which reads the filtered list back and picks the page. Rows are reused by
 * conversation id between refreshes, so `_rows` (by id) and `_order` (as shown) must be updated
 * together. A tap ends in the caller's `onOpen` or, without one, in the model's `open`.
 */
#include "ui/views/chat/chat/chat_inbox.h"

#include "core/async.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/chat/chat/chat_inbox_view_model.h"
#include "ui/views/chat/chat/chat_refresh_failure.h"
#include "ui/widgets/common/reload_failed_bar.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <utility>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using models::ChatConversation;

namespace {

// The unread count in a small pill, never capped.
class UnreadBadge final : public QWidget
{
public:
    explicit UnreadBadge(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("chat-inbox-unread")); }
    void setCount(int count)
    {
        _text = QString::number(count);
        setAccessibleName(_text);
        // The pill is the text plus 12, but at least 20 wide, so one digit gives a circle. A text
        // 15.2 wide gives 27.2, rounded up to 28 so that the digits are not cut; one of 7 gives 19
        // and so 20.
        const double w = std::max(20.0, TextLine::advance(_text, AppTextStyles::tag()) + 12);
        setFixedSize(int(std::ceil(w)), 20);
        update();
    }
    QString text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, palette.primary);
        // The text is measured again to centre it: in a pill of 28, a text of 15.2 starts at 6.4.
        const double w = TextLine::advance(_text, AppTextStyles::tag());
        TextLine::paintLine(painter, QPointF((width() - w) / 2, 3), _text, AppTextStyles::tag(), palette.onPrimary);
    }

private:
    QString _text;
};

// One conversation of the inbox.
class ConversationRow final : public TapSurface
{
public:
    // Builds the row with empty texts; `setConversation` fills them, and must run before the row
    // means anything. The tap action is set separately by the inbox.
    ConversationRow(bool cardStyle, QWidget *parent) : TapSurface(WithoutAction::inert, parent), _card(cardStyle)
    {
        setObjectName(QStringLiteral("chat-inbox-row"));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(cardStyle ? 12 : 16, 10, cardStyle ? 12 : 16, 10);
        row->setSpacing(12);
        _avatar = new AppAvatar({QString(), QString(), cardStyle ? 40.0 : 48.0, AppAvatarTone::primary}, this);
        row->addWidget(_avatar, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto *first = new QHBoxLayout;
        _title = new TextLine(QString(), AppTextStyles::label(), PaletteRole::text, this);
        _title->setObjectName(QStringLiteral("chat-inbox-row-title"));
        // The title gives way and is cut short, so the time at its right keeps its full width.
        _title->setElide(true);
        _title->setMaxLines(1);
        first->addWidget(_title, 1);
        _time = new TextLine(QString(), AppTextStyles::caption(), PaletteRole::textMuted, this);
        _time->setObjectName(QStringLiteral("chat-inbox-row-time"));
        first->addWidget(_time);
        texts->addLayout(first);
        _appointment = new TextLine(QString(), AppTextStyles::caption(), PaletteRole::textMuted, this);
        _appointment->setObjectName(QStringLiteral("chat-inbox-row-appointment"));
        texts->addWidget(_appointment);
        auto *third = new QHBoxLayout;
        _preview = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, this);
        _preview->setObjectName(QStringLiteral("chat-inbox-row-preview"));
        _preview->setElide(true);
        _preview->setMaxLines(1);
        third->addWidget(_preview, 1);
        _badge = new UnreadBadge(this);
        third->addWidget(_badge);
        texts->addLayout(third);
        row->addLayout(texts, 1);
    }

    // Called again on a reused row at each refresh that reaches the rows, so it sets both sides of
    // every choice: a style or visibility left out would linger from the previous state of the
    // conversation.
    void setConversation(const ChatConversation &c, bool selected)
    {
        _selected = selected;
        _avatar->setParams({c.initials(), c.counterpartAvatarUrl().value_or(QString()), _card ? 40.0 : 48.0,
                            AppAvatarTone::primary});
        // A professional sees the other person's name, with the appointment on a line of its own;
        // a patient sees the list title and no appointment line.
        const QString title = c.viewerIsProfessional() ? c.counterpartName() : c.listTitle();
        _title->setText(title);
        _time->setText(c.timeLabel());
        const bool unread = c.unreadCount() > 0;
        _time->setStyle(unread ? AppTextStyles::sans(700, 12, 16) : AppTextStyles::caption());
        _time->setColor(unread ? PaletteRole::primary : PaletteRole::textMuted);
        const bool professional = c.viewerIsProfessional();
        _appointment->setVisible(professional);
        _appointment->setText(QStringLiteral("Turno · ") + c.appointmentLabel());
        const QString preview = c.lastMessagePreview().value_or(QString());
        _preview->setText(preview);
        _preview->setColor(unread ? PaletteRole::text : PaletteRole::textMuted);
        // A professional's row drops an empty preview, as the appointment line is still there. A
        // patient's row keeps the line even when it has no text.
        _preview->setVisible(!professional || !preview.isEmpty());
        _badge->setVisible(unread);
        // A hidden badge keeps its old number, which does not matter because the count is set
        // whenever it is shown.
        if (unread)
            _badge->setCount(c.unreadCount());
        // The texts are separate child widgets, so the row gets one spoken name made from the
        // title and, for a professional, the appointment.
        QString spoken = title;
        if (professional)
            spoken += QStringLiteral(", Turno ") + c.appointmentLabel();
        setAccessibleName(spoken);
        // Dynamic properties let code holding a plain QWidget, such as the result of `rows`, read
        // which conversation this is and whether it is selected.
        setProperty("selected", selected);
        setProperty("conversationId", c.id());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        // The selection shows in card style alone; list style draws just its divider.
        if (_card) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
            painter.fillPath(path, _selected ? palette.primarySoft : palette.surface);
        } else {
            // A thin divider that starts after the avatar.
            painter.fillRect(QRect(76, height() - 1, width() - 76, 1), palette.border);
        }
    }

private:
    bool _card;
    bool _selected = false;
    AppAvatar *_avatar;
    TextLine *_title;
    TextLine *_time;
    TextLine *_appointment;
    TextLine *_preview;
    UnreadBadge *_badge;
};

// Builds six rows of a neutral avatar and two empty widgets of fixed size, which stand where the
// texts would be, and hands the whole box to the skeleton.
QWidget *placeholderRows()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(18);
    for (int i = 0; i < 6; ++i) {
        auto *row = new QHBoxLayout;
        auto *avatar = new AppAvatar({QString(), QString(), 44, AppAvatarTone::neutral});
        row->addWidget(avatar);
        auto *bars = new QVBoxLayout;
        auto *one = new QWidget;
        one->setFixedSize(160, 12);
        auto *two = new QWidget;
        two->setFixedSize(220, 10);
        bars->addWidget(one);
        bars->addWidget(two);
        row->addLayout(bars, 1);
        column->addLayout(row);
    }
    column->addStretch(1);
    return new AppSkeleton({true, box});
}

} // namespace

ChatInbox::ChatInbox(ChatInboxViewModel *model, Params params, QWidget *parent)
    : QWidget(parent), _model(model), _params(std::move(params))
{
    setObjectName(QStringLiteral("chat-inbox"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The kit's field: the search glyph before the text in the field's own
    // frame, as every other search of the program.
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("chat-inbox-search"));
    _search->setAccessibleName(QStringLiteral("Buscar conversación"));
    _search->setPlaceholderText(QStringLiteral("Buscar conversación"));
    InputFrame::makeBare(_search);
    // `textEdited` fires for typing by the person and not for `setText`, so filling the field from
    // code would not change the query.
    connect(_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (_model)
            _model->setQuery(text);
    });
    auto *searchRow = new QWidget;
    auto *searchRowLayout = new QHBoxLayout(searchRow);
    searchRowLayout->setContentsMargins(0, 0, 0, 0);
    searchRowLayout->setSpacing(10);
    searchRowLayout->addWidget(new IconGlyph(AppIcon(LucideIcons::search), 18, PaletteRole::textMuted));
    searchRowLayout->addWidget(_search, 1);
    auto *searchBox = new QWidget(this);
    auto *searchLayout = new QVBoxLayout(searchBox);
    searchLayout->setContentsMargins(_params.cardStyle ? 8 : 16, 8, _params.cardStyle ? 8 : 16, 0);
    searchLayout->addWidget(new InputFrame(searchRow));
    column->addWidget(searchBox);
    _searchBox = searchBox;

    // A reload that failed over the list kept from before says so over the
    // top of it, moving no row.
    _refreshFailure = new ReloadFailedBar(_model, QStringLiteral("chat-inbox-refresh-failed"), _params.cardStyle);
    _refreshFailure->goesWith(this);

    // The pages go in as loading 0, error 1, empty 2 and list 3. `refreshStates` selects the empty
    // page by its number, so a page added before it would break that choice.
    _states = new QStackedWidget(this);
    _loading = placeholderRows();
    _states->addWidget(_loading);

    // The list could not be read: the failure alone, where the list would be.
    _error = new QWidget;
    auto *errorColumn = new QVBoxLayout(_error);
    errorColumn->setContentsMargins(16, 24, 16, 16);
    _failure = new ChatRefreshFailure(_model, {.name = QStringLiteral("chat-inbox-error"), .standsAlone = true}, _error);
    errorColumn->addWidget(_failure);
    errorColumn->addStretch(1);
    _states->addWidget(_error);

    auto *emptyBox = new QWidget;
    auto *emptyColumn = new QVBoxLayout(emptyBox);
    emptyColumn->setContentsMargins(16, 24, 16, 16);
    _empty = new TextLine(QStringLiteral("Todavía no tenés conversaciones."), AppTextStyles::body(),
                          PaletteRole::textMuted, emptyBox);
    _empty->setObjectName(QStringLiteral("chat-inbox-empty"));
    _empty->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(_empty);
    emptyColumn->addStretch(1);
    _states->addWidget(emptyBox);

    // The kit's scroll area takes no focus: Tab goes to the conversations,
    // not to the list around them.
    _scroll = new AppScrollArea;
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list = new QWidget;
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(_params.cardStyle ? 8 : 0, 0, _params.cardStyle ? 8 : 0, 8);
    _listLayout->setSpacing(_params.cardStyle ? 4 : 0);
    // The stretch stays last and takes the spare height, which keeps a short list at the top
    // instead of spreading its rows.
    _listLayout->addStretch(1);
    _scroll->setWidget(_list);
    _states->addWidget(_scroll);
    column->addWidget(_states, 1);

    connect(_model, &core::BaseViewModel::changed, this, &ChatInbox::refresh);
    // The model may already hold a list, so the first state is read now and not at its next
    // signal.
    refresh();
}

// Runs a whole refresh because both the row that loses the highlight and the one that gains it
// must be repainted. An empty id clears the highlight.
void ChatInbox::setSelectedId(std::optional<QString> id)
{
    _params.selectedId = std::move(id);
    refresh();
}

QList<QWidget *> ChatInbox::rows() const
{
    return _order;
}

QString ChatInbox::stateName() const
{
    if (_states->currentWidget() == _loading)
        return QStringLiteral("loading");
    if (_states->currentWidget() == _error)
        return QStringLiteral("error");
    // `isHidden` tells whether the bar itself was hidden, so the name is right even before the
    // window is shown. This test must come before the plain list, which shares the same page.
    if (_states->currentWidget() == _scroll && !_refreshFailure->isHidden())
        return QStringLiteral("list, not refreshed");
    if (_states->currentWidget() == _scroll)
        return QStringLiteral("list");
    return QStringLiteral("empty");
}

void ChatInbox::refresh()
{
    if (!_model)
        return;
    // The page is chosen first, because the bar is then placed over whichever one is current.
    refreshStates();
    // A reload that failed over the list (or its empty state) kept from
    // before: over the top of what shows.
    const std::optional<QString> failure = _model->failureText();
    // When the list is unknown the error page carries the message, so the bar gets none and the
    // failure is not told twice.
    ChatRefreshFailure::showOver(_refreshFailure, _states->currentWidget(), _model,
                                 _model->listUnknown() ? std::nullopt : failure, _model->failure());
}

// Chooses one page in order of priority: unknown list, first load, empty, rows. The first two
// return early and leave the existing rows untouched, ready to be reused.
void ChatInbox::refreshStates()
{
    const QList<ChatConversation> conversations = _model->conversations();
    const bool unknown = _model->listUnknown();
    const std::optional<QString> failure = _model->failureText();
    // Searching a list that could not be read finds nothing.
    _searchBox->setVisible(!unknown);
    // Passing no text clears a message left from an earlier failure.
    _failure->setMessage(unknown ? failure : std::nullopt, _model->failure());
    if (unknown) {
        _states->setCurrentWidget(_error);
        return;
    }
    // Placeholders appear only with nothing to show; a reload over existing rows leaves them in
    // view.
    if (_model->loadingInbox() && conversations.isEmpty()) {
        _states->setCurrentWidget(_loading);
        return;
    }
    if (conversations.isEmpty()) {
        // There is no return here: the code below must still run with an empty list, so that the
        // rows shown before are deleted.
        _states->setCurrentIndex(2);
    } else {
        _states->setCurrentWidget(_scroll);
    }
    // Rows are kept per conversation and put in the store's order.
    QHash<QString, QWidget *> kept;
    QList<QWidget *> order;
    for (const ChatConversation &c : conversations) {
        // `take` removes the row from `_rows`, so what remains after the loop belongs to
        // conversations no longer listed. With rows a and b and a new list b, c: b is reused, c is
        // created and a is left over. The cast holds because this method alone fills `_rows`, with
        // `ConversationRow` objects.
        auto *row = static_cast<ConversationRow *>(_rows.take(c.id()));
        if (!row) {
            row = new ConversationRow(_params.cardStyle, _list);
            // The row captures the id and not the conversation, since it outlives this list and
            // the conversation's data may change under it.
            const QString id = c.id();
            row->setAction([this, id] {
                if (!_model)
                    return;
                // The tap looks up the conversation as it is now; if it has gone from the list,
                // nothing opens. The loop holds its own copy of the list, so `candidate` stays
                // valid while the callback changes the model.
                for (const ChatConversation &candidate : _model->conversations()) {
                    if (candidate.id() != id)
                        continue;
                    if (_params.onOpen)
                        _params.onOpen(candidate);
                    else
                        _model->open(candidate);
                    return;
                }
            });
        }
        // The highlight needs card style and a matching id, so list style ignores `selectedId`.
        row->setConversation(c, _params.cardStyle && _params.selectedId && *_params.selectedId == c.id());
        kept.insert(c.id(), row);
        order.append(row);
    }
    // Deletes the rows nobody took, including those the search has just filtered out; they are
    // built anew when they match again.
    qDeleteAll(_rows);
    _rows = kept;
    for (QWidget *row : std::as_const(_order))
        _listLayout->removeWidget(row);
    // Positions 0 to n-1 put the rows in the order of the list and push the stretch behind them.
    for (int i = 0; i < order.size(); ++i)
        _listLayout->insertWidget(i, order[i]);
    _order = order;
}
