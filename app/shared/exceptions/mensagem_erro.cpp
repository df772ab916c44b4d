/*
 * Translates known library errors by searching the text for fixed fragments in a table. Both
 * public functions share that lookup, but only paraUsuario writes to the log, and only when it
 * replaces the text; an unknown message comes back unchanged and unlogged.
 */
#include "shared/exceptions/mensagem_erro.h"

#include "shared/services/logger.h"

namespace MensagemErro {
namespace {

struct Traducao {
    const char* trecho;  // found anywhere in the library's text, case ignored
    const char* texto;
};

// The first match wins: the more specific fragments come first.
constexpr Traducao kTraducoes[] = {
    {"file is not a database", "O arquivo não é um banco de dados válido."},
    {"database disk image is malformed", "O banco de dados está corrompido."},
    {"database is locked", "O banco de dados está em uso por outra operação. Tente novamente."},
    {"unable to open database file", "Não foi possível abrir o arquivo do banco de dados."},
    {"attempt to write a readonly database", "O banco de dados não pode ser alterado: o arquivo é somente leitura."},
    {"database or disk is full", "Não há espaço livre no disco."},
    {"no space left on device", "Não há espaço livre no disco."},
    {"permission denied", "Sem permissão para acessar o arquivo ou a pasta."},
    {"could not resolve host", "Não foi possível encontrar o servidor. Verifique sua conexão com a internet."},
    {"could not resolve proxy", "Não foi possível encontrar o servidor. Verifique sua conexão com a internet."},
    {"couldn't connect to server", "Não foi possível conectar ao servidor. Verifique sua conexão com a internet."},
    {"failed to connect", "Não foi possível conectar ao servidor. Verifique sua conexão com a internet."},
    {"connection refused", "Não foi possível conectar ao servidor. Verifique sua conexão com a internet."},
    {"timeout was reached", "O servidor demorou demais para responder. Tente novamente."},
    {"timed out", "O servidor demorou demais para responder. Tente novamente."},
    {"ssl certificate problem", "Não foi possível estabelecer uma conexão segura com o servidor."},
    {"ssl connect error", "Não foi possível estabelecer uma conexão segura com o servidor."},
    {"empty reply from server", "O servidor não respondeu. Tente novamente."},
    {"no such file or directory", "Arquivo ou pasta não encontrado."},
};

// Scans in table order and stops at the first hit: "unable to open database file: permission
// denied" gives the database sentence, not the permission one. The pointer refers to the static
// table, so it stays valid after return; null means no fragment matched.
const Traducao* procurar(const QString& texto)
{
    for (const Traducao& t : kTraducoes)
        if (texto.contains(QLatin1String(t.trecho), Qt::CaseInsensitive)) return &t;
    return nullptr;
}

}  // namespace

bool temTraducao(const QString& texto) { return procurar(texto) != nullptr; }

QString paraUsuario(const QString& texto)
{
    const Traducao* t = procurar(texto);
    if (!t) return texto;
    // Logged before the translation is returned, since the caller receives only the Portuguese
    // sentence and the original detail would be lost.
    Logger::saveLogFile(texto, Logger::currentStackTrace());
    // The sentences hold accented characters and are decoded as UTF-8, while the plain ASCII
    // fragments can be compared as Latin-1.
    return QString::fromUtf8(t->texto);
}

}  // namespace MensagemErro
