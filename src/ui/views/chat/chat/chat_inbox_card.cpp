/*
 * Puts a card-style inbox inside a rounded frame that it paints itself. The selected id and the
 * select action pass straight through to the inbox, which does the rest.
 */
#include "ui/views/chat/chat/chat_inbox_card.h"

#include "ui/theme/app_palette.h"
#include "ui/views/chat/chat/chat_inbox.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ChatInboxCard::ChatInboxCard(ChatInboxViewModel *model, std::optional<QString> selectedId,
                             std::function<void(const models::ChatConversation &)> onSelect, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chat-inbox-card"));
    auto *layout = new QVBoxLayout(this);
    // The side margin of 1 keeps the inbox off the painted border.
    layout->setContentsMargins(1, 4, 1, 4);
    ChatInbox::Params params;
    params.cardStyle = true;
    params.selectedId = std::move(selectedId);
    params.onOpen = std::move(onSelect);
    _inbox = new ChatInbox(model, params, this);
    layout->addWidget(_inbox);
}

void ChatInboxCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = AppPalette::current();
    QPainterPath path;
    // Moving the edge in by half a pixel centres the 1-wide pen on whole pixels, so the border
    // stays sharp and is not clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(path, palette.surface);
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(path);
}
