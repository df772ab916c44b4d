/*
 * Maps the catalogue settings row and its opening hours between DTOs and SQLite, checks them
 * before a write, and holds the hand-written SQL for reading settings with hours, collecting
 * payment methods and moving the order pointer. Settings go out through toMap and come back
 * through fromMap, which also unpacks the hours that getFull gathers into one JSON column. The
 * hours have a child repository of their own, registered by the parent's constructor. Colours,
 * flags and payment codes are stored in another form than the record holds, so both directions
 * must change together.
 */
#include "modules/administrativo/catalogo_online/repositories/configuracao_catalogo_repository_local.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "modules/administrativo/catalogo_online/repositories/config_catalogo_schema.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/table_schema.h"

namespace catalogo_repo_detalhe {

using JsonCatalogoRepo = nlohmann::json;

QVariant textoOuNulo(const std::optional<QString>& t) { return t ? QVariant(*t) : QVariant(); }
QVariant logico(bool b) { return QVariant(b ? 1 : 0); }
// Only a stored 1 counts as true; NULL converts to 0 and reads as false, and so does any other
// number.
bool lido(const Row& row, QStringView coluna) { return row.value(coluna).toLongLong() == 1; }

// Writes the enum values as a JSON array without spaces, in the order given: codes 1 and 0 become
// "[1,0]", and an empty list becomes "[]". formasLidas reads this form back.
QString formasTexto(const std::vector<EnumCatalogoFormaPagamento>& formas)
{
    QString t = QStringLiteral("[");
    for (size_t i = 0; i < formas.size(); ++i) {
        if (i) t += QLatin1Char(',');
        t += QString::number(static_cast<int>(formas[i]));
    }
    return t + QLatin1Char(']');
}

// A JSON array of codes as the table or a query gives it ("[0, 1]", "[1,0]", NULL).
std::vector<EnumCatalogoFormaPagamento> formasLidas(const QVariant& v)
{
    std::vector<EnumCatalogoFormaPagamento> out;
    // NULL means no methods and is not an error, unlike text that is not a JSON array.
    if (v.isNull()) return out;
    // With exceptions switched off, broken JSON gives a discarded value instead of a parse error.
    // That value is not an array, so the next check turns it into the AppException.
    const JsonCatalogoRepo j = JsonCatalogoRepo::parse(v.toString().toStdString(), nullptr, false);
    if (!j.is_array()) throw AppException(QStringLiteral("Forma de pagamento inválida."));
    for (const JsonCatalogoRepo& e : j) {
        // Strings and fractions are refused, not converted: "[0, \"1\"]" fails on its second
        // element. Order and duplicates are kept as they come.
        if (!e.is_number_integer()) throw AppException(QStringLiteral("Forma de pagamento inválida."));
        out.push_back(CatalogoFormaPagamento::getByCodigo(e.get<qint64>()));
    }
    return out;
}

std::optional<QDateTime> tempo(const JsonCatalogoRepo& o, const char* chave)
{
    // The key must be tested first, because operator[] on a const JSON object has no defined
    // result for a missing key. SQL NULL arrives as JSON null, which is not a string, so it also
    // gives no time.
    if (!o.contains(chave) || !o[chave].is_string()) return std::nullopt;
    return DbTime::fromVariant(QVariant(QString::fromStdString(o[chave].get<std::string>())));
}

utilvano::TimeOfDayWithTimeZone horaLida(const QVariant& v)
{
    // A missing time becomes zeros, so the caller gets a usable value and cannot tell it from a
    // stored midnight.
    if (v.isNull()) return {0, 0, 0};
    return utilvano::TimeOfDayWithTimeZone::fromTimeString(v.toString());
}

}  // namespace catalogo_repo_detalhe
using namespace catalogo_repo_detalhe;

void ConfiguracaoCatalogoHorarioAtendimentoRepositoryLocal::create(Batch& batch) const
{
    configCatalogoHorarioAtendimentoTable().create(batch);
}

ColumnValues ConfiguracaoCatalogoHorarioAtendimentoRepositoryLocal::toMap(const CatalogoHorarioAtendimentoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_config_catalogo"), textoOuNulo(r.idConfiguracaoCatalogo)});
    m.push_back({QStringLiteral("dia_da_semana"), r.diaDaSemana ? QVariant(static_cast<int>(*r.diaDaSemana)) : QVariant()});
    m.push_back({QStringLiteral("inicio"), r.inicio.toString()});
    m.push_back({QStringLiteral("fim"), r.fim.toString()});
    return m;
}

