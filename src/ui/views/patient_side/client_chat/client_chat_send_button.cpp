/*
 * Draws the round send button and passes `onSend` to TapSurface as its action. The name for screen
 * readers is set explicitly, since the button shows only an icon.
 */
#include "ui/views/patient_side/client_chat/client_chat_send_button.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr char16_t kSendIcon = 57682;
}

ClientChatSendButton::ClientChatSendButton(std::function<void()> onSend, QWidget *parent)
    : TapSurface(WithoutAction::inert, parent)
{
    setObjectName(QStringLiteral("client-chat-send"));
    setAction(std::move(onSend));
    setAccessibleRole(QAccessible::Button);
    setAccessibleName(QStringLiteral("Enviar"));
    setToolTip(QStringLiteral("Enviar"));
    setFixedSize(kSide, kSide);
}

void ClientChatSendButton::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by 1 on each side, giving a circle 46 across whose smoothed edge isn't cut off by the
    // widget.
    shape.addEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    painter.fillPath(shape, palette.primary);
    // Goes over the fill but under the icon, so the icon keeps its full colour; the focus ring
    // comes last, on top.
    paintStateLayer(painter, shape, palette.onPrimary);
    AppIcon(kSendIcon).paint(painter, QRectF(rect()), 22, palette.onPrimary);
    paintFocusRing(painter, shape);
}

#include "moc_client_chat_send_button.cpp"
