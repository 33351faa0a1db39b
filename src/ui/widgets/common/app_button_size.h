#pragma once

// Sizes of AppButton; each carries its height and corner radius.
enum class AppButtonSize { regular, medium, small };

constexpr int buttonHeight(AppButtonSize size)
{
    switch (size) {
    case AppButtonSize::regular:
        return 54;
    case AppButtonSize::medium:
        return 44;
    case AppButtonSize::small:
        return 40;
    }
    return 54;
}

constexpr int buttonRadius(AppButtonSize size)
{
    return size == AppButtonSize::regular ? 16 : 12;
}
