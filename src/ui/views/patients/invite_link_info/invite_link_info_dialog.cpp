/*
 * Shows what an invitation link is for and asks whether to go on. The request supplies the title
 * and description or, failing that, the data for a default text. Both buttons answer through the
 * completer, with true to continue and false to cancel; the dialog does not close itself here. Its
 * height follows from its width, because the text wraps, and it paints its own rounded surface.
 */
#include "ui/views/patients/invite_link_info/invite_link_info_dialog.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The link badge: the accent at 12 % under a link icon.
class LinkBadge final : public QWidget
{
public:
    // The badge has a fixed size, so the 26 pixel icon in the middle of 48 has 11 free on each
    // side.
    LinkBadge()
    {
        setFixedSize(48, 48);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new IconGlyph(LucideIcons::link, 26, PaletteRole::primary), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect().toRectF(), 16, 16);
        painter.fillPath(shape, ThemeColor(PaletteRole::primary, 0.12).resolve());
    }
};

} // namespace

// A description in the request wins and is used unchanged. Otherwise the default sentence is built
// around the name carried in the data, or around "el paciente" when there is none.
QString InviteLinkInfoDialog::descriptionFor(const core::DialogRequest &request)
{
    if (!request.description.isEmpty())
        return request.description;
    QString name;
    // Only a real QString counts as a name; a number, which QVariant could turn into text, is
    // passed over. Spaces around it are cut, so a name of spaces alone falls back to the default.
    if (request.data.typeId() == QMetaType::QString)
        name = request.data.toString().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("el paciente");
    return QStringLiteral("Este es un link personal para enviarle a ") + name
           + QStringLiteral(". Con él puede crear su cuenta en Halvora entrando con Google o Apple, y reservar turnos "
                            "con vos.");
}

InviteLinkInfoDialog::InviteLinkInfoDialog(const core::DialogRequest &request, core::DialogCompleter completer,
                                           QWidget *parent)
    : QWidget(parent), _model(std::make_unique<InviteLinkInfoDialogModel>()), _completer(std::move(completer))
{
    setObjectName(QStringLiteral("invite-link-info-dialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(new LinkBadge, 0, Qt::AlignLeft);
    auto *title = new TextLine(request.title.isEmpty() ? QStringLiteral("Link de invitación") : request.title,
                               AppTextStyles::displayMd(), PaletteRole::text);
    title->setObjectName(QStringLiteral("invite-link-info-title"));
    title->setHeading(true);
    layout->addWidget(title);
    auto *description = new TextLine(descriptionFor(request), AppTextStyles::body(), PaletteRole::textMuted);
    description->setObjectName(QStringLiteral("invite-link-info-description"));
    layout->addWidget(description);

    AppButton::Params confirm;
    confirm.label = QStringLiteral("Continuar");
    confirm.fullWidth = true;
    // The completer may be empty, and calling an empty std::function throws, hence the test here
    // and in the cancel link.
    confirm.onPressed = [this] {
        if (_completer)
            _completer(core::DialogResponse{true, {}});
    };
    auto *confirmButton = new AppButton(confirm);
    confirmButton->setObjectName(QStringLiteral("invite-link-info-confirm"));
    layout->addWidget(confirmButton);
    auto *cancel = new TextLink({QStringLiteral("Cancelar"), AppTextStyles::body(), PaletteRole::textMuted,
                                 [this] {
                                     if (_completer)
                                         _completer(core::DialogResponse{false, {}});
                                 },
                                 false});
    cancel->setObjectName(QStringLiteral("invite-link-info-cancel"));
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
}

// Defined here because the unique_ptr needs the complete model type to delete it.
InviteLinkInfoDialog::~InviteLinkInfoDialog() = default;

// The height is worked out for the preferred width, so the first size offered already fits the
// wrapped text.
QSize InviteLinkInfoDialog::sizeHint() const
{
    return QSize(kPreferredWidth, heightForWidth(kPreferredWidth));
}

// Falls back to the layout's plain hint, which ignores the width, when nothing in the layout
// depends on it.
int InviteLinkInfoDialog::heightForWidth(int width) const
{
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->sizeHint().height();
}

// Fills only the rounded shape, so the corners outside the 24 pixel radius are left unpainted.
void InviteLinkInfoDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 24, 24);
    painter.fillPath(path, ThemeColor(PaletteRole::surface).resolve());
}

#include "moc_invite_link_info_dialog.cpp"
