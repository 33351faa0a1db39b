/*
 * Lays out the narrow-window page once in the constructor; afterwards refresh() pushes the view
 * model's state into it, and into the history drawer when that is open. The drawer and its scrim
 * exist only between openDrawer() and closeDrawer(), as children of the page that lie over its
 * layout and are positioned by hand. While open, the drawer may also hold a popup entry in the
 * navigation service, so each way of closing it has to give that entry back. User actions go to
 * the view model, and its asynchronous calls are started with core::spawn.
 */
#include "ui/views/assistant/ask_ai/ask_ai_compact.h"

#include "core/async.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/assistant/ask_ai/ask_ai_composer.h"
#include "ui/views/assistant/ask_ai/ask_ai_cover.h"
#include "ui/views/assistant/ask_ai/ask_ai_message_list.h"
#include "ui/views/assistant/ask_ai/ask_ai_view_model.h"
#include "ui/views/assistant/ask_ai/chat_history_drawer.h"
#include "ui/widgets/common/button_look.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/collapsing_title_bar.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/system_back_keys.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// The text is a glyph of the icon font, which a screen reader cannot name, so the tooltip also
// serves as the accessible name.
QToolButton *iconButton(char16_t glyph, const QString &tooltip, const QString &name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setFont(QFont(AppFonts::iconFamily(), 18));
    b->setText(QString(QChar(glyph)));
    ButtonLook::apply(b, ButtonLook::icon);
    return b;
}

// Closes the drawer on a click beside it.
class Scrim : public QWidget
{
public:
    Scrim(std::function<void()> onTap, QWidget *parent) : QWidget(parent), _onTap(std::move(onTap)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppPalette::current().color(PaletteRole::scrim));
    }
    // The press is accepted first, so it does not travel on to the page below. The callback may
    // end in closeDrawer(), which only schedules this widget's deletion, so the object outlives
    // its own handler.
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        _onTap();
    }

private:
    std::function<void()> _onTap;
};

// Gives null when no navigation service is registered; callers test for that, and the drawer then
// works without a popup entry.
core::NavigationService *navigation()
{
    return core::locator().isRegistered<core::NavigationService>() ? &core::locator().get<core::NavigationService>()
                                                                    : nullptr;
}

} // namespace

AskAiCompact::AskAiCompact(AskAiViewModel *model, QWidget *parent) : QWidget(parent), _model(model)
{
    setObjectName(QStringLiteral("ask-ai-compact"));
    // Alt+Left closes the open drawer alone, as Esc does, wherever the focus
    // is in it.
    SystemBackKeys::setOwnBack(this, [this] {
        if (!_drawer)
            return false;
        closeDrawer();
        return true;
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *actions = new QWidget;
    auto *actionsRow = new QHBoxLayout(actions);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    auto *chats = iconButton(LucideIcons::history, QStringLiteral("Chats"), QStringLiteral("ask-ai-open-history"), actions);
    connect(chats, &QToolButton::clicked, this, [this] {
        // The drawer opens without waiting for the load; whatever the model gains later reaches it
        // through refresh().
        core::spawn(_model->loadChats(), "AskAiCompact.loadChats");
        openDrawer();
    });
    auto *fresh = iconButton(LucideIcons::squarePen, QStringLiteral("Nuevo chat"), QStringLiteral("ask-ai-new-chat-bar"), actions);
    connect(fresh, &QToolButton::clicked, this, [this] { _model->nuevoChat(); });
    actionsRow->addWidget(chats);
    actionsRow->addWidget(fresh);
    CollapsingTitleBar::Params bar;
    bar.title = model->title();
    bar.onBack = [this] { _model->goBack(); };
    bar.trailing = actions;
    _titleBar = new CollapsingTitleBar(bar, this);
    _titleBar->setObjectName(QStringLiteral("ask-ai-title-bar"));
    column->addWidget(_titleBar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 0);
    body->setSpacing(6);
    _indexing = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, this);
    _indexing->setObjectName(QStringLiteral("ask-ai-indexing"));
    _error = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::danger, this);
    _error->setObjectName(QStringLiteral("ask-ai-load-error"));
    body->addWidget(_indexing);
    body->addWidget(_error);
    column->addLayout(body);
    _messages = new AskAiMessageList(model, false);
    _skeleton = new AppSkeleton({false, _messages}, this);
    // The stretch hands all spare height to the conversation, which keeps the question bar at the
    // bottom.
    column->addWidget(_skeleton, 1);

    _composer = new AskAiComposer(model, false);
    auto *bottom = new StickyBottomBar({{_composer}, 12}, this);
    bottom->setObjectName(QStringLiteral("ask-ai-bottom-bar"));
    column->addWidget(bottom);

    _cover = new AskAiCover(this);
    // refresh() dereferences the widgets made above, the cover included, so it can run only after
    // the last of them exists.
    refresh();
}

