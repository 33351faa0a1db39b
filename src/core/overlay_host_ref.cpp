#include "core/overlay_host_ref.h"

#include "core/overlay_host.h"

namespace core {

OverlayHostRef::OverlayHostRef(OverlayHost *host) : _object(host)
{
}

OverlayHostRef &OverlayHostRef::operator=(OverlayHost *host)
{
    _object = host;
    return *this;
}

OverlayHost *OverlayHostRef::get() const
{
    // qobject_cast asks the object for its dynamic type, so it says no while
    // the base classes' destructors run, where a static_cast would lie.
    return qobject_cast<OverlayHost *>(_object.data());
}

} // namespace core
