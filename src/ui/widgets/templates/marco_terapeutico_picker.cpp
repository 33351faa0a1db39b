/*
 * Shows the frameworks as a column of rows over a state object and gives the outcome to the dialog
 * service. A tap changes the state first and then rebuilds the rows and the confirm button from
 * it, so the widgets hold no choice of their own. Confirming, or asking to manage the frameworks,
 * pops a result wrapped in a QVariant; the function that showed the dialog waits for it and
 * unwraps it.
 */
#include "ui/widgets/templates/marco_terapeutico_picker.h"

#include "core/service_locator.h"
#include "services/shell/desktop_dialog_service.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/templates/widget_slot.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One row: title, subtitle of at most two lines, and the mark at the right.
class Fila final : public TapSurface
{
public:
    // The marked look is fixed at construction, so a changed choice needs new rows, which render()
    // makes.
    Fila(const QString &titulo, const QString &subtitulo, bool marcada, std::function<void()> onTap)
        : TapSurface(TapSurface::WithoutAction::inert), _marcada(marcada)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new TextLine(titulo, AppTextStyles::titleSm(), PaletteRole::text);
        title->setObjectName(QStringLiteral("marco-picker-titulo"));
        texts->addWidget(title);
        // An empty subtitle adds no line at all, so such a row is only as high as its title.
        if (!subtitulo.isEmpty()) {
            auto *sub = new TextLine(subtitulo, AppTextStyles::meta(), PaletteRole::textMuted);
            sub->setMaxLines(2);
            sub->setElide(true);
            // With its width hint ignored, a long subtitle cannot widen the row; it wraps in the
            // width it gets and is elided after two lines.
            sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            texts->addWidget(sub);
        }
        row->addLayout(texts, 1);
        auto *mark = new IconGlyph(AppIcon(marcada ? LucideIcons::circleCheck : LucideIcons::circle), 20.0,
                                   marcada ? PaletteRole::primary : PaletteRole::textMuted);
        mark->setObjectName(marcada ? QStringLiteral("marco-picker-marcada") : QStringLiteral("marco-picker-libre"));
        row->addWidget(mark, 0, Qt::AlignVCenter);
        setAccessibleChecked(marcada);
        setAction(std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An unmarked row paints nothing of its own, so the dialog's surface shows through.
        if (!_marcada)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeColor(PaletteRole::primarySoft).resolve());
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    bool _marcada;
};

// Ends the dialog with `value` as its answer; does nothing when no dialog service is registered.
void closeWith(const QVariant &value)
{
    if (core::locator().isRegistered<DesktopDialogService>())
        core::locator().get<DesktopDialogService>().pop(value);
}

} // namespace