CatalogoHorarioAtendimentoDto ConfiguracaoCatalogoHorarioAtendimentoRepositoryLocal::fromMap(const Row& row) const
{
    CatalogoHorarioAtendimentoDto h;
    h.base = baseFromMap(row);
    h.idConfiguracaoCatalogo = row.optText(u"id_config_catalogo");
    const QVariant dia = row.value(u"dia_da_semana");
    // NULL is passed on as nullopt. Without the test, toLongLong() would turn it into 0 and a
    // missing day would look like a day code.
    h.diaDaSemana = DiaAtendimento::getByValue(dia.isNull() ? std::nullopt : std::optional<qint64>(dia.toLongLong()));
    h.inicio = horaLida(row.value(u"inicio"));
    h.fim = horaLida(row.value(u"fim"));
    return h;
}

// The unnamed flag is ignored, so a synchronised hour meets the same rule as one entered here. The
// column is NOT NULL, and this check gives a readable message before the database refuses the row.
void ConfiguracaoCatalogoHorarioAtendimentoRepositoryLocal::validate(const CatalogoHorarioAtendimentoDto& r, bool) const
{
    if (!r.diaDaSemana) throw AppException(QStringLiteral("Informe o dia da semana para o horário de atendimento."));
}

ConfiguracaoCatalogoRepositoryLocal::ConfiguracaoCatalogoRepositoryLocal()
    : horarios_(std::make_shared<ConfiguracaoCatalogoHorarioAtendimentoRepositoryLocal>())
{
    // The same object is kept in horarios_ and in the base's children_; this entry is what ties
    // the hours to the writes of the settings row.
    children_.push_back(horarios_);
}

void ConfiguracaoCatalogoRepositoryLocal::create(Batch& batch) const { configCatalogoTable().create(batch); }

// Removes every "#", not just a leading one: "#FF8800" gives "FF8800", and "#" alone gives an
// empty string.
QString ConfiguracaoCatalogoRepositoryLocal::corSemCerquilha(const QString& texto)
{
    QString t = texto;
    t.remove(QLatin1Char('#'));
    return t;
}

// Expects text already stripped of "#". Any length from one to eight digits passes, so "F80" and
// "FFFF8800" are valid, while "" and "GG0000" are not.
bool ConfiguracaoCatalogoRepositoryLocal::corValida(const QString& digitos)
{
    if (digitos.isEmpty() || digitos.size() > 8) return false;
    return std::all_of(digitos.begin(), digitos.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

ColumnValues ConfiguracaoCatalogoRepositoryLocal::toMap(const ConfiguracaoCatalogoDto& r) const
{
    // Stripping before adding one "#" gives the same stored text whether the record holds "FF8800"
    // or "#FF8800". An absent colour stays NULL, which the NOT NULL columns refuse.
    auto cor = [](const std::optional<QString>& c) -> QVariant {
        return c ? QVariant(QLatin1Char('#') + corSemCerquilha(*c)) : QVariant();
    };
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("logo"), r.logo ? QVariant(*r.logo) : QVariant()});
    m.push_back({QStringLiteral("cor_primaria"), cor(r.corPrimaria)});
    m.push_back({QStringLiteral("cor_secundaria"), cor(r.corSecundaria)});
    m.push_back({QStringLiteral("catalogo_habilitado"), logico(r.habilitado)});
    m.push_back({QStringLiteral("menu_digital_habilitado"), logico(r.menuDigitalHabilitado)});
    m.push_back({QStringLiteral("areas_atendidas"), textoOuNulo(r.areasAtendidas)});
    m.push_back({QStringLiteral("subdominio"), textoOuNulo(r.subdominio)});
    m.push_back({QStringLiteral("mostrar_taxas_delivery"), logico(r.mostrarTaxasDelivery)});
    m.push_back({QStringLiteral("enviar_pedido_pelo_whatsapp"), logico(r.enviarPedidoPeloWhatsapp)});
    m.push_back({QStringLiteral("bloquear_pedidos_fora_do_horario"), logico(r.bloquearPedidosForaDoHorario)});
    m.push_back({QStringLiteral("ultimo_id_pedido_importado"), QVariant(r.ultimoIdPedidoImportado)});
    m.push_back({QStringLiteral("id_dispositivo_polling"), r.idDispositivoPolling});
    m.push_back({QStringLiteral("aviso_sonoro"), logico(r.avisoSonoro)});
    m.push_back({QStringLiteral("aviso_sonoro_continuo"), logico(r.avisoSonoroContinuo)});
    m.push_back({QStringLiteral("notificacao_habilitada"), logico(r.notificacaoHabilitada)});
    m.push_back({QStringLiteral("pedidos_menu_digital_habilitado"), logico(r.pedidosMenuDigitalHabilitado)});
    m.push_back({QStringLiteral("opcao_entrega"), QVariant(static_cast<int>(r.opcaoEntrega))});
    // Stored as the JSON text that formasLidas parses, so a change of format here needs the same
    // change there.
    m.push_back({QStringLiteral("formas_pagamento_entrega_retirada"), formasTexto(r.formasPagamentoEntregaRetirada)});
    return m;
}

