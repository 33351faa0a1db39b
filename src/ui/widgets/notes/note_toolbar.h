#pragma once

#include "app_export.h"
#include "platform/image_picker.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class NoteTextController;
class QToolButton;
class WrapRow;

// The formatting buttons above a note editor ("Negrita", "Cursiva",
// "Viñetas", "Numerada", "Subtítulo") and, when the owner takes photos, the
// two photo buttons or a progress circle while one uploads. The buttons only
// add formats: pressing one again changes nothing.
class APP_EXPORT NoteToolbar : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        NoteTextController *controller = nullptr;
        bool subiendoImagen = false;
        std::function<void(ImageSource)> onImagen;
    };

    explicit NoteToolbar(Params params, QWidget *parent = nullptr);
    void setParams(Params params);
    const Params &params() const { return _params; }

private:
    QToolButton *addButton(char16_t icon, const QString &label, const char *key, std::function<void()> action);
    void applyParams();

    Params _params;
    QPointer<NoteTextController> _controller;
    QToolButton *_gallery;
    QToolButton *_camera;
    QWidget *_progress;
};
