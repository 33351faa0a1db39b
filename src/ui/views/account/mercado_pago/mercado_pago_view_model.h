#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/account/mp_link_status.h"

#include <QMetaObject>
#include <QString>

#include <optional>

namespace core {
class AppLifecycle;
enum class AppLifecycleState;
} // namespace core

// The therapist's Mercado Pago link: its state, linking through the
// platform's authorization page in the browser (reloaded once when the
// therapist comes back), unlinking, and the practice-wide collection switch.
// Every failure ends in one error line under the controls; a change that got
// no answer reads the link again and says what is true.
class APP_EXPORT MercadoPagoViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    // Services from the locator; `lifecycle` when given.
    explicit MercadoPagoViewModel(core::AppLifecycle *lifecycle = nullptr, QObject *parent = nullptr);
    ~MercadoPagoViewModel() override;

    const models::MpLinkStatus &link() const { return _link; }
    const std::optional<QString> &errorText() const { return _errorText; }
    const std::optional<QString> &professionalId() const { return _professionalId; }
    bool waitingForReturn() const { return _waitingForReturn; }

    // "Vence el 05/03/2026" in the clinic's calendar, when the access has an end.
    std::optional<QString> vencimientoLabel() const;
    // The warning under the state for a revoked or expiring link.
    std::optional<QString> warning() const;
    // The disconnect action is offered only with the business account off
    // and an account linked (or a revoked one to clear).
    bool canDisconnect() const;
    // The collection switch: always able to turn the business account off.
    bool businessSwitchEnabled() const;

    core::Task<> load();
    core::Task<> connect();
    core::Task<> disconnect();
    core::Task<> setBusinessAccount(bool wanted);
    void didChangeAppLifecycleState(core::AppLifecycleState state);
    void goBack();
    bool canGoBack() const;
    void dispose() override;

private:
    core::Task<> _connect(QString professionalId);
    // The link as the server has it now, none when it could not be read.
    core::Task<std::optional<models::MpLinkStatus>> _releerVinculo(QString professionalId);
    void setError(const QString &text);

    core::AppLifecycle *_lifecycle;
    QMetaObject::Connection _lifecycleListener;
    models::MpLinkStatus _link;
    std::optional<QString> _errorText;
    std::optional<QString> _professionalId;
    bool _waitingForReturn = false;
};
