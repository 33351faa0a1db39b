/*
 * Shows a list of risks one page at a time in a warning card, with a count, arrows and dots.
 * rebuildPages makes one page per risk and clamps the shared, zero-based `_index`; refreshHeader
 * then brings the controls, the stack and the dots in line with it. goTo changes the index and
 * switches the stack at once, and the slide is just an overlay that moves pictures of the two
 * pages above it. Any code that changes the index or the risks therefore has to end in
 * refreshHeader.
 */
#include "ui/widgets/notes/risk_pager.h"

#include "core/motion.h"
#include "text/risk_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/note_rich_text.h"

#include "ui/theme/theme_color.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A risk's type or severity: small bold text in its colour on the surface,
// inside a 1 px border of the same colour.
class RiskChip : public QWidget
{
public:
    RiskChip(const QString &label, PaletteRole color) : _color(color)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 3, 8, 3);
        _text = new TextLine(label, AppTextStyles::caption().withWeight(QFont::Bold), color);
        _text->setObjectName(QStringLiteral("risk-chip-text"));
        _text->setMaxLines(1);
        layout->addWidget(_text);
        // Keeps the chip at the size of its label, whatever room the row has.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString text() const { return _text->text(); }
    PaletteRole color() const { return _color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ThemeColor(_color).resolve(), 1));
        painter.setBrush(ThemeColor(PaletteRole::surface).resolve());
        // A 1 px pen is centred on its path, so half a pixel inwards keeps the whole border inside
        // the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }

private:
    PaletteRole _color;
    TextLine *_text;
};

// A pager dot in the warning colour; the current one long and opaque.
class Dot : public QWidget
{
public:
    explicit Dot(bool current) : _current(current)
    {
        setObjectName(QStringLiteral("risk-dot"));
        setFixedSize(current ? 16 : 6, 6);
    }
    bool current() const { return _current; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeColor(PaletteRole::warning, _current ? 1.0 : 0.35).resolve());
        painter.drawRoundedRect(rect(), 3, 3);
    }

private:
    bool _current;
};