// Builds the fixed frame once. Only the two slots, for the rows and for the confirm button, are
// refilled later, so render() comes last, when both exist.
MarcoTerapeuticoPickerDialog::MarcoTerapeuticoPickerDialog(const models::MarcoTerapeuticoPickerRequest &request,
                                                           QWidget *parent)
    : QWidget(parent), _state(request)
{
    setObjectName(QStringLiteral("marco-picker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    auto *title = new TextLine(QStringLiteral("Marco terapéutico"), AppTextStyles::title(), PaletteRole::text);
    title->setHeading(true);
    header->addWidget(title, 1);
    auto *cerrar = new CircleIconButton({.icon = LucideIcons::x,
                                         .label = QStringLiteral("Cerrar"),
                                         .onTap = [] {
                                             // Closes without a value, unlike the buttons below,
                                             // which pop a result.
                                             if (core::locator().isRegistered<DesktopDialogService>())
                                                 core::locator().get<DesktopDialogService>().close();
                                         }});
    cerrar->setObjectName(QStringLiteral("marco-picker-cerrar"));
    cerrar->setToolTip(QStringLiteral("Cerrar"));
    header->addWidget(cerrar);
    column->addLayout(header);
    column->addWidget(new TextLine(QStringLiteral("El vocabulario con el que se redacta la nota."),
                                   AppTextStyles::body(), PaletteRole::textMuted));
    _opciones = new WidgetSlot(QStringLiteral("marco-picker-opciones"));
    auto *scroll = new AppScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(_opciones);
    // Only the rows scroll and take the spare height; the header and the buttons stay in view.
    column->addWidget(scroll, 1);
    _usar = new WidgetSlot(QStringLiteral("marco-picker-usar-slot"));
    column->addWidget(_usar);
    auto *gestionar = new AppButton({.label = QStringLiteral("Gestionar marcos"),
                                     .onPressed = [this] {
                                         // A fresh result with just this flag set: the row marked
                                         // at the moment is not confirmed by leaving this way.
                                         models::MarcoTerapeuticoPickerResult result;
                                         result.gestionarMarcos = true;
                                         close(result);
                                     },
                                     .icon = LucideIcons::settings2,
                                     .variant = AppButtonVariant::text,
                                     .fullWidth = true});
    gestionar->setObjectName(QStringLiteral("marco-picker-gestionar"));
    column->addWidget(gestionar);
    render();
}

// The width is fixed and the height follows the content, from 360 up to 88% of the window's
// height, or up to 700 when the dialog is its own window. In a window 1000 high the cap is 880: a
// content of 200 gives 360, 600 stays 600 and 1200 gives 880. The cap is applied last, so in a
// window 400 high it wins over the minimum and gives 352.
QSize MarcoTerapeuticoPickerDialog::sizeHint() const
{
    const QWidget *top = window();
    const int maxHeight = top && top != this ? int(top->height() * 0.88) : 700;
    QSize hint = QWidget::sizeHint();
    return QSize(420, std::min(std::max(hint.height(), 360), maxHeight));
}

void MarcoTerapeuticoPickerDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeColor(PaletteRole::surface).resolve());
    painter.drawRoundedRect(QRectF(rect()), 20, 20);
}

// Builds new rows and a new confirm button from the state and puts them in the slots. A tap gets
// here from a row that is itself being replaced, so render() is the last thing the handler does.
void MarcoTerapeuticoPickerDialog::render()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const auto &opciones = _state.opciones();
    for (int i = 0; i < opciones.size(); ++i) {
        // The handler keeps only the index, so the order of the options must not change between a
        // render and a tap.
        auto *fila = new Fila(opciones[i].titulo, opciones[i].subtitulo, _state.marcada(i), [this, i] {
            _state.elegir(i);
            render();
        });
        fila->setObjectName(QStringLiteral("marco-picker-opcion-") + QString::number(i));
        column->addWidget(fila);
    }
    // Keeps a short list at the top instead of spreading its rows over the height.
    column->addStretch(1);
    _opciones->setChild(box);
    // Made again each time because its label comes from the state. The result is taken when the
    // button is pressed, not now.
    auto *usar = new AppButton({.label = _state.etiquetaBoton(),
                                .onPressed = [this] { close(_state.confirmar()); },
                                .fullWidth = true});
    usar->setObjectName(QStringLiteral("marco-picker-usar"));
    _usar->setChild(usar);
}

// Hides QWidget::close() inside this class: an unqualified close() here needs a result.
void MarcoTerapeuticoPickerDialog::close(const models::MarcoTerapeuticoPickerResult &result)
{
    closeWith(QVariant::fromValue(result));
}

// The request is taken by value, so it stays valid however late the task's body runs. The answer
// is nullopt without a dialog service, without an answer, or when the answer holds some other
// type.
core::Task<std::optional<models::MarcoTerapeuticoPickerResult>>
showMarcoTerapeuticoPicker(models::MarcoTerapeuticoPickerRequest request)
{
    if (!core::locator().isRegistered<DesktopDialogService>())
        co_return std::nullopt;
    auto *dialog = new MarcoTerapeuticoPickerDialog(request);
    const std::optional<QVariant> answer = co_await core::locator().get<DesktopDialogService>().showDialog(dialog);
    if (!answer || !answer->canConvert<models::MarcoTerapeuticoPickerResult>())
        co_return std::nullopt;
    co_return answer->value<models::MarcoTerapeuticoPickerResult>();
}

#include "moc_marco_terapeutico_picker.cpp"
