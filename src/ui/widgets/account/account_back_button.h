#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <functional>

namespace core {
class NavigationService;
}

// The back button of the account pages: a 40 × 40 bordered square with a
// back arrow ("Volver").
class APP_EXPORT AccountBackButton : public TapSurface
{
    Q_OBJECT

public:
    explicit AccountBackButton(std::function<void()> onPressed, QWidget *parent = nullptr);

    // The button when the page stack can go back, else nullptr: a page shown
    // as a sidebar section is the only page and has nowhere to return to.
    static AccountBackButton *maybeOf(const core::NavigationService &navigation, std::function<void()> onPressed);

protected:
    void paintEvent(QPaintEvent *event) override;
};
