/*
 * Rebuilds the column of chat lines from nothing on each call, for both the compact and the
 * desktop layout. Old items are removed first, then a stretch is added, then one widget for each
 * message; no widget is reused, so callers shouldn't keep pointers to them.
 */
#include "ui/views/patient_side/client_chat/client_chat_lines.h"

#include "ui/views/patient_side/client_chat/client_chat_bubble.h"
#include "ui/views/patient_side/client_chat/client_chat_notice_pill.h"
#include "ui/views/patient_side/client_chat/client_chat_view_model.h"
#include "ui/widgets/chat/chat_desktop_bubble.h"
#include "ui/widgets/chat/chat_desktop_system_pill.h"

#include <QVBoxLayout>

namespace client_chat_lines {

void fill(QVBoxLayout *column, const QList<models::ClientChatMessage> &newestFirst, bool compact)
{
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, so the old line is hidden now; otherwise it could
            // be drawn together with the new ones.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Short conversations sit at the bottom, by the composer.
    column->addStretch(1);
    // Walks from the back to turn newest-first into reading order: three messages are taken as 2,
    // 1, 0. The index is signed, so an empty list starts at -1 and adds nothing.
    for (qsizetype i = newestFirst.size() - 1; i >= 0; --i) {
        const models::ClientChatMessage &line = newestFirst[i];
        if (line.isNotice()) {
            QWidget *pill = compact ? static_cast<QWidget *>(new ClientChatNoticePill(line.text()))
                                    : new ChatDesktopSystemPill(line.text());
            pill->setObjectName(QStringLiteral("client-chat-notice"));
            column->addWidget(pill);
            continue;
        }
        const QString time = ClientChatViewModel::timeLabel(line);
        QWidget *bubble = compact ? static_cast<QWidget *>(new ClientChatBubble(line.text(), time, line.fromPatient()))
                                  : new ChatDesktopBubble(line.text(), time, line.fromPatient(), std::nullopt);
        bubble->setObjectName(line.fromPatient() ? QStringLiteral("client-chat-mine")
                                                 : QStringLiteral("client-chat-theirs"));
        column->addWidget(bubble);
    }
}

} // namespace client_chat_lines
