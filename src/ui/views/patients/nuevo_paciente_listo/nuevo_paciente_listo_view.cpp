/*
 * Hosts the page shown after a patient is added and supplies its two forms to a layout host: a
 * single column built here and the two-column page built by its own class. The constructor takes
 * over the view model, stores the summaries and registers one builder per form; both builders read
 * those same members, so the forms show the same data and call the same actions. The two forms
 * also share the object names of their common parts, which should be changed together. On
 * destruction the view model is disposed before Qt deletes it as a child.
 */
#include "ui/views/patients/nuevo_paciente_listo/nuevo_paciente_listo_view.h"
#include "ui/widgets/patients/checked_avatar.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/patients/nuevo_paciente_listo/nuevo_paciente_listo_desktop.h"
#include "ui/views/patients/nuevo_paciente_listo/nuevo_paciente_listo_viewmodel.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The spacing falls only between items. Outer distances come from the card's padding or from a
// content widget's own margins, which lets a rule run from edge to edge.
QVBoxLayout *columnOf(QWidget *widget, int spacing)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// One summary row: icon, label over value, "Editar".
QWidget *filaResumen(char16_t icon, const QString &label, const QString &value, std::function<void()> action, bool last,
                     const QString &key)
{
    auto *row = new QWidget;
    row->setObjectName(key);
    // Two levels are needed: the outer column has neither margins nor spacing, so the rule reaches
    // both ends of the row, while the inner content keeps 16 on the left and 12 on the other
    // sides.
    auto *column = columnOf(row, 0);
    auto *content = new QWidget;
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(new IconGlyph(AppIcon(icon), 18, ThemeColor(PaletteRole::textMuted)));
    auto *texts = new QWidget;
    QVBoxLayout *textsColumn = columnOf(texts, 2);
    textsColumn->addWidget(new TextLine(label, AppTextStyles::caption(), PaletteRole::textMuted));
    auto *valueLine = new TextLine(value, AppTextStyles::sans(700, 15, 20), PaletteRole::text);
    valueLine->setObjectName(key + QStringLiteral("-valor"));
    textsColumn->addWidget(valueLine);
    layout->addWidget(texts, 1);
    TextLink::Params edit;
    edit.text = QStringLiteral("Editar");
    edit.style = AppTextStyles::label();
    edit.underline = false;
    // The action was taken by value, so it can be moved on into the link's parameters.
    edit.onPressed = std::move(action);
    auto *link = new TextLink(edit);
    link->setObjectName(key + QStringLiteral("-editar"));
    // The row's label is added so that the five links, which all read "Editar", can be told apart
    // without seeing the row.
    link->setAccessibleName(QStringLiteral("Editar ") + label);
    layout->addWidget(link);
    column->addWidget(content);
    // The rule belongs to the row above it, and the last row goes without because the card's
    // border follows. The caller sets the flag by hand: a row added after the current last one
    // needs the flag moved to it, or the line between the two is missing.
    if (!last) {
        auto *rule = new QWidget;
        rule->setFixedHeight(1);
        rule->setAttribute(Qt::WA_StyledBackground, true);
        rule->setStyleSheet(QStringLiteral("background:%1;").arg(AppPalette::current().border.name()));
        column->addWidget(rule);
    }
    return row;
}

} // namespace

// The view model must not be null, since the body uses it at once. The summaries are moved into
// the member, so code after the initialiser list has to read _resumenes and not the parameter.
NuevoPacienteListoView::NuevoPacienteListoView(NuevoPacienteListoViewModel *viewModel,
                                               NuevoPacienteListoResumenes resumenes, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel), _resumenes(std::move(resumenes))
{
    setObjectName(QStringLiteral("nuevo-paciente-listo-view"));
    // As a child of the view, the view model is deleted together with it. The caller must not
    // delete it as well.
    _viewModel->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The builders capture this and read members, not constructor arguments, so they stay valid
    // after the constructor has returned. Each call creates a new page around the same view model,
    // and what the view model holds is not lost with a page.
    _host = new LayoutHost([this] { return buildCompact(); },
                           [this] { return new NuevoPacienteListoDesktop(_viewModel, _resumenes); },
                           LayoutHost::Rule::shellSidebar);
    layout->addWidget(_host);
}

