#include "ui/widgets/notes/razonamiento_card.h"

#include "text/reasoning_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A list that is as tall as its steps when there is room, and scrolls when
// there is not: its wanted height follows the steps (opening one makes it
// taller), and the layout gives it less when the panel is shorter.
class FittedScroll final : public AppScrollArea
{
public:
    explicit FittedScroll(QWidget *list) : _list(list)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        list->installEventFilter(this);
    }

    QSize sizeHint() const override
    {
        const int width = std::max(viewport()->width(), 1);
        const int height = _list->hasHeightForWidth() ? _list->heightForWidth(width) : _list->sizeHint().height();
        return QSize(AppScrollArea::sizeHint().width(), std::max(height, 0) + 2 * frameWidth());
    }
    QSize minimumSizeHint() const override { return QSize(AppScrollArea::minimumSizeHint().width(), 48); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _list && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return AppScrollArea::eventFilter(watched, event);
    }

private:
    QWidget *_list;
};
constexpr int kIconSize = 16;
constexpr int kDetailIndent = 24;
}

// One step: its icon, its headline and, when it has a detail, a chevron and
// the detail under the headline. Only a step with a detail reacts to a click.
class RazonamientoCard::StepRow final : public QWidget
{
public:
    StepRow(const models::RazonamientoPasoDto &paso, std::function<void(int)> onToggle)
        : _orden(paso.orden()), _onToggle(std::move(onToggle))
    {
        setObjectName(QStringLiteral("razonamiento-paso"));
        const ui::PasoVisible visible = ui::partirRazonamiento(paso.texto());
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 2, 0, 2);
        column->setSpacing(4);
        auto *row = new QHBoxLayout;
        row->setSpacing(kDetailIndent - kIconSize);
        _icon = new IconGlyph(AppIcon(LucideIcons::check), kIconSize, PaletteRole::ai);
        _icon->setObjectName(QStringLiteral("razonamiento-icono"));
        row->addWidget(_icon, 0, Qt::AlignTop);
        AppTextStyle style = AppTextStyles::body();
        if (visible.cuerpo)
            style = style.withWeight(QFont::DemiBold);
        _titulo = new TextLine(visible.titulo, style, PaletteRole::textMuted);
        _titulo->setObjectName(QStringLiteral("razonamiento-titulo"));
        if (visible.cuerpo) {
            _titulo->setMaxLines(1);
            _titulo->setElide(true);
        }
        row->addWidget(_titulo, 1);
        if (visible.cuerpo) {
            _chevron = new IconGlyph(AppIcon(LucideIcons::chevronDown), kIconSize, PaletteRole::textMuted);
            _chevron->setObjectName(QStringLiteral("razonamiento-chevron"));
            row->addWidget(_chevron, 0, Qt::AlignTop);
            setCursor(Qt::PointingHandCursor);
        }
        column->addLayout(row);
        if (visible.cuerpo) {
            // Under the headline, past the step's icon: the layout leaves the
            // icon's column free (a text line draws from its own left edge).
            _detalle = new TextLine(*visible.cuerpo, AppTextStyles::body(), PaletteRole::textMuted);
            _detalle->setObjectName(QStringLiteral("razonamiento-detalle"));
            _detalle->hide();
            auto *detailRow = new QHBoxLayout;
            detailRow->setContentsMargins(kDetailIndent, 0, 0, 0);
            detailRow->setSpacing(0);
            detailRow->addWidget(_detalle, 1);
            column->addLayout(detailRow);
        }
    }

    int orden() const { return _orden; }
    bool hasDetail() const { return _detalle != nullptr; }

    void setInProgress(bool inProgress)
    {
        _icon->setIcon(AppIcon(inProgress ? LucideIcons::sparkles : LucideIcons::check));
    }

    void setOpen(bool open)
    {
        if (!_detalle)
            return;
        _detalle->setVisible(open);
        _chevron->setIcon(AppIcon(open ? LucideIcons::chevronUp : LucideIcons::chevronDown));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (_detalle && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onToggle(_orden);
        QWidget::mouseReleaseEvent(event);
    }

private:
    int _orden;
    std::function<void(int)> _onToggle;
    IconGlyph *_icon = nullptr;
    TextLine *_titulo = nullptr;
    IconGlyph *_chevron = nullptr;
    TextLine *_detalle = nullptr;
};

