#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/chat/chat_conversation.h"
#include "ui/common/client_tab.h"
#include "ui/common/tab_navigation.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class ChatStateService;

// The chat inbox of therapist and patient: the store's conversations, newest
// first, filtered by the search text as typed; the conversation chosen in the
// desktop split; opening a thread. It holds no conversations of its own. A
// patient without any conversation gets the one of the current appointment
// created on the first load that worked.
//
// Loading the store's list is the page's load: a failure is the page's
// failed load (F5, "Reintentar" and the connection's return load it again).
// The list the store holds from a load that worked stays shown beside a
// failed one, which then says the chat could not be refreshed; with no such
// list the failure stands alone: no empty text, no conversation chosen.
class APP_EXPORT ChatInboxViewModel : public core::BaseViewModel, public TabNavigation
{
    Q_OBJECT

public:
    explicit ChatInboxViewModel(QObject *parent = nullptr);
    ~ChatInboxViewModel() override;

    void setPatientSessionSource(std::function<bool()> source) { _isPatientSession = std::move(source); }

    static QString inboxKey() { return QStringLiteral("inbox"); }
    QString pageLoadKey() const override { return inboxKey(); }

    core::Task<> initialise();
    core::Task<> ensureLoaded();
    core::Task<> refresh();
    core::Task<> reload() override { return initialise(); }
    // The store holds a list from a load that worked (this page's or
    // another's, such as the chat session's at sign-in).
    bool pageContentKnown() const override;

    QList<models::ChatConversation> conversations() const;
    bool isPatientSession() const;
    bool loadingInbox() const;
    // Nothing of the list is known: the page's load failed with no list
    // received, or the store's last load (one this page did not run) failed
    // and left it empty. The list, its empty text and a chosen conversation
    // stay out of sight; the failure is shown instead.
    bool listUnknown() const;
    // "No se pudo cargar el chat." while the list is unknown, "No se pudo
    // actualizar el chat." when a load failed beside a list kept from before,
    // none otherwise.
    std::optional<QString> failureText() const;
    // The failure behind `failureText`.
    std::exception_ptr failure() const;
    std::optional<models::ChatConversation> selectedConversation() const;
    const QString &query() const { return _query; }

    void select(const models::ChatConversation &conversation);
    void open(const models::ChatConversation &conversation);
    void openInstead(const models::ChatConversation &conversation, const std::optional<QString> &shownId);
    void setQuery(const QString &query);
    void onClientTabSelected(ClientTab tab);

    void dispose() override;

signals:
    // A load of the page's list worked.
    void listLoaded();

protected:
    std::optional<AppTab> currentTab() const override { return AppTab::chat; }

private:
    core::Task<> _ensurePatientConversation();
    core::Task<> _loadList();
    void _onState();

    ChatStateService &_state;
    QString _query;
    std::optional<QString> _selectedId;
    std::function<bool()> _isPatientSession;
    QMetaObject::Connection _stateConnection;
    // The store's list came from a load that worked.
    bool _storeListLoaded = false;
    bool _storeWasLoading = false;
};
