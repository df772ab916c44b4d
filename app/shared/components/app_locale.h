#pragma once

#include <QString>

class QApplication;

// The application speaks Brazilian Portuguese everywhere and looks the same on every machine:
// the default locale is pt_BR, Qt's own dialogs and standard buttons use Qt's pt_BR
// translations ("Abrir", "Cancelar", "Sim", "Não"), and the text font is chosen once.
namespace AppLocale {

// Before the application object exists: Qt's file dialog writes dates and sizes in the
// system's locale, which comes from the environment; dates and messages are pt_BR, numbers of
// the C library stay as they were.
void prepararAmbiente();
// Done once, right after the application object exists; a second call does nothing.
void install(QApplication& app);
// Takes Qt's translations out again (tests that must see the untranslated texts).
void uninstall();
// Whether Qt's pt_BR translations were found and are installed.
bool qtTranslationsInstalled();
// The family the application's text is drawn in: Roboto when the system has it, else the sans
// family shipped with the application's assets.
QString fontFamily();

}  // namespace AppLocale
