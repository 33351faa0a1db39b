/*
 * Builds one row of buttons and afterwards only switches which photo widgets are visible. The
 * click handlers read _controller or _params when they run, so setParams() can replace both
 * without reconnecting a button. Format presses go to the controller, photo presses to onImagen
 * with the chosen source. applyParams() ends the constructor and each setParams(), and needs the
 * photo buttons and the progress circle to exist already.
 */
#include "ui/widgets/notes/note_toolbar.h"

#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/button_look.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/notes/note_text_controller.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace {

// A small progress circle while a photo uploads.
class UploadProgress final : public QWidget
{
public:
    explicit UploadProgress(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("note-photo-progress"));
        // Same side as the tool buttons, so the circle fits the row without changing its height.
        setFixedSize(36, 36);
        setAccessibleName(QStringLiteral("Subiendo foto"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppPalette::current().primary, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
        // one starts at 90 degrees, the top, and sweeps 270 clockwise to nine o'clock, leaving the
        // upper left quarter open.
        painter.drawArc(QRectF(9, 9, 18, 18), 90 * 16, -270 * 16);
    }
};

// A square icon button: the style would size a text button (here, an icon
// glyph) with room for a word around it.
class IconToolButton final : public QToolButton
{
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override { return {kSide, kSide}; }
    QSize minimumSizeHint() const override { return {kSide, kSide}; }
    static constexpr int kSide = 36;
};

} // namespace

NoteToolbar::NoteToolbar(Params params, QWidget *parent) : QWidget(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("note-toolbar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    addButton(LucideIcons::bold, QStringLiteral("Negrita"), "note-bold", [this] {
        if (_controller)
            _controller->applyBold();
    });
    addButton(LucideIcons::italic, QStringLiteral("Cursiva"), "note-italic", [this] {
        if (_controller)
            _controller->applyItalic();
    });
    addButton(LucideIcons::list, QStringLiteral("Viñetas"), "note-bullets", [this] {
        if (_controller)
            _controller->applyList(ui::NoteBlockKind::bullet);
    });
    addButton(LucideIcons::listOrdered, QStringLiteral("Numerada"), "note-numbered", [this] {
        if (_controller)
            _controller->applyList(ui::NoteBlockKind::ordered);
    });
    // A paragraph that is bold throughout shows as a subtitle.
    addButton(LucideIcons::heading, QStringLiteral("Subtítulo"), nullptr, [this] {
        if (_controller)
            _controller->applyBold();
    });
    _gallery = addButton(LucideIcons::images, QStringLiteral("Foto de la galería"), "note-photo-gallery", [this] {
        if (_params.onImagen)
            _params.onImagen(ImageSource::gallery);
    });
    _camera = addButton(LucideIcons::camera, QStringLiteral("Foto con la cámara"), "note-photo-camera", [this] {
        if (_params.onImagen)
            _params.onImagen(ImageSource::camera);
    });
    _progress = new UploadProgress(this);
    row->addWidget(_progress);
    row->addStretch();
    applyParams();
}

QToolButton *NoteToolbar::addButton(char16_t icon, const QString &label, const char *key, std::function<void()> action)
{
    auto *button = new IconToolButton(this);
    // The subtitle button passes no key and keeps an empty object name.
    if (key)
        button->setObjectName(QString::fromLatin1(key));
    button->setText(QString(QChar(icon)));
    QFont font(AppFonts::iconFamily());
    font.setPixelSize(18);
    button->setFont(font);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setFixedSize(IconToolButton::kSide, IconToolButton::kSide);
    ButtonLook::apply(button, ButtonLook::icon);
    // A click leaves keyboard focus where it was, so the user can go on typing after applying a
    // format; Tab still reaches the button.
    button->setFocusPolicy(Qt::TabFocus);
    connect(button, &QToolButton::clicked, this, std::move(action));
    // This is the row the constructor installed, so it must exist before the first call; buttons
    // line up in call order.
    layout()->addWidget(button);
    return button;
}

void NoteToolbar::setParams(Params params)
{
    _params = std::move(params);
    applyParams();
}

void NoteToolbar::applyParams()
{
    // The QPointer turns null when the controller is destroyed, which the handlers check; the raw
    // pointer in _params would keep the old address.
    _controller = _params.controller;
    const bool photos = bool(_params.onImagen);
    // Without onImagen all three stay hidden, even while subiendoImagen is true.
    _gallery->setVisible(photos && !_params.subiendoImagen);
    _camera->setVisible(photos && !_params.subiendoImagen);
    _progress->setVisible(photos && _params.subiendoImagen);
}
