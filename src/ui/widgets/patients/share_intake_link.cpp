#include "ui/widgets/patients/share_intake_link.h"

#include "config/app_config.h"
#include "core/bottom_sheet_service.h"
#include "core/service_locator.h"
#include "platform/clipboard.h"
#include "platform/url_launcher.h"
#include "services/shell/desktop_dialog_service.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/select_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/intake_forms/formulario_audience_badge.h"
#include "ui/widgets/intake_forms/kid_form_confirmation.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kShareSheetType = 3404;

const QList<QPair<ShareIntakeLinkAction, QString>> &shareActions()
{
    static const QList<QPair<ShareIntakeLinkAction, QString>> list = {
        {ShareIntakeLinkAction::copy, QStringLiteral("Copiar link")},
        {ShareIntakeLinkAction::share, QStringLiteral("Compartir")},
        {ShareIntakeLinkAction::whatsapp, QStringLiteral("WhatsApp")},
        {ShareIntakeLinkAction::email, QStringLiteral("Email")},
    };
    return list;
}

} // namespace

ShareIntakeLinkChooser::ShareIntakeLinkChooser(QList<models::FormularioAdmision> formularios,
                                               ShareIntakeLinkAction first, Done done, QWidget *parent)
    : QWidget(parent), _formularios(std::move(formularios)), _action(first), _done(std::move(done))
{
    setObjectName(QStringLiteral("share-intake-link"));
    for (int i = 0; i < _formularios.size() && _chosen < 0; ++i)
        if (_formularios[i].enLink())
            _chosen = i;
    if (_chosen < 0)
        _chosen = 0;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    auto *title = new TextLine(QStringLiteral("Compartir link de admisión"), AppTextStyles::title(), PaletteRole::text);
    title->setHeading(true);
    column->addWidget(title);
    column->addWidget(new TextLine(QStringLiteral("Formulario"), AppTextStyles::label(), PaletteRole::textMuted));
    for (int i = 0; i < _formularios.size(); ++i) {
        auto *chip = new SelectChip({_formularios[i].nombre(), false, [this, i] {
                                         core::spawn(choose(i), "ShareIntakeLinkChooser.choose");
                                     }, new FormularioAudienceBadge(_formularios[i].esInfantojuvenil())});
        chip->setObjectName(QStringLiteral("share-intake-form-") + _formularios[i].id());
        _formChips.append(chip);
    }
    column->addWidget(new WrapRow({_formChips, 8, 8}));
    column->addWidget(new TextLine(QStringLiteral("Cómo"), AppTextStyles::label(), PaletteRole::textMuted));
    for (const auto &[action, label] : shareActions()) {
        const ShareIntakeLinkAction a = action;
        auto *chip = new SelectChip({label, false, [this, a] {
                                         _action = a;
                                         refresh();
                                     }});
        chip->setObjectName(QStringLiteral("share-intake-action-") + QString::number(int(a)));
        _actionChips.append(chip);
    }
    column->addWidget(new WrapRow({_actionChips, 8, 8}));
    AppButton::Params confirm;
    confirm.label = QStringLiteral("Listo");
    confirm.fullWidth = true;
    confirm.onPressed = [this] { _done(_chosen, _action); };
    auto *button = new AppButton(confirm);
    button->setObjectName(QStringLiteral("share-intake-confirm"));
    column->addWidget(button);
    setMaximumWidth(520);
    refresh();
}

core::Task<> ShareIntakeLinkChooser::choose(int index)
{
    if (index == _chosen || index < 0 || index >= _formularios.size())
        co_return;
    if (_formularios[index].esInfantojuvenil()) {
        QPointer<ShareIntakeLinkChooser> self(this);
        const bool ok = co_await showKidFormConfirmationDialog(this, _formularios[index]);
        if (!ok || !self)
            co_return;
    }
    _chosen = index;
    refresh();
}

void ShareIntakeLinkChooser::refresh()
{
    for (int i = 0; i < _formChips.size(); ++i)
        static_cast<SelectChip *>(_formChips[i])->setSelected(i == _chosen);
    for (int i = 0; i < _actionChips.size(); ++i)
        static_cast<SelectChip *>(_actionChips[i])->setSelected(shareActions()[i].first == _action);
}

void ShareIntakeLinkChooser::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect().toRectF(), 20, 20);
    painter.fillPath(shape, AppPalette::current().surface);
}

core::Task<> shareOrCopyIntakeLink(QWidget *context, QList<models::FormularioAdmision> formularios,
                                   ShareIntakeLinkAction first, std::function<void(const QString &)> onCopied)
{
    if (formularios.isEmpty())
        co_return;
    std::optional<QVariant> answer;
    if (context && DesktopShellScope::hasSidebarOf(context)) {
        QWidget *chooser = new ShareIntakeLinkChooser(formularios, first, [](int index, ShareIntakeLinkAction action) {
            core::locator().get<DesktopDialogService>().pop(QVariantList{index, int(action)});
        });
        answer = co_await core::locator().get<DesktopDialogService>().showDialog(chooser);
    } else {
        core::BottomSheetService &sheets = core::locator().get<core::BottomSheetService>();
        QHash<int, core::SheetBuilder> builders;
        builders.insert(kShareSheetType, [formularios, first](const core::SheetRequest &, core::SheetCompleter done) {
            return new ShareIntakeLinkChooser(formularios, first, [done](int index, ShareIntakeLinkAction action) {
                done(core::SheetResponse{true, QVariantList{index, int(action)}});
            });
        });
        sheets.registerCustomSheetBuilders(builders);
        core::SheetRequest request;
        const std::optional<core::SheetResponse> response = co_await sheets.showCustomSheet(kShareSheetType, request);
        if (response && response->confirmed)
            answer = response->data;
    }
    if (!answer)
        co_return;
    const QVariantList chosen = answer->toList();
    if (chosen.size() != 2)
        co_return;
    const int index = chosen[0].toInt();
    if (index < 0 || index >= formularios.size())
        co_return;
    const QString link = AppConfig::intakeFormUrl(formularios[index].id());
    const auto action = ShareIntakeLinkAction(chosen[1].toInt());
    const QString text = QStringLiteral("Antes de la primera sesión, completá este formulario: ") + link;
    if (action == ShareIntakeLinkAction::whatsapp) {
        core::locator().get<platform::UrlLauncher>().openExternal(
            QUrl(QStringLiteral("https://wa.me/?text=") + QString::fromLatin1(QUrl::toPercentEncoding(text))));
        co_return;
    }
    if (action == ShareIntakeLinkAction::email) {
        core::locator().get<platform::UrlLauncher>().openExternal(
            QUrl(QStringLiteral("mailto:?subject=") +
                 QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Formulario de admisión"))) +
                 QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(text))));
        co_return;
    }
    // The desktop has no share sheet: sharing copies the link as well.
    core::locator().get<Clipboard>().setText(link);
    if (onCopied)
        onCopied(QStringLiteral("Link copiado"));
}

#include "moc_share_intake_link.cpp"
