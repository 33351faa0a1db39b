/*
 * Shows three tiles that start a photo, a dictation or a file upload for a note, and mirrors the
 * state of the editing object in them. The bar holds no progress of its own: `refresh` reads the
 * editing flags and gives each tile its texts, look and action anew. A tile whose action would
 * clash with running work gets an empty action. Taps start coroutines on the editing object, and
 * the bar shows their progress at the next `refresh`.
 */
#include "ui/widgets/notes/nota_capture_bar.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/nota_general_editing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

// A tile with a round badge, a title and a wrapped subtitle, painted by hand. Its height depends
// on its width through the subtitle, so the measuring code and `paintEvent` must use the same
// margins.
class NotaCaptureBar::CaptureTile final : public TapSurface
{
public:
    enum class Look { soft, outlined, active };

    CaptureTile(char16_t icon, bool compact, QWidget *parent)
        : TapSurface(WithoutAction::disabled, parent), _icon(icon), _compact(compact)
    {
        setMinimumHeight(compact ? 64 : 72);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

    // Replaces the whole state in one call, so no text or action of an earlier state is left over.
    // A new subtitle can wrap to another height, hence the geometry update before the repaint.
    void set(const QString &title, const QString &subtitle, Look look, bool busy, std::function<void()> action)
    {
        _title = title;
        _subtitle = subtitle;
        _look = look;
        _busy = busy;
        setAction(std::move(action));
        setAccessibleName(title + QStringLiteral(". ") + subtitle);
        updateGeometry();
        update();
    }
    const QString &title() const { return _title; }
    const QString &subtitle() const { return _subtitle; }
    bool busy() const { return _busy; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const double padding = _compact ? 10 : 14;
        // The taller of badge and text decides, plus padding on both sides. In a compact tile with
        // short text the badge gives 40 + 20 = 60, and the minimum height of 64 then applies.
        return int(std::ceil(std::max<double>(badge(), AppTextStyles::titleSm().lineHeight() + subtitleHeight(width))
                             + 2 * padding));
    }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A busy tile is painted at full strength even if it has no action, so that running work
        // does not look like a tile that is merely unavailable.
        painter.setOpacity(paintOpacity() < 1 && !_busy ? paintOpacity() : 1.0);
        // These colours are the soft look; the other two looks override what differs.
        QColor background = palette.primarySoft, badgeColour = palette.primary, iconColour = palette.onPrimary;
        QColor titleColour = palette.text, subtitleColour = palette.textMuted;
        QPen border = Qt::NoPen;
        if (_look == Look::outlined) {
            background = palette.background;
            badgeColour = palette.primarySoft;
            iconColour = palette.primary;
            border = QPen(palette.border, 1);
        } else if (_look == Look::active) {
            background = palette.danger;
            badgeColour = palette.onRecord;
            iconColour = palette.danger;
            titleColour = palette.onRecord;
            subtitleColour = palette.onRecord;
        }
        painter.setPen(border);
        painter.setBrush(background);
        // The half pixel inset keeps the 1 px border inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        const double padding = _compact ? 10 : 14;
        const QRectF badgeRect(16, (height() - badge()) / 2.0, badge(), badge());
        painter.setPen(Qt::NoPen);
        painter.setBrush(badgeColour);
        painter.drawEllipse(badgeRect);
        if (_busy) {
            painter.setPen(QPen(iconColour, 2.5, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            // Qt counts angles in sixteenths of a degree. The arc starts at the top and runs
            // clockwise for three quarters of the circle, ending at the left.
            painter.drawArc(QRectF(badgeRect.center() - QPointF(10, 10), QSizeF(20, 20)), 90 * 16, -270 * 16);
        } else {
            AppIcon(_icon).paint(painter, badgeRect, 20, iconColour);
        }
        const double textX = badgeRect.right() + 12;
        // Leaves 16 for the right margin and 44 for the trail of icons. `subtitleHeight` subtracts
        // the same amounts: a regular tile 360 wide has 360 - 16 - 44 - 12 - 16 - 44 = 228 for its
        // text.
        const double textWidth = width() - textX - 16 - 44;
        TextLine::paintLine(painter, QPointF(textX, padding), _title, AppTextStyles::titleSm(), titleColour);
        painter.setPen(subtitleColour);
        painter.setFont(AppTextStyles::caption().font());
        painter.drawText(QRectF(textX, padding + AppTextStyles::titleSm().lineHeight(), std::max(40.0, textWidth),
                                subtitleHeight(width())),
                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, _subtitle);
        // A small decorative trail while the tile is idle.
        if (_look != Look::active && !_busy) {
            // The three icons grow stronger to the right, with alpha 0.25, 0.5 and 0.75, and stand
            // 12 px apart. The last one ends 20 px before the right edge, within the space kept
            // free of text.
            for (int i = 0; i < 3; ++i) {
                QColor c = _look == Look::outlined ? palette.primary : palette.primary;
                c.setAlphaF(0.25 + 0.25 * i);
                AppIcon(LucideIcons::sparkles).paint(painter, QRectF(width() - 56 + i * 12, height() / 2.0 - 6, 12, 12), 10, c);
            }
        }
    }

private:
    double badge() const { return _compact ? 40 : 44; }
    double subtitleHeight(int width) const
    {
        // The floor of 40 matches the one in `paintEvent`, so a very narrow tile is measured with
        // the width it is painted with.
        const double textWidth = std::max(40.0, width - 16 - badge() - 12 - 16 - 44);
        const QFontMetricsF metrics(AppTextStyles::caption().font());
        // The height of 10000 only leaves room for wrapping; the result is the height the wrapped
        // text needs.
        return metrics.boundingRect(QRectF(0, 0, textWidth, 10000), Qt::TextWordWrap, _subtitle).height();
    }

    char16_t _icon;
    bool _compact;
    QString _title;
    QString _subtitle;
    Look _look = Look::soft;
    bool _busy = false;
};

NotaCaptureBar::NotaCaptureBar(NotaGeneralEditing &editing, QString dictationKey, bool compact, QWidget *parent)
    : QWidget(parent), _editing(&editing), _compact(compact)
{
    setObjectName(QStringLiteral("nota-capture-bar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _paper = new CaptureTile(LucideIcons::camera, compact, this);
    _paper->setObjectName(QStringLiteral("nota-capture-papel"));
    _dictation = new CaptureTile(LucideIcons::mic, compact, this);
    // The host can give the dictation tile another object name; an empty key keeps the default.
    _dictation->setObjectName(dictationKey.isEmpty() ? QStringLiteral("nota-capture-dictado") : dictationKey);
    _files = new CaptureTile(LucideIcons::fileUp, compact, this);
    _files->setObjectName(QStringLiteral("nota-capture-archivos"));
    column->addWidget(_paper);
    column->addWidget(_dictation);
    column->addWidget(_files);
    // Fills the tiles for the first time; until then they have neither text nor action.
    refresh();
}

TapSurface *NotaCaptureBar::paperTile() const
{
    return _paper;
}

TapSurface *NotaCaptureBar::dictationTile() const
{
    return _dictation;
}

TapSurface *NotaCaptureBar::filesTile() const
{
    return _files;
}

void NotaCaptureBar::refresh()
{
    // The editing object can be destroyed before the bar. The tiles then keep their last state.
    if (!_editing)
        return;
    NotaGeneralEditing *editing = _editing;
    const bool leyendo = editing->transcribiendoNotas();
    const bool dictando = editing->dictando();
    const bool procesando = editing->procesandoDictado();
    // The tiles hold their actions until the next `refresh`, possibly longer than the editing
    // object lives, so each action checks this guard when it is tapped.
    QPointer<NotaGeneralEditing> guard(editing);

    // Busy while notes are being read. A running dictation also takes the action away, matching
    // the check at the start of `adjuntarNotas`.
    _paper->set(QStringLiteral("Digitaliza tus notas en papel"),
                leyendo ? QStringLiteral("Leyendo tus notas…")
                        : QStringLiteral("Saca una foto a tus hojas escritas a mano y las pasamos a texto que puedes editar."),
                CaptureTile::Look::soft, leyendo,
                !leyendo && !dictando ? std::function<void()>([guard] {
                    if (guard)
                        core::spawn(guard->adjuntarNotas(OrigenNotas::camara), "NotaCaptureBar.camara");
                })
                                      : std::function<void()>());
    // The order of the subtitles matters: the correction of a finished dictation comes first, then
    // a lost connection, then plain listening. The connection test must precede listening because
    // both hold at once. The tile keeps its action while dictating, since the same tap stops it,
    // and loses it while the dictation is processed or notes are read.
    _dictation->set(dictando ? QStringLiteral("Detener dictado") : QStringLiteral("Dicta tus notas"),
                    procesando ? QStringLiteral("Corrigiendo el dictado…")
                    : editing->dictadoSinConexion()
                        ? QStringLiteral("Sin conexión: seguí dictando, lo enviamos cuando vuelva.")
                    : dictando ? QStringLiteral("Escuchando… toca para terminar.")
                               : QStringLiteral("Habla con tus palabras y lo convertimos en texto, ya corregido."),
                    dictando ? CaptureTile::Look::active : CaptureTile::Look::soft, procesando,
                    !procesando && !leyendo ? std::function<void()>([guard] {
                        if (guard)
                            core::spawn(guard->alternarDictado(), "NotaCaptureBar.dictado");
                    })
                                            : std::function<void()>());
    // Follows the same condition as the photo tile but does not show itself as busy; reading files
    // shows on the photo tile, because both sources share one flag.
    _files->set(QStringLiteral("Subir fotos o PDF"),
                QStringLiteral("Elige notas que ya escaneaste o fotografiaste y las pasamos a texto."),
                CaptureTile::Look::outlined, false,
                !leyendo && !dictando ? std::function<void()>([guard] {
                    if (guard)
                        core::spawn(guard->adjuntarNotas(OrigenNotas::archivos), "NotaCaptureBar.archivos");
                })
                                      : std::function<void()>());
}
