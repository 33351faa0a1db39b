#include "ui/widgets/session/privacy_lock_host.h"

#include "routing/routes.h"
#include "core/app_lifecycle.h"
#include "core/dialog_service.h"
#include "core/overlay_host.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/session/privacy_lock_service.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/window_size_context.h"
#include "ui/widgets/session/desktop_privacy_cover.h"
#include "ui/widgets/session/privacy_cover.h"
#include "ui/widgets/session/privacy_proof_form.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace {

core::AppLifecycle *lifecycleFromLocator()
{
    return core::locator().isRegistered<core::AppLifecycle>() ? &core::locator().get<core::AppLifecycle>() : nullptr;
}

core::NavigationService *navigationFromLocator()
{
    return core::locator().isRegistered<core::NavigationService>() ? &core::locator().get<core::NavigationService>()
                                                                   : nullptr;
}

core::Task<> provePassword(PrivacyLockService *service, QString password)
{
    co_await service->unlockWithPassword(std::move(password));
}

core::Task<> proveWithProvider(PrivacyLockService *service)
{
    co_await service->unlockWithProvider();
}

} // namespace

PrivacyLockHost::PrivacyLockHost(QWidget *child, QWidget *parent)
    : PrivacyLockHost(child, core::locator().get<PrivacyLockService>(), lifecycleFromLocator(), navigationFromLocator(),
                      parent)
{
}

PrivacyLockHost::PrivacyLockHost(QWidget *child, PrivacyLockService &service, core::AppLifecycle *lifecycle,
                                 core::NavigationService *navigation, QWidget *parent)
    : QWidget(parent), _service(service), _lifecycle(lifecycle), _navigation(navigation), _child(child)
{
    setObjectName(QStringLiteral("privacy-lock-host"));
    if (_child) {
        _child->setParent(this);
        _child->show();
    }

    // The sign-out question of the cover is shown in a layer of its own above
    // it; nothing of the page beneath comes into sight.
    _coverQuestions = new core::OverlayHost(this);
    _coverQuestions->setObjectName(QStringLiteral("privacy-question-layer"));
    _coverQuestions->setScrimColorSource([] { return AppPalette::current().scrim; });
    _coverDialogs = std::make_unique<core::DialogService>();
    _coverDialogs->attach(_coverQuestions);

    _listenerId = _service.addListener([this] { _onLockChanged(); });
    qApp->installEventFilter(this);
    if (_lifecycle) {
        connect(_lifecycle, &core::AppLifecycle::stateChanged, this, [this](core::AppLifecycleState state) {
            // Detached is not passed on: the lock has nothing to do then.
            if (state != core::AppLifecycleState::Detached)
                _service.onLifecycle(state);
        });
    }
    _onLockChanged();
}

PrivacyLockHost::~PrivacyLockHost()
{
    // A question still open ends unanswered while its service is there.
    delete _coverQuestions;
    _coverQuestions = nullptr;
    qApp->removeEventFilter(this);
    _service.removeListener(_listenerId);
}

QWidget *PrivacyLockHost::cover() const
{
    if (_desktopCover && _desktopCover->isVisibleTo(this))
        return _desktopCover;
    if (_compactCover && _compactCover->isVisibleTo(this))
        return _compactCover;
    return nullptr;
}

bool PrivacyLockHost::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Every key of the application counts; the event goes on to the
        // focused element.
        if (watched->isWidgetType())
            _service.noteActivity();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || (widget != this && !isAncestorOf(widget)))
            break;
        if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
            break;
        _service.noteActivity();
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PrivacyLockHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
    placeCover();
}

void PrivacyLockHost::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    // Overlays raise themselves when they open; the cover stays above them.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
        keepCoverOnTop();
}

void PrivacyLockHost::keepCoverOnTop()
{
    QWidget *shown = cover();
    if (!shown)
        return;
    const QPointer<QWidget> questions(_coverQuestions);
    QTimer::singleShot(0, shown, [shown, questions] {
        shown->raise();
        if (questions)
            questions->raise();
    });
}

void PrivacyLockHost::_onLockChanged()
{
    placeCover();
    _schedulePrompt();
}

