/*
 * Builds a minimal dialog from a type name and the request's texts, stacked above a close button.
 * Everything is set up in the constructor, and a click on the button reports an unconfirmed
 * response through the completer.
 */
#include "ui/dialogs/placeholder_dialog.h"

#include "ui/widgets/common/button_look.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kPreferredWidth = 420;
}

PlaceholderDialog::PlaceholderDialog(const QString &typeName, const core::DialogRequest &request,
                                     core::DialogCompleter completer, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("placeholder-dialog"));
    setAttribute(Qt::WA_StyledBackground);
    // The selector matches the object name set above, so the rounded background stays off the
    // child widgets.
    setStyleSheet(QStringLiteral("#placeholder-dialog { background: palette(base); border-radius: 10px; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(8);

    auto *type = new QLabel(typeName, this);
    // Plain text keeps any markup characters in the name visible as typed.
    type->setTextFormat(Qt::PlainText);
    type->setObjectName(QStringLiteral("placeholder-dialog-type"));
    QFont bold = type->font();
    bold.setBold(true);
    type->setFont(bold);
    layout->addWidget(type);
    // Title first, then description; an empty one gets no label, so it adds no blank row or extra
    // spacing.
    for (const QString &text : {request.title, request.description}) {
        if (text.isEmpty())
            continue;
        auto *label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *close = new QPushButton(QStringLiteral("Cerrar"), this);
    close->setObjectName(QStringLiteral("placeholder-dialog-close"));
    ButtonLook::apply(close, ButtonLook::text);
    // Answers false, so a caller waiting for confirmation does not go ahead. The completer is
    // captured by copy because the click comes after the constructor has returned.
    connect(close, &QPushButton::clicked, this, [completer] { completer(core::DialogResponse{false, {}}); });
    layout->addWidget(close, 0, Qt::AlignRight);
}

QSize PlaceholderDialog::sizeHint() const
{
    return QSize(kPreferredWidth, heightForWidth(kPreferredWidth));
}

#include "moc_placeholder_dialog.cpp"
