#include "ui/widgets/notes/razonamiento_card.h"

#include "text/reasoning_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/ai_block.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

RazonamientoCard::RazonamientoCard(Params params, QWidget *parent) : QWidget(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("razonamiento-card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    _list = new QVBoxLayout(content);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(10);
    _empty = new TextLine(QStringLiteral("Preparando la nota a partir de la transcripción."), AppTextStyles::body(),
                          PaletteRole::textMuted);
    _list->addWidget(_empty);
    QWidget *trailing = nullptr;
    if (_params.onCerrar) {
        AppButton::Params close;
        close.label = QStringLiteral("Cerrar");
        close.variant = AppButtonVariant::text;
        close.size = AppButtonSize::small;
        close.onPressed = [this] { if (_params.onCerrar) _params.onCerrar(); };
        trailing = new AppButton(close);
        trailing->setObjectName(QStringLiteral("razonamiento-cerrar"));
    } else if (_params.onToggle) {
        AppButton::Params toggle;
        toggle.label = QStringLiteral("Ocultar");
        toggle.variant = AppButtonVariant::text;
        toggle.size = AppButtonSize::small;
        toggle.onPressed = [this] { if (_params.onToggle) _params.onToggle(); };
        trailing = new AppButton(toggle);
        trailing->setObjectName(QStringLiteral("razonamiento-toggle"));
    }
    AiBlock::Params block;
    block.label = QStringLiteral("Razonamiento de Halvora");
    block.trailing = trailing;
    block.children = {content};
    outer->addWidget(new AiBlock(block));
    sync();
}

void RazonamientoCard::setParams(Params params)
{
    _params.pasos = std::move(params.pasos);
    _params.enVivo = params.enVivo;
    sync();
}

void RazonamientoCard::sync()
{
    // Appends only the steps that are new when the shown ones are a prefix.
    bool prefix = _shown.size() <= _params.pasos.size();
    for (int i = 0; prefix && i < _shown.size(); ++i)
        prefix = _shown[i] == _params.pasos[i];
    if (!prefix) {
        while (_list->count() > 1) {
            QLayoutItem *item = _list->takeAt(1);
            if (item->widget())
                item->widget()->deleteLater();
            delete item;
        }
        _rows.clear();
        _shown.clear();
    }
    for (int i = _shown.size(); i < _params.pasos.size(); ++i) {
        const ui::PasoVisible visible = ui::partirRazonamiento(_params.pasos[i].texto());
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("razonamiento-paso"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto *number = new TextLine(QString::number(i + 1) + QLatin1Char('.'), AppTextStyles::body(), PaletteRole::textMuted);
        number->setFixedWidth(24);
        number->setAlignment(Qt::AlignRight | Qt::AlignTop);
        layout->addWidget(number, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titulo = new TextLine(visible.titulo, AppTextStyles::bodyMd(), PaletteRole::text);
        titulo->setObjectName(QStringLiteral("razonamiento-titulo"));
        texts->addWidget(titulo);
        QList<TextLine *> lines{number, titulo};
        if (visible.cuerpo) {
            auto *detalle = new TextLine(*visible.cuerpo, AppTextStyles::body(), PaletteRole::textMuted);
            detalle->setObjectName(QStringLiteral("razonamiento-detalle"));
            texts->addWidget(detalle);
            lines.append(detalle);
        }
        layout->addLayout(texts, 1);
        _list->addWidget(row);
        _rows.append(lines);
        _shown.append(_params.pasos[i]);
    }
    // Live, the latest step in the text colour and the others muted.
    for (int i = 0; i < _rows.size(); ++i)
        _rows[i][1]->setColor(!_params.enVivo || i == _rows.size() - 1 ? PaletteRole::text : PaletteRole::textMuted);
    _empty->setVisible(_rows.isEmpty());
}