// Serves plain rows of the table as well as the joined rows of getFull. Stored forms are undone on
// the way: "#" is cut from colours, 0 and 1 become bools, and the payment text becomes a list. An
// unreadable payment list throws, so such a row cannot be loaded.
ConfiguracaoCatalogoDto ConfiguracaoCatalogoRepositoryLocal::fromMap(const Row& row) const
{
    ConfiguracaoCatalogoDto d;
    d.base = baseFromMap(row);
    d.habilitado = lido(row, u"catalogo_habilitado");
    d.menuDigitalHabilitado = lido(row, u"menu_digital_habilitado");
    const QVariant logo = row.value(u"logo");
    if (!logo.isNull()) d.logo = logo.toByteArray();
    if (const auto c = row.optText(u"cor_primaria")) d.corPrimaria = corSemCerquilha(*c);
    if (const auto c = row.optText(u"cor_secundaria")) d.corSecundaria = corSemCerquilha(*c);
    d.areasAtendidas = row.optText(u"areas_atendidas");
    d.subdominio = row.optText(u"subdominio");
    d.mostrarTaxasDelivery = lido(row, u"mostrar_taxas_delivery");
    d.enviarPedidoPeloWhatsapp = lido(row, u"enviar_pedido_pelo_whatsapp");
    d.bloquearPedidosForaDoHorario = lido(row, u"bloquear_pedidos_fora_do_horario");
    d.ultimoIdPedidoImportado = row.value(u"ultimo_id_pedido_importado").toLongLong();
    // A NULL device id falls back to the shared default id, which acaoPoller treats as not yet
    // claimed by one device.
    d.idDispositivoPolling = row.optText(u"id_dispositivo_polling").value_or(BaseCentralizadaContext::kIdDispositivoPadrao);
    d.avisoSonoro = lido(row, u"aviso_sonoro");
    d.avisoSonoroContinuo = lido(row, u"aviso_sonoro_continuo");
    d.notificacaoHabilitada = lido(row, u"notificacao_habilitada");
    d.pedidosMenuDigitalHabilitado = lido(row, u"pedidos_menu_digital_habilitado");
    const QVariant opcao = row.value(u"opcao_entrega");
    d.opcaoEntrega = OpcaoEntrega::getByValue(opcao.isNull() ? std::nullopt : std::optional<qint64>(opcao.toLongLong()));
    d.formasPagamentoEntregaRetirada = formasLidas(row.value(u"formas_pagamento_entrega_retirada"));

    // The hours of getFull: one JSON array per row, so the fields of an hour stay together.
    if (const QVariant* horarios = row.find(QStringLiteral("horarios")); horarios && !horarios->isNull()) {
        // Unlike the payment list, hours that do not parse are dropped without an error, and the
        // settings still load.
        const JsonCatalogoRepo lista = JsonCatalogoRepo::parse(horarios->toString().toStdString(), nullptr, false);
        if (lista.is_array()) {
            for (const JsonCatalogoRepo& o : lista) {
                // An entry without a text id cannot be matched to a stored hour, so it is skipped
                // and the others are still read.
                if (!o.is_object() || !o.contains("id") || !o["id"].is_string()) continue;
                CatalogoHorarioAtendimentoDto h;
                h.base.id = QString::fromStdString(o["id"].get<std::string>());
                h.base.dataHoraCriado = tempo(o, "criado");
                h.base.dataHoraUltimaAlteracao = tempo(o, "alterado");
                h.base.dataHoraDeletado = tempo(o, "deletado");
                // The query does not put the parent id into the JSON, so it is taken from the
                // settings row just read.
                h.idConfiguracaoCatalogo = d.base.id;
                if (o.contains("dia") && o["dia"].is_number_integer()) h.diaDaSemana = DiaAtendimento::getByValue(o["dia"].get<qint64>());
                if (o.contains("inicio") && o["inicio"].is_string())
                    h.inicio = horaLida(QString::fromStdString(o["inicio"].get<std::string>()));
                if (o.contains("fim") && o["fim"].is_string()) h.fim = horaLida(QString::fromStdString(o["fim"].get<std::string>()));
                d.horarios.push_back(std::move(h));
            }
        }
        // Orders by hour and minute alone, not by day: an 08:00 start on one day comes before a
        // 09:00 start on an earlier day. Equal starts keep the order in which the query gave them.
        std::stable_sort(d.horarios.begin(), d.horarios.end(), [](const auto& a, const auto& b) {
            return std::pair(a.inicio.hour, a.inicio.minute) < std::pair(b.inicio.hour, b.inicio.minute);
        });
    }
    return d;
}

