#pragma once

#include "app_export.h"
#include "core/base_view_model.h"
#include "models/patient_side/client_chat_message.h"
#include "models/shared/reservation_dto.h"
#include "ui/common/client_tab.h"

#include <QList>
#include <QMetaObject>
#include <QString>

#include <optional>

class BookingFlowService;
class TextController;

namespace core {
class NavigationService;
}

// The coordination chat kept on this device: its lines live in the booking
// flow (seeded with the therapist's greeting and a notice line) and the
// patient's messages are only added there; nothing travels to the server.
// Beside it, the latest requested appointment and its state.
class APP_EXPORT ClientChatViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    // The desktop shows the side column from this content width on.
    static constexpr int kSideColumnFromWidth = 820;

    explicit ClientChatViewModel(QObject *parent = nullptr);
    ~ClientChatViewModel() override;

    TextController *messageController() const { return _messageController; }

    // Newest first.
    QList<models::ClientChatMessage> messages() const;
    std::optional<models::ReservationDto> latestReservation() const;
    QString therapistName() const;
    QString therapistFirstName() const;
    QString therapistInitials() const;
    QString specialty() const;
    QString therapistSubtitle() const;
    QString crisisBanner() const;
    bool requestConfirmed() const;
    QString requestStatusLabel() const;
    QString requestDateLabel() const;
    QString requestMeta() const;
    bool deviceZoneDiffers() const;
    // The turn card's day line (before the first " · ", first letter in
    // capitals) and time line (the rest).
    QString turnDayLine() const;
    QString turnTimeLine() const;
    static QString timeLabel(const models::ClientChatMessage &message);
    // Whether the desktop layout has room for the side column.
    static bool showsSideColumn(int contentWidth) { return contentWidth >= kSideColumnFromWidth; }

    void send();
    void reschedule();
    void goBack();
    void selectTab(ClientTab tab);

    void dispose() override;

private:
    core::NavigationService &_navigation;
    BookingFlowService &_flow;
    TextController *_messageController;
    QMetaObject::Connection _zoneConnection;
};
