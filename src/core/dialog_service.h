#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/overlay_host_ref.h"

#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

namespace core {

class OverlayHost;

struct DialogRequest {
    QString title;
    QString description;
    QString mainButtonTitle;
    QString secondaryButtonTitle;
    QVariant data;
    bool barrierDismissible = false;
    int variant = 0;
    QVariantMap customData;
    // The page asking (its view model, or anything on it). While another
    // page covers it, the dialog waits until it is on screen again; when it
    // leaves the stack first, the dialog is dropped (answered as dismissed).
    QPointer<const QObject> asker;
};

struct DialogResponse {
    bool confirmed = false;
    QVariant data;
};

// Closes the dialog with a response; only its first call counts.
using DialogCompleter = std::function<void(const DialogResponse &)>;
using DialogBuilder = std::function<QWidget *(const DialogRequest &, DialogCompleter)>;

// Opens modal dialogs for view models, which know the dialogs only by their
// type. Each dialog is a centred overlay and a popup route; its answer comes
// back exactly once, nullopt when the therapist dismisses it.
class APP_EXPORT DialogService
{
public:
    explicit DialogService(OverlayHost *host = nullptr);

    void attach(OverlayHost *host);
    // Adds the builders to those already known; a type given again takes the new builder.
    void registerCustomDialogBuilders(QHash<int, DialogBuilder> builders);
    bool hasBuilder(int type) const;

    // Shows the dialog registered for `type` (throws std::invalid_argument for
    // an unknown type). nullopt when dismissed by Esc, by a click outside
    // (only when `barrierDismissible`) or by back(), or when there is no window
    // to show it in.
    Task<std::optional<DialogResponse>> showCustomDialog(int type, DialogRequest request);
    // A plain dialog: title, description, the main button (confirmed) and an
    // optional secondary button (not confirmed).
    Task<std::optional<DialogResponse>> showDialog(DialogRequest request);

private:
    Task<std::optional<DialogResponse>> present(QString name, bool dismissible, DialogBuilder builder,
                                                DialogRequest request);

    OverlayHostRef _host;
    QHash<int, DialogBuilder> _builders;
};

} // namespace core

Q_DECLARE_METATYPE(core::DialogResponse)
