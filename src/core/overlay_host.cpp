#include "core/overlay_host.h"

#include "core/completion.h"
#include "core/focus_keeper.h"
#include "core/input_modality.h"
#include "core/motion.h"
#include "core/navigation_service.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace core {

namespace {
constexpr int kDialogMs = 180;
constexpr int kPanelMs = 220;
constexpr int kSheetMs = 250;
constexpr int kDialogMargin = 48;
constexpr double kDialogMaxHeight = 0.90;
constexpr double kSheetMaxHeight = 0.88;
// The expanded window class starts at 840; desktop dialogs are 560 wide.
constexpr int kWideWindow = 840;
constexpr int kWideSheetWidth = 560;
constexpr double kDialogStartScale = 0.97;

// The control Esc presses in an overlay, its safe answer: the one marked
// with the escape property, else the one that reads "Cancelar", else one
// that reads "Cerrar" (a dialog's close button).
QWidget *escapeControl(QWidget *frame)
{
    const QByteArray property = OverlayHost::escapePropertyName().toLatin1();
    QWidget *cancel = nullptr;
    QWidget *close = nullptr;
    for (QWidget *candidate : frame->findChildren<QWidget *>()) {
        if (!candidate->isVisibleTo(frame) || !candidate->isEnabled())
            continue;
        if (candidate->property(property.constData()).toBool())
            return candidate;
        QString label = candidate->accessibleName();
        if (auto *button = qobject_cast<QAbstractButton *>(candidate); button && label.isEmpty())
            label = button->text();
        label = label.trimmed();
        if (!cancel && label == QStringLiteral("Cancelar"))
            cancel = candidate;
        else if (!close && label == QStringLiteral("Cerrar"))
            close = candidate;
    }
    return cancel ? cancel : close;
}

// The dimmed layer under an overlay. It swallows clicks meant for the page
// below; a click on it dismisses the overlay when that overlay allows it.
class OverlayScrim final : public QWidget
{
public:
    OverlayScrim(QWidget *parent, std::function<QColor()> color) : QWidget(parent), _color(std::move(color)) {}

    std::function<void()> onClick;
    // Where it dims; everywhere when unset.
    std::function<QRegion()> area;

    void setProgress(double progress)
    {
        _progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor color = _color();
        color.setAlphaF(float(color.alphaF() * _progress));
        QPainter painter(this);
        if (area)
            painter.setClipRegion(area());
        painter.fillRect(rect(), color);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (onClick)
            onClick();
    }

private:
    std::function<QColor()> _color;
    double _progress = 1.0;
};

// Holds an overlay's content. Esc asks the host to dismiss it, and Tab cycles
// through the content only, so the keyboard cannot wander to the page below.
class OverlayFrame final : public QWidget
{
public:
    OverlayFrame(QWidget *parent, QWidget *content) : QWidget(parent)
    {
        setFocusPolicy(Qt::ClickFocus);
        // Focus that has to move stays inside the overlay.
        FocusKeeper::markScope(this);
        // Focused itself while its content has no control to take it: read
        // as what the content says it is.
        setAccessibleName(content->accessibleName());
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(content);
    }

    std::function<void()> onEscape;

