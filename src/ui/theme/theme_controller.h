#pragma once

#include "app_export.h"
#include "platform/system_theme.h"
#include "ui/theme/app_theme.h"

#include <QObject>
#include <QPointer>

class QVariantAnimation;

// Follows the system's light or dark setting: there is no switch inside the
// application. A change moves every palette role from the old to the new
// value over 200 ms (at once with HALVORA_NO_ANIMATIONS=1); elements repaint
// from `AppPalette::current()` on each step.
class APP_EXPORT ThemeController : public QObject
{
    Q_OBJECT

public:
    static constexpr int kAnimationMs = 200;

    // `system` is not owned and must outlive the controller.
    explicit ThemeController(platform::SystemTheme *system, QObject *parent = nullptr);
    ~ThemeController() override;

    // Makes the application look like the system's theme now: Fusion style,
    // default font, Qt palette, field style sheet and the current palette.
    void install();

    // The theme being shown or animated towards.
    const AppTheme &theme() const;
    bool isDark() const { return _dark; }
    // The palette on screen right now (between the two while animating).
    const AppPalette &palette() const { return _shown; }
    bool isAnimating() const;

signals:
    // Each step of the palette (many times during an animation).
    void paletteChanged();
    // The target theme changed.
    void themeChanged(bool dark);

private:
    void follow(platform::SystemTheme::Scheme scheme);
    void show(const AppPalette &palette, bool final);

    QPointer<platform::SystemTheme> _system;
    bool _dark = false;
    bool _installed = false;
    AppPalette _from;
    AppPalette _shown;
    QVariantAnimation *_animation = nullptr;
};
