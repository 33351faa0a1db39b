#include "ui/views/patient_side/client_chat/client_chat_lines.h"

#include "ui/views/patient_side/client_chat/client_chat_view_model.h"
#include "ui/widgets/chat/chat_desktop_bubble.h"
#include "ui/widgets/chat/chat_desktop_system_pill.h"

#include <QVBoxLayout>

namespace client_chat_lines {

void fill(QVBoxLayout *column, const QList<models::ClientChatMessage> &newestFirst)
{
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Short conversations sit at the bottom, by the composer.
    column->addStretch(1);
    for (qsizetype i = newestFirst.size() - 1; i >= 0; --i) {
        const models::ClientChatMessage &line = newestFirst[i];
        if (line.isNotice()) {
            auto *pill = new ChatDesktopSystemPill(line.text());
            pill->setObjectName(QStringLiteral("client-chat-notice"));
            column->addWidget(pill);
            continue;
        }
        auto *bubble = new ChatDesktopBubble(line.text(), ClientChatViewModel::timeLabel(line), line.fromPatient(),
                                             std::nullopt);
        bubble->setObjectName(line.fromPatient() ? QStringLiteral("client-chat-mine")
                                                 : QStringLiteral("client-chat-theirs"));
        column->addWidget(bubble);
    }
}

} // namespace client_chat_lines
