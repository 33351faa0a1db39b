/*
 * Feeds the days-off list straight from the staff agenda service and wraps that service's loads
 * and deletes as busy work under the model's key. Adding and removing a block both end in load(),
 * so the list is read again after it may have changed. Both take an alive guard before their first
 * wait and stop once the model is gone.
 */
#include "ui/views/availability/dias_libres/dias_libres_view_model.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "services/agenda/professional_calendar.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/session/api_service.h"

DiasLibresViewModel::DiasLibresViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _agenda(core::locator().get<StaffAgendaService>()),
      _navigation(core::locator().get<core::NavigationService>())
{
    core::ServiceLocator &locator = core::locator();
    // Without a registered dialog service the pointer stays null, and a failed delete goes on to
    // the reload with no message.
    if (locator.isRegistered<core::DialogService>())
        _dialogs = &locator.get<core::DialogService>();
}

QList<models::DateBlock> DiasLibresViewModel::blocks() const
{
    return _agenda.upcomingBlocks();
}

QString DiasLibresViewModel::titleOf(const models::DateBlock &block)
{
    using professional_calendar::formatShortDate;
    if (professional_calendar::isSameDay(block.range.start, block.range.end))
        return formatShortDate(block.range.start);
    return formatShortDate(block.range.start) + QStringLiteral(" \u2013 ") + formatShortDate(block.range.end);
}

QString DiasLibresViewModel::subtitleOf(const models::DateBlock &block)
{
    if (block.fullDay)
        return block.reason.isEmpty() ? QStringLiteral("Día completo") : block.reason;
    // A missing hour becomes empty text: a block from 09:00 with no end reads "09:00–".
    QString text = block.fromHHMM.value_or(QString()) + QStringLiteral("\u2013") + block.toHHMM.value_or(QString());
    if (!block.reason.isEmpty())
        text += QStringLiteral(" · ") + block.reason;
    return text;
}

core::Task<> DiasLibresViewModel::load()
{
    const QString key = modelKey();
    core::Task<> work = _agenda.loadAvailability();
    co_await runBusy(key, std::move(work));
}

core::Task<> DiasLibresViewModel::addBlock()
{
    const core::AliveToken::Guard alive = aliveGuard();
    NavigatorStateExtension routes(_navigation);
    co_await routes.navigateToBloqueosView();
    if (!alive)
        co_return;
    co_await load();
}

core::Task<> DiasLibresViewModel::removeBlock(QString groupId)
{
    // Taken before the first wait, because the page can close while the delete or the dialog is
    // under way.
    const core::AliveToken::Guard alive = aliveGuard();
    // The same key serves the busy run and the error lookup after it; with another key a failure
    // would go unnoticed.
    const QString key = modelKey();
    core::Task<> work = _agenda.deleteBlock(groupId);
    co_await runBusy(key, std::move(work));
    if (!alive)
        co_return;
    // A failed delete is said, not swallowed: the block would otherwise just stay.
    if (hasErrorFor(key) && _dialogs) {
        core::DialogRequest request;
        request.title = QStringLiteral("No se pudo completar");
        request.description = ApiService::messageFrom(exceptionFor(key));
        request.mainButtonTitle = QStringLiteral("Entendido");
        co_await askOnPage(*_dialogs, request);
        if (!alive)
            co_return;
    }
    // Reached after a success and after a failure alike.
    co_await load();
}

void DiasLibresViewModel::goBack()
{
    _navigation.backFrom(this);
}

#include "moc_dias_libres_view_model.cpp"
