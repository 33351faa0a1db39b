/*
 * Lays a pressable link over the last words of a wrapped consent paragraph, beside a checkbox. The
 * row never keeps the consent itself: a click on the box or on the row only calls the toggle
 * callback, and the owner brings the outcome back through setState(). The paragraph paints its own
 * text, while the link is a child widget of it that adds the underline, hover and focus. Since the
 * link has to follow the line breaks, placeLink() runs after a text change and whenever the
 * paragraph is resized or shown.
 */
#include "ui/views/patient_side/intake_welcome/intake_consent_row.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_check_box.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

// The link laid over its words in the paragraph: it answers only inside the
// boxes of those words (a click beside them reaches the row), shows hover and
// focus around them, and is reached with the keyboard like any link.
class IntakeConsentRow::Link final : public TapSurface
{
public:
    Link(std::function<void()> onPressed, QWidget *parent) : TapSurface(WithoutAction::inert, parent)
    {
        setObjectName(QStringLiteral("intake-privacy-link"));
        setAccessibleName(IntakeConsentRow::linkText());
        setAccessibleRole(QAccessible::Link);
        setCursor(Qt::PointingHandCursor);
        // Around it are the paragraph's other words: the ring runs inside
        // the link's own line boxes, never over them.
        setFocusRingInside(true);
        setAction(std::move(onPressed));
    }

    // Takes rectangles in the link's own coordinates, so placeLink() has to set the geometry and
    // shift the pieces before it calls this.
    void setPieces(QList<QRect> pieces, const AppTextStyle &style)
    {
        _pieces = std::move(pieces);
        // The underline sits just below the baseline of the paragraph's lines.
        const QFontMetricsF metrics(style.font());
        const double ascent = metrics.ascent();
        const double descent = metrics.descent();
        // The line height is shared out between ascent and descent, then 1.5 is added to land
        // below the baseline. With ascent 12, descent 4 and line height 20 the baseline is at 20 *
        // 12 / 16 = 15 and the underline at 16.5. A font that reports no height would divide by
        // zero, hence the fallback to the ascent alone.
        _underline = (ascent + descent > 0 ? style.lineHeight() * ascent / (ascent + descent) : ascent) + 1.5;
        update();
    }
    const QList<QRect> &pieces() const { return _pieces; }

protected:
    // The widget covers the rectangle around all its pieces, which also holds other words when the
    // link wraps. Only the pieces themselves count as a hit.
    bool hitTest(const QPoint &pos) const override
    {
        for (const QRect &piece : _pieces)
            if (piece.contains(pos))
                return true;
        return false;
    }

    // No text is drawn here, as the words belong to the paragraph below. The same rounded shape
    // serves the state layer and the focus ring, so both follow the pieces and not the widget's
    // outline.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        for (const QRect &piece : _pieces)
            shape.addRoundedRect(QRectF(piece), 3, 3);
        const QColor colour = AppPalette::current().primary;
        painter.setPen(QPen(colour, 1));
        // QRect::right() is left + width - 1, so one is added to carry the line to the true edge
        // of the piece.
        for (const QRect &piece : _pieces)
            painter.drawLine(QPointF(piece.left(), piece.top() + _underline),
                             QPointF(piece.right() + 1, piece.top() + _underline));
        paintStateLayer(painter, shape, colour);
        paintFocusRing(painter, shape);
    }

private:
    QList<QRect> _pieces;
    double _underline = 0;
};

