/*
 * Lays out an editor's heading block and an optional row of action buttons, side by side or
 * stacked according to the width. arrange serves both measuring and placing: it returns the total
 * height, and moves widgets only when `apply` is true. The actions row is built only for a
 * non-empty list; while _actions is null, the block alone fills the width.
 */
#include "ui/widgets/common/desktop_editor_header.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int kGap = 12;
}

DesktopEditorHeader::DesktopEditorHeader(const QString &eyebrow, const QString &title, QList<QWidget *> actions,
                                         QWidget *parent)
    : ResponsiveBox(parent)
{
    setObjectName(QStringLiteral("desktop-editor-header"));
    _block = new QWidget(this);
    auto *column = new QVBoxLayout(_block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *eyebrowLine = new TextLine(eyebrow, AppDesktopText::overline(), PaletteRole::textMuted, _block);
    eyebrowLine->setUpperCase(true);
    column->addWidget(eyebrowLine);
    _title = new TextLine(title, AppDesktopText::headingLg(), PaletteRole::text, _block);
    _title->setObjectName(QStringLiteral("desktop-editor-title"));
    _title->setMaxLines(2);
    _title->setElide(true);
    _title->setHeading(true);
    column->addWidget(_title);
    if (!actions.isEmpty()) {
        _actions = new QWidget(this);
        _actions->setObjectName(QStringLiteral("desktop-editor-actions"));
        auto *row = new QHBoxLayout(_actions);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        for (QWidget *action : std::as_const(actions))
            row->addWidget(action, 0, Qt::AlignVCenter);
    }
}

int DesktopEditorHeader::preferredWidth() const
{
    int width = _block->sizeHint().width();
    // With actions the result is at least 460, the width from which they fit beside the block. A
    // block of 200 and actions of 150 need 200 + 12 + 150 = 362, raised to 460; a block of 400
    // gives 562.
    if (_actions)
        width = qMax(kBesideFrom, width + kGap + _actions->sizeHint().width());
    return width;
}

int DesktopEditorHeader::arrange(int width, bool apply) const
{
    if (!_actions) {
        const int height = heightOf(_block, width);
        if (apply)
            place(_block, QRect(0, 0, width, height));
        return height;
    }
    const QSize actions = _actions->sizeHint();
    if (actionsBesideAt(width)) {
        // At 500 wide with actions of 150, the block gets 500 - 12 - 150 = 338. The lower bound of
        // 0 covers actions wider than the header.
        const int blockWidth = qMax(0, width - kGap - actions.width());
        const int blockHeight = heightOf(_block, blockWidth);
        const int height = qMax(blockHeight, actions.height());
        if (apply) {
            // The shorter part is centred against the taller: a block 60 high and actions 36 high
            // put the actions at y = 12.
            place(_block, QRect(0, (height - blockHeight) / 2, blockWidth, blockHeight));
            place(_actions, QRect(width - actions.width(), (height - actions.height()) / 2, actions.width(), actions.height()));
        }
        return height;
    }
    const int blockHeight = heightOf(_block, width);
    if (apply) {
        place(_block, QRect(0, 0, width, blockHeight));
        // Stacked actions keep their own width at the left edge, and shrink only when the header
        // is narrower than they are.
        place(_actions, QRect(0, blockHeight + kGap, qMin(width, actions.width()), actions.height()));
    }
    return blockHeight + kGap + actions.height();
}

#include "moc_desktop_editor_header.cpp"
