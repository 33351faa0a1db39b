#include "ui/views/assistant/ask_ai/ask_ai_view.h"

#include "core/async.h"
#include "ui/views/assistant/ask_ai/ask_ai_compact.h"
#include "ui/views/assistant/ask_ai/ask_ai_desktop.h"
#include "ui/views/assistant/ask_ai/ask_ai_view_model.h"
#include "ui/widgets/common/layout_host.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

AskAiView::AskAiView(std::optional<QString> pacienteId, QWidget *parent)
    : AskAiView(new AskAiViewModel(std::move(pacienteId)), parent)
{
}

AskAiView::AskAiView(AskAiViewModel *model, QWidget *parent) : QWidget(parent), _model(model)
{
    setObjectName(QStringLiteral("ask-ai-view"));
    _model->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _host = new LayoutHost([model] { return new AskAiCompact(model); }, [model] { return new AskAiDesktop(model); },
                           LayoutHost::Rule::shellSidebar, this);
    _host->setObjectName(QStringLiteral("ask-ai-layouts"));
    layout->addWidget(_host);
    connect(_model, &core::BaseViewModel::changed, this, [this] {
        if (auto *compact = qobject_cast<AskAiCompact *>(_host->compactView()))
            compact->refresh();
        if (auto *desktop = qobject_cast<AskAiDesktop *>(_host->desktopView()))
            desktop->refresh();
    });
    QTimer::singleShot(0, _model, [model] { core::spawn(model->load(), "AskAiView.load"); });
}

AskAiView::~AskAiView()
{
    _model->dispose();
}
