#pragma once

#include "app_export.h"
#include "models/chat/chat_conversation.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ChatInboxViewModel;
class ChatRefreshFailure;
class ReloadFailedBar;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class TextLine;

// The conversation list: the search field ("chat-inbox-search") over the
// rows ("chat-inbox-row"), or six placeholder rows while the first load
// runs, the failure with "Reintentar" alone when the list could not be read,
// or the empty text. A failed reload over a list kept from before says so
// above the rows. List style (rows with dividers) or card style (selectable
// rows with gaps).
class APP_EXPORT ChatInbox : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        std::function<void(const models::ChatConversation &)> onOpen;
        std::optional<QString> selectedId;
        bool cardStyle = false;
    };

    ChatInbox(ChatInboxViewModel *model, Params params, QWidget *parent = nullptr);

    void setSelectedId(std::optional<QString> id);
    QLineEdit *searchField() const { return _search; }
    // The rows shown, in order.
    QList<QWidget *> rows() const;
    QString stateName() const;

private:
    void refresh();
    // The list, its placeholder rows, its empty state or its failure alone.
    void refreshStates();

    QPointer<ChatInboxViewModel> _model;
    Params _params;
    QLineEdit *_search;
    QWidget *_searchBox;
    // Over the top of the list, not in the column: the rows do not move.
    ReloadFailedBar *_refreshFailure;
    QStackedWidget *_states;
    QWidget *_loading;
    QWidget *_error;
    ChatRefreshFailure *_failure;
    TextLine *_empty;
    QScrollArea *_scroll;
    QWidget *_list;
    QVBoxLayout *_listLayout;
    QHash<QString, QWidget *> _rows;
    QList<QWidget *> _order;
};