void AskAiCompact::refresh()
{
    // Starting from the bar's current parameters keeps the back action and the trailing buttons
    // given in the constructor; only the two texts change.
    CollapsingTitleBar::Params bar = _titleBar->params();
    bar.title = _model->title();
    bar.subtitle = _model->subtitle();
    _titleBar->setParams(bar);
    _indexing->setText(_model->indexingNotice().value_or(QString()));
    _indexing->setVisible(_model->indexingNotice().has_value());
    _error->setText(_model->loadError().value_or(QString()));
    _error->setVisible(_model->loadError().has_value());
    // The placeholder shows only while there is nothing to read: a load with messages already
    // present leaves them visible.
    _skeleton->setLoading(_model->isBusy() && _model->messages().isEmpty());
    _messages->refresh();
    _composer->refresh();
    if (_drawer)
        _drawer->setParams(drawerParams());
    _cover->setOn(_model->busy(AskAiViewModel::quoteKey()));
}

ai::ChatHistoryDrawer::Params AskAiCompact::drawerParams()
{
    ai::ChatHistoryDrawer::Params p;
    p.patientName = _model->patientName().value_or(QString());
    p.loading = _model->busy(AskAiViewModel::chatsKey());
    p.failed = _model->chatsFailed();
    // A query made only of spaces counts as no search.
    p.searching = !_model->historyQuery().trimmed().isEmpty();
    p.activeId = _model->conversacionId();
    p.groups = _model->chatGroups();
    // "Todos los pacientes" chosen on a wider window stays chosen here, so
    // each chat of the list says whose it is.
    p.showPatient = _model->historyAllPatients();
    p.onQuery = [this](const QString &text) { _model->setHistoryQuery(text); };
    p.onNew = [this] { _model->nuevoChat(); };
    p.onOpen = [this](const models::ConversacionResumenDto &chat) {
        core::spawn(_model->abrirChat(chat), "AskAiCompact.abrirChat");
    };
    // Deferred to the event loop, so the drawer is not taken away while its own handler is still
    // running. With the page as context, the call is dropped if the page is destroyed first.
    p.onClose = [this] { QMetaObject::invokeMethod(this, [this] { closeDrawer(); }, Qt::QueuedConnection); };
    return p;
}

void AskAiCompact::openDrawer()
{
    // A second call while open changes nothing, so there is never a second scrim or a popup entry
    // whose number was overwritten.
    if (_drawer)
        return;
    _scrim = new Scrim([this] { closeDrawer(); }, this);
    _scrim->setObjectName(QStringLiteral("ask-ai-history-scrim"));
    _drawer = new ai::ChatHistoryDrawer(drawerParams(), this);
    // Positioned by hand before showing, because no layout manages these two and resizeEvent()
    // places them only when the page itself changes size.
    placeDrawer();
    // Children added to a page that is already visible stay hidden until shown; the raise then
    // keeps the drawer above its scrim.
    _scrim->show();
    _drawer->show();
    _drawer->raise();
    // Announced as a popup, so the back keys close the drawer alone and
    // leave the therapist on the conversation.
    if (core::NavigationService *nav = navigation())
        _drawerPopup = nav->pushPopup(QStringLiteral("drawer:ask-ai-history"), [this] { closeDrawer(); });
}

// The popup entry's callback captures this page, so the entry must be gone before the page is.
AskAiCompact::~AskAiCompact()
{
    forgetDrawerPopup();
}

void AskAiCompact::forgetDrawerPopup()
{
    // The number is cleared before the service is called, so a nested or repeated call finds -1
    // and pops nothing twice.
    const int popup = std::exchange(_drawerPopup, -1);
    if (popup < 0)
        return;
    if (core::NavigationService *nav = navigation())
        nav->popPopup(popup);
}

// Does nothing when already closed. Deletion is deferred because the call can come from a press on
// the scrim or from a handler inside the drawer.
void AskAiCompact::closeDrawer()
{
    forgetDrawerPopup();
    if (_drawer)
        _drawer->deleteLater();
    if (_scrim)
        _scrim->deleteLater();
    // Cleared at once although the widgets live on until the event loop runs: openDrawer() may
    // build a new pair straight away, and refresh() stops feeding the old one.
    _drawer = nullptr;
    _scrim = nullptr;
}

// The scrim covers the whole page and the drawer the left edge at full height, never wider than
// the page: 340 on a page of 800, but 320 on a page of 320.
void AskAiCompact::placeDrawer()
{
    if (_scrim)
        _scrim->setGeometry(rect());
    if (_drawer)
        _drawer->setGeometry(0, 0, std::min(drawerWidth, width()), height());
}

void AskAiCompact::keyPressEvent(QKeyEvent *event)
{
    // The back keys close the open drawer; they leave the page only once it
    // is closed.
    if (_drawer && SystemBackKeys::isBackKey(*event)) {
        event->accept();
        closeDrawer();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A spontaneous hide comes from the window system, as when the window is minimised, and leaves the
// drawer open for the return. Other hides close it.
void AskAiCompact::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Widened to the desktop layout, or another page on top: the drawer
    // goes, so no back key is spent on a drawer nobody sees.
    if (!event->spontaneous())
        closeDrawer();
}

void AskAiCompact::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeDrawer();
}
