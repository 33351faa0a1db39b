#pragma once

#include "app_export.h"

class QWidget;

namespace core {
class BaseViewModel;
}

// F5 on a page that loads from the server: the page's view model loads it
// again, in the compact and the desktop layout alike, wherever the focus is
// on the page (text fields and overlays keep their keys). Where the compact
// scaffold has a refresh action of its own, F5 runs that one and shows its
// indicator.
APP_EXPORT void bindReloadKey(QWidget *page, core::BaseViewModel *viewModel);
