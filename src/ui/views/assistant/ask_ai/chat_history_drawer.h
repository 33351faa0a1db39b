#pragma once

#include "app_export.h"
#include "ui/views/assistant/ask_ai/chat_message.h"

#include <QFrame>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace ai {

// The groups to show: the loaded ones, or while the first load runs one
// placeholder group under the loading effect.
APP_EXPORT QList<ChatHistoryGroup> chatHistoryOrSkeleton(const QList<ChatHistoryGroup> &groups, bool loading);
// What an empty history says.
APP_EXPORT QString chatHistoryEmptyLabel(bool searching);
// "1 pregunta", "N preguntas".
APP_EXPORT QString preguntasLabel(int preguntas);
// The entry's title, or "Chat" when blank.
APP_EXPORT QString chatTitle(const models::ConversacionResumenDto &chat);

// The conversation history as a drawer of the compact screen (and the list
// part of the desktop history panel): new conversation, search, the grouped
// entries and the storage note. The search field keeps its own text.
class APP_EXPORT ChatHistoryDrawer : public QFrame
{
    Q_OBJECT

public:
    struct Params {
        QString patientName;
        bool loading = false;
        // The list could not be loaded: it says so instead of calling it empty.
        bool failed = false;
        bool searching = false;
        std::optional<QString> activeId;
        QList<ChatHistoryGroup> groups;
        bool showPatient = false;
        // The drawer marks the conversation shown with an accent bar on its
        // row's left as well as its tint; the desktop panel with the tint only.
        bool selectedBar = true;
        std::function<void(const QString &)> onQuery;
        std::function<void()> onNew;
        std::function<void(const models::ConversacionResumenDto &)> onOpen;
        std::function<void()> onClose; // absent: no header (desktop panel)
    };

    explicit ChatHistoryDrawer(Params params, QWidget *parent = nullptr);

    // New entries; the search field is left as it is.
    void setParams(Params params);
    QLineEdit *searchField() const { return _search; }

private:
    void rebuildList();

    Params _params;
    QLineEdit *_search = nullptr;
    QWidget *_listHost = nullptr;
    QVBoxLayout *_list = nullptr;
};

} // namespace ai
