/*
 * Asks whether to go on with a form meant for children and adolescents, as a card in the desktop
 * shell or as a compact custom dialog elsewhere. showKidFormConfirmationDialog picks the route
 * from the context widget, awaits the matching dialog service and turns its optional answer into a
 * plain bool. Both routes share the title, the sentence and the icon tile, and their two buttons
 * report true or false through an onResult callback, which pops the desktop dialog or completes
 * the compact one.
 */
#include "ui/widgets/intake_forms/kid_form_confirmation.h"

#include "core/dialog_service.h"
#include "core/service_locator.h"
#include "services/shell/desktop_dialog_service.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/wrap_row.h"
#include "ui/widgets/intake_forms/intake_form_colors.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The compact dialog's type with the dialog service; registered on first use.
constexpr int kKidFormDialogType = 3401;
const QString kTitle = QStringLiteral("Este formulario es para niños y adolescentes");
// Begins with a space and a lower-case verb because both dialogs put the form's name right before
// it: "Ansiedad" gives "Ansiedad lo completa una madre…".
const QString kSentence = QStringLiteral(
    " lo completa una madre, padre o adulto responsable, no el paciente. Antes de pedir turno se le piden sus "
    "datos, el vínculo con el niño o niña y su consentimiento.");

class IconTile : public QWidget
{
public:
    IconTile(int size, double radius, QWidget *parent = nullptr) : QWidget(parent), _radius(radius)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const IntakeAudienceColors colors = intakeAudienceColors(true);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect().toRectF(), _radius, _radius);
        painter.fillPath(shape, colors.background.resolve());
        // The icon takes half the tile's width: 22 in the compact dialog's tile of 44, 24 in the
        // desktop card's tile of 48.
        AppIcon(LucideIcons::baby).paint(painter, rect().toRectF(), width() / 2.0, colors.foreground.resolve());
    }

private:
    double _radius;
};

// A rounded card filled with the surface colour.
class Card : public QWidget
{
public:
    explicit Card(double radius, QWidget *parent = nullptr) : QWidget(parent), _radius(radius) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect().toRectF(), _radius, _radius);
        painter.fillPath(shape, AppPalette::current().surface);
    }

private:
    double _radius;
};

} // namespace

QString kidFormDisplayName(const models::FormularioAdmision &formulario)
{
    const QString nombre = formulario.nombre().trimmed();
    return nombre.isEmpty() ? QStringLiteral("Este formulario") : nombre;
}

// Builds the card without a parent, so whoever receives it must take ownership. The name is shown
// as given; the fallback for an empty one has to be applied before, as
// showKidFormConfirmationDialog does with kidFormDisplayName. Unlike the desktop card there is no
// default for onResult, so it must be callable.
QWidget *buildKidFormConfirmationCompact(const QString &nombre, std::function<void(bool)> onResult)
{
    auto *card = new Card(24);
    card->setObjectName(QStringLiteral("kid-form-dialog"));
    card->setMaximumWidth(420);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(14);
    column->addWidget(new IconTile(44, 12), 0, Qt::AlignLeft);
    auto *title = new TextLine(kTitle, AppTextStyles::title(), PaletteRole::text);
    title->setHeading(true);
    column->addWidget(title);
    auto *body = new TextLine;
    body->setObjectName(QStringLiteral("kid-form-text"));
    body->setRuns({{nombre, AppTextStyles::sans(700, 14, 21), PaletteRole::text},
                   {kSentence, AppTextStyles::sans(400, 14, 21), PaletteRole::textMuted}});
    column->addWidget(body);
    AppButton::Params yes;
    yes.label = QStringLiteral("Sí, usar este formulario");
    yes.onPressed = [onResult] { onResult(true); };
    yes.fullWidth = true;
    auto *confirm = new AppButton(yes);
    confirm->setObjectName(QStringLiteral("kid-form-confirm"));
    column->addWidget(confirm);
    AppButton::Params other;
    other.label = QStringLiteral("Elegir otro");
    other.onPressed = [onResult] { onResult(false); };
    other.variant = AppButtonVariant::text;
    other.fullWidth = true;
    auto *choose = new AppButton(other);
    choose->setObjectName(QStringLiteral("kid-form-choose-other"));
    column->addWidget(choose);
    return card;
}

