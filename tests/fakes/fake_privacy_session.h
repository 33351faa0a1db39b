#pragma once

#include "core/promise.h"
#include "services/session/privacy_session.h"

#include <QList>

#include <functional>
#include <memory>

// The session as the privacy lock sees it, driven by the test: sign in and out
// (telling the listener as the session service does), the proof kind and the
// answers of the proofs.
class FakePrivacySession final : public PrivacySession
{
public:
    struct State {
        bool authenticated = false;
        bool ensureResult = false;
        bool ensureThrows = false;
        std::optional<QString> email;
        IdentityProofKind proofKind = IdentityProofKind::password;
        QString acceptedPassword;
        // The service cannot be reached: every password is refused with the
        // connection's text, whether it is right or not.
        bool offline = false;
        IdentityProofResult providerResult = IdentityProofResult::success();
        // When set, logout stays open until the test resolves it.
        std::unique_ptr<core::VoidPromise> logoutGate;
        int logoutCalls = 0;
        QStringList passwordsTried;
        int providerCalls = 0;
        std::function<void(bool)> listener;

        // The session service stored or removed a token pair.
        void signIn()
        {
            authenticated = true;
            if (listener)
                listener(true);
        }
        void signOut()
        {
            authenticated = false;
            if (listener)
                listener(false);
        }
    };

    explicit FakePrivacySession(std::shared_ptr<State> state) : _state(std::move(state)) {}

    bool isAuthenticated() const override { return _state->authenticated; }
    core::Task<bool> ensureSession() override
    {
        const std::shared_ptr<State> state = _state;
        if (state->ensureThrows)
            throw std::runtime_error("storage unreadable");
        co_return bool(state->ensureResult);
    }
    core::Task<> logout() override
    {
        const std::shared_ptr<State> state = _state;
        ++state->logoutCalls;
        if (state->logoutGate) {
            const core::VoidPromise gate = *state->logoutGate;
            co_await gate.wait();
        }
        state->signOut();
    }
    void setSessionListener(std::function<void(bool)> listener) override { _state->listener = std::move(listener); }
    std::optional<QString> email() const override { return _state->email; }
    IdentityProofKind proofKind() const override { return _state->proofKind; }
    core::Task<IdentityProofResult> provePassword(QString password) override
    {
        const std::shared_ptr<State> state = _state;
        state->passwordsTried.append(password);
        if (state->offline)
            co_return IdentityProofResult::refused(QStringLiteral(
                "Para desbloquear con la contraseña hace falta conexión. Revisá tu conexión e intentá de nuevo."));
        if (password == state->acceptedPassword)
            co_return IdentityProofResult::success();
        co_return IdentityProofResult::refused(QStringLiteral("Contraseña incorrecta."));
    }
    core::Task<IdentityProofResult> proveWithProvider() override
    {
        const std::shared_ptr<State> state = _state;
        ++state->providerCalls;
        co_return IdentityProofResult(state->providerResult);
    }

private:
    std::shared_ptr<State> _state;
};
