#pragma once

#include "app_export.h"

#include <QString>
#include <QWidget>

#include <functional>

class AppScrollArea;
class TextLine;

// The compact note tab's reasoning panel once the note is written: an AI
// block "Razonamiento" with the reasoning text in a box of at most `maxAlto`
// that scrolls on its own, and "Ocultar".
class APP_EXPORT ReasoningStream : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QString texto;
        int maxAlto = 140;
        std::function<void()> onOcultar;
    };

    explicit ReasoningStream(Params params, QWidget *parent = nullptr);
    void setParams(Params params);

    AppScrollArea *scrollArea() const { return _scroll; }
    TextLine *text() const { return _text; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    Params _params;
    AppScrollArea *_scroll = nullptr;
    TextLine *_text = nullptr;
};
