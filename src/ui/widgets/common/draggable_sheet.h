#pragma once

#include "app_export.h"
#include "core/overlay_host.h"
#include "ui/theme/palette_role.h"

#include <QWidget>

class AppScrollArea;

// The surface of a bottom sheet the user can drag taller or shorter: rounded
// top corners, the grab handle, and `body` in a scroll area below it, so the
// content scrolls inside whatever height the sheet has. Open it through
// core::BottomSheetService with the extent it was made for (extent()).
class APP_EXPORT DraggableSheet : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QWidget *body = nullptr;
        core::SheetExtent extent{0.55, 0.35, 0.85};
        PaletteRole background = PaletteRole::surface;
    };

    explicit DraggableSheet(Params params, QWidget *parent = nullptr);

    const core::SheetExtent &extent() const { return _params.extent; }
    AppScrollArea *scrollArea() const { return _scroll; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
    AppScrollArea *_scroll = nullptr;
};
