#pragma once

#include "app_export.h"
#include "models/today/today_session.h"
#include "ui/widgets/common/tap_surface.h"

#include <QString>

#include <functional>

class AppButton;

// A row of the desktop day: its status dot, times, patient and meta line and
// the status in words; highlighted for the next session, tinted when hovered.
// A row whose note could not be read says so and offers "Reintentar" beside
// it (`onRetry`), which reads "Reintentando…" while `retrying`.
class APP_EXPORT TodaySessionRow : public TapSurface
{
public:
    struct Params {
        models::TodaySession session;
        QString meta;
        std::function<void()> onTap;
        std::function<void()> onRetry;
        bool retrying = false;
    };

    explicit TodaySessionRow(Params params, QWidget *parent = nullptr);

    // The status's words: "Nota lista", "Revisar nota", "Próxima", the
    // modality of one to come, or "No se pudo leer la nota".
    static QString statusLabel(const models::TodaySession &session);
    // The row's "Reintentar" (none unless its note could not be read).
    AppButton *retryButton() const { return _retry; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _next;
    AppButton *_retry = nullptr;
};

