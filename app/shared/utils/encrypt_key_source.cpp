#include "utilvano/utils/encrypt.h"

#include "shared/utils/instalacao_settings.h"

namespace {

// The stored-password key is an installation setting, made on first run when the installation
// has none. Registered when the application library loads, before anything encrypts.
[[maybe_unused]] const bool registered = [] {
    Encrypt::setKeySource(
        [] { return InstalacaoSettings::value(QStringLiteral("chaveCriptografia"), &Encrypt::randomKey).toUtf8(); });
    return true;
}();

}  // namespace
