#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>

class AppButton;
class ReloadFailedBar;
class TextLine;

namespace core {
class BaseViewModel;
}

// What a chat screen says when its load failed: the message ("No se pudo
// cargar el chat." where nothing of it is known, "No se pudo actualizar el
// chat." over what it keeps from before), the reason when the connection is
// it (the screen then loads again by itself once it is back), and
// "Reintentar", which loads the screen again through its view model. The
// screen decides when it shows and with which message. Over what it keeps,
// a screen says the same in a bar floating over its list (`showOver`), so
// nothing of the list moves.
class APP_EXPORT ChatRefreshFailure : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        // Object name; the parts are "<name>-message", "<name>-detail" and "<name>-retry".
        QString name;
        // Centred in a column (where the failure stands alone), or a line
        // at the left (over kept content); either way with the kit's small
        // "Reintentar" button.
        bool standsAlone = false;
    };

    ChatRefreshFailure(core::BaseViewModel *viewModel, Params params, QWidget *parent = nullptr);

    // Shows `message` (none hides the whole), read with the failure the view
    // model holds for its page, or `failure` when the screen shows one it did
    // not load itself. Beneath it: that the connection is the reason, when it
    // is, else `reason` (the server's own words, when they add something).
    void setMessage(const std::optional<QString> &message, std::exception_ptr failure = nullptr,
                    const QString &reason = {});
    QString message() const;

    // The reason shown for a failure that never reached the server.
    static QString offlineDetail();

    // What is said under the message: that the connection is the reason,
    // when it is, else `reason`; and when it was tried again, when a load
    // tried again failed again.
    static QString detailFor(const core::BaseViewModel *viewModel, std::exception_ptr failure, const QString &reason);
    // The same over content kept from before: `bar` stands at the foot of
    // the scrolling area `over` with `message` (none hides it), so nothing
    // of what is kept moves.
    static void showOver(ReloadFailedBar *bar, QWidget *over, const core::BaseViewModel *viewModel,
                         const std::optional<QString> &message, std::exception_ptr failure = nullptr,
                         const QString &reason = {});

private:
    QPointer<core::BaseViewModel> _viewModel;
    TextLine *_message;
    TextLine *_detail;
    AppButton *_retry;
};