    // Where the keyboard starts. An overlay that exists to be written in
    // (a reason, a name, a search) opens with the caret in its first field,
    // so typing goes there and Space never presses a button. One that asks
    // opens on its safe answer (the control Esc presses: "Cancelar",
    // "Volver", "Seguir editando"), so Enter or Space pressed out of habit
    // leaves things as they were; its content may name another control.
    // Any other opens on the first control Tab reaches. The control it
    // opens on, when it is not a field, shows the focus ring however the
    // overlay was opened: that is what Space and Enter press.
    void focusFirst()
    {
        const QList<QWidget *> chain = tabChain();
        QWidget *preferred = focusWidget();
        if (!preferred || preferred == this || !isAncestorOf(preferred))
            preferred = nullptr;
        if (QWidget *named = opensOn(); named && chain.contains(named))
            preferred = named;
        if (!preferred) {
            const auto field = std::find_if(chain.begin(), chain.end(), [](QWidget *w) { return FocusKeeper::takesText(w); });
            if (field != chain.end())
                preferred = *field;
        }
        if (!preferred) {
            QWidget *safe = escapeControl(this);
            preferred = safe && chain.contains(safe) ? safe : chain.value(0);
        }
        if (!preferred) {
            setFocus(Qt::PopupFocusReason);
            return;
        }
        const bool field = FocusKeeper::takesText(preferred);
        if (!field)
            InputModality::markAnswer(preferred);
        if (!preferred->hasFocus()) {
            preferred->setFocus(Qt::PopupFocusReason);
        } else if (!field) {
            // Focused already (by the content as it showed): told again, so
            // its ring follows what was just decided.
            QFocusEvent again(QEvent::FocusIn, Qt::PopupFocusReason);
            QCoreApplication::sendEvent(preferred, &again);
        }
    }

protected:
    bool focusNextPrevChild(bool next) override
    {
        const QList<QWidget *> chain = tabChain();
        if (chain.isEmpty())
            return true;
        const qsizetype count = chain.size();
        const qsizetype current = chain.indexOf(QApplication::focusWidget());
        qsizetype target = 0;
        if (current < 0)
            target = next ? 0 : count - 1;
        else
            target = (current + (next ? 1 : count - 1)) % count;
        chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            event->accept();
            if (onEscape)
                onEscape();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    QWidget *opensOn() const
    {
        const QByteArray property = OverlayHost::opensOnPropertyName().toLatin1();
        for (QWidget *candidate : findChildren<QWidget *>())
            if (candidate->property(property.constData()).toBool() && candidate->isVisibleTo(this)
                && candidate->isEnabled())
                return candidate;
        return nullptr;
    }

    QList<QWidget *> tabChain() const
    {
        QList<QWidget *> chain;
        for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
                && !chain.contains(w))
                chain.append(w);
        }
        return chain;
    }
};

int baseDuration(OverlayPlacement placement)
{
    switch (placement) {
    case OverlayPlacement::Center:
    case OverlayPlacement::Upper:
        return kDialogMs;
    case OverlayPlacement::Right:
        return kPanelMs;
    case OverlayPlacement::Bottom:
        return kSheetMs;
    }
    return kDialogMs;
}
} // namespace

struct OverlayHost::Overlay {
    int id = 0;
    OverlayOptions options;
    QPointer<OverlayScrim> scrim;
    QPointer<OverlayFrame> frame;
    OverlayCloseHandler onClosed;
    // Where the focus was when the overlay opened; it returns there on close.
    FocusKeeper::Place opener;
    QPointer<QVariantAnimation> animation;
    int popupId = -1;
    bool closing = false;
    double progress = 0.0;
    // A sized sheet: its share of the height, and the drag in progress.
    double sheetShare = 0.0;
    QList<QPointer<QWidget>> grabHandles;
    std::optional<double> dragStartY;
    double dragStartShare = 0.0;
};

OverlayHost::OverlayHost(QWidget *parent, NavigationService *navigation) : QWidget(parent), _navigation(navigation)
{
    setObjectName(QStringLiteral("overlay-host"));
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
    hide();
    FocusKeeper::install();
}

OverlayHost::~OverlayHost()
{
    // Nobody waits for ever on an overlay that goes away with the window.
    const auto overlays = _overlays;
    for (const auto &overlay : overlays) {
        if (overlay->closing)
            continue;
        overlay->closing = true;
        if (overlay->animation)
            overlay->animation->disconnect(this);
        if (_navigation && overlay->popupId >= 0)
            _navigation->popPopup(overlay->popupId);
        if (auto handler = std::move(overlay->onClosed))
            handler(std::nullopt);
    }
}

NavigationService *OverlayHost::navigation() const
{
    return _navigation;
}

void OverlayHost::setNavigation(NavigationService *navigation)
{
    _navigation = navigation;
}

void OverlayHost::setScrimColor(const QColor &color)
{
    _scrimColor = color;
    _scrimSource = {};
}

void OverlayHost::setScrimColorSource(std::function<QColor()> source)
{
    _scrimSource = std::move(source);
}

