/*
 * Looks up the builder registered for a type, has it build the content, opens that on the overlay
 * host and awaits its closing. The answer travels from the completer through OverlayOnce as a
 * QVariant, which showCustomSheet() turns back into a SheetResponse. A host and the builder must
 * be in place before a sheet can show.
 */
#include "core/bottom_sheet_service.h"

#include "core/completion.h"
#include "core/overlay_host.h"
#include "core/overlay_once.h"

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
    // This is a coroutine, so the exception is held in the task and reaches the caller when it
    // awaits.
    if (!builder)
        throw std::invalid_argument("No bottom sheet is registered for type " + std::to_string(type));
    if (!_host) {
        qWarning().noquote() << "BottomSheetService: no window to show sheet" << type << "in";
        co_return std::nullopt;
    }
    const OverlayOnce once(_host.get());
    // Captures by copy, so the content can keep the completer after the builder returns.
    const SheetCompleter completer = [once](const SheetResponse &response) {
        once.answer(QVariant::fromValue(response));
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
    options.sheetExtent = request.extent;
    const Completion<std::optional<QVariant>> closed = once.open(content, options);
    const std::optional<QVariant> value = co_await closed.result();
    // A close without a value and an answer of another type both read as a dismissal.
    if (!value || !value->canConvert<SheetResponse>())
        co_return std::nullopt;
    co_return value->value<SheetResponse>();
}

} // namespace core
