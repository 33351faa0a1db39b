/*
 * Supplies the fixed language list, with Spanish alone marked as selected, and passes back
 * navigation on to the NavigationService.
 */
#include "ui/views/account/idioma/idioma_view_model.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"

IdiomaViewModel::IdiomaViewModel(QObject *parent) : core::BaseViewModel(parent)
{
}

QList<IdiomaViewModel::Language> IdiomaViewModel::languages()
{
    return {{QStringLiteral("Español"), true}, {QStringLiteral("English"), false}, {QStringLiteral("Português"), false}};
}

void IdiomaViewModel::goBack()
{
    // Passes itself along so that the service knows which page asked to leave.
    core::locator().get<core::NavigationService>().backFrom(this);
}

bool IdiomaViewModel::canGoBack() const
{
    return core::locator().get<core::NavigationService>().canGoBack();
}
