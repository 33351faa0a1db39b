/*
 * Keeps the state behind the invitation page: the slug or name the link is made from, and the
 * short-lived "copied" flag. load() fetches the profile under a busy key and notifies the layouts,
 * which then read the address and its label. Copying, sharing and opening all do nothing until
 * hasLink() is true. The clipboard and browser calls go through replaceable functions, with the
 * defaults set in the constructor.
 */
#include "ui/views/account/invitar_colegas/invitar_colegas_view_model.h"

#include "core/app_time.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "platform/clipboard.h"
#include "platform/url_launcher.h"
#include "services/account/colleague_invite_service.h"
#include "services/agenda/booking_api_service.h"
#include "services/session/auth_service.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>


// The scheduler is kept by reference, so one passed in must outlive this object; null selects the
// application's scheduler.
InvitarColegasViewModel::InvitarColegasViewModel(core::Scheduler *scheduler, QObject *parent)
    : core::BaseViewModel(parent), _scheduler(scheduler ? *scheduler : core::appScheduler())
{
    _clipboardWriter = [](const QString &text) { core::locator().get<Clipboard>().setText(text); };
    _linkOpener = [](const QString &text) {
        // Strict parsing refuses malformed text, and an address without a scheme is refused too.
        // Both count as "not opened", which makes openInvitePage() show its message.
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty())
            return false;
        return core::locator().get<platform::UrlLauncher>().openExternal(url);
    };
}

InvitarColegasViewModel::~InvitarColegasViewModel()
{
    _copiedTimer.cancel();
}

core::Task<> InvitarColegasViewModel::load()
{
    const QString key = loadKey();
    co_await runBusy(key, _fetch());
}

core::Task<> InvitarColegasViewModel::_fetch()
{
    // The page can close during either request. The guard is taken before the first wait and
    // tested after each one, before any member is touched.
    const core::AliveToken::Guard alive = aliveGuard();
    QString slug;
    // A failure is the page's: the slug and the name stay as last read.
    const core::Json staff = co_await core::locator().get<BookingApiService>().staffMe();
    if (!alive)
        co_return;
    // A missing, null or non-text slug is treated like an empty one, and so is a slug of spaces
    // only, because of the trim.
    if (staff.is_object() && staff.contains("slug") && staff["slug"].is_string())
        slug = QString::fromStdString(staff["slug"].get<std::string>()).trimmed();
    // Without a slug from the server the link takes the slug of her name.
    QString name;
    if (slug.isEmpty()) {
        const models::UserProfileDto profile = co_await core::locator().get<AuthService>().myProfile();
        if (!alive)
            co_return;
        name = ColleagueInviteService::displayName(profile.name(), profile.surname());
    }
    // Both fields are written together after the last request, so an exception on the way leaves
    // the earlier pair intact. When the server gave a slug, the name is cleared.
    _slug = slug;
    _displayName = name;
    notifyListeners();
}

QString InvitarColegasViewModel::inviteUrl() const
{
    return ColleagueInviteService::urlFor(_slug, _displayName);
}

QString InvitarColegasViewModel::inviteLinkLabel() const
{
    QString label = inviteUrl();
    label.remove(QRegularExpression(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption));
    return label;
}

void InvitarColegasViewModel::copyLink()
{
    if (!hasLink())
        return;
    if (_clipboardWriter)
        _clipboardWriter(inviteUrl());
    tellOnPage(QStringLiteral("Link de invitación copiado"));
    _copied = true;
    notifyListeners();
    // Each copy restarts the period: after copies at 0 and 1500 ms the first timer is cancelled
    // and the flag falls at 3500 ms, not at 2000.
    _copiedTimer.cancel();
    QPointer<InvitarColegasViewModel> self(this);
    _copiedTimer = _scheduler.once(kCopiedMs, [self] {
        if (!self || self->isDisposed())
            return;
        self->_copied = false;
        self->notifyListeners();
    });
}

core::Task<> InvitarColegasViewModel::share()
{
    const QString key = shareKey();
    if (busy(key) || !hasLink())
        co_return;
    // Copies held for the whole wait, so a reload that changes the fields meanwhile does not alter
    // what is being shared.
    const std::optional<QString> slug = _slug;
    const std::optional<QString> name = _displayName;
    core::Task<> work = core::locator().get<ColleagueInviteService>().compartir(slug, name);
    co_await runBusy(key, std::move(work));
}

void InvitarColegasViewModel::openInvitePage()
{
    if (!hasLink())
        return;
    bool opened = false;
    // An exception from the opener is treated like a refusal, so the user gets the same message
    // either way and nothing escapes into the button's handler.
    try {
        opened = _linkOpener && _linkOpener(inviteUrl());
    } catch (...) {
        opened = false;
    }
    if (!opened)
        tellOnPage(QStringLiteral("No se pudo abrir el navegador"));
}

void InvitarColegasViewModel::goBack()
{
    core::locator().get<core::NavigationService>().backFrom(this);
}

bool InvitarColegasViewModel::canGoBack() const
{
    return core::locator().get<core::NavigationService>().canGoBack();
}

void InvitarColegasViewModel::dispose()
{
    _copiedTimer.cancel();
    core::BaseViewModel::dispose();
}
