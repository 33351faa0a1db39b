#include "ui/views/assistant/ask_ai/ask_ai_view.h"

#include "core/async.h"
#include "ui/views/assistant/ask_ai/ask_ai_compact.h"
#include "ui/views/assistant/ask_ai/ask_ai_desktop.h"
#include "ui/views/assistant/ask_ai/ask_ai_view_model.h"
#include "ui/widgets/common/layout_host.h"

#include <QApplication>
#include <QPlainTextEdit>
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
        if (!_questionFocused)
            QTimer::singleShot(0, this, [this] { focusQuestion(); });
    });
    QTimer::singleShot(0, _model, [model] { core::spawn(model->load(), "AskAiView.load"); });
}

void AskAiView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, [this] { focusQuestion(); });
}

// A person comes here to ask: what they type first goes into the question,
// not to whatever control the page happened to open on. The question field
// shows once the page has loaded, so this is tried again on each change
// until it has happened once.
void AskAiView::focusQuestion()
{
    if (_questionFocused || !isVisible())
        return;
    QWidget *layout = _host->currentView();
    auto *field = layout ? layout->findChild<QPlainTextEdit *>(QStringLiteral("ask-ai-input")) : nullptr;
    if (!field || !field->isVisible() || !field->isEnabled())
        return;
    _questionFocused = true;
    auto *focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused) && focused->testAttribute(Qt::WA_InputMethodEnabled))
        return;
    field->setFocus(Qt::OtherFocusReason);
}

AskAiView::~AskAiView()
{
    _model->dispose();
}
