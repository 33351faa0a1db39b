/*
 * Builds a therapist's invitation link and passes it on, by the share action if that succeeds and
 * by the copy action otherwise. compartir drives it: a slug or name from the caller goes straight
 * to urlFor, while without either _resolverUrl asks the booking service and then, if needed, the
 * signed-in profile. The static functions are pure text steps that can be called alone. The two
 * actions given to the constructor are the only members, and the coroutines reach them through
 * this, so the object has to outlive any task it started.
 */
#include "services/account/colleague_invite_service.h"

#include "config/app_config.h"
#include "core/json.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "services/agenda/booking_api_service.h"
#include "services/session/auth_service.h"

#include <QRegularExpression>

#include <utility>

namespace {

// The "slug" of the staff profile, trimmed; empty when it is absent or not a text.
QString slugOf(const core::Json &staff)
{
    // Each unusable shape of the answer gives an empty string, which _resolverUrl reads as
    // "answered, but has no slug" and not as a failure.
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

QString ColleagueInviteService::slugFrom(const QString &text)
{
    // Lower-casing comes first because the table below lists only small letters: "Á" becomes "á"
    // here and then "a".
    QString folded = text.toLower();
    static const struct {
        QChar from;
        QChar to;
    } folds[] = {{QChar(0xE1), u'a'}, {QChar(0xE9), u'e'}, {QChar(0xED), u'i'}, {QChar(0xF3), u'o'},
                 {QChar(0xFA), u'u'}, {QChar(0xFC), u'u'}, {QChar(0xF1), u'n'}};
    for (const auto &fold : folds)
        folded.replace(fold.from, fold.to);
    // The + turns a whole run into one hyphen, so "Ana M. Paz" gives "ana-m-paz". A letter missing
    // from the table counts as a separator too: "François" gives "fran-ois". Being static, the
    // pattern is built once.
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    folded.replace(others, QStringLiteral("-"));
    // Text that starts or ends with other characters has a hyphen there by now: "(Ana)" is "-ana-"
    // and ends as "ana". Text made only of such characters is a lone "-" and ends empty.
    while (folded.startsWith(QLatin1Char('-')))
        folded.remove(0, 1);
    while (folded.endsWith(QLatin1Char('-')))
        folded.chop(1);
    return folded;
}

QString ColleagueInviteService::displayName(const std::optional<QString> &name, const std::optional<QString> &surname)
{
    QStringList parts;
    for (const std::optional<QString> &part : {name, surname})
        if (part && !part->trimmed().isEmpty())
            parts.append(part->trimmed());
    return parts.join(QLatin1Char(' '));
}

QString ColleagueInviteService::urlFor(const QString &slug, const QString &name)
{
    QString chosen = slug.trimmed();
    // A given slug is used as it stands apart from trimming; only a name goes through slugFrom.
    if (chosen.isEmpty())
        chosen = slugFrom(name);
    if (!chosen.isEmpty())
        return AppConfig::therapistInviteUrl(chosen);
    return AppConfig::intakeBaseUrlNormalized();
}

QString ColleagueInviteService::linkUnknownText()
{
    return QStringLiteral("No se pudo armar tu link de invitación. Intentá de nuevo.");
}

core::Task<std::optional<QString>> ColleagueInviteService::_resolverUrl()
{
    // Three outcomes are kept apart: no value means the request failed, an empty string means the
    // server has no slug, and other text is the slug. Only the second goes on to the name.
    std::optional<QString> slug;
    try {
        const core::Json staff = co_await core::locator().get<BookingApiService>().staffMe();
        slug = slugOf(staff);
    } catch (...) {
        // The failure is recorded and handled after the block, since C++ allows no co_await inside
        // a catch handler.
        slug.reset();
    }
    std::optional<QString> url;
    if (!slug)
        co_return url;
    if (!slug->isEmpty()) {
        url = urlFor(*slug);
        co_return url;
    }
    // No slug from the server: the slug of the therapist's name.
    try {
        const models::UserProfileDto profile = co_await core::locator().get<AuthService>().myProfile();
        url = urlFor(QString(), displayName(profile.name(), profile.surname()));
    } catch (...) {
        url.reset();
    }
    co_return url;
}

// The arguments are taken by value so that the coroutine holds its own copies; references could
// dangle once it suspends.
core::Task<> ColleagueInviteService::compartir(std::optional<QString> slug, std::optional<QString> name)
{
    std::optional<QString> resolved;
    // Blank text counts as not given, so a slug of spaces with the name "José Núñez" uses the
    // name, and two blanks lead to the lookup. When something is given, no request is made.
    const bool given = (slug && !slug->trimmed().isEmpty()) || (name && !name->trimmed().isEmpty());
    if (given)
        resolved = urlFor(slug.value_or(QString()), name.value_or(QString()));
    else
        resolved = co_await _resolverUrl();
    if (!resolved) {
        // The message is optional: with no snackbar service registered, the call ends silently and
        // nothing is shared or copied.
        if (core::locator().isRegistered<core::SnackbarService>())
            core::locator().get<core::SnackbarService>().showSnackbar(linkUnknownText());
        co_return;
    }
    const QString link = *resolved;
    const QString text = mensaje(link);
    // The share action receives the whole message, whereas the clipboard below receives just the
    // link.
    const bool shared = co_await _compartirConSistema(text);
    if (shared)
        co_return;
    _copiarAlPortapapeles(link);
    if (core::locator().isRegistered<core::SnackbarService>())
        core::locator().get<core::SnackbarService>().showSnackbar(QStringLiteral("Link de invitación copiado"));
}

core::Task<bool> ColleagueInviteService::_compartirConSistema(QString text)
{
    // An empty std::function throws when called, so a missing action is answered with false, which
    // sends compartir to the copy.
    if (!_share)
        co_return false;
    bool shared = false;
    try {
        shared = co_await _share(text);
    } catch (...) {
        // An exception from the share action counts as not shared, so it never reaches the caller
        // and the link still goes to the copy step.
        shared = false;
    }
    co_return shared;
}

void ColleagueInviteService::_copiarAlPortapapeles(const QString &text)
{
    if (_copy)
        _copy(text);
}
