/*
 * Binds F5 on a page to its view model's reload through a ScreenKeys that the page owns; the view
 * model is held weakly, so a press after it is gone does nothing.
 */
#include "ui/widgets/common/reload_key.h"

#include "core/async.h"
#include "core/base_view_model.h"
#include "ui/widgets/common/screen_keys.h"

#include <QByteArray>
#include <QKeySequence>
#include <QPointer>
#include <QWidget>

void bindReloadKey(QWidget *page, core::BaseViewModel *viewModel)
{
    QPointer<core::BaseViewModel> vm(viewModel);
    auto *keys = new ScreenKeys(page);
    keys->add({QKeySequence(Qt::Key_F5)}, [vm] {
        // A load under way is not started twice.
        if (!vm || vm->isDisposed() || vm->busy(vm->pageLoadKey()))
            return;
        const QByteArray where = QByteArray(vm->metaObject()->className()) + ".reload";
        core::spawn(vm->reload(), where.constData());
    });
}
