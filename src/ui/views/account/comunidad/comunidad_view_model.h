#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "ui/common/tab_navigation.h"

// The community page announces what is coming; its one action is inviting colleagues.
class APP_EXPORT ComunidadViewModel : public core::BaseViewModel, public TabNavigation
{
    Q_OBJECT

public:
    static QString invitarKey() { return QStringLiteral("invitar"); }

    explicit ComunidadViewModel(QObject *parent = nullptr);

    // Shares the invitation at once (the compact button); a second tap while
    // it runs does nothing, and a failure is kept as the key's error.
    core::Task<> invitarColegas();
    // Opens the invitations page (the desktop button).
    void openInvitarColegas();
    void goBack();
    bool canGoBack() const;

protected:
    std::optional<AppTab> currentTab() const override { return AppTab::comunidad; }
};
