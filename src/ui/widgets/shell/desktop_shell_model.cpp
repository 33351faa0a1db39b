/*
 * Keeps the sidebar's data in step with the route stack and turns its actions into navigation,
 * dialogs and service calls. Each route change passes through onRouteChanged, which works out
 * whether the shell is active, starts the loads that are due and notifies the listeners. Those
 * loads run as spawned coroutines, so the ones that write fields after a wait take an aliveGuard
 * first and check it before touching the model again. The constructor connects nothing: init has
 * to run before routes, badges or keys have any effect, and dispose takes those connections down.
 */
#include "ui/widgets/shell/desktop_shell_model.h"

#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "text/initials.h"
#include "ui/common/creditos_format.h"
#include "ui/widgets/shell/shell_route_source.h"
#include "ui/widgets/shell/shell_services.h"

#include <QCoreApplication>
#include <QKeyEvent>


// Sees every key of the application before any widget does, so Ctrl+K opens
// the search palette even while a text field has the focus (a focused line
// edit would otherwise claim the key for itself).
class DesktopShellModel::KeyFilter final : public QObject
{
public:
    explicit KeyFilter(DesktopShellModel *model) : _model(model) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Claiming the override keeps shortcuts away from the key, which
            // then arrives as the key press handled below.
            if (!key->isAutoRepeat() && _model->wouldTakeKey(key->key(), key->modifiers())) {
                key->accept();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // An auto-repeated press is passed as keyDown false, so holding Ctrl+K opens the
            // palette once and the repeats go on to the widgets.
            if (_model->onKey(key->key(), key->modifiers(), !key->isAutoRepeat()))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Not owned. The model owns this filter and destroys it in dispose, so the pointer stays valid
    // for the filter's whole life.
    DesktopShellModel *_model;
};

DesktopShellModel::DesktopShellModel(Dependencies dependencies, QObject *parent)
    : core::BaseViewModel(parent),
      _routes(dependencies.routes),
      _navigation(dependencies.navigation),
      _dialogs(dependencies.dialogs),
      _services(dependencies.services),
      _clock(dependencies.clock)
{
}

DesktopShellModel::~DesktopShellModel()
{
    // In a destructor the call resolves to this class's dispose, so the filter and connections go
    // while the fields still exist.
    if (!isDisposed())
        dispose();
}

void DesktopShellModel::init()
{
    // A second run would connect every signal twice, and each change would then be handled twice.
    if (_initialized || isDisposed())
        return;
    _initialized = true;
    if (_services) {
        connect(_services, &ShellServices::agendaChanged, this, &DesktopShellModel::onBadgesChanged);
        connect(_services, &ShellServices::chatChanged, this, &DesktopShellModel::onBadgesChanged);
        connect(_services, &ShellServices::creditsLoaded, this, &DesktopShellModel::showCredits);
    }
    if (_routes)
        connect(_routes, &ShellRouteSource::changed, this, &DesktopShellModel::onRouteChanged);
    _keyFilter = std::make_unique<KeyFilter>(this);
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(_keyFilter.get());
    // The signal only reports later changes, so the route already on screen is read here; if it is
    // a shell route, this starts the first loads.
    onRouteChanged();
}

void DesktopShellModel::dispose()
{
    if (isDisposed())
        return;
    if (_keyFilter) {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(_keyFilter.get());
        _keyFilter.reset();
    }
    if (_routes)
        disconnect(_routes, nullptr, this, nullptr);
    if (_services)
        disconnect(_services, nullptr, this, nullptr);
    core::BaseViewModel::dispose();
}

DesktopSection DesktopShellModel::currentSection() const
{
    return DesktopSection::forStack(routeStack());
}

QStringList DesktopShellModel::routeStack() const
{
    return _routes ? _routes->stack() : QStringList();
}

int DesktopShellModel::pendingRequestsCount() const
{
    return _services ? _services->pendingRequestsCount() : 0;
}

int DesktopShellModel::unreadChatCount() const
{
    return _services ? _services->unreadChatCount() : 0;
}

bool DesktopShellModel::hasPopupOnTop() const
{
    return _routes && _routes->popupCount() > 0;
}

QString DesktopShellModel::creditsLabel() const
{
    // Only a missing balance gives the dash; a balance of 0 is formatted like any other.
    if (!_creditBalance)
        return QStringLiteral("—");
    return CreditosFormat::creditos(*_creditBalance) + QStringLiteral(" disponibles");
}

QString DesktopShellModel::initialsOf(const QString &name)
{
    QStringList words;
    // Titles are matched as whole words, case and dot included: "Lic. Ana Ruiz" passes on "Ana
    // Ruiz", while "Lic" or "dr." would count as a name.
    for (const QString &word : ui::blankSeparatedWords(name.trimmed())) {
        if (word == QLatin1String("Lic.") || word == QLatin1String("Dr."))
            continue;
        words.append(word);
    }
    const QString initials = ui::initialsOf(words.join(QLatin1Char(' ')));
    return initials.isEmpty() ? QStringLiteral("—") : initials;
}

core::Task<> DesktopShellModel::select(DesktopSection section)
{
    if (!_routes || !_navigation)
        co_return;
    // The stack size matters too: with a detail page above the section's root the section is
    // already current, yet choosing it still goes back to the root.
    if (section == currentSection() && _routes->stack().size() == 1)
        co_return;
    const auto guard = aliveGuard();
    const bool mayLeave = co_await _routes->confirmLeave();
    // The guard is tested first because _navigation is a member of the model, which may have gone
    // during the wait; the navigation service may have gone as well.
    if (!guard || !mayLeave || !_navigation)
        co_return;
    _navigation->clearStackAndShow(section.rootRoute());
}

core::Task<> DesktopShellModel::openSearch()
{
    if (_searchOpen || !_dialogs)
        co_return;
    // Set before the wait, so a second call made while the palette is open returns at once.
    _searchOpen = true;
    const auto guard = aliveGuard();
    std::exception_ptr failure;
    try {
        core::DialogRequest request;
        request.barrierDismissible = true;
        const std::optional<core::DialogResponse> response =
            co_await _dialogs->showCustomDialog(kSearchPaletteDialogType, std::move(request));
        // A palette closed without a choice opens nothing: the response is then absent, not a
        // string, or an empty one.
        if (guard && response && response->data.metaType().id() == QMetaType::QString) {
            const QString pacienteId = response->data.toString();
            // The record is opened, not waited for: the palette is free again
            // as soon as the page is on its way.
            if (!pacienteId.isEmpty())
                core::spawn(openPatient(pacienteId), "DesktopShellModel.openSearch");
        }
    } catch (...) {
        // Held back so that the flag below is cleared on failure too; otherwise the search could
        // never be opened again.
        failure = std::current_exception();
    }
    if (guard)
        _searchOpen = false;
    if (failure)
        std::rethrow_exception(failure);
}

// The id is taken by value because the coroutine is spawned and can outlive the caller's local
// string.
core::Task<> DesktopShellModel::openPatient(QString pacienteId)
{
    // Over a page waiting for its change's answer, the services open the
    // chosen record once the answer has landed there.
    if (_services)
        co_await _services->navigateToPatientDetailView(std::move(pacienteId));
}

void DesktopShellModel::startSession()
{
    if (_services)
        core::spawn(_services->startManualSession(), "DesktopShellModel.startSession");
}

bool DesktopShellModel::wouldTakeKey(int key, Qt::KeyboardModifiers modifiers) const
{
    // Only Control is tested for, so Ctrl+Shift+K is taken as well.
    return key == Qt::Key_K && modifiers.testFlag(Qt::ControlModifier) && _shellActive && !hasPopupOnTop()
           && !isDisposed();
}

bool DesktopShellModel::onKey(int key, Qt::KeyboardModifiers modifiers, bool keyDown)
{
    if (!keyDown || !wouldTakeKey(key, modifiers))
        return false;
    core::spawn(openSearch(), "DesktopShellModel.openSearch");
    return true;
}

void DesktopShellModel::onRouteChanged()
{
    if (isDisposed())
        return;
    const bool active =
        _routes && DesktopSection::isShellRoute(_routes->current()) && !(_services && _services->isPatientSession());
    // True only on the step from inactive to active: moving between two shell routes does not
    // reload the account or the pending requests, but leaving the shell and coming back does.
    const bool becameActive = active && !_shellActive;
    _shellActive = active;
    if (becameActive) {
        core::spawn(loadAccount(), "DesktopShellModel._loadAccount");
        core::spawn(refreshPendingRequests(), "DesktopShellModel._refreshPendingRequests");
    }
    if (active)
        maybeRefreshCredits(becameActive);
    // Sent even when the shell stays active, since the current section is derived from the stack
    // and may have changed.
    notifyListeners();
}

void DesktopShellModel::onBadgesChanged()
{
    // The counts are read from the services on demand, so there is nothing to store here.
    notifyListeners();
}

qint64 DesktopShellModel::nowMicros() const
{
    // Monotonic, so a change of the computer's clock cannot stall the card.
    return _clock ? _clock->monotonicMs() * 1000 : 0;
}

void DesktopShellModel::maybeRefreshCredits(bool forced)
{
    if (!_services)
        return;
    const qint64 now = nowMicros();
    // After a request at 10,000,000 µs, a route change at 69,999,000 is skipped (59,999,000
    // elapsed) and one at 70,000,000 asks again. Entering the shell is forced and ignores the age.
    if (!forced && _creditsFetchedAt && now - *_creditsFetchedAt < kCreditsRefreshMicros)
        return;
    // Stamped before the answer arrives, so route changes during the request do not start another.
    _creditsFetchedAt = now;
    core::spawn(refreshCredits(), "DesktopShellModel._maybeRefreshCredits");
}

core::Task<> DesktopShellModel::refreshCredits()
{
    const auto guard = aliveGuard();
    std::optional<ShellCredits> credits;
    try {
        credits = co_await _services->getMios();
    } catch (...) {
        // The card keeps what it showed; the next route change asks again.
    }
    if (!guard)
        co_return;
    if (credits) {
        showCredits(*credits);
        co_return;
    }
    // With no stamp, maybeRefreshCredits skips the age check, so a failure does not cost a
    // minute's wait.
    _creditsFetchedAt.reset();
    notifyListeners();
}

// Reached from refreshCredits and from the creditsLoaded signal. It leaves the request time alone,
// so a balance that arrives by signal does not delay the next request.
void DesktopShellModel::showCredits(const ShellCredits &credits)
{
    if (isDisposed())
        return;
    _creditBalance = credits.saldo;
    _consumedPercent = CreditosFormat::porcentajeConsumido(credits.consumidos, credits.totalCargado);
    notifyListeners();
}

core::Task<> DesktopShellModel::loadAccount()
{
    if (!_services)
        co_return;
    const auto guard = aliveGuard();
    // Read before the wait, so the photo is updated even when the profile request fails.
    _photoUrl = _services->photoUrl();
    std::optional<ShellProfile> profile;
    try {
        profile = co_await _services->myProfile();
    } catch (...) {
        // The row keeps the name it had ("Tu cuenta" before any).
    }
    if (!guard)
        co_return;
    if (profile) {
        QStringList parts;
        // Blank parts are dropped before joining: " Ana " with an empty surname gives "Ana",
        // without a trailing space. The user name stands in only when both parts are blank.
        for (const std::optional<QString> &part : {profile->name, profile->surname}) {
            const QString trimmed = part.value_or(QString()).trimmed();
            if (!trimmed.isEmpty())
                parts.append(trimmed);
        }
        QString name = parts.join(QLatin1Char(' '));
        if (name.isEmpty())
            name = profile->userName.value_or(QString());
        _accountName = name;
    }
    notifyListeners();
}

core::Task<> DesktopShellModel::refreshPendingRequests()
{
    if (!_services)
        co_return;
    try {
        // No result is kept and no field is touched after the wait, so no guard is needed;
        // pendingRequestsCount reads the number from the services.
        co_await _services->refreshPendingRequests();
    } catch (...) {
        // The agenda logs its own failures; the badge keeps its count.
    }
}

#include "moc_desktop_shell_model.cpp"
