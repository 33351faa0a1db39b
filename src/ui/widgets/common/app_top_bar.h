#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppButton;
class CircleIconButton;
class TextLine;

// A simple top bar: a round icon button (usually "Volver"; or that label
// beside the icon as a text button when asked), then an element
// taking the remaining width, then a trailing element or a short upper-case
// eyebrow.
class APP_EXPORT AppTopBar : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        std::function<void()> onLeading;
        AppIcon leadingIcon;
        QString leadingLabel;
        QString eyebrow;
        // The bar takes ownership of both.
        QWidget *trailing = nullptr;
        QWidget *middle = nullptr;
        // The back control shows `leadingLabel` beside its icon as a text
        // button instead of the round icon button.
        bool showLeadingLabel = false;
    };

    explicit AppTopBar(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }
    CircleIconButton *leadingButton() const { return _leading; }
    // The labelled back control (shown with `showLeadingLabel` only).
    AppButton *labelledLeadingButton() const { return _labelledLeading; }
    TextLine *eyebrowLine() const { return _eyebrow; }

private:
    Params _params;
    CircleIconButton *_leading;
    AppButton *_labelledLeading;
    QWidget *_middleSlot;
    TextLine *_eyebrow;
    QPointer<QWidget> _middle;
    QPointer<QWidget> _trailing;
};
