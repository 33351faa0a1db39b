/*
 * Stacks a label, an input and an optional footnote in a column, and passes the label text on to
 * the text field inside the input. A null child or footnote is left out.
 */
#include "ui/widgets/common/desktop_field.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/text_line.h"

#include <QVBoxLayout>

DesktopField::DesktopField(const QString &label, QWidget *child, QWidget *footnote, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-field"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _label = new TextLine(label, AppDesktopText::metaStrong(), PaletteRole::text, this);
    column->addWidget(_label);
    if (child) {
        column->addWidget(child);
        // The label names the text field it labels for screen readers.
        auto *field = qobject_cast<DesktopTextField *>(child);
        if (!field) {
            // The child may be a container, so its descendants are searched at any depth. The
            // label goes on only if exactly one text field is found; with two it would be unclear
            // which one it names.
            const QList<DesktopTextField *> fields = child->findChildren<DesktopTextField *>();
            if (fields.size() == 1)
                field = fields.first();
        }
        if (field)
            field->setLabel(label);
    }
    if (footnote)
        column->addWidget(footnote);
}

#include "moc_desktop_field.cpp"
