#pragma once

#include <QString>

// What the user reads of a failure. Our own messages are Portuguese already; a library's
// English text (SQLite, the HTTP library, the file system) becomes the Portuguese sentence for
// its kind of failure, and the English detail goes to the error log instead.
namespace MensagemErro {

// The text to show for `texto`; the same text when it is not a known library message.
QString paraUsuario(const QString& texto);
// Whether `texto` is a library message with a Portuguese form.
bool temTraducao(const QString& texto);

}  // namespace MensagemErro
