#pragma once

#include "app_export.h"
#include "core/base_view_model.h"

#include <QPointer>
#include <QString>

class BookingFlowService;
class ChatStateService;

// What both patient navigations show besides their tabs: the unread chat
// total (on the chat tab) and the patient's initials and first name (on the
// desktop bar's account button). It watches the chat store and the patient's
// name and tells its navigation when the total or the name changes, once per
// event-loop turn.
class APP_EXPORT ClientBottomNavModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    explicit ClientBottomNavModel(QObject *parent = nullptr);
    ~ClientBottomNavModel() override;

    // The chat store's total, read now (0 without a chat store).
    int unreadCount() const;
    // The total last seen; it only decides when to notify.
    int lastUnreadTotal() const { return _lastUnreadTotal; }
    QString patientFirstName() const;
    // The first letters of the first two words of the stored name and
    // surname, in capitals; else the first letter of the first name ("P").
    QString patientInitials() const;

    // The count as a badge shows it: up to 99, then "99+".
    static QString badgeText(int count);
    // The count as assistive technology hears it: the full number and " sin leer".
    static QString unreadAnnouncement(int count);

    void dispose() override;

private:
    void _onChatChanged();
    void _safeNotify();
    BookingFlowService *_flow() const;

    QPointer<ChatStateService> _chat;
    QPointer<BookingFlowService> _patient;
    int _lastUnreadTotal = 0;
};
