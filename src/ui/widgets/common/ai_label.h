#pragma once

#include "app_export.h"

#include <QWidget>

class TextLine;

// The violet mark of everything the AI wrote: the sparkles glyph, the label
// in upper case and, when given, a detail in italics, in one wrapping line.
class APP_EXPORT AiLabel : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QString label;
        QString detail;
    };

    explicit AiLabel(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }
    TextLine *textLine() const { return _text; }

private:
    Params _params;
    TextLine *_text;
};
