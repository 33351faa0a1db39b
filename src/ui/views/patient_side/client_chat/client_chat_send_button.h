#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <functional>

// The compact coordination chat's send button: a filled round button 48 × 48
// in the primary colour with the send icon, the tooltip "Enviar", always
// enabled.
class APP_EXPORT ClientChatSendButton : public TapSurface
{
    Q_OBJECT

public:
    static constexpr int kSide = 48;

    explicit ClientChatSendButton(std::function<void()> onSend, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {kSide, kSide}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
