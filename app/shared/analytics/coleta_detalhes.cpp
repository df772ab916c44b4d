/*
 * Supplies the details that usage and error events share, and the list of secrets to hide in error
 * texts. The `definir...` functions store session values under one mutex; `padrao()` and
 * `segredos()` copy them out under the same lock and work on the copies. Values not yet set go out
 * as JSON null.
 */
#include "shared/analytics/coleta_detalhes.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "shared/api/api_context.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/utils/instalacao_settings.h"

namespace ColetaDetalhes {

namespace {

using Json = nlohmann::ordered_json;

struct Sessao {
    // Guards every other field; hold it for each read or write.
    std::mutex mutex;
    std::optional<QString> usuario;
    std::optional<QString> funcaoUsuario;
    std::optional<QString> ambienteServidor;
    std::function<QStringList()> segredos;
};

Sessao& sessao()
{
    static Sessao* s = new Sessao;  // read by the sender and workers up to the end
    return *s;
}

Json textoOuNulo(const std::optional<QString>& t) { return t ? Json(t->toStdString()) : Json(nullptr); }

}  // namespace

Json padrao()
{
    std::optional<QString> usuario, funcao, ambiente;
    {
        // The lock covers only the copies and is released before the JSON is built and other
        // modules are called.
        Sessao& s = sessao();
        std::lock_guard lock(s.mutex);
        usuario = s.usuario;
        funcao = s.funcaoUsuario;
        ambiente = s.ambienteServidor;
    }
    Json d = Json::object();
    d["nome"] = "Tarmelo";
    d["baseCentralizadaAtivada"] = BaseCentralizadaContext::ativada();
    d["ambienteServidor"] = textoOuNulo(ambiente);
    d["usuario"] = textoOuNulo(usuario);
    d["funcaoUsuario"] = textoOuNulo(funcao);
    return d;
}

Json comPadrao(const Json& proprios)
{
    Json d = padrao();
    // Anything but an object is ignored. A repeated key keeps the default's position: {"nome":
    // "X", "a": 1} leaves "nome" first with value "X" and puts "a" last.
    if (proprios.is_object())
        for (const auto& [chave, valor] : proprios.items()) d[chave] = valor;
    return d;
}

QString idCliente()
{
    try {
        if (const std::optional<qint64> id = ApiContext::get()->idCliente()) return QString::number(*id);
    } catch (...) {
        // An unreadable state is an unknown customer.
    }
    return QStringLiteral("0");
}

void definirSessao(std::optional<QString> usuario, std::optional<QString> funcaoUsuario)
{
    Sessao& s = sessao();
    std::lock_guard lock(s.mutex);
    s.usuario = std::move(usuario);
    s.funcaoUsuario = std::move(funcaoUsuario);
}

void definirSegredos(std::function<QStringList()> segredos)
{
    Sessao& s = sessao();
    std::lock_guard lock(s.mutex);
    s.segredos = std::move(segredos);
}

QStringList segredos()
{
    QStringList r;
    // Switches and short numbers are no secrets, and hiding them would blank every "true".
    for (const QString& v : InstalacaoSettings::values())
        if (v.size() >= 6 && v.compare(QStringLiteral("false"), Qt::CaseInsensitive) != 0) r << v;
    // The supplier is copied under the lock and called after it is released, because the mutex is
    // not recursive and a supplier that came back into this module would deadlock.
    std::function<QStringList()> outros;
    {
        Sessao& s = sessao();
        std::lock_guard lock(s.mutex);
        outros = s.segredos;
    }
    if (outros) {
        // A failing supplier costs only its own entries; the settings' values gathered above are
        // still returned.
        try {
            r += outros();
        } catch (...) {
        }
    }
    return r;
}

void definirAmbienteServidor(std::optional<QString> ambiente)
{
    Sessao& s = sessao();
    std::lock_guard lock(s.mutex);
    s.ambienteServidor = std::move(ambiente);
}

}  // namespace ColetaDetalhes
