#include "core/bottom_sheet_service.h"

#include "core/completion.h"
#include "core/overlay_host.h"

#include <QDebug>
#include <QWidget>

#include <stdexcept>

namespace core {

BottomSheetService::BottomSheetService(OverlayHost *host) : _host(host)
{
}

void BottomSheetService::attach(OverlayHost *host)
{
    _host = host;
}

void BottomSheetService::registerCustomSheetBuilders(QHash<int, SheetBuilder> builders)
{
    for (auto it = builders.begin(); it != builders.end(); ++it)
        _builders.insert(it.key(), it.value());
}

bool BottomSheetService::hasBuilder(int type) const
{
    return _builders.contains(type);
}

Task<std::optional<SheetResponse>> BottomSheetService::showCustomSheet(int type, SheetRequest request)
{
    const SheetBuilder builder = _builders.value(type);
    if (!builder)
        throw std::invalid_argument("No bottom sheet is registered for type " + std::to_string(type));
    if (!_host) {
        qWarning().noquote() << "BottomSheetService: no window to show sheet" << type << "in";
        co_return std::nullopt;
    }
    // The completer may run while the sheet is being built, after it closed,
    // or twice; the host accepts only the first close.
    struct Link {
        QPointer<OverlayHost> host;
        int id = -1;
        std::optional<SheetResponse> early;
    };
    auto link = std::make_shared<Link>();
    link->host = _host;
    const SheetCompleter completer = [link](const SheetResponse &response) {
        if (link->id < 0) {
            if (!link->early)
                link->early = response;
        } else if (link->host) {
            link->host->close(link->id, QVariant::fromValue(response));
        }
    };
    QWidget *content = builder(request, completer);
    if (!content) {
        qWarning().noquote() << "BottomSheetService: the builder of sheet" << type << "built nothing";
        co_return std::nullopt;
    }

    OverlayOptions options;
    options.routeName = QStringLiteral("sheet:%1").arg(type);
    options.frameName = QStringLiteral("sheet-%1").arg(type);
    options.placement = OverlayPlacement::Bottom;
    options.dismissible = request.barrierDismissible;
    Completion<std::optional<QVariant>> closed;
    link->id = _host->open(content, options,
                           [closed](const std::optional<QVariant> &value) mutable { closed.complete(value); });
    if (link->early)
        _host->close(link->id, QVariant::fromValue(*link->early));
    const std::optional<QVariant> value = co_await closed.result();
    if (!value || !value->canConvert<SheetResponse>())
        co_return std::nullopt;
    co_return value->value<SheetResponse>();
}

} // namespace core
