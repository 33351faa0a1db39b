#include "ui/widgets/shell/system_back_keys.h"

#include "core/navigation_service.h"
#include "services/shell/current_route_service.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

namespace {

const QString kOwnBack = QStringLiteral("system-back-own");

// A control's own back, held by a child of the control so it goes with it.
class OwnBack final : public QObject
{
public:
    OwnBack(QWidget *owner, std::function<bool()> handler) : QObject(owner), handler(std::move(handler))
    {
        setObjectName(kOwnBack);
    }
    const std::function<bool()> handler;
};

// The own back of the nearest control around the focus that takes the key.
bool ownBackTakes(QWidget *focused)
{
    for (QWidget *widget = focused; widget; widget = widget->parentWidget()) {
        for (QObject *child : widget->findChildren<QObject *>(kOwnBack, Qt::FindDirectChildrenOnly)) {
            auto *own = dynamic_cast<OwnBack *>(child);
            if (own && own->handler && own->handler())
                return true;
        }
    }
    return false;
}

} // namespace

SystemBackKeys::SystemBackKeys(core::NavigationService &navigation, QWidget *pages, CurrentRouteService *routes,
                               QObject *parent)
    : QObject(parent), _navigation(navigation), _pages(pages), _routes(routes)
{
}

void SystemBackKeys::watch(QWidget *widget)
{
    if (!widget || _watched.contains(widget))
        return;
    _watched.append(widget);
    widget->installEventFilter(this);
    if (_shortcut)
        return;
    _shortcut = new QShortcut(widget);
    _shortcut->setKeys({QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)});
    _shortcut->setContext(Qt::WindowShortcut);
    // A held key goes back once. The shortcut still takes the repeats, so
    // they never reach the question it opened, where Left would move the
    // focus from the safe answer to the one that ends something.
    _shortcut->setAutoRepeat(false);
    // With a popup open it goes nowhere: the key is spent all the same, for
    // the same reason.
    connect(_shortcut, &QShortcut::activated, this, [this] {
        if (ownBackTakes(QApplication::focusWidget()))
            return;
        if (mayGoBack())
            core::spawn(goBack(), "SystemBackKeys.goBack");
    });
}

void SystemBackKeys::setOwnBack(QWidget *owner, std::function<bool()> handler)
{
    if (owner)
        new OwnBack(owner, std::move(handler));
}

bool SystemBackKeys::isBackKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
        || (event.key() == Qt::Key_Left && modifiers == Qt::AltModifier) || event.key() == Qt::Key_Back;
}

bool SystemBackKeys::eventFilter(QObject *watched, QEvent *event)
{
    bool back = false;
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        back = isBackKey(*key) && !key->isAutoRepeat();
    }
    if (!back || !mayGoBack())
        return QObject::eventFilter(watched, event);
    event->accept();
    core::spawn(goBack(), "SystemBackKeys.goBack");
    return true;
}

bool SystemBackKeys::mayGoBack() const
{
    return !_asking && _pages && _pages->isVisible() && _navigation.popupCount() == 0 && _navigation.canGoBack();
}

core::Task<> SystemBackKeys::goBack()
{
    const core::AliveToken::Guard alive = _alive.guard();
    const QString from = _navigation.currentRoute();
    if (CurrentRouteService *routes = _routes.data()) {
        _asking = true;
        bool allowed = false;
        try {
            allowed = co_await routes->confirmBack();
        } catch (...) {
            if (alive)
                _asking = false;
            throw;
        }
        if (!alive)
            co_return;
        _asking = false;
        // The therapist stayed, or went somewhere else meanwhile.
        if (!allowed || _navigation.currentRoute() != from)
            co_return;
    }
    if (_navigation.popupCount() == 0 && _navigation.canGoBack())
        _navigation.back();
}

#include "moc_system_back_keys.cpp"
