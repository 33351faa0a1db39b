#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/account/professional_booking_settings_dto.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>

// The booking rules of the therapist's public link and the reference price.
// Every change shows at once and is sent as the whole record. The page's
// load is the view-model base's (under `loadKey`): until one succeeded the
// page shows no value (the defaults are nobody's settings), takes no change
// (it would overwrite the therapist's settings) and loads again by itself
// when the connection returns. Saves go one at a time, each carrying the
// record as it stands when sent; a failed save shows the last record the
// server confirmed again and drops the changes queued behind it. A save that
// got no answer reads the record: holding what was sent, it was saved.
class APP_EXPORT ConfiguracionesViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString loadKey() { return QStringLiteral("load"); }

    explicit ConfiguracionesViewModel(QObject *parent = nullptr);

    core::Task<> load();
    QString pageLoadKey() const override { return loadKey(); }
    core::Task<> reload() override { return load(); }

    const models::ProfessionalBookingSettingsDto &settings() const { return _settings; }
    // True once a load succeeded; the controls are disabled before.
    bool loaded() const { return pageContentKnown(); }
    // A load failed and none succeeded yet: the page shows the failure alone.
    bool loadFailed() const { return failureStandsAlone(); }
    // A save is on its way to the server.
    bool saving() const { return _saving; }

    // What a failed save says: "No se pudo guardar el cambio" when it was
    // refused or is known not kept; when it got no answer and the record
    // could not be read, that it is not known whether it was saved.
    static QString saveFailedText(const std::exception_ptr &failure, bool knownNotKept);

    core::Task<> setMaxReservations(int value);
    core::Task<> setBookingWindow(int days);
    core::Task<> setMinAdvance(int hours);
    core::Task<> setCancellation(int hours);
    core::Task<> setPrice(double price);
    core::Task<> setAutoApprove(bool value);
    core::Task<> setWhatsAppLead(std::optional<int> leadHours);
    core::Task<> selectWhatsAppLead(int leadHours);

    bool canIncreaseMaxReservations() const;
    bool canDecreaseMaxReservations() const;
    core::Task<> increaseMaxReservations();
    core::Task<> decreaseMaxReservations();

    QString maxReservationsLabel() const;
    QString bookingWindowLabel() const;
    QString minAdvanceLabel() const;
    QString cancellationLabel() const;
    QString whatsAppLeadLabel() const;
    QList<int> whatsAppSelectOptions() const;

    static const QList<int> &maxReservationsOptions();
    static const QList<int> &bookingWindowOptions();
    static const QList<int> &minAdvanceOptions();
    static const QList<int> &cancellationOptions();
    static const QList<int> &whatsAppLeadOptions();

    static QString hoursLabel(int hours);
    static QString daysLabel(int days);
    static QString whatsAppOptionLabel(int hours);
    // The list itself when it holds the value, else the list with the value
    // added, in ascending order.
    static QList<int> optionsWith(const QList<int> &options, int value);

    // Pushes the Mercado Pago link page; its back link returns here.
    void goBack();
    bool canGoBack() const;

private:
    core::Task<> _fetch();
    core::Task<> _patch(models::ProfessionalBookingSettingsDto next);
    core::Task<> _runSaves();

    models::ProfessionalBookingSettingsDto _settings;
    // What the server holds, as far as this page knows.
    models::ProfessionalBookingSettingsDto _confirmed;
    bool _saving = false;
    bool _pendingSave = false;
};