KidFormConfirmationDesktopDialog::KidFormConfirmationDesktopDialog(const models::FormularioAdmision &formulario,
                                                                   std::function<void(bool)> onResult,
                                                                   QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("kid-form-desktop-dialog"));
    // Must run before the button actions are built, since each copies onResult at that moment. The
    // default pops the open desktop dialog with a QVariant holding the bool, which
    // showKidFormConfirmationDialog awaits and reads with toBool.
    if (!onResult)
        onResult = [](bool value) { core::locator().get<DesktopDialogService>().pop(QVariant(value)); };
    setMaximumWidth(460);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 24);
    column->setSpacing(14);
    column->addWidget(new IconTile(48, 14), 0, Qt::AlignLeft);
    auto *title = new TextLine(kTitle, AppDesktopText::heading(), PaletteRole::text);
    title->setHeading(true);
    column->addWidget(title);
    const QString nombre = formulario.nombre().trimmed();
    // Quotation marks go round a real name only: a form named Ansiedad reads “Ansiedad”, while a
    // blank name gives Este formulario without them.
    const QString shown = nombre.isEmpty() ? QStringLiteral("Este formulario")
                                           : QStringLiteral("“") + nombre + QStringLiteral("”");
    auto *body = new TextLine(shown + kSentence, AppDesktopText::body(), PaletteRole::textMuted);
    body->setObjectName(QStringLiteral("kid-form-text"));
    column->addWidget(body);

    AppButton::Params other;
    other.label = QStringLiteral("Elegir otro");
    other.onPressed = [onResult] { onResult(false); };
    other.variant = AppButtonVariant::secondary;
    other.size = AppButtonSize::small;
    auto *choose = new AppButton(other);
    choose->setObjectName(QStringLiteral("kid-form-choose-other"));
    AppButton::Params yes;
    yes.label = QStringLiteral("Sí, usar este formulario");
    yes.onPressed = [onResult] { onResult(true); };
    yes.size = AppButtonSize::small;
    auto *confirm = new AppButton(yes);
    confirm->setObjectName(QStringLiteral("kid-form-confirm"));
    auto *buttons = new WrapRow({{choose, confirm}, 10, 10});
    column->addWidget(buttons, 0, Qt::AlignRight);
}

// Proposes the same 460 as the maximum width, with the height the wrapped text needs at that
// width, so a long form name can give a taller card.
QSize KidFormConfirmationDesktopDialog::sizeHint() const
{
    const int width = 460;
    return QSize(width, heightForWidth(width));
}

int KidFormConfirmationDesktopDialog::heightForWidth(int width) const
{
    // Needs the layout the constructor installs. The total height counts the column's margins as
    // well, so the result is the height of the whole card.
    return layout()->totalHeightForWidth(width);
}

void KidFormConfirmationDesktopDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect().toRectF(), 20, 20);
    painter.fillPath(shape, AppPalette::current().surface);
}

// The form comes by value so the coroutine's frame owns a copy rather than a reference that could
// dangle while it is suspended.
core::Task<bool> showKidFormConfirmationDialog(QWidget *context, models::FormularioAdmision formulario)
{
    if (context && DesktopShellScope::hasSidebarOf(context)) {
        QWidget *dialog = new KidFormConfirmationDesktopDialog(formulario);
        // An empty answer ends as false below, just like a false one, so the form is used only
        // after an explicit yes.
        const std::optional<QVariant> answer = co_await core::locator().get<DesktopDialogService>().showDialog(dialog);
        co_return answer && answer->toBool();
    }
    core::DialogService &dialogs = core::locator().get<core::DialogService>();
    // The builders stay with the dialog service after this call, so later calls find the type
    // registered and skip this block.
    if (!dialogs.hasBuilder(kKidFormDialogType)) {
        QHash<int, core::DialogBuilder> builders;
        builders.insert(kKidFormDialogType, [](const core::DialogRequest &request, core::DialogCompleter completer) {
            // Here request.title carries the form's name, not a heading; the card brings its own
            // heading. The completer is copied into the callback because the buttons are pressed
            // after this builder has returned.
            return buildKidFormConfirmationCompact(request.title, [completer](bool value) {
                completer(core::DialogResponse{value, {}});
            });
        });
        dialogs.registerCustomDialogBuilders(builders);
    }
    core::DialogRequest request;
    request.title = kidFormDisplayName(formulario);
    request.barrierDismissible = true;
    const std::optional<core::DialogResponse> response = co_await dialogs.showCustomDialog(kKidFormDialogType, request);
    co_return response && response->confirmed;
}

#include "moc_kid_form_confirmation.cpp"
