#include "ui/widgets/patient_side/client_desktop_step.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/painted_text.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

class StepCircle final : public QWidget, public PaintedText
{
public:
    StepCircle(int number, double size, bool muted) : _number(number), _size(size), _muted(muted)
    {
        const int side = int(std::lround(size));
        setFixedSize(side, side);
    }

    QString paintedText() const override { return QString::number(_number); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette &palette = AppPalette::current();
        painter.setPen(Qt::NoPen);
        painter.setBrush(_muted ? palette.border : palette.primarySoft);
        painter.drawEllipse(QRectF(rect()));
        const AppTextStyle style = AppTextStyles::sans(700, _size >= 30 ? 14 : 13, 18);
        const QString text = QString::number(_number);
        TextLine::paintLine(painter,
                            QPointF((width() - TextLine::advance(text, style)) / 2.0,
                                    (height() - style.lineHeight()) / 2.0),
                            text, style, _muted ? palette.text : palette.primary);
    }

private:
    int _number;
    double _size;
    bool _muted;
};

} // namespace

ClientDesktopStep::ClientDesktopStep(Params params, QWidget *parent) : QWidget(parent), _params(params)
{
    setObjectName(QStringLiteral("client-desktop-step"));
    setAccessibleName(QString::number(params.number) + QStringLiteral(". ") + params.title
                      + (params.subtitle.isEmpty() ? QString() : QStringLiteral(", ") + params.subtitle));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    _circle = new StepCircle(params.number, params.size, params.muted);
    row->addWidget(_circle, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setContentsMargins(0, int(std::lround(titleOffset())), 0, 0);
    _title = new TextLine(params.title, AppDesktopText::label(), PaletteRole::text);
    texts->addWidget(_title);
    if (!params.subtitle.isEmpty())
        texts->addWidget(new TextLine(params.subtitle, AppDesktopText::meta(), PaletteRole::textMuted));
    texts->addStretch(1);
    row->addLayout(texts, 1);
}

double ClientDesktopStep::titleOffset() const
{
    return _params.subtitle.isEmpty() ? (_params.size - 20) / 2.0 : 0.0;
}