IntakeConsentRow::IntakeConsentRow(std::function<void(bool)> onToggle, std::function<void()> onPrivacy,
                                   QWidget *parent)
    : QWidget(parent), _onToggle(std::move(onToggle))
{
    setObjectName(QStringLiteral("intake-consent"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    _box = new AppCheckBox;
    _box->setObjectName(QStringLiteral("intake-consent-box"));
    _box->setAccessibleName(QStringLiteral("Consentimiento"));
    connect(_box, &AppCheckBox::clicked, this, [this](bool checked) {
        if (_onToggle)
            _onToggle(checked);
    });
    row->addWidget(_box, 0, Qt::AlignTop);
    const AppTextStyle style = AppTextStyles::meta();
    _text = new TextLine(consentText(QStringLiteral("Terapeuta")), style, PaletteRole::textMuted);
    _text->setObjectName(QStringLiteral("intake-consent-text"));
    // The link and the full stop are runs after the base text. placeLink() counts back from the
    // end of the text and relies on exactly this order, with a single character after the link.
    _text->setRuns({TextLine::Run{linkText(), style, PaletteRole::primary},
                    TextLine::Run{QStringLiteral("."), style, PaletteRole::textMuted}});
    _text->installEventFilter(this);
    row->addWidget(_text, 1);
    // The paragraph is the link's parent, so the positions placeLink() computes in the text can be
    // used as widget geometry without conversion.
    _link = new Link(std::move(onPrivacy), _text);
}

// Ends in a blank because the link's first word follows directly.
QString IntakeConsentRow::consentText(const QString &therapistFirstName)
{
    return QStringLiteral("Tus datos se tratan según la Ley 18.331 de protección de datos. Al continuar autorizás a ")
           + therapistFirstName
           + QStringLiteral(" a usar Halvora durante la sesión para la toma automatica de notas según los ");
}

QString IntakeConsentRow::linkText()
{
    return QStringLiteral("Términos y Política de privacidad");
}

QList<QRect> IntakeConsentRow::linkPieces() const
{
    // The cast holds because the constructor makes _link as a Link and nothing reassigns it. The
    // header can only name the base type, since Link is defined in this file.
    return static_cast<Link *>(_link)->pieces();
}

void IntakeConsentRow::setState(bool checked, const QString &therapistFirstName)
{
    _box->setChecked(checked);
    _text->setText(consentText(therapistFirstName));
    // A longer or shorter name can move the line breaks without resizing the paragraph, so the
    // event filter alone would not catch this change.
    placeLink();
}

void IntakeConsentRow::placeLink()
{
    // The paragraph is one style throughout, so its lines break as this
    // layout of the same text at the same width breaks them.
    const AppTextStyle &style = _text->style();
    const QString shown = _text->displayText();
    // The 1 stands for the closing full stop. The link text has 33 characters, so in a text of 200
    // it starts at 200 - 33 - 1 = 166 and ends before 199, where the full stop is.
    const int start = int(shown.size() - linkText().size() - 1);
    const int end = start + int(linkText().size());
    QTextLayout layout(shown, style.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QRect> pieces;
    QRect bounds;
    // i counts the lines without link words too, because a piece's top is i times the line height.
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(qMax(1, _text->width()));
        // Cuts the link's range down to this line. A link over 166 to 199 on a line holding 150 to
        // 180 gives 166 to 180, and the next line gives the rest.
        const int from = qMax(start, line.textStart());
        int to = qMin(end, line.textStart() + line.textLength());
        // The blank where the line breaks is not part of the link.
        while (to > from && shown.at(to - 1).isSpace())
            --to;
        if (from >= to)
            continue;
        const double left = line.cursorToX(from);
        const double right = line.cursorToX(to);
        // Rounds outwards to whole pixels, so no part of a letter falls outside the area that can
        // be clicked.
        const QRect piece = QRectF(left, i * style.lineHeight(), right - left, style.lineHeight()).toAlignedRect();
        pieces << piece;
        bounds = bounds.united(piece);
    }
    layout.endLayout();
    _link->setGeometry(bounds);
    // From paragraph to link coordinates. Pieces at (200, 40) and (0, 60) have bounds starting at
    // (0, 40), so they become (200, 0) and (0, 20).
    for (QRect &piece : pieces)
        piece.translate(-bounds.topLeft());
    static_cast<Link *>(_link)->setPieces(pieces, style);
    // With no piece the bounds are empty too, and the link is hidden.
    _link->setVisible(!pieces.isEmpty());
}

bool IntakeConsentRow::eventFilter(QObject *watched, QEvent *event)
{
    // A resize event arrives when the new width is already set, so the layout can read it. Moving
    // the link does not resize the paragraph, so this does not set itself off again. The event is
    // passed on, not consumed.
    if (watched == _text && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeLink();
    return QWidget::eventFilter(watched, event);
}

void IntakeConsentRow::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // A release outside the row, after dragging away, changes nothing. The callback gets the
    // opposite of what the box shows now, and the box itself is left for setState() to change.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onToggle)
        _onToggle(!_box->isChecked());
}

#include "moc_intake_consent_row.cpp"