// The body runs before QWidget's destructor deletes the children, so the view model is still whole
// when dispose is called. Leaving this to the child deletion would skip the explicit dispose.
NuevoPacienteListoView::~NuevoPacienteListoView()
{
    _viewModel->dispose();
}

// Builds the single column from top to bottom into a list of widgets, then gives that list to the
// screen. The order of the appends is the order on the page, and the button for the record goes
// into the bottom bar instead of the list.
QWidget *NuevoPacienteListoView::buildCompact()
{
    NuevoPacienteListoViewModel *vm = _viewModel;
    const models::PacienteListaDto &paciente = vm->paciente();

    auto *header = new QWidget;
    QVBoxLayout *headerColumn = columnOf(header, 10);
    headerColumn->addWidget(new CheckedAvatar(vm->iniciales(), 72, 24), 0, Qt::AlignHCenter);
    auto *titulo = new TextLine(vm->titulo(), AppTextStyles::displayLg(), PaletteRole::text);
    titulo->setObjectName(QStringLiteral("nuevo-paciente-listo-titulo"));
    titulo->setHeading(true);
    titulo->setAlignment(Qt::AlignHCenter);
    headerColumn->addWidget(titulo);
    auto *bajada = new TextLine(vm->bajada(), AppTextStyles::bodyMd(), PaletteRole::textMuted);
    bajada->setObjectName(QStringLiteral("nuevo-paciente-listo-bajada"));
    bajada->setAlignment(Qt::AlignHCenter);
    headerColumn->addWidget(bajada);

    auto *resumen = new QWidget;
    QVBoxLayout *resumenColumn = columnOf(resumen, 0);
    // The contact text comes from the view model, the other four values from the stored summaries.
    // The first four rows open the same destination.
    resumenColumn->addWidget(filaResumen(LucideIcons::user, QStringLiteral("Contacto"), vm->contacto(),
                                         [vm] { vm->editarConfiguracion(); }, false, QStringLiteral("nuevo-paciente-listo-contacto")));
    resumenColumn->addWidget(filaResumen(LucideIcons::clock, QStringLiteral("Sesiones"), _resumenes.sesiones,
                                         [vm] { vm->editarConfiguracion(); }, false, QStringLiteral("nuevo-paciente-listo-sesiones")));
    resumenColumn->addWidget(filaResumen(LucideIcons::messageCircle, QStringLiteral("Recordatorios"), _resumenes.recordatorios,
                                         [vm] { vm->editarConfiguracion(); }, false,
                                         QStringLiteral("nuevo-paciente-listo-recordatorios")));
    resumenColumn->addWidget(filaResumen(LucideIcons::sparkles, QStringLiteral("Notas clínicas"), _resumenes.notas,
                                         [vm] { vm->editarConfiguracion(); }, false, QStringLiteral("nuevo-paciente-listo-notas")));
    // The only row with last set to true, and the only one that leads to the note instead of the
    // configuration.
    resumenColumn->addWidget(filaResumen(LucideIcons::fileText, QStringLiteral("Nota general"), _resumenes.notaGeneral,
                                         [vm] { vm->editarNotaGeneral(); }, true,
                                         QStringLiteral("nuevo-paciente-listo-nota-general")));
    AppCard::Params resumenCard;
    resumenCard.child = resumen;
    // No padding here, because each row brings its own margins and the rules between them should
    // touch the card's sides.
    resumenCard.padding = QMargins(0, 0, 0, 0);
    QList<QWidget *> children{header, new AppCard(resumenCard)};

    // Checked while the page is built. For a patient with an account nothing is appended, and the
    // heading of the next steps follows the summary directly.
    if (!paciente.tieneCuenta()) {
        auto *invitacion = new QWidget;
        QVBoxLayout *column = columnOf(invitacion, 8);
        column->addWidget(new TextLine(paciente.nombre() + QStringLiteral(" todavía no tiene cuenta"), AppTextStyles::titleSm(),
                                       PaletteRole::text));
        column->addWidget(new TextLine(QStringLiteral("Enviá un link personal. Entra con Google o Apple y no completa ningún "
                                                      "formulario."),
                                       AppTextStyles::body(), PaletteRole::textMuted));
        AppButton::Params enviar;
        enviar.label = QStringLiteral("Enviar link a ") + paciente.nombre();
        enviar.icon = AppIcon(LucideIcons::send);
        enviar.fullWidth = true;
        // Pressing starts a coroutine, which a plain callback can't await, so spawn runs it. The
        // label names this layout and differs from the desktop one.
        enviar.onPressed = [vm] { core::spawn(vm->enviarLink(), "NuevoPacienteListoView.enviarLink"); };
        auto *button = new AppButton(enviar);
        button->setObjectName(QStringLiteral("nuevo-paciente-enviar-link"));
        // Adds to the column's spacing of 8, so the button stands 12 below the text.
        column->addSpacing(4);
        column->addWidget(button);
        AppCard::Params card;
        card.child = invitacion;
        card.backgroundColor = ThemeColor(PaletteRole::primarySoft);
        // The border has the same colour as the background, so the card shows no outline.
        card.borderColor = ThemeColor(PaletteRole::primarySoft);
        auto *invitacionCard = new AppCard(card);
        invitacionCard->setObjectName(QStringLiteral("nuevo-paciente-invitacion"));
        children.append(invitacionCard);
    }

    auto *siguientes = new TextLine(QStringLiteral("Siguientes pasos"), AppTextStyles::displayMd(), PaletteRole::text);
    siguientes->setHeading(true);
    children.append(siguientes);
    // The tile is plain content without any input handling; the card around it takes the tap, so
    // the whole surface reacts. The step for fixed sessions is offered only by the desktop page.
    auto *tile = new QWidget;
    auto *tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(12);
    tileRow->addWidget(new IconGlyph(AppIcon(LucideIcons::calendarPlus), 22, ThemeColor(PaletteRole::primary)));
    auto *tileTexts = new QWidget;
    QVBoxLayout *tileColumn = columnOf(tileTexts, 2);
    tileColumn->addWidget(new TextLine(QStringLiteral("Agendar una sesión"), AppTextStyles::title(), PaletteRole::text));
    tileColumn->addWidget(new TextLine(QStringLiteral("Elige un horario en tu agenda"), AppTextStyles::meta(), PaletteRole::textMuted));
    tileRow->addWidget(tileTexts, 1);
    tileRow->addWidget(new IconGlyph(AppIcon(LucideIcons::chevronRight), 18, ThemeColor(PaletteRole::textMuted)));
    AppCard::Params tileCard;
    tileCard.child = tile;
    tileCard.onTap = [vm] { vm->agendar(); };
    auto *agendar = new AppCard(tileCard);
    agendar->setObjectName(QStringLiteral("nuevo-paciente-agendar"));
    children.append(agendar);

    AppButton::Params ficha;
    ficha.label = QStringLiteral("Ver la ficha de ") + paciente.nombre();
    ficha.variant = AppButtonVariant::secondary;
    ficha.fullWidth = true;
    ficha.onPressed = [vm] { vm->verFicha(); };
    auto *fichaButton = new AppButton(ficha);
    fichaButton->setObjectName(QStringLiteral("nuevo-paciente-ver-ficha"));

    AppScreen::Params params;
    params.children = children;
    params.spacing = 20;
    params.topPadding = 32;
    // The button is passed to the bar and must not be put into the children list too, since a
    // widget can have just one parent.
    params.bottomBar = new StickyBottomBar({{fichaButton}, 12});
    auto *screen = new AppScreen(params);
    screen->setObjectName(QStringLiteral("nuevo-paciente-listo"));
    return screen;
}
