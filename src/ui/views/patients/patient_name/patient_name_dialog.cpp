/*
 * Lays out a white card with a black acknowledging bar and reports a tap on that bar through the
 * completer it was given. The constructor reads the texts from the request once and builds the
 * children from them; nothing here updates them later. The bar's action calls the stored completer
 * with a confirmed response, and the dialog neither hides nor deletes itself at that point. The
 * height the texts need reaches sizeHint through the layout, while paintEvent draws the card
 * behind the children.
 */
#include "ui/views/patients/patient_name/patient_name_dialog.h"

#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The fixed colours of this dialog; it does not follow the theme.
const QColor kDescription(0x47, 0x4A, 0x54);
const QColor kBadge(0xF6, 0xE7, 0xB0);

// The star is a child label, so the circle painted by this widget lies beneath it: a parent paints
// before its children.
class StarBadge final : public QWidget
{
public:
    StarBadge()
    {
        setFixedSize(60, 60);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *star = new QLabel(QStringLiteral("⭐"));
        QFont font = star->font();
        font.setPixelSize(30);
        star->setFont(font);
        star->setAlignment(Qt::AlignCenter);
        layout->addWidget(star);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBadge);
        painter.drawEllipse(rect());
    }
};

class GotItBar final : public TapSurface
{
public:
    explicit GotItBar(std::function<void()> action) : TapSurface(WithoutAction::inert)
    {
        setFixedHeight(50);
        setAccessibleRole(QAccessible::Button);
        // The label is painted rather than held by a child widget, so assistive tools learn it
        // from this name.
        setAccessibleName(QStringLiteral("Got it"));
        setAction(std::move(action));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect().toRectF(), 10, 10);
        painter.fillPath(shape, Qt::black);
        paintStateLayer(painter, shape, Qt::white);
        const AppTextStyle style = AppTextStyles::sans(700, 16, 22);
        // Centred from its measured width: in a bar 340 wide, a label that measures 60 starts at x
        // = (340 - 60) / 2 = 140.
        const QString label = QStringLiteral("Got it");
        TextLine::paintLine(painter, QPointF((width() - TextLine::advance(label, style)) / 2, (height() - style.lineHeight()) / 2),
                            label, style, Qt::white);
        paintFocusRing(painter, shape);
    }
};

} // namespace

PatientNameDialog::PatientNameDialog(const core::DialogRequest &request, core::DialogCompleter completer,
                                     QWidget *parent)
    : QWidget(parent), _model(std::make_unique<PatientNameDialogModel>()), _completer(std::move(completer))
{
    setObjectName(QStringLiteral("patient-name-dialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(25);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    auto *title = new TextLine(request.title.isEmpty() ? defaultTitle() : request.title, AppTextStyles::sans(900, 16, 22));
    title->setFixedColor(Qt::black);
    title->setObjectName(QStringLiteral("patient-name-title"));
    texts->addWidget(title);
    if (!request.description.isEmpty()) {
        auto *description = new TextLine(request.description, AppTextStyles::sans(400, 14, 20));
        description->setFixedColor(kDescription);
        description->setMaxLines(3);
        description->setElide(true);
        description->setObjectName(QStringLiteral("patient-name-description"));
        texts->addWidget(description);
    }
    // Takes up the spare height when the badge is taller than the texts, so the title stays level
    // with the top of the badge.
    texts->addStretch(1);
    top->addLayout(texts, 1);
    top->addWidget(new StarBadge, 0, Qt::AlignTop);
    column->addLayout(top);
    auto *bar = new GotItBar([this] {
        // An empty completer is accepted; the tap then does nothing.
        if (_completer)
            _completer(core::DialogResponse{true, {}});
    });
    bar->setObjectName(QStringLiteral("patient-name-got-it"));
    column->addWidget(bar);
}

PatientNameDialog::~PatientNameDialog() = default;

QSize PatientNameDialog::sizeHint() const
{
    // When a child's height depends on its width, the height is asked for at the preferred width,
    // so a description that wraps makes the dialog taller. Otherwise the layout's plain hint is
    // enough.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(kPreferredWidth)
                                                     : layout()->sizeHint().height();
    return QSize(kPreferredWidth, height);
}

void PatientNameDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, Qt::white);
}

#include "moc_patient_name_dialog.cpp"
