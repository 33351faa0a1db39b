/*
 * Moves the application palette between light and dark when the system setting changes. follow()
 * picks the new target and starts a linear run from 0 to 1; each step blends _from towards the
 * target theme and passes through show(), which stores the result, makes it current and then emits
 * paletteChanged.
 */
#include "ui/theme/theme_controller.h"

#include "core/motion.h"
#include "ui/widgets/common/button_look.h"
#include "ui/widgets/common/plain_tool_tips.h"

#include <QApplication>
#include <QStyle>
#include <QVariantAnimation>

ThemeController::ThemeController(platform::SystemTheme *system, QObject *parent)
    : QObject(parent), _system(system), _animation(new QVariantAnimation(this))
{
    _dark = system && system->scheme() == platform::SystemTheme::Scheme::dark;
    _shown = theme().palette();
    _from = _shown;
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _animation->setEasingCurve(QEasingCurve::Linear);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        // _from stays fixed for the whole run, because show() replaces it only on a final step;
        // blending from a moving start would compound the steps.
        show(_from.lerp(&theme().palette(), t), false);
    });
    connect(_animation, &QVariantAnimation::finished, this, [this] { show(theme().palette(), true); });
    if (system)
        connect(system, &platform::SystemTheme::schemeChanged, this, &ThemeController::follow);
}

ThemeController::~ThemeController() = default;

const AppTheme &ThemeController::theme() const
{
    return AppTheme::of(_dark ? AppTheme::Brightness::dark : AppTheme::Brightness::light);
}

bool ThemeController::isAnimating() const
{
    return _animation->state() == QAbstractAnimation::Running;
}

void ThemeController::install()
{
    _installed = true;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setFont(AppTheme::defaultFont());
        ButtonLook::install();
        PlainToolTips::install();
    }
    _animation->stop();
    show(theme().palette(), true);
}

void ThemeController::follow(platform::SystemTheme::Scheme scheme)
{
    const bool dark = scheme == platform::SystemTheme::Scheme::dark;
    if (dark == _dark)
        return;
    _dark = dark;
    // Sent before the first palette step, so a listener sees the new theme() while palette() still
    // holds what was on screen.
    emit themeChanged(_dark);
    _animation->stop();
    const int duration = core::Motion::duration(kAnimationMs);
    if (duration <= 0) {
        show(theme().palette(), true);
        return;
    }
    // A switch in the middle of another starts from what is on screen.
    _from = _shown;
    _animation->setDuration(duration);
    _animation->start();
}

void ThemeController::show(const AppPalette &palette, bool final)
{
    _shown = palette;
    if (final)
        _from = palette;
    // The current palette is replaced before paletteChanged goes out, because elements repaint
    // from it.
    AppPalette::setCurrent(palette);
    if (_installed) {
        // The cast gives null when no widget application exists; the current palette and the
        // signal still change then.
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QApplication::setPalette(AppTheme::buildQtPalette(palette));
            // Re-polishing every widget is too heavy for each step; text
            // fields take their final colours when the switch ends.
            if (final)
                app->setStyleSheet(AppTheme::buildStyleSheet(palette));
        }
    }
    emit paletteChanged();
}

#include "moc_theme_controller.cpp"
