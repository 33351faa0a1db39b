/*
 * Wraps a frameless line edit in a box that paints its own rounded frame and reports edits to a
 * callback. Typing reaches onChange through the edit's textChanged signal; setText takes the same
 * path but raises _settingText first, so the callback stays quiet. The edit holds the focus and
 * the text, and an event filter on it tells the box when to repaint.
 */
#include "ui/widgets/patients/desk_search_field.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/icon_glyph.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>

namespace {

// A frameless line edit whose height is the field's business, not the font's.
class SearchEdit final : public QLineEdit
{
public:
    QSize minimumSizeHint() const override { return QSize(QLineEdit::minimumSizeHint().width(), 20); }
    QSize sizeHint() const override { return QSize(QLineEdit::sizeHint().width(), 36); }
};

} // namespace

DeskSearchField::DeskSearchField(const QString &hint, std::function<void(const QString &)> onChange, int width,
                                 QWidget *parent)
    : QWidget(parent), _width(width)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    // 2 + 36 + 2 gives the 40 that sizeHint reports, so the edit's fixed height and these margins
    // must change together.
    row->setContentsMargins(11, 2, 12, 2);
    row->setSpacing(11);
    row->addWidget(new IconGlyph(LucideIcons::search, 18, PaletteRole::textMuted));
    _edit = new SearchEdit;
    _edit->setObjectName(QStringLiteral("desk-search-input"));
    _edit->setPlaceholderText(hint);
    _edit->setFrame(false);
    // The box is 40 high whatever the font's own line edit would ask for.
    _edit->setFixedHeight(36);
    _edit->setFont(AppTextStyles::sans(500, 15, 20).font());
    _edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The box draws the frame; the edit inside starts its text right after the glyph.
    _edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; }"));
    _edit->setAccessibleName(hint);
    // Focus events go to the edit, not to this widget, yet the frame painted here depends on them.
    _edit->installEventFilter(this);
    row->addWidget(_edit, 1);
    connect(_edit, &QLineEdit::textChanged, this, [this, onChange](const QString &text) {
        if (onChange && !_settingText)
            onChange(text);
    });
    setFocusProxy(_edit);
}

QString DeskSearchField::text() const
{
    return _edit->text();
}

void DeskSearchField::setText(const QString &text)
{
    if (text == _edit->text())
        return;
    // textChanged fires inside the setText call below, so the flag must be up before it; the
    // rollback puts the old value back on leaving the scope.
    const QScopedValueRollback<bool> setting(_settingText, true);
    _edit->setText(text);
}

QSize DeskSearchField::sizeHint() const
{
    return QSize(_width, 40);
}

QSize DeskSearchField::minimumSizeHint() const
{
    return QSize(std::min(_width, 160), 40);
}

bool DeskSearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void DeskSearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = _edit->hasFocus();
    const double stroke = focused ? 2 : 1;
    // The stroke is centred on its path, so half of it comes off each side and off the radius:
    // focused, 2 wide, the inset is 1 and the radius 11, and the outer edge stays at 12.
    const QRectF box = rect().toRectF().adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.setBrush(ThemeColor(PaletteRole::surface).resolve());
    painter.setPen(QPen(ThemeColor(focused ? PaletteRole::primary : PaletteRole::borderStrong).resolve(), stroke));
    painter.drawRoundedRect(box, 12 - stroke / 2, 12 - stroke / 2);
}

#include "moc_desk_search_field.cpp"