int OverlayHost::open(QWidget *content, OverlayOptions options, OverlayCloseHandler onClosed)
{
    auto overlay = std::make_shared<Overlay>();
    const int id = _nextId++;
    overlay->id = id;
    overlay->options = std::move(options);
    overlay->onClosed = std::move(onClosed);
    overlay->opener = FocusKeeper::remember(QApplication::focusWidget());

    auto *scrim = new OverlayScrim(this, [host = QPointer<OverlayHost>(this)] {
        return host ? host->scrimColor() : QColor(Qt::transparent);
    });
    scrim->setObjectName(QStringLiteral("overlay-scrim"));
    scrim->setGeometry(rect());
    scrim->onClick = [this, id] { dismiss(id); };
    scrim->area = [this, id] { return scrimArea(id); };
    if (overlay->options.dismissible)
        scrim->setAccessibleName(QStringLiteral("Descartar"));
    auto *frame = new OverlayFrame(this, content);
    frame->setObjectName(overlay->options.frameName);
    frame->onEscape = [this, id] { escape(id); };
    overlay->scrim = scrim;
    overlay->frame = frame;
    if (overlay->options.placement == OverlayPlacement::Bottom && overlay->options.sheetExtent.sized()) {
        SheetExtent &extent = overlay->options.sheetExtent;
        extent.initial = std::clamp(extent.initial, 0.05, 1.0);
        extent.min = extent.min > 0.0 ? std::min(extent.min, extent.initial) : extent.initial;
        extent.max = extent.max > 0.0 ? std::clamp(extent.max, extent.initial, 1.0) : extent.initial;
        overlay->sheetShare = extent.initial;
        attachGrabHandles(*overlay);
    }
    _overlays.append(overlay);

    updateInputRegion();
    scrim->show();
    frame->show();
    // Above the page's snackbars: a question's dimming covers them as it
    // covers the page they belong to.
    scrim->raise();
    frame->raise();
    applyProgress(*overlay, 0.0);
    animate(*overlay, true);
    frame->focusFirst();

    if (_navigation && !overlay->options.routeName.isEmpty()) {
        overlay->popupId = _navigation->pushPopup(overlay->options.routeName, [this, id](const QVariant &value) {
            close(id, value.isValid() ? std::optional<QVariant>(value) : std::nullopt);
        });
    }
    return id;
}

Task<std::optional<QVariant>> OverlayHost::present(QWidget *content, OverlayOptions options)
{
    Completion<std::optional<QVariant>> closed;
    open(content, std::move(options),
         [closed](const std::optional<QVariant> &value) mutable { closed.complete(value); });
    co_return co_await closed.result();
}

bool OverlayHost::close(int id, std::optional<QVariant> value)
{
    // Held here so it outlives the handler, which may open or close other overlays.
    const std::shared_ptr<Overlay> overlay = find(id);
    if (!overlay || overlay->closing)
        return false;
    overlay->closing = true;
    if (_navigation && overlay->popupId >= 0)
        _navigation->popPopup(overlay->popupId);
    const bool hadFocus = overlay->frame && overlay->frame->isAncestorOf(QApplication::focusWidget());
    if (overlay->frame)
        overlay->frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    animate(*overlay, false);
    // Back to what opened the overlay (or, when that went away meanwhile, to
    // the control nearest to it), never on to whatever follows in the chain.
    if (hadFocus && !FocusKeeper::giveBack(overlay->opener))
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
    if (auto handler = std::move(overlay->onClosed))
        handler(value);
    return true;
}

bool OverlayHost::closeTop()
{
    for (qsizetype i = _overlays.size() - 1; i >= 0; --i)
        if (!_overlays[i]->closing)
            return close(_overlays[i]->id);
    return false;
}

bool OverlayHost::isOpen(int id) const
{
    const auto overlay = find(id);
    return overlay && !overlay->closing;
}

int OverlayHost::openCount() const
{
    int count = 0;
    for (const auto &overlay : _overlays)
        if (!overlay->closing)
            ++count;
    return count;
}

QWidget *OverlayHost::frame(int id) const
{
    const auto overlay = find(id);
    return overlay && !overlay->closing ? overlay->frame.data() : nullptr;
}

QString OverlayHost::grabHandleName()
{
    return QStringLiteral("sheet-grab-handle");
}

double OverlayHost::sheetShare(int id) const
{
    const auto overlay = find(id);
    return overlay && !overlay->closing ? overlay->sheetShare : 0.0;
}