// Runs in two stages. A filled colour is checked for its digits in any case; the subdomain and
// both colours become mandatory only when the catalogue or the digital menu is on. The colour "#"
// is not empty but strips to nothing, so the first stage refuses it.
void ConfiguracaoCatalogoRepositoryLocal::validate(const ConfiguracaoCatalogoDto& r, bool) const
{
    // Colours are checked whatever the channels: a row with a broken colour cannot be shown.
    if (r.corPrimaria && !r.corPrimaria->isEmpty() && !corValida(corSemCerquilha(*r.corPrimaria)))
        throw AppException(QStringLiteral("A cor primária informada não é válida."));
    if (r.corSecundaria && !r.corSecundaria->isEmpty() && !corValida(corSemCerquilha(*r.corSecundaria)))
        throw AppException(QStringLiteral("A cor secundária informada não é válida."));
    // With both channels off an incomplete record is allowed, so settings can be stored before
    // they are used.
    if (!r.habilitado && !r.menuDigitalHabilitado) return;
    if (r.subdominio.value_or(QString()).isEmpty()) throw AppException(QStringLiteral("Informe um subdomínio."));
    if (r.corPrimaria.value_or(QString()).isEmpty()) throw AppException(QStringLiteral("Informe a cor primária."));
    if (r.corSecundaria.value_or(QString()).isEmpty()) throw AppException(QStringLiteral("Informe a cor secundária."));
}

// Builds one grouped query in which each settings row carries its hours as a JSON array, and lets
// fromMap unpack it. COUNT decides between NULL and the array because a LEFT JOIN without hours
// still yields one row of NULLs, which would otherwise become an hour with empty fields.
std::vector<ConfiguracaoCatalogoDto> ConfiguracaoCatalogoRepositoryLocal::getFull(
    const QueryOptions& options, const std::function<bool(const ConfiguracaoCatalogoDto&)>& test) const
{
    QStringList condicoes;
    // Arguments follow the order of the placeholders: those of the caller's condition come first,
    // then the id, just as the conditions are appended.
    QVariantList args = options.whereArgs;
    if (!options.where.isEmpty()) condicoes << options.where;
    if (!options.deleted) condicoes << QStringLiteral("config_catalogo.data_hora_deletado IS NULL");
    if (options.id) {
        condicoes << QStringLiteral("config_catalogo.id_config_catalogo = ?");
        args << *options.id;
    }
    // json_group_array keeps each hour's fields together (no separator that a value could hold).
    QString sql = QStringLiteral(
        "SELECT config_catalogo.*, "
        "CASE WHEN COUNT(h.id_config_catalogo_horario_atendimento) = 0 THEN NULL ELSE "
        "json_group_array(json_object('id', h.id_config_catalogo_horario_atendimento, 'dia', h.dia_da_semana, "
        "'inicio', h.inicio, 'fim', h.fim, 'criado', h.data_hora_criado, 'alterado', h.data_hora_ultima_alteracao, "
        "'deletado', h.data_hora_deletado)) END AS horarios "
        "FROM config_catalogo LEFT JOIN config_catalogo_horario_atendimento h "
        "ON h.id_config_catalogo = config_catalogo.id_config_catalogo");
    // The test belongs to the ON clause. In WHERE it would drop a settings row whose hours are all
    // deleted, where here that row comes back with no hours.
    if (!options.deleted) sql += QStringLiteral(" AND h.data_hora_deletado IS NULL");
    if (!condicoes.isEmpty()) sql += QStringLiteral(" WHERE ") + condicoes.join(QStringLiteral(" AND "));
    // Without the grouping the aggregates would fold all settings rows into a single one.
    sql += QStringLiteral(" GROUP BY config_catalogo.id_config_catalogo");
    if (options.limit) sql += QStringLiteral(" LIMIT %1").arg(*options.limit);
    if (options.offset) {
        // SQLite accepts OFFSET only after a LIMIT, and -1 means no limit: an offset of 5 alone
        // gives " LIMIT -1 OFFSET 5".
        if (!options.limit) sql += QStringLiteral(" LIMIT -1");
        sql += QStringLiteral(" OFFSET %1").arg(*options.offset);
    }
    // Inside a transaction its own connection is used, so the read sees writes not yet committed.
    // Otherwise shared keeps the connection alive while db refers to it.
    auto shared = options.txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = options.txn ? options.txn->db() : *shared;
    std::vector<ConfiguracaoCatalogoDto> out;
    db.forEachRow(sql, args, [&](const Row& row) {
        ConfiguracaoCatalogoDto r = fromMap(row);
        // The test runs on rows that already passed LIMIT and OFFSET, so a limit of 10 can give
        // fewer than 10 records even when more would match.
        if (!test || test(r)) out.push_back(std::move(r));
    });
    return out;
}

