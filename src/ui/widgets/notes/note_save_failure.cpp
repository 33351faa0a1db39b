#include "ui/widgets/notes/note_save_failure.h"

#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QVBoxLayout>

NoteSaveFailure::NoteSaveFailure(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("note-save-failure"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    _message = new TextLine(QString(), AppTextStyles::meta().withWeight(600), PaletteRole::danger);
    _message->setObjectName(QStringLiteral("note-save-failure-text"));
    _detail = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _detail->setObjectName(QStringLiteral("note-save-failure-detail"));
    column->addWidget(_message);
    column->addWidget(_detail);
    setVisible(false);
}

void NoteSaveFailure::setFailure(const QString &message, const QString &detail)
{
    _message->setText(message);
    _detail->setText(detail);
    _detail->setVisible(!detail.isEmpty());
    setVisible(!message.isEmpty());
}

#include "moc_note_save_failure.cpp"