void OverlayHost::setSheetShare(int id, double share)
{
    const auto overlay = find(id);
    if (!overlay || overlay->closing || overlay->sheetShare <= 0.0)
        return;
    const SheetExtent &extent = overlay->options.sheetExtent;
    const double clamped = std::clamp(share, extent.min, extent.max);
    if (clamped == overlay->sheetShare)
        return;
    overlay->sheetShare = clamped;
    applyProgress(*overlay, overlay->progress);
}

void OverlayHost::attachGrabHandles(Overlay &overlay)
{
    if (!overlay.frame)
        return;
    for (QWidget *handle : overlay.frame->findChildren<QWidget *>(grabHandleName())) {
        handle->installEventFilter(this);
        if (overlay.options.sheetExtent.min < overlay.options.sheetExtent.max)
            handle->setCursor(Qt::SizeVerCursor);
        overlay.grabHandles.append(handle);
    }
}

bool OverlayHost::dragSheet(QWidget *handle, QEvent *event)
{
    std::shared_ptr<Overlay> overlay;
    for (const auto &candidate : std::as_const(_overlays))
        if (!candidate->closing && candidate->grabHandles.contains(handle))
            overlay = candidate;
    if (!overlay || height() <= 0)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        overlay->dragStartY = mouse->globalPosition().y();
        overlay->dragStartShare = overlay->sheetShare;
        return true;
    case QEvent::MouseMove:
        if (!overlay->dragStartY)
            return false;
        setSheetShare(overlay->id, overlay->dragStartShare + (*overlay->dragStartY - mouse->globalPosition().y()) / height());
        return true;
    case QEvent::MouseButtonRelease:
        if (!overlay->dragStartY || mouse->button() != Qt::LeftButton)
            return false;
        overlay->dragStartY.reset();
        return true;
    default:
        return false;
    }
}

void OverlayHost::addFloating(QWidget *item)
{
    item->setParent(this);
    item->installEventFilter(this);
    _floating.append(item);
    connect(item, &QObject::destroyed, this,
            [this] { QMetaObject::invokeMethod(this, &OverlayHost::updateInputRegion, Qt::QueuedConnection); });
    item->raise();
    // A snackbar told while a question is open belongs to the page under it:
    // it goes under the first dimming, never on top of the question's.
    for (const auto &overlay : std::as_const(_overlays))
        if (overlay->scrim) {
            item->stackUnder(overlay->scrim);
            break;
        }
    updateInputRegion();
}

bool OverlayHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched->isWidgetType() && watched->objectName() == grabHandleName()) {
        const QEvent::Type type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)
            && dragSheet(static_cast<QWidget *>(watched), event))
            return true;
        return QWidget::eventFilter(watched, event);
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    } else if (watched != parentWidget()) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            updateInputRegion();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (const auto &overlay : std::as_const(_overlays)) {
        if (overlay->scrim)
            overlay->scrim->setGeometry(rect());
        applyProgress(*overlay, overlay->progress);
    }
    updateInputRegion();
}

bool OverlayHost::event(QEvent *event)
{
    // Content that changes its size (a dialog that grows a line) asks for a new layout here.
    if (event->type() == QEvent::LayoutRequest) {
        for (const auto &overlay : std::as_const(_overlays))
            applyProgress(*overlay, overlay->progress);
    }
    return QWidget::event(event);
}

QRegion OverlayHost::scrimArea(int id) const
{
    // The first overlay dims the window. One opened over others dims only
    // their frames (a dialog over the appointment panel dims the panel): the
    // rest already lies under a scrim, so the whole window reads equally dim
    // instead of twice as dark around the panel.
    QRegion below;
    for (const auto &overlay : _overlays) {
        if (overlay->id == id)
            break;
        if (overlay->frame)
            below += overlay->frame->geometry();
    }
    return _overlays.isEmpty() || _overlays.first()->id == id ? QRegion(rect()) : below;
}

std::shared_ptr<OverlayHost::Overlay> OverlayHost::find(int id) const
{
    for (const auto &overlay : _overlays)
        if (overlay->id == id)
            return overlay;
    return nullptr;
}

void OverlayHost::setPreferredPlacement(QWidget *content, OverlayPlacement placement)
{
    content->setProperty("overlayPlacement", int(placement));
}

