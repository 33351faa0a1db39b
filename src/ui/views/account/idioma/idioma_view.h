#pragma once

#include "app_export.h"

#include <QWidget>

class IdiomaViewModel;

// "/idioma-view": the languages of the note, compact or beside the shell's sidebar.
class APP_EXPORT IdiomaView : public QWidget
{
    Q_OBJECT

public:
    explicit IdiomaView(IdiomaViewModel *viewModel = nullptr, QWidget *parent = nullptr);

    IdiomaViewModel *viewModel() const { return _vm; }

    static QWidget *buildCompact(IdiomaViewModel *vm);

private:
    IdiomaViewModel *_vm;
};
