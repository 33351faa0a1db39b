#pragma once

#include "app_export.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// The keys of one screen (the recording page's Space and Ctrl+Enter, Hoy's
// Ctrl+R, F5 on a page that reloads): they act while the screen is shown,
// wherever the focus is in its window, the sidebar included, so a key never
// presses the control that happens to hold the focus instead. Inside a text
// field the keys are the field's (Space types a space), but no field types a
// function key (F5 reloads from a search or a text being written); inside a dialog,
// sheet or panel open over the screen they are that overlay's.
class APP_EXPORT ScreenKeys final : public QObject
{
public:
    explicit ScreenKeys(QWidget *screen);
    ~ScreenKeys() override;

    // `action` runs for any of `keys` (one combination each; the keypad's
    // Enter counts as Enter). A held key acts once. With `enabled`, the keys
    // are the screen's only while it answers true. Where screens nest (a
    // page's scaffold inside the page), the innermost shown screen that takes
    // a key acts on it, and only that one.
    void add(const QList<QKeySequence> &keys, std::function<void()> action, std::function<bool()> enabled = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Binding {
        QList<QKeyCombination> keys;
        std::function<void()> action;
        std::function<bool()> enabled;
    };

    bool actsNow(QObject *receiver, QKeyCombination pressed) const;
    bool takes(QKeyCombination pressed) const;
    // Another screen inside this one takes the key now.
    bool innerScreenTakes(QKeyCombination pressed, QObject *receiver) const;

    QPointer<QWidget> _screen;
    QList<Binding> _bindings;
};
