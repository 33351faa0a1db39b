#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/patient_side/mis_sesion_horario_dto.h"
#include "ui/common/client_tab.h"

#include <QList>
#include <QString>

class MisSesionApiService;

namespace core {
class NavigationService;
}

// The patient's appointments, upcoming and past, as the server lists them.
// Loaded when the page is first shown, again on F5, "Reintentar" or the
// connection's return; a failed load keeps what an earlier one brought.
class APP_EXPORT ClientSessionsViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString contentKey() { return QStringLiteral("content"); }

    explicit ClientSessionsViewModel(QObject *parent = nullptr);

    const QList<models::MisSesionHorarioDto> &upcoming() const { return _upcoming; }
    const QList<models::MisSesionHorarioDto> &past() const { return _past; }
    // The last load failed and nothing is loading.
    bool loadFailed() const;

    // How a row shows a record, in the display clock.
    static QString weekdayShort(const models::MisSesionHorarioDto &session);
    static QString dayOfMonth(const models::MisSesionHorarioDto &session);
    static QString timeText(const models::MisSesionHorarioDto &session);
    static QString detail(const models::MisSesionHorarioDto &session);
    static QString statusLabel(const models::MisSesionHorarioDto &session);

    core::Task<> load();
    QString pageLoadKey() const override { return contentKey(); }
    core::Task<> reload() override { return load(); }
    void selectTab(ClientTab tab);

private:
    core::Task<> _fetch();

    MisSesionApiService &_api;
    core::NavigationService &_navigation;
    QList<models::MisSesionHorarioDto> _upcoming;
    QList<models::MisSesionHorarioDto> _past;
};
