/*
 * Joins an overlay's answer to its opening, whichever comes first. While the shared id is below
 * zero, answer() keeps the first value, and open() closes the overlay with it as soon as the host
 * has given an id.
 */
#include "core/overlay_once.h"

namespace core {

OverlayOnce::OverlayOnce(OverlayHost *host) : _link(std::make_shared<Link>())
{
    _link->host = host;
}

void OverlayOnce::answer(QVariant value) const
{
    if (_link->id < 0) {
        if (!_link->early)
            _link->early = std::move(value);
    } else if (_link->host) {
        _link->host->close(_link->id, std::move(value));
    }
}

Completion<std::optional<QVariant>> OverlayOnce::open(QWidget *content, OverlayOptions options) const
{
    Completion<std::optional<QVariant>> closed;
    _link->id = _link->host->open(content, std::move(options),
                                  [closed](const std::optional<QVariant> &value) mutable { closed.complete(value); });
    if (_link->early)
        _link->host->close(_link->id, *_link->early);
    return closed;
}

} // namespace core
