#pragma once

#include "app_export.h"
#include "core/completion.h"
#include "core/overlay_host.h"
#include "core/overlay_host_ref.h"

#include <QVariant>

#include <memory>
#include <optional>

namespace core {

// One overlay that answers exactly once. Its completer may be called while the
// content is still being built (before the overlay exists), after it closed, or
// twice; only the first answer counts. Dialogs and sheets share it.
//
// Not a coroutine on purpose: callers keep the returned Completion in a named
// local and await its result, so no temporary lives inside a co_await.
class APP_EXPORT OverlayOnce
{
public:
    explicit OverlayOnce(OverlayHost *host);

    // What the content's buttons call (copies share one state).
    void answer(QVariant value) const;

    // Opens `content` on the host and answers at once with an answer that came
    // while the content was being built.
    Completion<std::optional<QVariant>> open(QWidget *content, OverlayOptions options) const;

private:
    struct Link {
        OverlayHostRef host;
        int id = -1;
        std::optional<QVariant> early;
    };
    std::shared_ptr<Link> _link;
};

} // namespace core
