#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/chat/chat_conversation.h"
#include "ui/common/client_tab.h"
#include "ui/common/tab_navigation.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ChatStateService;

// The chat inbox of therapist and patient: the store's conversations, newest
// first, filtered by the search text as typed; the conversation chosen in the
// desktop split; opening a thread. It holds no conversations of its own. A
// patient without any conversation gets the one of the current appointment
// created on the first load.
class APP_EXPORT ChatInboxViewModel : public core::BaseViewModel, public TabNavigation
{
    Q_OBJECT

public:
    explicit ChatInboxViewModel(QObject *parent = nullptr);
    ~ChatInboxViewModel() override;

    void setPatientSessionSource(std::function<bool()> source) { _isPatientSession = std::move(source); }

    core::Task<> initialise();
    core::Task<> ensureLoaded();
    core::Task<> refresh();
    core::Task<> reload() override { return refresh(); }

    QList<models::ChatConversation> conversations() const;
    bool isPatientSession() const;
    bool loadingInbox() const;
    bool hasLoadError() const;
    std::optional<models::ChatConversation> selectedConversation() const;
    const QString &query() const { return _query; }

    void select(const models::ChatConversation &conversation);
    void open(const models::ChatConversation &conversation);
    void openInstead(const models::ChatConversation &conversation, const std::optional<QString> &shownId);
    void setQuery(const QString &query);
    void onClientTabSelected(ClientTab tab);

    void dispose() override;

protected:
    std::optional<AppTab> currentTab() const override { return AppTab::chat; }

private:
    core::Task<> _ensurePatientConversation();
    void _onState();

    ChatStateService &_state;
    QString _query;
    std::optional<QString> _selectedId;
    std::function<bool()> _isPatientSession;
    QMetaObject::Connection _stateConnection;
};
