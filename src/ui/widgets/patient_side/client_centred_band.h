#pragma once

#include "app_export.h"
#include "ui/widgets/common/responsive_box.h"

#include <QMargins>
#include <QPointer>

class AppScrollArea;

// The centred band of the patient desktop pages: its one content widget sits
// in a column at most `maxWidth` wide, centred, with `inner` kept free inside
// that column. The header bar and the page content use the same band, so
// their rows line up. With `fillHeight` the content is at least as high as
// the band less the inner margins.
class APP_EXPORT ClientCentredBand : public ResponsiveBox
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 1120;

    ClientCentredBand(QWidget *content, QMargins inner, bool fillHeight = false, QWidget *parent = nullptr);

    QWidget *content() const { return _content; }
    QMargins inner() const { return _inner; }
    // The content's rectangle for a band of `width` (its height not decided).
    QRect contentRectFor(int width) const;
    // A band inside a scroll area: the bar's gutter beyond its right edge
    // still counts as the band's width, so its column lines up with the
    // header's band above the area, bar or no bar (the gutter takes part of
    // the inner right margin).
    void setGutterOf(AppScrollArea *scroll);

protected:
    int arrange(int width, bool apply) const override;
    int preferredWidth() const override;

private:
    QPointer<QWidget> _content;
    QPointer<AppScrollArea> _gutterOf;
    QMargins _inner;
    bool _fillHeight;
};