// Starts from a one-row subquery and left-joins the three tables, so a row comes back even when
// they are all empty. A source that is off, or has no row, gives an empty array: NULL = 1 is not
// true and falls to ELSE. The PIX flag is turned into a one-code array so that formasLidas can
// read all three columns.
ConfiguracaoCatalogoFormasPagamentoDto ConfiguracaoCatalogoRepositoryLocal::getConfigCatalogoFormasPagamento() const
{
    // Each table holds one settings row; deletion is not looked at, as the rows are never deleted.
    const auto rows = SQFLiteHelper::getDb()->query(QStringLiteral(
        "SELECT COALESCE(config_catalogo.catalogo_habilitado, 0) AS catalogo_online_habilitado, "
        "CASE WHEN config_catalogo.catalogo_habilitado = 1 THEN COALESCE(config_catalogo.formas_pagamento_entrega_retirada, json_array()) "
        "ELSE json_array() END AS config_catalogo_formas_pagamento, "
        "CASE WHEN config_pix.catalogo_habilitado = 1 THEN json_array(2) ELSE json_array() END AS config_pix_formas_pagamento, "
        "CASE WHEN config_conta_digital.habilitado = 1 THEN COALESCE(config_conta_digital.catalogo_formas_pagamento, json_array()) "
        "ELSE json_array() END AS config_conta_digital_formas_pagamento "
        "FROM (SELECT 1) AS FOO LEFT JOIN config_catalogo LEFT JOIN config_pix LEFT JOIN config_conta_digital LIMIT 1"));
    ConfiguracaoCatalogoFormasPagamentoDto d;
    if (rows.empty()) return d;
    const Row& r = rows.front();
    d.catalogoOnlineHabilitado = r.value(u"catalogo_online_habilitado").toLongLong() == 1;
    d.formasPagamentoCatalogo = formasLidas(r.value(u"config_catalogo_formas_pagamento"));
    d.formasPagamentoPix = formasLidas(r.value(u"config_pix_formas_pagamento"));
    d.formasPagamentoContaDigital = formasLidas(r.value(u"config_conta_digital_formas_pagamento"));
    return d;
}

// Writes the column directly, without validate, the hours or the last-change time, so other
// settings changed in the meantime are not overwritten.
void ConfiguracaoCatalogoRepositoryLocal::salvarUltimoIdPedidoImportado(const QString& idConfiguracao, qint64 ultimoId) const
{
    auto db = SQFLiteHelper::getDb();
    const int n = db->execute(QStringLiteral("UPDATE config_catalogo SET ultimo_id_pedido_importado = ? "
                                             "WHERE id_config_catalogo = ? AND data_hora_deletado IS NULL"),
                              {ultimoId, idConfiguracao});
    // SQLite counts matched rows even when the value stays the same, so storing the same pointer
    // twice is fine. Zero means that the id is unknown or its row is soft-deleted.
    if (n == 0) throw AppException(QStringLiteral("Nenhum registro atualizado"));
}

ConfiguracaoCatalogoRepositoryLocal::~ConfiguracaoCatalogoRepositoryLocal() = default;

// These definitions pair with the extern template declarations in the header: the base code is
// generated here once, and leaving one out ends in unresolved symbols at link time.
template class BaseRepositoryLocal<ConfiguracaoCatalogoDto>;
template class EntityRepositoryLocal<ConfiguracaoCatalogoDto>;
template class ParentTableRepositoryLocal<ConfiguracaoCatalogoDto>;

ConfiguracaoCatalogoHorarioAtendimentoRepositoryLocal::ConfiguracaoCatalogoHorarioAtendimentoRepositoryLocal() = default;
ConfiguracaoCatalogoHorarioAtendimentoRepositoryLocal::~ConfiguracaoCatalogoHorarioAtendimentoRepositoryLocal() = default;
template class BaseRepositoryLocal<CatalogoHorarioAtendimentoDto>;
template class ChildTableRepositoryLocal<CatalogoHorarioAtendimentoDto, ConfiguracaoCatalogoDto>;
