#pragma once

#include "app_export.h"

#include <QString>
#include <QWidget>

#include <optional>

class AskAiViewModel;
class LayoutHost;

// The page of "/ask-ai-view": one view model for the visit, the compact
// layout or, while the shell shows its sidebar, the desktop layout.
class APP_EXPORT AskAiView : public QWidget
{
    Q_OBJECT

public:
    explicit AskAiView(std::optional<QString> pacienteId, QWidget *parent = nullptr);
    // Takes `model` over (tests pass one with their own services).
    explicit AskAiView(AskAiViewModel *model, QWidget *parent = nullptr);
    ~AskAiView() override;

    AskAiViewModel *model() const { return _model; }
    LayoutHost *host() const { return _host; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void focusQuestion();

    AskAiViewModel *_model;
    LayoutHost *_host;
    bool _questionFocused = false;
};
