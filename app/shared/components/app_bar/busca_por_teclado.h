#pragma once

class AppBarController;
class QKeyEvent;
class QWidget;

// Typing anywhere on a searchable page while its search field has no focus: Backspace drops
// the last character of a non-blank search, a printable character is appended; the new text
// goes to the search bar through its controller, as if typed in the field. Accepts the event
// when it used it. With `ignorarRepeticao` a held key adds nothing.
namespace BuscaPorTeclado {
void tratar(QKeyEvent* event, AppBarController& barra, const QWidget* campo, bool ignorarRepeticao = false);
// The page takes the focus when it is shown, and back whenever the field loses it to nothing
// else on the page, so that typing always reaches the field or the page.
void manterFoco(QWidget* pagina, QWidget* campo);
}
