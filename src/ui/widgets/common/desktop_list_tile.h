#pragma once

#include "app_export.h"
#include "ui/widgets/common/desktop_list_detail.h"
#include "ui/widgets/common/tap_surface.h"

class DesktopListIcon;
class TextLine;
class WrapRow;

// One item of a list card: a leading icon, the title followed by badges or
// tags, and a subtitle of at most two lines. Choosing it runs `onSelect` and,
// once that is done, brings the editor into view on narrow pages.
class APP_EXPORT DesktopListTile : public TapSurface
{
    Q_OBJECT

public:
    struct Params {
        QString title;
        bool selected = false;
        DesktopListDetail::Action onSelect;
        // Leading and trailing elements are taken over.
        QWidget *leading = nullptr;
        QList<QWidget *> trailing;
        QString subtitle;
    };

    explicit DesktopListTile(Params params, QWidget *parent = nullptr);

    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    TextLine *titleLine() const { return _title; }
    TextLine *subtitleLine() const { return _subtitle; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DesktopListDetail::Action _onSelect;
    QWidget *_leading = nullptr;
    TextLine *_title;
    TextLine *_subtitle;
    bool _selected = false;
};
