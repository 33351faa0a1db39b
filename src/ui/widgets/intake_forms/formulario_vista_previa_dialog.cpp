/*
 * Builds two containers around the same list of questions from buildVistaPreviaPreguntas. The
 * dialog hands title, description, questions and a close button to a DesktopDialogFrame and takes
 * its own size from that frame. The sheet stacks its own heading and the questions in a scroll
 * area under a grab handle, and paints its own background. Both build their content once, in the
 * constructor, so later edits to the form do not reach an open preview.
 */
#include "ui/widgets/intake_forms/formulario_vista_previa_dialog.h"

#include "core/service_locator.h"
#include "services/shell/desktop_dialog_service.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/desktop_dialog_frame.h"
#include "ui/widgets/common/sheet_grab_handle.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/intake_forms/formulario_vista_previa_pregunta.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

FormularioVistaPreviaDialog::FormularioVistaPreviaDialog(const QString &titulo, const QString &descripcion,
                                                         const QList<models::PreguntaAdmision> &preguntas,
                                                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("formulario-vista-previa-dialog"));
    AppButton::Params close;
    close.label = QStringLiteral("Cerrar");
    close.variant = AppButtonVariant::secondary;
    close.size = AppButtonSize::small;
    // Captures nothing and looks the service up on each press, so the callback holds no pointer to
    // this dialog.
    close.onPressed = [] { core::locator().get<DesktopDialogService>().close(); };
    auto *closeButton = new AppButton(close);
    closeButton->setObjectName(QStringLiteral("vista-previa-cerrar"));
    DesktopDialogFrame::Params frame;
    frame.eyebrow = QStringLiteral("Vista previa");
    frame.title = titulo;
    frame.subtitle = descripcion;
    // Comes back without a parent and is handed over to the frame.
    frame.body = buildVistaPreviaPreguntas(preguntas);
    frame.actions = {closeButton};
    frame.width = 640;
    // Created as a child, so it is destroyed with the dialog. sizeHint and heightForWidth use it
    // without a null check, so it must be set here.
    _frame = new DesktopDialogFrame(frame, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
}

QSize FormularioVistaPreviaDialog::sizeHint() const
{
    return _frame->sizeHint();
}

// Wrapped text makes the height depend on the width, so the question goes to the frame, which
// holds the content.
int FormularioVistaPreviaDialog::heightForWidth(int width) const
{
    return _frame->heightForWidth(width);
}

FormularioVistaPreviaSheet::FormularioVistaPreviaSheet(const QString &titulo, const QString &descripcion,
                                                       const QList<models::PreguntaAdmision> &preguntas,
                                                       QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("formulario-vista-previa-sheet"));
    // Has no parent until it is given to the scroll area below; the column and its widgets hang
    // from it.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 32);
    column->setSpacing(12);
    auto *overline = new TextLine(QStringLiteral("Vista previa"), AppTextStyles::overline(), PaletteRole::ai);
    // Changes only the drawn text; text() still returns "Vista previa".
    overline->setUpperCase(true);
    column->addWidget(overline);
    auto *title = new TextLine(titulo, AppTextStyles::displayMd(), PaletteRole::text);
    title->setObjectName(QStringLiteral("vista-previa-titulo"));
    title->setHeading(true);
    column->addWidget(title);
    // Without this test, an empty description would still take a line and a spacing of 12.
    if (!descripcion.isEmpty())
        column->addWidget(new TextLine(descripcion, AppTextStyles::body(), PaletteRole::textMuted));
    column->addWidget(buildVistaPreviaPreguntas(preguntas));
    // Takes up spare height when the questions are few, so they stay at the top instead of
    // spreading out.
    column->addStretch(1);
    auto *scroll = new AppScrollArea(this);
    scroll->setContent(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(0);
    // Sits outside the scroll area, so it stays in place while the questions scroll.
    layout->addWidget(new SheetGrabHandle);
    layout->addWidget(scroll);
}

void FormularioVistaPreviaSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Only the top corners should look round. The shape goes 24 px below the widget, more than the
    // radius of 20, so the bottom curves are clipped away: at a height of 500 they would begin at
    // 504.
    shape.addRoundedRect(rect().toRectF().adjusted(0, 0, 0, 24), 20, 20);
    painter.fillPath(shape, AppPalette::current().background);
}

#include "moc_formulario_vista_previa_dialog.cpp"
