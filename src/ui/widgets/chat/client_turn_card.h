#pragma once

#include "app_export.h"
#include "ui/widgets/common/app_card.h"

#include <functional>
#include <optional>

class AppButton;
class StatusChip;
class TextLine;

// The patient's appointment beside the chat: "Tu turno" with its state, the
// date and time large, the service and place, and "Reprogramar" when it can
// still move.
class APP_EXPORT ClientTurnCard : public AppCard
{
    Q_OBJECT

public:
    struct Params {
        QString dateLabel;
        QString timeLabel;
        QString meta;
        std::optional<QString> statusLabel;
        bool confirmed = false;
        std::function<void()> onReschedule;
    };

    explicit ClientTurnCard(Params params, QWidget *parent = nullptr);
    void setContent(Params params);

private:
    StatusChip *_status;
    TextLine *_when;
    TextLine *_meta;
    AppButton *_reschedule;
};