RazonamientoCard::RazonamientoCard(Params params, QWidget *parent) : QWidget(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("razonamiento-card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *heading = new QHBoxLayout;
    auto *overline = new TextLine(QStringLiteral("RAZONAMIENTO"), AppTextStyles::overline(), PaletteRole::ai);
    overline->setObjectName(QStringLiteral("razonamiento-overline"));
    heading->addWidget(overline, 1, Qt::AlignVCenter);
    if (_params.onCerrar || _params.onToggle) {
        AppButton::Params action;
        action.variant = AppButtonVariant::text;
        action.size = AppButtonSize::small;
        const bool cerrar = bool(_params.onCerrar);
        action.label = cerrar ? QStringLiteral("Cerrar") : QStringLiteral("Ocultar");
        action.onPressed = [this, cerrar] {
            const std::function<void()> callback = cerrar ? _params.onCerrar : _params.onToggle;
            if (callback)
                callback();
        };
        auto *button = new AppButton(action);
        button->setObjectName(cerrar ? QStringLiteral("razonamiento-cerrar") : QStringLiteral("razonamiento-toggle"));
        heading->addWidget(button, 0, Qt::AlignVCenter);
    }
    column->addLayout(heading);

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("razonamiento-pasos"));
    _list = new QVBoxLayout(list);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(6);
    _list->addStretch();
    _scroll = _params.llenarAlto ? new FittedScroll(list) : new AppScrollArea;
    _scroll->setObjectName(QStringLiteral("razonamiento-scroll"));
    _scroll->setContent(list);
    // The bar beside the steps, not over their chevrons.
    _scroll->setViewportInsets(QMargins(0, 0, 12, 0));
    if (!_params.llenarAlto)
        _scroll->setFixedHeight(kListHeight);
    // Live, the list follows its newest step once laid out.
    connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (_followEnd)
            _scroll->verticalScrollBar()->setValue(max);
    });
    column->addWidget(_scroll, _params.llenarAlto ? 1 : 0);

    AppCard::Params card;
    card.child = content;
    card.backgroundColor = ThemeColor(PaletteRole::aiSoft);
    card.borderColor = ThemeColor(PaletteRole::aiSoft);
    outer->addWidget(new AppCard(card));
    // Filling the height, the card grows with its steps up to the room
    // there is and scrolls beyond it; a few steps make a short card at the
    // top, not a tall one mostly empty.
    if (_params.llenarAlto) {
        outer->addStretch(1);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    sync();
}

void RazonamientoCard::setParams(Params params)
{
    _params.pasos = std::move(params.pasos);
    _params.enVivo = params.enVivo;
    sync();
}

void RazonamientoCard::toggleStep(int orden)
{
    if (_abiertos.contains(orden))
        _abiertos.remove(orden);
    else
        _abiertos.insert(orden);
    _followEnd = false;
    for (StepRow *row : std::as_const(_rows))
        if (row->orden() == orden)
            row->setOpen(_abiertos.contains(orden));
}

void RazonamientoCard::sync()
{
    // New steps are appended when the shown ones are a prefix; otherwise the
    // list is built again (the opened set stays, by `orden`).
    bool prefix = _shown.size() <= _params.pasos.size();
    for (int i = 0; prefix && i < _shown.size(); ++i)
        prefix = _shown[i] == _params.pasos[i];
    if (!prefix) {
        for (StepRow *row : std::as_const(_rows))
            row->deleteLater();
        _rows.clear();
        _shown.clear();
    }
    for (qsizetype i = _shown.size(); i < _params.pasos.size(); ++i) {
        auto *row = new StepRow(_params.pasos[i], [this](int orden) { toggleStep(orden); });
        row->setOpen(_abiertos.contains(row->orden()));
        _list->insertWidget(_list->count() - 1, row);
        _rows.append(row);
        _shown.append(_params.pasos[i]);
    }
    const int n = int(_rows.size());
    for (int i = 0; i < n; ++i)
        _rows[i]->setInProgress(_params.enVivo && i == n - 1);
    if (_params.enVivo && n != _lastCount) {
        _followEnd = true;
        _scroll->verticalScrollBar()->setValue(_scroll->verticalScrollBar()->maximum());
    }
    _lastCount = n;
}
