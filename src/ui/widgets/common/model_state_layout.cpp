/*
 * Writes each value into the text areas and desktop text fields of that object name at any depth
 * under the layout; a name without a match is skipped.
 */
#include "ui/widgets/common/model_state_layout.h"

#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/desktop_text_field.h"

#include <QWidget>

void ModelStateLayout::showTexts(QWidget *layout, const QList<QPair<QString, QString>> &values)
{
    for (const auto &[name, value] : values) {
        for (AppTextArea *field : layout->findChildren<AppTextArea *>(name))
            field->setText(value);
        for (DesktopTextField *field : layout->findChildren<DesktopTextField *>(name))
            field->setText(value);
    }
}
