/*
 * Translates the marketplace settings between ConfiguracaoIFoodDto and a config_ifood row for the
 * shared single-table repository. toMap encrypts the tokens and turns the flags into 1 or 0 on the
 * way in, and fromMap reverses both on the way out. validate refuses a record lacking either
 * token, which the NOT NULL token columns could not hold as null. The column names are literals in
 * both directions and must match configIFoodTable().
 */
#include "modules/integracoes/delivery/submodules/ifood/repositories/configuracao_ifood_repository_local.h"

#include "modules/integracoes/delivery/submodules/ifood/repositories/config_ifood_schema.h"
#include "shared/sqflite/table_schema.h"
#include "utilvano/utils/encrypt.h"

namespace {

// A missing token becomes a null QVariant rather than an encrypted empty text, so that absence
// stays distinguishable from a stored value.
QVariant cifrado(const std::optional<QString>& token) { return token ? QVariant(Encrypt::encrypt(*token)) : QVariant(); }

std::optional<QString> decifrado(const Row& row, QStringView coluna)
{
    const std::optional<QString> guardado = row.optText(coluna);
    if (!guardado) return std::nullopt;
    return Encrypt::decrypt(*guardado);
}

QVariant textoOuNulo(const std::optional<QString>& t) { return t ? QVariant(*t) : QVariant(); }

// Blank counts as missing: a token of three spaces trims to empty and fails validate just as an
// unset one does.
bool semTexto(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }

}  // namespace

void ConfiguracaoIFoodRepositoryLocal::create(Batch& batch) const { configIFoodTable().create(batch); }

ColumnValues ConfiguracaoIFoodRepositoryLocal::toMap(const ConfiguracaoIFoodDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("aceitar_pedido_automaticamente"), r.aceitarPedidoAutomaticamente ? 1 : 0});
    m.push_back({QStringLiteral("access_token"), cifrado(r.accessToken)});
    m.push_back({QStringLiteral("refresh_token"), cifrado(r.refreshToken)});
    m.push_back({QStringLiteral("merchant_id"), textoOuNulo(r.merchantId)});
    m.push_back({QStringLiteral("catalog_id"), textoOuNulo(r.catalogId)});
    m.push_back({QStringLiteral("ifood_habilitado"), r.iFoodHabilitado ? 1 : 0});
    m.push_back({QStringLiteral("id_dispositivo_polling"), r.idDispositivoPolling});
    m.push_back({QStringLiteral("aviso_sonoro"), r.avisoSonoro ? 1 : 0});
    m.push_back({QStringLiteral("aviso_sonoro_continuo"), r.avisoSonoroContinuo ? 1 : 0});
    m.push_back({QStringLiteral("notificacao_habilitada"), r.notificacaoHabilitada ? 1 : 0});
    return m;
}

ConfiguracaoIFoodDto ConfiguracaoIFoodRepositoryLocal::fromMap(const Row& row) const
{
    // A flag is on only when the column holds 1 (NULL and other values read as off).
    const auto flag = [&row](QStringView coluna) { return !row.isNull(coluna) && row.integer(coluna) == 1; };
    ConfiguracaoIFoodDto d;
    d.base = baseFromMap(row);
    d.aceitarPedidoAutomaticamente = flag(u"aceitar_pedido_automaticamente");
    d.accessToken = decifrado(row, u"access_token");
    d.refreshToken = decifrado(row, u"refresh_token");
    d.merchantId = row.optText(u"merchant_id");
    d.catalogId = row.optText(u"catalog_id");
    d.iFoodHabilitado = flag(u"ifood_habilitado");
    d.idDispositivoPolling = row.text(u"id_dispositivo_polling");
    d.avisoSonoro = flag(u"aviso_sonoro");
    d.avisoSonoroContinuo = flag(u"aviso_sonoro_continuo");
    d.notificacaoHabilitada = flag(u"notificacao_habilitada");
    return d;
}

// The access token is checked first, so a record without either reports only that one. The flag,
// named sincronizacao in the header, is ignored: synchronised records need both tokens too.
void ConfiguracaoIFoodRepositoryLocal::validate(const ConfiguracaoIFoodDto& r, bool) const
{
    if (semTexto(r.accessToken))
        throw AppException(QStringLiteral("\"token\" deve ser informado para realizar a configuração com o iFood."));
    if (semTexto(r.refreshToken))
        throw AppException(QStringLiteral("\"refresh_token\" deve ser informado para realizar a configuração com o iFood."));
}

ConfiguracaoIFoodRepositoryLocal::ConfiguracaoIFoodRepositoryLocal() = default;
ConfiguracaoIFoodRepositoryLocal::~ConfiguracaoIFoodRepositoryLocal() = default;

// The header declares these three instantiations extern, so units that include it rely on the ones
// emitted here when linking.
template class BaseRepositoryLocal<ConfiguracaoIFoodDto>;
template class EntityRepositoryLocal<ConfiguracaoIFoodDto>;
template class SingleTableRepositoryLocal<ConfiguracaoIFoodDto>;
