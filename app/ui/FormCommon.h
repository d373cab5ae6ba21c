// Vorlix - what every window of the program shares.
#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace vorlix::ui {

// Every label, button, check box, text box and option button gets a
// non-bold font; called by each window when it is built.
void PrepareForm(QWidget *form);

// 1440 twips to the inch, at the screen's logical resolution.
int TwipsToPixels(int twips);

// Shows one of our own modal dialogs and returns its result. Tests set an
// interceptor that acts on the dialog while it is open (and may close it).
int ShowModal(QDialog &dialog);
using ModalInterceptor = std::function<void(QDialog &)>;
void SetModalInterceptor(ModalInterceptor interceptor);

} // namespace vorlix::ui
