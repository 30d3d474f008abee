// Resource dialogs and OpenGL surfaces on Qt (inside platform/qt only).
#pragma once

#include <QLayout>
#include <QWidget>
#include <string>

#include "platform/kit/forms.h"
#include "platform/kit/kit.h"

namespace platform::qt {

// Shows a form: modal, modeless and semi-modeless ones in a dialog of their
// own over parent; a form of mode 4 inside `embed` (the window's layout).
void form_show(kit::form& f, QWidget* parent, QLayout* embed);
void form_hide(int id);
// The program changed a field (0: all): the widgets follow when control
// next returns to the event loop.
void form_update(kit::form& f, int field);
// The shown widget of a form (screenshots), or null.
QWidget* form_widget(int id);
// The dialog shown last in a window of its own and still shown (0: none).
int topmost_form();
// Applies pending changes now.
void form_flush();

bool gl_select(int form, int field, int w, int h);
void gl_swap();
bool gl_save(const std::string& file);
bool gl_size(int& w, int& h);
// One frame in horizontal bands on helper contexts (kit::backend::gl_bands).
bool gl_bands(const std::vector<int>& ends, const std::function<void(int, int, int)>& draw);

}  // namespace platform::qt