// Drawn over the pages while one slides to the next: the page that leaves and
// the page that comes, side by side, moved by the animation's progress.
class PageSlide : public QWidget
{
public:
    // A child of the stack, so it moves and goes with it. It lets the mouse through to the real
    // page below, and needs show() because a child added to a visible parent starts hidden.
    PageSlide(QWidget *pages, QPixmap from, QPixmap to, int direction)
        : QWidget(pages), _from(std::move(from)), _to(std::move(to)), _direction(direction)
    {
        setObjectName(QStringLiteral("risk-page-slide"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(pages->rect());
        raise();
        show();
    }

    void setProgress(double progress)
    {
        _progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // At width 400 and progress 0.25 the offset is 100: forwards the old page is at -100 and
        // the new one at 300; backwards they are at 100 and -300.
        const int offset = int(_progress * width());
        painter.drawPixmap(QPoint(-_direction * offset, 0), _from);
        painter.drawPixmap(QPoint(_direction * (width() - offset), 0), _to);
    }

private:
    QPixmap _from;
    QPixmap _to;
    int _direction;
    double _progress = 0.0;
};

// One risk: its type and severity chips, then its text with the reference.
QWidget *riskSlide(const models::IndicadorRiesgoDto &riesgo, const RiskPager::Params &params)
{
    auto *slide = new QWidget;
    slide->setObjectName(QStringLiteral("risk-slide"));
    auto *column = new QVBoxLayout(slide);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    auto *tipo = new RiskChip(ui::etiquetaTipoRiesgo(riesgo.tipo()), PaletteRole::warning);
    tipo->setObjectName(QStringLiteral("risk-type"));
    // A high risk stands apart in the alert colour.
    const bool alta = riesgo.severidad().trimmed().toLower() == QStringLiteral("alta");
    auto *severidad = new RiskChip(ui::etiquetaSeveridad(riesgo.severidad()), alta ? PaletteRole::danger : PaletteRole::warning);
    severidad->setObjectName(QStringLiteral("risk-severity"));
    // The chip's type is private to this source, so these properties let other code read its state
    // from a plain QWidget.
    severidad->setProperty("alerta", alta);
    severidad->setProperty("etiqueta", ui::etiquetaSeveridad(riesgo.severidad()));
    chips->addWidget(tipo);
    chips->addWidget(severidad);
    chips->addStretch();
    column->addLayout(chips);
    const QString texto = ui::textoRiesgo(riesgo);
    // A risk without text keeps its chips and gets no empty text block below them.
    if (!texto.isEmpty()) {
        NoteRichText::Params p;
        p.texto = texto;
        p.estilo = AppTextStyles::body();
        p.onCita = params.onRef;
        p.maxOrden = params.maxOrden;
        auto *text = new NoteRichText(p);
        text->setObjectName(QStringLiteral("risk-text"));
        column->addWidget(text);
    }
    return slide;
}

} // namespace

RiskPager::RiskPager(Params params, QWidget *parent) : QWidget(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("risk-pager"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *icon = new IconGlyph(AppIcon(LucideIcons::alertTriangle), 18, PaletteRole::warning);
    // Icon, title and the pager's controls share one middle line, as the
    // headers of the other cards do.
    header->addWidget(icon, 0, Qt::AlignVCenter);
    _count = new TextLine(QString(), AppTextStyles::titleSm(), PaletteRole::text);
    _count->setObjectName(QStringLiteral("risk-count"));
    header->addWidget(_count, 1, Qt::AlignVCenter);
    CircleIconButton::Params previous;
    previous.icon = AppIcon(LucideIcons::chevronLeft);
    previous.label = QStringLiteral("Riesgo anterior");
    // Needs no bounds check of its own, as goTo ignores an index outside the risks; `_index` is
    // read at the time of the tap.
    previous.onTap = [this] { goTo(_index - 1); };
    _previous = new CircleIconButton(previous);
    _previous->setObjectName(QStringLiteral("risk-previous"));
    _position = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _position->setObjectName(QStringLiteral("risk-position"));
    CircleIconButton::Params next;
    next.icon = AppIcon(LucideIcons::chevronRight);
    next.label = QStringLiteral("Riesgo siguiente");
    next.onTap = [this] { goTo(_index + 1); };
    _next = new CircleIconButton(next);
    _next->setObjectName(QStringLiteral("risk-next"));
    header->addWidget(_previous, 0, Qt::AlignVCenter);
    header->addWidget(_position, 0, Qt::AlignVCenter);
    header->addWidget(_next, 0, Qt::AlignVCenter);
    column->addLayout(header);
    _pages = new QStackedWidget;
    column->addWidget(_pages);
    _dots = new QWidget;
    _dots->setObjectName(QStringLiteral("risk-dots"));
    _dotsRow = new QHBoxLayout(_dots);
    _dotsRow->setContentsMargins(0, 0, 0, 0);
    _dotsRow->setSpacing(4);
    column->addWidget(_dots);

    AppCard::Params card;
    card.child = content;
    card.backgroundColor = ThemeColor(PaletteRole::warningSoft);
    card.borderColor = ThemeColor(PaletteRole::warning);
    _card = new AppCard(card);
    outer->addWidget(_card);
    // Comes last because it fills the stack, the header and the dots made above.
    rebuildPages();
}

void RiskPager::setParams(Params params)
{
    // Compared before the move below replaces the old values. Equal content keeps the built pages,
    // and with them a slide that is under way.
    const bool same = params.riesgos == _params.riesgos && params.maxOrden == _params.maxOrden;
    _params = std::move(params);
    if (!same)
        rebuildPages();
}

void RiskPager::rebuildPages()
{
    // removeWidget takes a page out of the stack without deleting it. The deletion is deferred so
    // that a page whose own handler led here outlives that handler.
    while (_pages->count() > 0) {
        QWidget *page = _pages->widget(0);
        _pages->removeWidget(page);
        page->deleteLater();
    }
    for (const models::IndicadorRiesgoDto &riesgo : _params.riesgos)
        _pages->addWidget(riskSlide(riesgo, _params));
    // Showing index 4 when three risks remain moves to 2. The inner maximum gives 0 for an empty
    // list, since clamp needs an upper bound no lower than the lower one.
    _index = std::clamp(_index, 0, std::max(0, int(_params.riesgos.size()) - 1));
    setVisible(!_params.riesgos.isEmpty());
    refreshHeader();
}

void RiskPager::goTo(int index)
{
    if (index < 0 || index >= _params.riesgos.size() || index == _index)
        return;
    const int direction = index > _index ? 1 : -1;
    const int duration = core::Motion::duration(kPageMs);
    QPixmap from;
    // Taken before `_index` changes, because refreshHeader switches the stack. A picture left null
    // means no slide: animations are off or the stack is not on screen.
    if (duration > 0 && _pages->isVisible() && _pages->currentWidget())
        from = _pages->currentWidget()->grab();
    _index = index;
    refreshHeader();
    if (from.isNull())
        return;
    // The page that comes is drawn at the width it will have.
    QWidget *page = _pages->currentWidget();
    // The page may not have been laid out at this size yet. Resizing it and activating its layout
    // at once puts its texts in place before the picture is taken.
    page->resize(_pages->width(), page->sizeHint().height());
    if (page->layout())
        page->layout()->activate();
    const QPixmap to = page->grab();
    // A quick second tap replaces the running slide; its animation is its child and goes with it.
    if (_slide)
        _slide->deleteLater();
    auto *slide = new PageSlide(_pages, from, to, direction);
    _slide = slide;
    auto *animation = new QVariantAnimation(slide);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, slide,
            [slide](const QVariant &value) { slide->setProgress(value.toDouble()); });
    // The comparison keeps an older slide that ends late from clearing the pointer to a newer one.
    connect(animation, &QVariantAnimation::finished, slide, [this, slide] {
        if (_slide == slide)
            _slide = nullptr;
        slide->deleteLater();
    });
    connect(_pages, &QObject::destroyed, animation, &QVariantAnimation::stop);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The guarded pointer also turns null when the overlay is destroyed with the stack.
bool RiskPager::sliding() const
{
    return _slide != nullptr;
}

void RiskPager::refreshHeader()
{
    const int count = int(_params.riesgos.size());
    _count->setText(count == 1 ? QStringLiteral("1 riesgo") : QString::number(count) + QStringLiteral(" riesgos"));
    const bool several = count > 1;
    _previous->setVisible(several);
    _next->setVisible(several);
    _position->setVisible(several);
    _dots->setVisible(several);
    // The index counts from 0 and the text from 1: index 1 of four risks reads "2 de 4".
    _position->setText(QString::number(_index + 1) + QStringLiteral(" de ") + QString::number(count));
    _previous->setEnabled(_index > 0);
    _next->setEnabled(_index < count - 1);
    // The card takes the height of the page on screen only.
    for (int i = 0; i < _pages->count(); ++i)
        _pages->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == _index ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // Without risks the stack is empty and index 0 has no page to select.
    if (_index < _pages->count())
        _pages->setCurrentIndex(_index);
    // Dots: the current one long.
    while (_dotsRow->count() > 0) {
        // takeAt passes the item to the caller, and the item does not own its widget, so both are
        // deleted. A stretch has a null widget, which delete accepts.
        QLayoutItem *item = _dotsRow->takeAt(0);
        delete item->widget();
        delete item;
    }
    // This stretch and the one after the loop keep the dots in the middle.
    _dotsRow->addStretch();
    for (int i = 0; i < count; ++i) {
        _dotsRow->addWidget(new Dot(i == _index));
    }
    _dotsRow->addStretch();
    // A stack counts a page with the Ignored policy as zero high: with pages of 60 and 140 px and
    // the first on screen, its hint is 60. The layouts have to ask again after the policies
    // change.
    _pages->updateGeometry();
    updateGeometry();
}

QSize RiskPager::sizeHint() const
{
    if (_params.riesgos.isEmpty())
        return {0, 0};
    return QWidget::sizeHint();
}

QSize RiskPager::minimumSizeHint() const
{
    // A widget with no risks must not hold any room open, so its floor is zero as well as its
    // hint.
    if (_params.riesgos.isEmpty())
        return {0, 0};
    // The hint's width is the width the risk's text was last laid out at: as
    // a floor it kept a note opened wide and then narrowed at the wide width,
    // its column clipped by the window.
    return {QWidget::minimumSizeHint().width(), sizeHint().height()};
}