OverlayPlacement OverlayHost::preferredPlacement(const QWidget *content)
{
    const QVariant asked = content->property("overlayPlacement");
    return asked.isValid() ? OverlayPlacement(asked.toInt()) : OverlayPlacement::Center;
}

QRect OverlayHost::targetRect(const Overlay &overlay) const
{
    const int width = this->width();
    const int height = this->height();
    QWidget *frame = overlay.frame;
    if (!frame)
        return {};
    switch (overlay.options.placement) {
    case OverlayPlacement::Center: {
        const int maxWidth = std::max(0, width - kDialogMargin);
        const int maxHeight = int(height * kDialogMaxHeight);
        const QSize hint = frame->sizeHint();
        const int w = std::min(hint.width(), maxWidth);
        const int h = std::min(frame->hasHeightForWidth() ? frame->heightForWidth(w) : hint.height(), maxHeight);
        return QRect((width - w) / 2, (height - h) / 2, w, h);
    }
    case OverlayPlacement::Upper: {
        const int maxWidth = std::max(0, width - kDialogMargin);
        const QWidget *content = frame->layout() && frame->layout()->count() > 0 ? frame->layout()->itemAt(0)->widget()
                                                                                  : nullptr;
        const int tallest = std::min(content ? content->maximumHeight() : QWIDGETSIZE_MAX, int(height * kDialogMaxHeight));
        const QSize hint = frame->sizeHint();
        const int w = std::min(hint.width(), maxWidth);
        const int h = std::min(frame->hasHeightForWidth() ? frame->heightForWidth(w) : hint.height(), tallest);
        const double share = (1.0 + std::clamp(overlay.options.verticalAlignment, -1.0, 1.0)) / 2.0;
        const int top = int(std::lround((height - tallest) * share));
        return QRect((width - w) / 2, top, w, h);
    }
    case OverlayPlacement::Right: {
        const int w = std::min(overlay.options.panelWidth, width);
        return QRect(width - w, 0, w, height);
    }
    case OverlayPlacement::Bottom: {
        // On a wide window a sheet is as wide as a dialog, centred, rather
        // than a strip with buttons across the whole window.
        const int w = width >= kWideWindow ? std::min(width, kWideSheetWidth) : width;
        const int x = (width - w) / 2;
        if (overlay.sheetShare > 0.0) {
            const int h = int(std::lround(height * overlay.sheetShare));
            return QRect(x, height - h, w, h);
        }
        const int maxHeight = int(height * kSheetMaxHeight);
        const int wanted = frame->hasHeightForWidth() ? frame->heightForWidth(w) : frame->sizeHint().height();
        const int h = std::min(wanted, maxHeight);
        return QRect(x, height - h, w, h);
    }
    }
    return {};
}

void OverlayHost::applyProgress(Overlay &overlay, double progress)
{
    overlay.progress = progress;
    if (overlay.scrim)
        overlay.scrim->setProgress(progress);
    if (!overlay.frame)
        return;
    const QRect target = targetRect(overlay);
    switch (overlay.options.placement) {
    case OverlayPlacement::Center: {
        const double scale = kDialogStartScale + (1.0 - kDialogStartScale) * progress;
        QRect scaled(QPoint(0, 0), (QSizeF(target.size()) * scale).toSize());
        scaled.moveCenter(target.center());
        overlay.frame->setGeometry(progress >= 1.0 ? target : scaled);
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(overlay.frame->graphicsEffect()))
            effect->setOpacity(progress);
        break;
    }
    case OverlayPlacement::Upper: {
        // It grows from its top edge, which never moves.
        const double scale = kDialogStartScale + (1.0 - kDialogStartScale) * progress;
        QRect scaled(QPoint(0, 0), (QSizeF(target.size()) * scale).toSize());
        scaled.moveTopLeft(QPoint(target.center().x() - scaled.width() / 2, target.top()));
        overlay.frame->setGeometry(progress >= 1.0 ? target : scaled);
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(overlay.frame->graphicsEffect()))
            effect->setOpacity(progress);
        break;
    }
    case OverlayPlacement::Right:
        overlay.frame->setGeometry(target.translated(int((1.0 - progress) * target.width()), 0));
        break;
    case OverlayPlacement::Bottom:
        overlay.frame->setGeometry(target.translated(0, int((1.0 - progress) * target.height())));
        break;
    }
}

