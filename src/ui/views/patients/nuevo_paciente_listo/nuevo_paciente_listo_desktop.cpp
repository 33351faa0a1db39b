/*
 * Builds the two-column form of the page shown once a patient has been added: a header, a summary
 * card whose rows each carry an edit link, and a column with the invitation and the next steps.
 * The constructor assembles everything in one pass from the view model's texts and the ready-made
 * summaries, and has no path that refreshes them later. Input travels back through callbacks that
 * hold a copy of the view model pointer, so the view model has to live as long as the page can be
 * clicked. Two self-painted widgets help: a tappable tile and a ring of arcs.
 */
#include "ui/views/patients/nuevo_paciente_listo/nuevo_paciente_listo_desktop.h"
#include "ui/widgets/patients/checked_avatar.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/patients/nuevo_paciente_listo/nuevo_paciente_listo_viewmodel.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/desktop_columns.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Above and below the text of a summary row, between its rules.
constexpr int kFilaPadding = 12;

// Installs a margin-free vertical layout on the widget. As the layout belongs to the widget from
// the start, whatever is added to it becomes a child of that widget, which is why most pieces here
// are created without a parent. The widget must not have a layout yet, because Qt refuses a second
// one.
QVBoxLayout *columnOf(QWidget *widget, int spacing)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// The colour is read when the rule is built and enters the style sheet as #rrggbb, since name()
// leaves out the alpha. The rule has no owner until the caller adds it to a layout.
QWidget *regla()
{
    auto *rule = new QWidget;
    rule->setObjectName(QStringLiteral("nuevo-paciente-listo-regla"));
    rule->setFixedHeight(1);
    rule->setAttribute(Qt::WA_StyledBackground, true);
    rule->setStyleSheet(QStringLiteral("background:%1;").arg(AppPalette::current().border.name()));
    return rule;
}

// A next-step tile: icon on the soft accent, title over subtitle, chevron.
class PasoSiguiente : public TapSurface
{
public:
    // The base is constructed inert and gets its action in the body. The accessible name is the
    // title alone; the subtitle is not part of it.
    PasoSiguiente(char16_t icon, const QString &title, const QString &subtitle, std::function<void()> action,
                  QWidget *parent = nullptr)
        : TapSurface(WithoutAction::inert, parent)
    {
        setAccessibleRole(QAccessible::Button);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setAction(std::move(action));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        auto *iconBox = new QWidget;
        iconBox->setFixedSize(36, 36);
        iconBox->setAttribute(Qt::WA_StyledBackground, true);
        iconBox->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;").arg(AppPalette::current().primarySoft.name()));
        // The glyph is 18 in a box of 36, so centring leaves 9 on each side. The margins are
        // zeroed so that the style's default ones don't eat into that small room.
        auto *iconLayout = new QHBoxLayout(iconBox);
        iconLayout->setContentsMargins(0, 0, 0, 0);
        iconLayout->addWidget(new IconGlyph(AppIcon(icon), 18, ThemeColor(PaletteRole::primary)), 0, Qt::AlignCenter);
        row->addWidget(iconBox);
        auto *texts = new QWidget;
        QVBoxLayout *column = columnOf(texts, 2);
        column->addWidget(new TextLine(title, AppTextStyles::label(), PaletteRole::text));
        column->addWidget(new TextLine(subtitle, AppTextStyles::meta(), PaletteRole::textMuted));
        // The stretch of 1 hands the spare width to the texts, which keeps the chevron at the
        // right edge.
        row->addWidget(texts, 1);
        row->addWidget(new IconGlyph(AppIcon(LucideIcons::chevronRight), 18, ThemeColor(PaletteRole::textMuted)));
    }

protected:
    // The order matters: surface first, then the border, then the state layer tinted with the text
    // colour, and the focus ring last so that nothing covers it. All of them follow the same
    // rounded shape.
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Half a pixel is taken off each side because the 1 wide pen is centred on the path: a
        // line at 0.5 covers exactly the pixel from 0 to 1, while a line at 0 would lose half its
        // width outside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(shape, palette.surface);
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(shape);
        paintStateLayer(painter, shape, palette.text);
        paintFocusRing(painter, shape);
    }
};

} // namespace

