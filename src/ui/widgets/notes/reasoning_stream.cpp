/*
 * Shows a reasoning text in a box that grows with it up to a maximum height and then scrolls, with
 * a button below to hide it. New parameters and resizes both end in fit, which measures the text
 * at the viewport's current width and fixes the box's height.
 */
#include "ui/widgets/notes/reasoning_stream.h"

#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/ai_block.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/text_line.h"

#include <QResizeEvent>
#include <QVBoxLayout>

ReasoningStream::ReasoningStream(Params params, QWidget *parent) : QWidget(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("reasoning-stream"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _text = new TextLine(QString(), AppTextStyles::body(), PaletteRole::textMuted);
    _text->setObjectName(QStringLiteral("reasoning-stream-text"));
    _scroll = new AppScrollArea;
    _scroll->setObjectName(QStringLiteral("reasoning-stream-scroll"));
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setContent(_text);
    _scroll->setViewportInsets(QMargins(0, 0, 12, 0));
    AppButton::Params ocultar;
    ocultar.label = QStringLiteral("Ocultar");
    ocultar.variant = AppButtonVariant::text;
    ocultar.size = AppButtonSize::small;
    // Reads the callback when pressed, so one given later through setParams is the one that runs.
    ocultar.onPressed = [this] {
        if (_params.onOcultar)
            _params.onOcultar();
    };
    auto *button = new AppButton(ocultar);
    button->setObjectName(QStringLiteral("reasoning-stream-hide"));
    auto *buttonRow = new QWidget;
    auto *buttonLayout = new QHBoxLayout(buttonRow);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(button);
    buttonLayout->addStretch();
    AiBlock::Params block;
    block.label = QStringLiteral("Razonamiento");
    block.children = {_scroll, buttonRow};
    outer->addWidget(new AiBlock(block));
    // Comes last because it writes to the text and sizes the scroll area made above.
    setParams(_params);
}

void ReasoningStream::setParams(Params params)
{
    _params = std::move(params);
    // The ellipsis keeps a line in the box while the text is empty.
    _text->setText(_params.texto.isEmpty() ? QStringLiteral("…") : _params.texto);
    fit();
}

void ReasoningStream::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
}

void ReasoningStream::fit()
{
    // As tall as the text at the box's width, up to `maxAlto`; past that it scrolls.
    const int width = std::max(1, _scroll->viewport()->width());
    const int wanted = _text->hasHeightForWidth() ? _text->heightForWidth(width) : _text->sizeHint().height();
    // With `maxAlto` 140, a text of 90 px gives a box of 90 and one of 300 px a box of 140.
    const int height = std::min(_params.maxAlto, wanted);
    // Fixing the height can resize this widget and bring control back here; an unchanged height
    // ends that round.
    if (_scroll->height() != height || _scroll->maximumHeight() != height)
        _scroll->setFixedHeight(height);
}
