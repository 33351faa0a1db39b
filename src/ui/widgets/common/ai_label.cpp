/*
 * Sets a sparkles glyph beside a text line that carries the label and, in a second style, the
 * detail. The glyph is fixed at construction; setParams refreshes the text and then the accessible
 * name.
 */
#include "ui/widgets/common/ai_label.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

AiLabel::AiLabel(Params params, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The glyph sits 1 below the top of the text.
    auto *iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 1, 0, 0);
    iconColumn->addWidget(new IconGlyph(LucideIcons::sparkles, 16, ThemeColor(PaletteRole::ai), this));
    // Takes up the height left under the glyph, so it stays by the first line when the text wraps.
    iconColumn->addStretch(1);
    row->addLayout(iconColumn);
    _text = new TextLine(QString(), AppTextStyles::overline().withWeight(800), PaletteRole::ai, this);
    _text->setObjectName(QStringLiteral("ai-label-text"));
    _text->setUpperCase(true);
    _text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(_text, 0, Qt::AlignTop);
    row->addStretch(1);
    setParams(std::move(params));
}

void AiLabel::setParams(Params params)
{
    _params = std::move(params);
    _text->setText(_params.label);
    const QString detail = _params.detail.trimmed();
    if (detail.isEmpty()) {
        // Clears the run an earlier call may have set; otherwise the old detail would stay behind
        // the new label.
        _text->setRuns({});
    } else {
        // The space is put back here because trimming removed any that parted the detail from the
        // label.
        _text->setRuns({TextLine::Run{QStringLiteral(" ") + detail,
                                      AppTextStyles::titleSm().withItalic(true).withLetterSpacing(0),
                                      PaletteRole::ai}});
    }
    // Read last, once both the label and the runs are in place.
    setAccessibleName(_text->displayText());
}

#include "moc_ai_label.cpp"
