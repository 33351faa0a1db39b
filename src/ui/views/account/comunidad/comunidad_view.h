#pragma once

#include "app_export.h"

#include <QWidget>

class ComunidadViewModel;

// "/comunidad-view": the community that is coming (a professional network,
// case supervision, chat between colleagues) and the invitation of
// colleagues; compact with the bottom navigation, or beside the shell's sidebar.
class APP_EXPORT ComunidadView : public QWidget
{
    Q_OBJECT

public:
    explicit ComunidadView(ComunidadViewModel *viewModel = nullptr, QWidget *parent = nullptr);

    ComunidadViewModel *viewModel() const { return _vm; }

    static QWidget *buildCompact(ComunidadViewModel *vm);
    static QWidget *buildDesktop(ComunidadViewModel *vm);

private:
    ComunidadViewModel *_vm;
};