void OverlayHost::animate(Overlay &overlay, bool entering)
{
    if (overlay.animation) {
        overlay.animation->disconnect(this);
        overlay.animation->stop();
    }
    const double from = overlay.progress;
    const double to = entering ? 1.0 : 0.0;
    const int duration = Motion::duration(int(baseDuration(overlay.options.placement) * std::abs(to - from)));
    const int id = overlay.id;
    if (duration <= 0) {
        if (overlay.frame)
            overlay.frame->setGraphicsEffect(nullptr);
        applyProgress(overlay, to);
        if (!entering)
            finishClose(id);
        return;
    }
    // Fading the dialog needs an opacity effect; it stays only while the fade runs.
    if ((overlay.options.placement == OverlayPlacement::Center || overlay.options.placement == OverlayPlacement::Upper)
        && overlay.frame
        && !overlay.frame->graphicsEffect())
        overlay.frame->setGraphicsEffect(new QGraphicsOpacityEffect(overlay.frame));

    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(duration);
    animation->setEasingCurve(entering ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, id](const QVariant &value) {
        if (const auto target = find(id))
            applyProgress(*target, value.toDouble());
    });
    connect(animation, &QVariantAnimation::finished, this, [this, id, entering] {
        const auto target = find(id);
        if (!target)
            return;
        if (target->frame)
            target->frame->setGraphicsEffect(nullptr);
        if (!entering)
            finishClose(id);
    });
    overlay.animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void OverlayHost::finishClose(int id)
{
    for (qsizetype i = 0; i < _overlays.size(); ++i) {
        if (_overlays[i]->id != id)
            continue;
        const auto overlay = _overlays.takeAt(i);
        for (QWidget *widget : {static_cast<QWidget *>(overlay->scrim.data()), static_cast<QWidget *>(overlay->frame.data())}) {
            if (widget) {
                widget->hide();
                widget->deleteLater();
            }
        }
        break;
    }
    updateInputRegion();
}

void OverlayHost::dismiss(int id)
{
    const auto overlay = find(id);
    if (overlay && overlay->options.dismissible)
        close(id, std::nullopt);
}

QString OverlayHost::escapePropertyName()
{
    return QStringLiteral("overlayEscape");
}

QString OverlayHost::opensOnPropertyName()
{
    return QStringLiteral("overlayOpensOn");
}

void OverlayHost::escape(int id)
{
    const auto overlay = find(id);
    if (!overlay || overlay->closing)
        return;
    if (overlay->options.dismissible) {
        close(id, std::nullopt);
        return;
    }
    if (!overlay->frame)
        return;
    // An overlay that must be answered still closes on Esc through its cancel
    // or its single dismiss action: the control it marks, else the one that
    // reads "Cancelar" or "Cerrar". Pressed as a click would, so the answer
    // is the one that control gives.
    QWidget *action = escapeControl(overlay->frame);
    if (!action)
        return;
    if (auto *button = qobject_cast<QAbstractButton *>(action)) {
        button->click();
        return;
    }
    if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(action))
        if (QAccessibleActionInterface *actions = accessible->actionInterface())
            if (actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
                actions->doAction(QAccessibleActionInterface::pressAction());
}

void OverlayHost::updateInputRegion()
{
    // Showing or hiding the host reports back through the floating items' events.
    if (_updatingRegion)
        return;
    const QScopedValueRollback<bool> guard(_updatingRegion, true);

    // While a modal overlay is shown the whole page area is blocked; with only
    // floating items (a snackbar) the host takes clicks on them and nowhere else.
    QRegion floatingRegion;
    for (const auto &item : std::as_const(_floating))
        if (item && !item->isHidden())
            floatingRegion += item->geometry();
    _floating.removeAll(nullptr);
    const bool modal = !_overlays.isEmpty();
    if (modal)
        clearMask();
    else if (!floatingRegion.isEmpty())
        setMask(floatingRegion);
    const bool needed = modal || !floatingRegion.isEmpty();
    if (needed && isHidden()) {
        if (parentWidget())
            setGeometry(parentWidget()->rect());
        show();
    } else if (!needed && !isHidden()) {
        hide();
    }
    if (needed)
        raise();
}

} // namespace core

#include "moc_overlay_host.cpp"
