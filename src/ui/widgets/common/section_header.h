#pragma once

#include "app_export.h"
#include "ui/widgets/common/status_chip.h"

#include <QWidget>

#include <optional>

class TextLine;

// The title of a section of a page, announced as a heading, with a state
// chip or a short muted text at its right end.
class APP_EXPORT SectionHeader : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QString title;
        QString trailingText;
        std::optional<StatusChip::Params> chip;
    };

    explicit SectionHeader(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }

    TextLine *titleLine() const { return _title; }
    TextLine *trailingLine() const { return _trailing; }
    StatusChip *chip() const { return _chip; }

private:
    Params _params;
    TextLine *_title;
    TextLine *_trailing;
    StatusChip *_chip;
};
