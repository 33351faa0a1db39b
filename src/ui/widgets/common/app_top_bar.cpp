/*
 * Lays out a bar from left to right: one of two leading buttons, a stretching slot for the middle
 * widget, then the eyebrow or a trailing widget. The constructor builds the fixed pieces once and
 * lets setParams fill them, so later updates take the same path. Middle and trailing are replaced
 * only when their pointer changes, and the bar then deletes the old one.
 */
#include "ui/widgets/common/app_top_bar.h"

#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>

AppTopBar::AppTopBar(Params params, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    _leading = new CircleIconButton({}, this);
    _leading->setObjectName(QStringLiteral("app-top-bar-leading"));
    row->addWidget(_leading, 0, Qt::AlignVCenter);
    _labelledLeading = new AppButton(AppButton::Params{.variant = AppButtonVariant::text, .size = AppButtonSize::small},
                                     this);
    _labelledLeading->setObjectName(QStringLiteral("app-top-bar-back"));
    _labelledLeading->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _labelledLeading->hide();
    row->addWidget(_labelledLeading, 0, Qt::AlignVCenter);
    // The slot holds the middle's place, so a widget swapped in later needs no position in the
    // row. Its stretch keeps the eyebrow or trailing widget at the right edge even while it is
    // empty.
    _middleSlot = new QWidget(this);
    auto *middle = new QHBoxLayout(_middleSlot);
    middle->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_middleSlot, 1);
    _eyebrow = new TextLine(QString(), AppTextStyles::overline(), PaletteRole::textMuted, this);
    _eyebrow->setObjectName(QStringLiteral("app-top-bar-eyebrow"));
    _eyebrow->setUpperCase(true);
    _eyebrow->setMaxLines(1);
    row->addWidget(_eyebrow, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setParams(std::move(params));
}

void AppTopBar::setParams(Params params)
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    _leading->setParams({params.leadingIcon, params.leadingLabel, params.onLeading, false, std::nullopt});
    _leading->setVisible(!params.showLeadingLabel);
    _labelledLeading->setParams(AppButton::Params{.label = params.leadingLabel,
                                                  .onPressed = params.onLeading,
                                                  .icon = params.leadingIcon,
                                                  .variant = AppButtonVariant::text,
                                                  .size = AppButtonSize::small});
    _labelledLeading->setVisible(params.showLeadingLabel);
    // The same pointer keeps the widget and null removes it, so an update of the label alone must
    // pass middle and trailing again. deleteLater keeps the old one alive until control is back in
    // the event loop, which lets one of its own handlers make the change.
    if (params.middle != _middle) {
        if (_middle)
            _middle->deleteLater();
        _middle = params.middle;
        // Centred on the leading button's middle, as tall as it needs.
        if (_middle)
            static_cast<QHBoxLayout *>(_middleSlot->layout())->addWidget(_middle, 1, Qt::AlignVCenter);
    }
    if (params.trailing != _trailing) {
        if (_trailing)
            _trailing->deleteLater();
        _trailing = params.trailing;
        if (_trailing)
            row->addWidget(_trailing, 0, Qt::AlignVCenter);
    }
    // Moved only now, as the steps above still read params.
    _params = std::move(params);
    _eyebrow->setText(_params.eyebrow);
    _eyebrow->setVisible(!_trailing && !_params.eyebrow.isEmpty());
}

#include "moc_app_top_bar.cpp"
