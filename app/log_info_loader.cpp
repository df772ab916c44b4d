/*
 * Builds a JSON snapshot of one installation by combining values handed to the constructor with
 * single-value queries on the local database. The fetch method fills an ordered object, so keys
 * come out in the order they are assigned. Two file-local helpers cover the repeated queries: one
 * reads a switch from a settings table, the other finds the newest creation time among filtered
 * rows. Nothing is cached, so each fetch queries the database again.
 */
#include "log_info_loader.h"

#include <nlohmann/json.hpp>

#include "shared/sqflite/sqlite_database.h"
#include "utilvano/utils/date_time_utils.h"

namespace {

using Json = nlohmann::ordered_json;

// The first live row's switch; false without a row or a value.
bool chave(Database& db, const QString& tabela, const QString& coluna)
{
    // Table and column names are spliced into the SQL text, since SQLite cannot bind identifiers;
    // pass only fixed literals here. Ordering by rowid keeps the choice stable when several live
    // rows exist.
    const QVariant v = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE data_hora_deletado IS NULL ORDER BY rowid LIMIT 1").arg(coluna, tabela));
    return v.isValid() && !v.isNull() && v.toLongLong() != 0;
}

// The latest creation time of the rows chosen, deleted ones included, in the local time text of
// the log's stamps; empty without one.
std::string ultimo(Database& db, const QString& tabela, const QString& filtro)
{
    // The filter is also raw SQL. The database picks the newest row before any parsing, so if that
    // one value does not parse the result is empty and no older row is tried.
    const QVariant v = db.scalar(QStringLiteral("SELECT data_hora_criado FROM %1 WHERE %2 ORDER BY data_hora_criado DESC LIMIT 1").arg(tabela, filtro));
    if (!v.isValid() || v.isNull()) return {};
    const std::optional<QDateTime> t = DateTimeUtils::parseIfNotNull(v.toString());
    if (!t) return {};
    return t->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
}

}  // namespace

LogInfoLoader::LogInfoLoader(Database& db, QVariantMap deviceInfo, std::optional<QString> cpfCnpj, std::optional<Nfe> nfe)
    : db_(db), deviceInfo_(std::move(deviceInfo)), cpfCnpj_(std::move(cpfCnpj)), nfe_(nfe)
{
}

Json LogInfoLoader::fetch()
{
    // A key missing from the map yields an empty string, so the JSON key is still written.
    auto info = [this](const char* chave) { return deviceInfo_.value(QString::fromLatin1(chave)).toString().toStdString(); };

    const bool nfceHabilitado = nfe_ && nfe_->nfcHabilitada;

    const QVariant tipo = db_.scalar(QStringLiteral("SELECT tipo_atendimento FROM config_mesas_comandas WHERE data_hora_deletado IS NULL ORDER BY rowid LIMIT 1"));
    // Both counts start as null and at most one is replaced: type 0 counts tables, type 1 counts
    // tabs, anything else leaves both null. With type 1 and 12 live tabs, the tabs count is 12 and
    // the tables count stays null, which differs from a real count of 0.
    Json mesas = nullptr;
    Json comandas = nullptr;
    if (tipo.isValid() && !tipo.isNull()) {
        if (tipo.toLongLong() == 0)
            mesas = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM mesa_config WHERE data_hora_deletado IS NULL")).toLongLong();
        else if (tipo.toLongLong() == 1)
            comandas = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM comanda_config WHERE data_hora_deletado IS NULL")).toLongLong();
    }

    Json m = Json::object();
    m["appVersion"] = info("appVersion");
    m["operationalSystem"] = info("operationalSystem");
    m["serialDispositivo"] = info("serial");
    m["cnpj"] = cpfCnpj_.value_or(QString()).toStdString();
    m["nfceHabilitado"] = nfceHabilitado;
    // The switch is tested first because it is true only when nfe_ holds a value, which makes the
    // dereference valid.
    m["nfeConfigurado"] = nfceHabilitado && nfe_->ultimoNumeroNfe > 0;
    m["ifoodHabilitado"] = chave(db_, QStringLiteral("config_ifood"), QStringLiteral("ifood_habilitado"));
    m["qrCodePixHabilitado"] = chave(db_, QStringLiteral("config_pix"), QStringLiteral("caixa_habilitado"));
    m["impressoraHabilitado"] = chave(db_, QStringLiteral("impressora_config"), QStringLiteral("impressora_habilitada"));
    m["deliveryUltimo"] = ultimo(db_, QStringLiteral("venda"), QStringLiteral("tipo_venda = 2"));
    m["pixUltimo"] = ultimo(db_, QStringLiteral("venda_forma_pagamento"), QStringLiteral("forma_pagamento = 3"));
    m["atendimentoUltimaVenda"] = ultimo(db_, QStringLiteral("venda"), QStringLiteral("tipo_venda = 3"));
    m["mesasComandasHabilitado"] = chave(db_, QStringLiteral("config_mesas_comandas"), QStringLiteral("habilitado"));
    m["qtdMesasCadastradas"] = std::move(mesas);
    m["qtdComandasCadastradas"] = std::move(comandas);
    return m;
}