// ---- CirculoPunteado

CirculoPunteado::CirculoPunteado(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("nuevo-paciente-circulo-punteado"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Arc k starts at -k * 20 degrees, and the factor 16 turns degrees into Qt's unit. For k = 1 that
// is -320 with a span of -176. The last one, k = 17, starts at -340 and ends at -351 degrees, so
// the 9 degree gap also holds where the ring closes.
QList<QPair<int, int>> CirculoPunteado::arcos()
{
    QList<QPair<int, int>> arcs;
    for (int k = 0; k < 18; ++k)
        arcs.append({-k * 20 * 16, -11 * 16});
    return arcs;
}

void CirculoPunteado::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // QPen's default square cap would lengthen both ends of an arc by half the pen, 0.75 each. In
    // a box of 48 the gaps are only about 3.7 long, so that would take away 1.5 of them; the flat
    // cap keeps the arcs at their computed length.
    QPen pen(AppPalette::current().borderStrong, 1.5);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // The shorter side sets the diameter and the square is centred, so a widget that isn't square
    // still shows a circle. The inset of 0.75 is half the pen and keeps the stroke inside: a 48
    // box is drawn from 0.75 to 47.25.
    const double side = std::min(width(), height());
    const QRectF box = QRectF((width() - side) / 2, (height() - side) / 2, side, side).adjusted(0.75, 0.75, -0.75, -0.75);
    for (const auto &[start, span] : arcos())
        painter.drawArc(box, start, span);
}

// ---- The page

NuevoPacienteListoDesktop::NuevoPacienteListoDesktop(NuevoPacienteListoViewModel *viewModel,
                                                     NuevoPacienteListoResumenes resumenes, QWidget *parent)
    : QWidget(parent)
{
    // The callbacks below capture this pointer by value, so they hold nothing that ends with the
    // constructor. The paciente reference is read only while building and is captured by none of
    // them.
    NuevoPacienteListoViewModel *vm = viewModel;
    const models::PacienteListaDto &paciente = vm->paciente();

    auto *encabezado = new QWidget;
    auto *encabezadoRow = new QHBoxLayout(encabezado);
    encabezadoRow->setContentsMargins(0, 20, 0, 0);
    encabezadoRow->setSpacing(18);
    encabezadoRow->addWidget(new CheckedAvatar(vm->iniciales(), 64, 22), 0, Qt::AlignTop);
    auto *texts = new QWidget;
    QVBoxLayout *textsColumn = columnOf(texts, 6);
    auto *titulo = new TextLine(vm->titulo(), AppTextStyles::displayLg(), PaletteRole::text);
    titulo->setObjectName(QStringLiteral("nuevo-paciente-listo-titulo"));
    titulo->setHeading(true);
    textsColumn->addWidget(titulo);
    auto *bajada = new TextLine(vm->bajada(), AppTextStyles::bodyMd(), PaletteRole::textMuted);
    bajada->setObjectName(QStringLiteral("nuevo-paciente-listo-bajada"));
    textsColumn->addWidget(bajada);
    encabezadoRow->addWidget(texts, 1);

    // The summary.
    auto *resumen = new QWidget;
    resumen->setObjectName(QStringLiteral("nuevo-paciente-listo-resumen"));
    QVBoxLayout *resumenColumn = columnOf(resumen, 0);
    auto *resumenTitulo = new TextLine(QStringLiteral("Resumen"), AppTextStyles::titleSm(), PaletteRole::text);
    resumenTitulo->setObjectName(QStringLiteral("nuevo-paciente-listo-resumen-titulo"));
    resumenTitulo->setHeading(true);
    resumenColumn->addWidget(resumenTitulo);
    // The title stands as far above the first rule as every row's text
    // stands from its rules.
    resumenColumn->addSpacing(kFilaPadding);
    struct Fila {
        const char *label;
        QString value;
        std::function<void()> action;
        const char *key;
    };
    // One entry per row, in display order. The first four links share one destination, and only
    // the general note has its own. The label is decoded as UTF-8, the key as Latin-1, so the key
    // should stay plain ASCII.
    const QList<Fila> filas{
        {"Contacto", vm->contacto(), [vm] { vm->editarConfiguracion(); }, "contacto"},
        {"Sesiones", resumenes.sesiones, [vm] { vm->editarConfiguracion(); }, "sesiones"},
        {"Recordatorios", resumenes.recordatorios, [vm] { vm->editarConfiguracion(); }, "recordatorios"},
        {"Notas con Halvora", resumenes.notas, [vm] { vm->editarConfiguracion(); }, "notas"},
        {"Nota general", resumenes.notaGeneral, [vm] { vm->editarNotaGeneral(); }, "nota-general"},
    };
    for (const Fila &fila : filas) {
        // The rule comes before the row, so the first one separates the title from the rows and
        // none follows the last row.
        resumenColumn->addWidget(regla());
        auto *row = new QWidget;
        // The key names the row and, with a suffix, its parts: "notas" gives
        // nuevo-paciente-listo-notas, then the same with -valor and -editar.
        const QString key = QStringLiteral("nuevo-paciente-listo-") + QString::fromLatin1(fila.key);
        row->setObjectName(key);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, kFilaPadding, 0, kFilaPadding);
        rowLayout->setSpacing(12);
        auto *label = new TextLine(QString::fromUtf8(fila.label), AppTextStyles::label(), PaletteRole::textMuted);
        // A fixed width for all labels makes the values start at the same x in every row.
        label->setFixedWidth(140);
        rowLayout->addWidget(label, 0, Qt::AlignTop);
        auto *value = new TextLine(fila.value, AppTextStyles::sans(600, 14, 20), PaletteRole::text);
        value->setObjectName(key + QStringLiteral("-valor"));
        rowLayout->addWidget(value, 1);
        TextLink::Params edit;
        edit.text = QStringLiteral("Editar");
        edit.style = AppTextStyles::label();
        edit.underline = false;
        // The action is copied, not moved, because the list is const. The link needs its own copy,
        // as the list ends with the constructor.
        edit.onPressed = fila.action;
        auto *link = new TextLink(edit);
        link->setObjectName(key + QStringLiteral("-editar"));
        // Every visible link reads just "Editar", so the accessible name adds the label to tell
        // them apart.
        link->setAccessibleName(QStringLiteral("Editar ") + QString::fromUtf8(fila.label));
        rowLayout->addWidget(link, 0, Qt::AlignTop);
        resumenColumn->addWidget(row);
    }
    AppCard::Params resumenCard;
    resumenCard.child = resumen;
    // The bottom is smaller than the top because the last row already brings 12 below its text: 10
    // + 12 = 22, the same as at the sides.
    resumenCard.padding = QMargins(22, 20, 22, 10);

    // The actions column.
    auto *acciones = new QWidget;
    QVBoxLayout *accionesColumn = columnOf(acciones, 20);
    // The account is checked once, while building. With an account the card is left out entirely
    // and the next steps move to the top of the column.
    if (!paciente.tieneCuenta()) {
        auto *invitacion = new QWidget;
        QVBoxLayout *column = columnOf(invitacion, 14);
        auto *top = new QWidget;
        auto *topRow = new QHBoxLayout(top);
        topRow->setContentsMargins(0, 0, 0, 0);
        topRow->setSpacing(12);
        auto *circle = new QWidget;
        circle->setFixedSize(48, 48);
        // The circle box has no layout, so its two children are placed by hand. The ring is
        // created first and therefore lies beneath the initials.
        auto *dotted = new CirculoPunteado(circle);
        dotted->setGeometry(0, 0, 48, 48);
        auto *initials = new TextLine(vm->iniciales(), AppTextStyles::label(), PaletteRole::textMuted, circle);
        initials->setAlignment(Qt::AlignCenter);
        // A line of 20 in a box of 48 leaves 28, so it starts at 14 to sit in the middle.
        initials->setGeometry(0, 14, 48, 20);
        topRow->addWidget(circle, 0, Qt::AlignTop);
        auto *inviteTexts = new QWidget;
        QVBoxLayout *inviteColumn = columnOf(inviteTexts, 4);
        inviteColumn->addWidget(new TextLine(paciente.nombre() + QStringLiteral(" todavía no tiene cuenta"), AppTextStyles::title(),
                                             PaletteRole::text));
        inviteColumn->addWidget(new TextLine(
            QStringLiteral("Envíale su link: entra con Google o Apple, sin formularios, y ya puede reservar."),
            AppTextStyles::meta(), PaletteRole::textMuted));
        topRow->addWidget(inviteTexts, 1);
        column->addWidget(top);
        AppButton::Params enviar;
        enviar.label = QStringLiteral("Enviar link a ") + paciente.nombre();
        enviar.icon = AppIcon(LucideIcons::send);
        enviar.size = AppButtonSize::small;
        enviar.fullWidth = true;
        // The button expects a plain callback while enviarLink is a coroutine, so its task is
        // handed to spawn, with a label that tells this layout from the compact one.
        enviar.onPressed = [vm] { core::spawn(vm->enviarLink(), "NuevoPacienteListoDesktop.enviarLink"); };
        auto *button = new AppButton(enviar);
        button->setObjectName(QStringLiteral("nuevo-paciente-enviar-link"));
        column->addWidget(button);
        AppCard::Params card;
        card.child = invitacion;
        card.dashed = true;
        auto *invitacionCard = new AppCard(card);
        invitacionCard->setObjectName(QStringLiteral("nuevo-paciente-invitacion"));
        accionesColumn->addWidget(invitacionCard);
    }
    auto *pasos = new QWidget;
    QVBoxLayout *pasosColumn = columnOf(pasos, 10);
    auto *siguientes = new TextLine(QStringLiteral("Siguientes pasos"), AppTextStyles::titleSm(), PaletteRole::text);
    siguientes->setHeading(true);
    pasosColumn->addWidget(siguientes);
    pasosColumn->addWidget(new PasoSiguiente(LucideIcons::repeat, QStringLiteral("Configurar sesiones fijas"),
                                             QStringLiteral("Reserva su día y horario cada semana"),
                                             [vm] { vm->configurarSesionesFijas(); }));
    pasosColumn->addWidget(new PasoSiguiente(LucideIcons::calendarPlus, QStringLiteral("Agendar una sesión"),
                                             QStringLiteral("Elige un horario en tu agenda"), [vm] { vm->agendar(); }));
    auto *ficha = new PasoSiguiente(LucideIcons::user, QStringLiteral("Ver la ficha de ") + paciente.nombre(),
                                    QStringLiteral("Línea de tiempo, notas y datos"), [vm] { vm->verFicha(); });
    ficha->setObjectName(QStringLiteral("nuevo-paciente-ver-ficha"));
    pasosColumn->addWidget(ficha);
    accionesColumn->addWidget(pasos);
    // Takes up the spare height when the summary is the taller column, so the cards stay at the
    // top instead of spreading out.
    accionesColumn->addStretch();

    DesktopColumns::Params columns;
    columns.first = new AppCard(resumenCard);
    columns.second = acciones;
    columns.firstFlex = 8;
    columns.secondFlex = 5;
    // The two minimums and the gap give the width needed to stand side by side: 480 + 24 + 340 =
    // 844. A change to one of the three moves that limit.
    columns.firstMinWidth = 480;
    columns.secondMinWidth = 340;
    columns.gap = 24;
    // The pointer is kept only for columns(); the widget itself is handed to the page as its
    // child.
    _columns = new DesktopColumns(columns);
    _columns->setObjectName(QStringLiteral("nuevo-paciente-listo-columnas"));

    DesktopPage::Params page;
    page.header = encabezado;
    page.children = {_columns};
    page.maxWidth = 1040;
    page.spacing = 24;
    auto *desktopPage = new DesktopPage(page, this);
    desktopPage->setObjectName(QStringLiteral("nuevo-paciente-listo"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(desktopPage);
}
