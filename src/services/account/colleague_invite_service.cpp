#include "services/account/colleague_invite_service.h"

#include "config/app_config.h"
#include "core/json.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "services/agenda/booking_api_service.h"

#include <utility>

namespace {

// The "slug" of the staff profile, trimmed; empty when it is absent or not a text.
QString slugOf(const core::Json &staff)
{
    if (!staff.is_object())
        return {};
    const auto it = staff.find("slug");
    if (it == staff.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

} // namespace

ColleagueInviteService::ColleagueInviteService(ShareAction share, CopyAction copy)
    : _share(std::move(share)), _copy(std::move(copy))
{
}

QString ColleagueInviteService::mensaje(const QString &link)
{
    return QStringLiteral("Te invito a unirte a Halvora. Completá tu registro acá: ") + link;
}

QString ColleagueInviteService::urlFor(const QString &slug)
{
    const QString trimmed = slug.trimmed();
    if (!trimmed.isEmpty())
        return AppConfig::therapistInviteUrl(trimmed);
    return AppConfig::intakeBaseUrlNormalized();
}

core::Task<QString> ColleagueInviteService::_resolverUrl()
{
    QString slug;
    try {
        const core::Json staff = co_await core::locator().get<BookingApiService>().staffMe();
        slug = slugOf(staff);
    } catch (...) {
        slug.clear();
    }
    const QString url = urlFor(slug);
    co_return url;
}

core::Task<> ColleagueInviteService::compartir(std::optional<QString> slug)
{
    QString link;
    if (slug)
        link = urlFor(*slug);
    else
        link = co_await _resolverUrl();
    const QString text = mensaje(link);
    const bool shared = co_await _compartirConSistema(text);
    if (shared)
        co_return;
    _copiarAlPortapapeles(link);
    if (core::locator().isRegistered<core::SnackbarService>())
        core::locator().get<core::SnackbarService>().showSnackbar(QStringLiteral("Link de invitación copiado"));
}

core::Task<bool> ColleagueInviteService::_compartirConSistema(QString text)
{
    if (!_share)
        co_return false;
    bool shared = false;
    try {
        shared = co_await _share(text);
    } catch (...) {
        shared = false;
    }
    co_return shared;
}

void ColleagueInviteService::_copiarAlPortapapeles(const QString &text)
{
    if (_copy)
        _copy(text);
}
