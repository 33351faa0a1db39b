#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "core/instant.h"
#include "models/chat/chat_conversation.h"
#include "models/chat/chat_msg.h"
#include "models/shared/reservation_dto.h"
#include "ui/common/client_tab.h"
#include "ui/widgets/chat/chat_message_controller.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ChatRealtimeService;
class ChatStateService;
class ChatThreadMessages;

// One open chat thread, for therapist and patient alike: opens the
// conversation from a reservation or by id, keeps the list's messages in step
// with the chat store by single changes (rows never move), joins the
// conversation's hub room while open, sends and resends, signals typing, and
// derives every text the thread's screens show.
class APP_EXPORT ChatThreadViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    struct Author {
        QString id;
        QString name;
    };

    ChatThreadViewModel(std::optional<QString> reservationId, std::optional<QString> conversationId,
                        QObject *parent = nullptr);
    ~ChatThreadViewModel() override;

    // Seams for tests: whether the session is a patient's, and "now".
    void setPatientSessionSource(std::function<bool()> source) { _isPatientSession = std::move(source); }

    const std::optional<QString> &reservationId() const { return _reservationId; }
    const std::optional<QString> &conversationIdArgument() const { return _conversationId; }
    ChatMessageController *chatController() const { return _chatController; }
    const std::optional<models::ChatConversation> &conversation() const { return _conversation; }
    const std::optional<QString> &loadError() const { return _loadError; }
    // The conversation as the screens show it: none while the thread's
    // failure stands alone (it never opened, or the server answered that it
    // is gone), so no name, appointment or card of it stays in view.
    const std::optional<models::ChatConversation> &shownConversation() const;
    // The thread was read once: a failed reload keeps its messages in view.
    bool pageContentKnown() const override;

    core::Task<> initialise();
    core::Task<> retry();
    // Opens the thread again ("Reintentar", the connection coming back).
    core::Task<> reload() override { return initialise(); }
    core::Task<> loadOlder();
    core::Task<> send(QString text);
    core::Task<> retryMessage(QString id);
    core::Task<> retryFailed();
    void onComposerChanged(const QString &text);
    // The text left unsent in this conversation's composer (by this
    // account, while the program runs), for a composer that opens empty.
    // Showing it is not typing: the counterpart is not told until the text
    // changes.
    QString takeDraft();
    Author resolveUser(const QString &id) const;

    bool readOnly() const;
    bool awaitingConfirmation() const;
    bool hasFailed() const;
    bool counterpartTyping() const;
    std::optional<QString> presenceLabel() const;
    QString composerHint() const;
    QString crisisNotice() const;
    QString systemAuthorName() const;
    QString counterpartFirstName() const;
    QString currentUserId() const;
    bool isPatientSession() const;

    std::optional<models::ReservationDto> reservation() const;
    bool reservationConfirmed() const;
    void reschedule();
    void selectClientTab(ClientTab tab);

    void dispose() override;

    // The display form of a message (clinic wall-clock times).
    static ChatDisplayMessage _toUi(const models::ChatMsg &message);

private:
    void _syncMessages();
    void _syncAll(const ChatThreadMessages *thread);
    bool _syncChanges(const ChatThreadMessages &thread);
    void _setTyping(bool value);
    core::Task<> _setTypingAwaited(bool value);
    core::Task<> _sendUnsent();
    void _onState();
    core::Instant _now() const;

    std::optional<QString> _reservationId;
    std::optional<QString> _conversationId;
    ChatMessageController *_chatController;
    ChatStateService &_store;
    ChatRealtimeService &_hub;
    std::optional<models::ChatConversation> _conversation;
    std::optional<QString> _loadError;
    bool _loadingOlder = false;
    bool _listening = false;
    bool _typing = false;
    // Texts sent before the conversation had opened, waiting to go out.
    QStringList _unsent;
    bool _sendingUnsent = false;
    std::optional<qint64> _lastTypingSentAtMs;
    // The unsent text last put back into a composer.
    QString _restoredDraft;
    std::function<bool()> _isPatientSession;
    QMetaObject::Connection _storeConnection;
    // Display forms by message id, with the record they came from, so an
    // unchanged message is not converted again on every store change.
    struct Converted {
        models::ChatMsg source;
        ChatDisplayMessage display;
    };
    QHash<QString, Converted> _converted;
    const ChatDisplayMessage &_displayOf(const models::ChatMsg &message);
    // The store's list and change stamp the display list was last synced with.
    quint64 _syncedEpoch = 0;
    quint64 _syncedRevision = 0;
};