void PrivacyLockHost::placeCover()
{
    const bool locked = _service.isLocked();
    if (locked && !_shownLocked) {
        // Remember where the therapist was typing, and take the page out of
        // sight: nothing beneath the cover takes keys or is read aloud.
        _focusBeforeLock = QApplication::focusWidget();
        if (_focusBeforeLock && !isAncestorOf(_focusBeforeLock))
            _focusBeforeLock = nullptr;
    }
    // The covers live from one lock to the next: a password typed for one
    // lock must never be there for the next.
    if (locked != _shownLocked)
        clearProofs();

    PrivacyCoverActions actions;
    actions.unlock = [this] { core::spawn(_service.unlock(), "PrivacyLockHost.unlock"); };
    actions.unlockWithPassword = [this](const QString &password) {
        core::spawn(provePassword(&_service, password), "PrivacyLockHost.unlockWithPassword");
    };
    actions.unlockWithProvider = [this] {
        core::spawn(proveWithProvider(&_service), "PrivacyLockHost.unlockWithProvider");
    };
    actions.signOut = [this] { _signOut(); };

    const bool desktop = WindowSizeContext::isExpandedOrLarger(double(width()));
    if (locked) {
        if (desktop && !_desktopCover)
            _desktopCover = new DesktopPrivacyCover(_service, actions, this);
        if (!desktop && !_compactCover)
            _compactCover = new PrivacyCover(_service, actions, this);
    }
    if (_desktopCover) {
        _desktopCover->setVisible(locked && desktop);
        _desktopCover->setGeometry(rect());
        _desktopCover->refresh(_signingOut);
    }
    if (_compactCover) {
        _compactCover->setVisible(locked && !desktop);
        _compactCover->setGeometry(rect());
        _compactCover->refresh(_signingOut);
    }
    if (locked != _shownLocked)
        _passwordOffered = false;
    if (QWidget *shown = cover()) {
        shown->raise();
        _coverQuestions->raise();
        // What is typed once the cover asks for the password goes to its
        // field (the form may show only after the computer's lock turned out
        // to be missing); otherwise the cover takes the keys.
        auto *proof = shown->findChild<PrivacyProofForm *>();
        if (proof && proof->isVisibleTo(shown) && proof->asksForPassword() && !_passwordOffered) {
            _passwordOffered = true;
            proof->focusPassword();
        }
        if (!shown->isAncestorOf(shown->window()->focusWidget()))
            shown->setFocus(Qt::OtherFocusReason);
    }

    if (_child)
        _child->setVisible(!locked);
    if (!locked && _shownLocked) {
        if (_focusBeforeLock && _focusBeforeLock->isVisible())
            _focusBeforeLock->setFocus(Qt::OtherFocusReason);
        _focusBeforeLock = nullptr;
    }
    _shownLocked = locked;
}

void PrivacyLockHost::_schedulePrompt()
{
    if (!_service.isLocked() || !_service.deviceLockAvailable() || _service.isUnlocking())
        return;
    if (_promptedGeneration == _service.lockGeneration())
        return;
    _promptedGeneration = _service.lockGeneration();
    // After the cover has been drawn once.
    QTimer::singleShot(0, this, [this] { core::spawn(_service.unlock(), "PrivacyLockHost.unlock"); });
}

void PrivacyLockHost::clearProofs()
{
    if (_desktopCover)
        _desktopCover->clearProof();
    if (_compactCover)
        _compactCover->clearProof();
}

void PrivacyLockHost::_signOut()
{
    if (_signingOut)
        return;
    _signingOut = true;
    clearProofs();
    placeCover();
    core::spawn(runSignOut(), "PrivacyLockHost.signOut");
}

core::Task<> PrivacyLockHost::runSignOut()
{
    const core::AliveToken::Guard alive = _alive.guard();
    PrivacyLockService *service = &_service;
    core::DialogService *dialogs = _coverDialogs.get();
    core::NavigationService *navigation = _navigation;
    try {
        const bool confirmed = co_await service->confirmSignOut(*dialogs);
        if (confirmed) {
            // The pages go while the cover still hides them, once the
            // therapist has answered the question.
            if (alive && navigation)
                // Under the cover nothing can be asked; the sign-out was.
                navigation->clearStackAndShow(QString::fromLatin1(Routes::loginView), {}, core::Leaving::decided);
            co_await service->signOut();
        }
    } catch (...) {
        if (alive) {
            _signingOut = false;
            placeCover();
        }
        throw;
    }
    if (!alive)
        co_return;
    _signingOut = false;
    placeCover();
}
