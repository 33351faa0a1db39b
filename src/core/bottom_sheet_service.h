#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/overlay_host.h"
#include "core/overlay_host_ref.h"

#include <QHash>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

namespace core {

class OverlayHost;

struct SheetRequest {
    QString title;
    QString description;
    QString mainButtonTitle;
    QString secondaryButtonTitle;
    QVariant data;
    bool barrierDismissible = true;
    QVariantMap customData;
    // Set `initial` for a sheet of a given share of the height that the user
    // drags by its grab handle; left at 0 the sheet takes its content's height.
    SheetExtent extent;
};

struct SheetResponse {
    bool confirmed = false;
    QVariant data;
};

// Closes the sheet with a response; only its first call counts.
using SheetCompleter = std::function<void(const SheetResponse &)>;
using SheetBuilder = std::function<QWidget *(const SheetRequest &, SheetCompleter)>;

// Opens the registered bottom sheets: anchored to the bottom of the page area,
// at most 88 % of its height (or at the share its request's extent gives,
// draggable), a popup route while open. The answer comes back
// exactly once; nullopt when the sheet is dismissed.
class APP_EXPORT BottomSheetService
{
public:
    explicit BottomSheetService(OverlayHost *host = nullptr);

    void attach(OverlayHost *host);
    // Adds the builders to those already known; a type given again takes the new builder.
    void registerCustomSheetBuilders(QHash<int, SheetBuilder> builders);
    bool hasBuilder(int type) const;

    // Shows the sheet registered for `type` (throws std::invalid_argument for an
    // unknown type). nullopt when dismissed by Esc, a click above it (when
    // `barrierDismissible`) or back(), or when there is no window to show it in.
    Task<std::optional<SheetResponse>> showCustomSheet(int type, SheetRequest request);

private:
    OverlayHostRef _host;
    QHash<int, SheetBuilder> _builders;
};

} // namespace core

Q_DECLARE_METATYPE(core::SheetResponse)
