/*
 * Lays a section's title, chip and trailing text in one row that is built once. The constructor
 * creates the parts empty and ends in setParams, which fills them and decides which of them show,
 * so first display and later updates take the same path.
 */
#include "ui/widgets/common/section_header.h"

#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>

SectionHeader::SectionHeader(Params params, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    _title = new TextLine(QString(), AppTextStyles::displayMd(), PaletteRole::text, this);
    _title->setObjectName(QStringLiteral("section-header-title"));
    _title->setHeading(true);
    _title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The only part with a stretch: the title takes the spare width and so keeps the others at the
    // right end.
    row->addWidget(_title, 1);
    _chip = new StatusChip({}, this);
    row->addWidget(_chip, 0, Qt::AlignVCenter);
    _trailing = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, this);
    _trailing->setObjectName(QStringLiteral("section-header-trailing"));
    _trailing->setMaxLines(1);
    row->addWidget(_trailing, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setParams(std::move(params));
}

void SectionHeader::setParams(Params params)
{
    _params = std::move(params);
    _title->setText(_params.title);
    setAccessibleName(_params.title);
    // The chip wins over the trailing text.
    if (_params.chip)
        _chip->setParams(*_params.chip);
    // Without a chip the widget is hidden, still holding its last params.
    _chip->setVisible(_params.chip.has_value());
    _trailing->setText(_params.trailingText);
    _trailing->setVisible(!_params.chip && !_params.trailingText.isEmpty());
}

#include "moc_section_header.cpp"
