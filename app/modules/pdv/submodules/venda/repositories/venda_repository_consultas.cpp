// The read side of the sale repository: the joined full query folded back into sale trees, and
// the list, report and count queries.
#include <algorithm>
#include <numeric>

#include <QHash>

#include "modules/pdv/submodules/venda/repositories/venda_repository_local.h"
#include "modules/pdv/submodules/venda/submodules/transacao/repositories/venda_forma_pagamento_transacao_repository_local.h"
#include "modules/pdv/submodules/venda/submodules/venda_ordem_pagamento/repositories/venda_ordem_pagamento_repository_local.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/cursor_time.h"
#include "utilvano/extensions/string_extension.h"

namespace {

QString vcColunas(const char* tabela, std::initializer_list<const char*> colunas)
{
    QString out;
    const QString t = QString::fromLatin1(tabela);
    for (const char* c : colunas) {
        out += QStringLiteral(", %1.%2 AS %1_%2").arg(t, QString::fromLatin1(c));
    }
    return out;
}

const QString& vcSelectFull()
{
    static const QString sql = [] {
        QString s = QStringLiteral("SELECT venda.*, venda_item.id_venda_item");
        s += vcColunas("venda_item", {"data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao", "id_produto",
                                      "id_venda_item_composicao", "descricao", "unidade", "casas_decimais_unidade",
                                      "preco_custo_unitario", "outros_custos_unitario", "margem", "valor_unitario", "qtd",
                                      "valor_total_bruto", "valor_total_complementos", "desconto_percentual", "desconto_reais",
                                      "informado_desconto_percentual_ou_reais", "valor_total_liquido", "desconto_reais_operacao",
                                      "taxa_entrega_reais_operacao", "taxa_servico_reais_operacao", "valor_total_operacao",
                                      "cancelado", "observacao", "comissao_reais", "comissao_percentual", "id_pedido_menu_digital",
                                      "codigo_pedido_menu_digital", "id_config_ponto_impressao", "codigo_pedido",
                                      "data_hora_finalizado_kds", "status_producao_kds"});
        s += QStringLiteral(", operador.id_operador AS venda_item_id_operador, operador.nome AS venda_item_nome_operador");
        s += QStringLiteral(", venda_item_composicao.id_venda_item_composicao");
        s += vcColunas("venda_item_composicao",
                       {"data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao", "id_venda", "id_produto", "descricao",
                        "unidade", "casas_decimais_unidade", "tipo_produto_composicao", "qtd", "valor_unitario",
                        "valor_total_bruto", "desconto_percentual", "desconto_reais", "valor_total_liquido", "cancelado",
                        "observacao", "id_config_ponto_impressao"});
        s += QStringLiteral(", venda_item_complemento_item.id_venda_item_complemento_item");
        s += vcColunas("venda_item_complemento_item", {"data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao"});
        s += QStringLiteral(", venda_item_complemento_item.id_prod_complemento, venda_item_complemento_item.descricao, "
                            "venda_item_complemento_item.preco, venda_item_complemento_item.descricao_complemento, "
                            "venda_item_complemento_item.limite_minimo_complemento, "
                            "venda_item_complemento_item.limite_maximo_complemento");
        s += QStringLiteral(", venda_item_transferencia.id_venda_item_transferencia");
        s += vcColunas("venda_item_transferencia", {"data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao",
                                                    "id_venda_original", "id_venda_item", "data_hora_abertura_venda_original",
                                                    "qtd", "operacao"});
        s += QStringLiteral(", venda_forma_pagamento.id_venda_forma_pagamento");
        s += vcColunas("venda_forma_pagamento",
                       {"data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao", "id_dispositivo", "forma_pagamento",
                        "pagamento_cancelado_pelo_usuario", "valor", "valor_recebimento", "valor_venda", "vencimento",
                        "bandeira_cartao", "nome_instituicao", "cnpj_instituicao", "serial_ordem_pagamento_aplicativo",
                        "nome_ordem_pagamento_aplicativo"});
        s += QStringLiteral(
            ", CASE WHEN venda_forma_pagamento.data_hora_criado < (SELECT MAX(fc.data_abertura) FROM fechamento_caixa fc "
            "INDEXED BY idx_fechamento_caixa_id_dispositivo_data_abertura WHERE fc.id_dispositivo = venda_forma_pagamento.id_dispositivo) OR (SELECT fc.data_fechamento "
            "FROM fechamento_caixa fc INDEXED BY idx_fechamento_caixa_id_dispositivo_data_hora_criado WHERE fc.id_dispositivo = venda_forma_pagamento.id_dispositivo "
            "ORDER BY fc.data_hora_criado DESC, fc.id_fechamento_caixa DESC LIMIT 1) IS NOT NULL "
            "THEN 1 ELSE 0 END AS venda_forma_pagamento_fechado_em_caixa");
        s += QStringLiteral(", venda_forma_pagamento_transacao.id_venda_forma_pagamento_transacao");
        s += vcColunas("venda_forma_pagamento_transacao", {"data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao"});
        s += QStringLiteral(", venda_forma_pagamento_transacao.id_transacao, venda_forma_pagamento_transacao.codigo_autorizacao, "
                            "venda_forma_pagamento_transacao.codigo_transacao, venda_forma_pagamento_transacao.nsu_transacao, "
                            "venda_forma_pagamento_transacao.tipo_parcelamento, venda_forma_pagamento_transacao.parcela, "
                            "venda_forma_pagamento_transacao.modelo_pos, venda_forma_pagamento_transacao.id_config_pagamento_integrado_pos, "
                            "venda_forma_pagamento_transacao.serial_pagamento_integrado_aplicativo, "
                            "venda_forma_pagamento_transacao.data_hora_transacao, venda_forma_pagamento_transacao.serial_dispositivo");
        s += QStringLiteral(", recebimento_pagamento.id_recebimento_pagamento");
        s += vcColunas("recebimento_pagamento", {"data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao",
                                                 "id_conta_pagar_receber", "tipo_juros", "juros_reais", "juros_percentual",
                                                 "multa_percentual", "multa_reais", "carencia", "valor", "valor_liquido",
                                                 "valor_liquidado", "data_liquidacao"});
        s += QStringLiteral(", conta_pagar_receber.id_conta_pagar_receber");
        s += vcColunas("conta_pagar_receber", {"data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao", "tipo_conta",
                                               "id_cliente", "id_venda_forma_pagamento", "id_venda", "positiva_negativa", "valor",
                                               "vencimento", "documento"});
        s += QStringLiteral(", conta_pagar_receber_venda.id_conta_pagar_receber AS id_conta_pagar_receber_venda");
        for (const char* c : {"data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao", "tipo_conta", "id_cliente",
                              "id_venda_forma_pagamento", "id_venda", "positiva_negativa", "valor", "vencimento", "documento"})
            s += QStringLiteral(", conta_pagar_receber_venda.%1 AS conta_pagar_receber_%1_venda").arg(QLatin1String(c));
        s += QStringLiteral(", venda_taxa_servico.id_venda_taxa_servico");
        s += vcColunas("venda_taxa_servico", {"data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao", "id_venda",
                                              "id_taxa_servico", "nome", "tipo", "valor", "valor_total", "obrigatoria", "gorjeta",
                                              "selecionada"});
        s += QStringLiteral(", venda_atendimento.id_venda_atendimento");
        s += vcColunas("venda_atendimento", {"data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao", "id_venda",
                                             "id_mesa_config", "id_comanda_config", "identificador", "em_fechamento", "versao"});
        s += QStringLiteral(", venda_ordem_pagamento.id_venda_ordem_pagamento");
        s += vcColunas("venda_ordem_pagamento", {"data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao",
                                                 "id_ordem_pagamento", "id_venda", "status", "nome_pos"});
        // The permission columns.
        s += QStringLiteral(
            ", CASE WHEN COALESCE(venda.data_hora_finalizada, venda.data_hora_criado) >= (SELECT MAX(fc.data_abertura) "
            "FROM fechamento_caixa fc INDEXED BY idx_fechamento_caixa_aberto WHERE fc.id_dispositivo = venda.id_dispositivo AND fc.data_fechamento IS NULL) "
            "THEN 1 ELSE 0 END AS pertence_ao_caixa_aberto"
            ", CASE WHEN venda.id_nota_fiscal IS NULL OR COALESCE(nota_fiscal.situacao, 0) IN (1, 3, 9) THEN 1 ELSE 0 END "
            "AS nota_fiscal_com_situacao_para_excluir_venda"
            ", EXISTS (SELECT 1 FROM conta_pagar_receber c JOIN recebimento_pagamento r ON r.id_conta_pagar_receber = "
            "c.id_conta_pagar_receber WHERE c.id_venda = venda.id_venda AND c.data_hora_deletado IS NULL AND "
            "r.data_hora_deletado IS NULL) AS existe_crediario_liquidado"
            ", CASE WHEN venda.data_hora_deletado IS NULL AND COALESCE(venda.cancelada_pelo_usuario, 0) = 0 AND "
            "(nota_fiscal.id_nota_fiscal IS NULL OR nota_fiscal.is_offline = 1 OR nota_fiscal.situacao = 1) THEN 1 ELSE 0 END "
            "AS pode_ser_compartilhada"
            ", CASE WHEN venda.data_hora_deletado IS NULL AND COALESCE(venda.cancelada_pelo_usuario, 0) = 0 AND "
            "(venda.id_nota_fiscal IS NULL OR nota_fiscal.is_offline = 1 OR nota_fiscal.situacao = 1) THEN 1 ELSE 0 END "
            "AS pode_ser_impressa");
        return s;
    }();
    return sql;
}

QString vcJoins(bool deleted)
{
    QString j = QStringLiteral(
        " LEFT JOIN venda_item ON venda_item.id_venda = venda.id_venda"
        " LEFT JOIN operador ON operador.id_operador = venda_item.id_operador"
        " LEFT JOIN venda_item_composicao ON venda_item_composicao.id_venda = venda.id_venda"
        " LEFT JOIN venda_item_complemento_item ON venda_item_complemento_item.id_venda_item = venda_item.id_venda_item"
        " AND venda_item_complemento_item.data_hora_deletado IS NULL"
        " LEFT JOIN venda_item_transferencia ON venda_item_transferencia.id_venda_item = venda_item.id_venda_item"
        " AND venda_item_transferencia.data_hora_deletado IS NULL"
        " LEFT JOIN venda_forma_pagamento ON venda_forma_pagamento.id_venda = venda.id_venda");
    if (!deleted) j += QStringLiteral(" AND venda_forma_pagamento.data_hora_deletado IS NULL");
    j += QStringLiteral(
        " LEFT JOIN venda_forma_pagamento_transacao ON venda_forma_pagamento_transacao.id_venda_forma_pagamento = "
        "venda_forma_pagamento.id_venda_forma_pagamento"
        " LEFT JOIN recebimento_pagamento ON recebimento_pagamento.id_venda = venda.id_venda"
        " LEFT JOIN conta_pagar_receber ON conta_pagar_receber.id_conta_pagar_receber = recebimento_pagamento.id_conta_pagar_receber"
        " LEFT JOIN nota_fiscal ON nota_fiscal.id_nota_fiscal = venda.id_nota_fiscal"
        " LEFT JOIN conta_pagar_receber AS conta_pagar_receber_venda ON conta_pagar_receber_venda.id_venda_forma_pagamento = "
        "venda_forma_pagamento.id_venda_forma_pagamento"
        " LEFT JOIN venda_taxa_servico ON venda_taxa_servico.id_venda = venda.id_venda"
        " LEFT JOIN venda_atendimento ON venda_atendimento.id_venda = venda.id_venda"
        " LEFT JOIN venda_ordem_pagamento ON venda_ordem_pagamento.id_venda = venda.id_venda"
        " AND venda_ordem_pagamento.data_hora_deletado IS NULL");
    return j;
}

template <typename L, typename F>
bool vcTem(const L& lista, const QString& id, F&& idDe)
{
    for (const auto& x : lista)
        if (idDe(x) == id) return true;
    return false;
}

}  // namespace

std::vector<VendaDto> VendaRepositoryLocal::getFull(const QueryOptions& o, const std::function<bool(const VendaDto&)>& test) const
{
    VendaConsulta c;
    c.deleted = o.deleted;
    c.id = o.id;
    c.limit = o.limit;
    c.offset = o.offset;
    c.txn = o.txn;
    c.where = o.where;
    c.whereArgs = o.whereArgs;
    return getFullVenda(c, test);
}

std::vector<VendaDto> VendaRepositoryLocal::getFullVenda(const VendaConsulta& q, const std::function<bool(const VendaDto&)>& test) const
{
    QStringList interno;
    QVariantList args;
    // "+": never through the deletion index (it holds nearly every sale under NULL).
    if (!q.deleted) interno << QStringLiteral("+venda.data_hora_deletado IS NULL");
    if (q.somenteVendasFinalizadas) interno << QStringLiteral("venda.data_hora_finalizada IS NOT NULL");
    if (q.idCliente) {
        interno << QStringLiteral("venda.id_cliente = ?");
        args << *q.idCliente;
    }
    if (!q.whereVenda.trimmed().isEmpty()) {
        interno << QLatin1Char('(') + q.whereVenda + QLatin1Char(')');
        args += q.whereVendaArgs;
    }
    QString sub = QStringLiteral("SELECT venda.* FROM venda");
    if (!q.indiceVenda.isEmpty()) sub += QStringLiteral(" INDEXED BY ") + q.indiceVenda;
    if (!interno.isEmpty()) sub += QStringLiteral(" WHERE ") + interno.join(QStringLiteral(" AND "));
    sub += QStringLiteral(" ORDER BY venda.data_hora_criado ") + (q.orderByDesc ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    if (q.limit) sub += QStringLiteral(" LIMIT %1").arg(*q.limit);
    if (q.offset) {
        if (!q.limit) sub += QStringLiteral(" LIMIT -1");
        sub += QStringLiteral(" OFFSET %1").arg(*q.offset);
    }
    QStringList externo;
    if (!q.where.trimmed().isEmpty()) {
        externo << QLatin1Char('(') + q.where + QLatin1Char(')');
        args += q.whereArgs;
    }
    if (!q.deleted) externo << QStringLiteral("venda_item.data_hora_deletado IS NULL");
    if (q.id) {
        externo << QStringLiteral("venda.id_venda = ?");
        args << *q.id;
    }
    QString sql = vcSelectFull() + QStringLiteral(" FROM (") + sub + QStringLiteral(") AS venda") + vcJoins(q.deleted);
    if (!externo.isEmpty()) sql += QStringLiteral(" WHERE ") + externo.join(QStringLiteral(" AND "));
    if (!q.ordenarAoDobrar) sql += QStringLiteral(" ORDER BY venda.data_hora_criado DESC, venda_item.data_hora_criado ASC");

    // Folding: each record once, looked up by id.
    std::vector<VendaDto> vendas;
    QHash<QString, size_t> vendaPorId;
    struct Vistos {
        QHash<QString, qsizetype> itens;
        QSet<QString> composicoes, recebimentos, contas, pagamentos, complementos, taxas, ordens;
        // Creation times as stored, for the order made after folding (NULL: no value).
        QVariant criado;
        QVariantList itensCriados;
    };
    std::vector<Vistos> vistos;
    const VendaFormaPagamentoTransacaoRepositoryLocal transacoes;
    const VendaOrdemPagamentoRepositoryLocal ordens;
    auto shared = q.txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = q.txn ? q.txn->db() : *shared;
    auto porLinha = [&](const Row& row) {
        const QString idVenda = row.text(u"id_venda");
        auto it = vendaPorId.constFind(idVenda);
        size_t iv;
        if (it == vendaPorId.cend()) {
            iv = vendas.size();
            vendas.push_back(fromMap(row));
            vistos.emplace_back();
            if (q.ordenarAoDobrar) vistos.back().criado = row.value(u"data_hora_criado");
            vendaPorId.insert(idVenda, iv);
        } else {
            iv = *it;
        }
        VendaDto& v = vendas[iv];
        Vistos& s = vistos[iv];
        const QVariant* idItem = row.find(u"id_venda_item");
        if (idItem && !idItem->isNull() && !s.itens.contains(idItem->toString())) {
            s.itens.insert(idItem->toString(), v.vendaItens.size());
            v.vendaItens.append(itens_->fromMap(row));
            if (q.ordenarAoDobrar) s.itensCriados.append(row.value(u"venda_item_data_hora_criado"));
        }
        if (auto id = row.optText(u"id_venda_item_composicao"); id && !s.composicoes.contains(*id)) {
            s.composicoes.insert(*id);
            v.composicoes.append(composicoes_->fromMap(row));
        }
        if (auto id = row.optText(u"id_recebimento_pagamento"); id && !s.recebimentos.contains(*id)) {
            s.recebimentos.insert(*id);
            v.recebimentosPagamentos.push_back(RecebimentoPagamentoRow::fromMap(row));
        }
        if (auto id = row.optText(u"id_conta_pagar_receber_venda"); id && !s.contas.contains(*id)) {
            s.contas.insert(*id);
            VendaContaPagarReceberDto conta;
            static_cast<ContaPagarReceberDto&>(conta) = ContaPagarReceberRepositoryLocal::fromMapVenda(row);
            v.contasPagarReceber.append(conta);
        }
        if (auto id = row.optText(u"id_venda_forma_pagamento"); id && !s.pagamentos.contains(*id)) {
            s.pagamentos.insert(*id);
            VendaFormaPagamentoDto f = formas_->fromMap(row);
            if (!row.isNull(u"id_venda_forma_pagamento_transacao")) f.transacao = transacoes.fromMapVendaFormaPagamento(row);
            v.pagamento.formasPagamento.append(f);
        }
        if (auto id = row.optText(u"id_venda_item_complemento_item"); id && !s.complementos.contains(*id) && idItem) {
            const auto pos = s.itens.value(idItem->toString(), -1);
            if (pos >= 0) {
                s.complementos.insert(*id);
                auto& lista = v.vendaItens[pos].vendaItemComplementoItems;
                lista.append(itens_->complementos.fromMap(row));
                std::stable_sort(lista.begin(), lista.end(), [](const auto& a, const auto& b) {
                    const QString ga = dobrarTexto(a.descricaoComplemento.value_or(QString()));
                    const QString gb = dobrarTexto(b.descricaoComplemento.value_or(QString()));
                    if (ga != gb) return ga < gb;
                    return dobrarTexto(a.descricao.value_or(QString())) < dobrarTexto(b.descricao.value_or(QString()));
                });
            }
        }
        if (!row.isNull(u"id_venda_item_transferencia") && idItem) {
            const auto pos = s.itens.value(idItem->toString(), -1);
            if (pos >= 0) v.vendaItens[pos].vendaItemTransferencia = VendaItemTransferenciaRepositoryLocal().fromMap(row);
        }
        if (auto id = row.optText(u"id_venda_taxa_servico"); id && !s.taxas.contains(*id)) {
            s.taxas.insert(*id);
            v.taxasServico.append(taxas_->fromMap(row));
        }
        if (!row.isNull(u"id_venda_atendimento") && (!v.atendimento || !v.atendimento->base.id))
            v.atendimento = atendimento_->fromMap(row);
        if (auto id = row.optText(u"id_venda_ordem_pagamento"); id && !s.ordens.contains(*id)) {
            s.ordens.insert(*id);
            v.ordensPagamento.push_back(ordens.fromMapVenda(row));
        }
    };
    // The sale's own columns repeat on each of its joined rows: read from the statement once per
    // sale, then copied (a text read is a decode and an allocation; a copy shares it).
    std::shared_ptr<const RowColumns> colunas;
    int n = 0, nVenda = 0, idxId = -1;
    QString ultimaVenda;
    QVariantList daVenda;
    db.forEachCursor(
        sql, args,
        [&](const RowCursor& c) {
            const QString id = idxId >= 0 ? c.text(idxId) : QString();
            QVariantList valores;
            int inicio = 0;
            if (nVenda > 0 && !id.isEmpty() && id == ultimaVenda) {
                valores = daVenda;
                inicio = nVenda;
            }
            valores.reserve(n);
            for (int k = inicio; k < n; ++k) valores.append(c.value(k));
            if (inicio == 0 && nVenda > 0) {
                ultimaVenda = id;
                daVenda = valores.mid(0, nVenda);
            }
            porLinha(Row(colunas, std::move(valores)));
        },
        [&](QStringList nomes) {
            n = static_cast<int>(nomes.size());
            // venda.* comes first, up to the first item column.
            nVenda = std::max(0, static_cast<int>(nomes.indexOf(QStringLiteral("id_venda_item"))));
            colunas = std::make_shared<const RowColumns>(std::move(nomes));
            idxId = colunas->indexOf(u"id_venda");
            if (idxId >= nVenda) nVenda = 0;
        });
    if (q.ordenarAoDobrar) {
        // As the statement's ORDER BY would: NULL below any text, texts by their code units.
        const auto antes = [](const QVariant& a, const QVariant& b) {
            if (a.isNull() || b.isNull()) return a.isNull() && !b.isNull();
            return a.toString() < b.toString();
        };
        for (size_t k = 0; k < vendas.size(); ++k) {
            auto& itens = vendas[k].vendaItens;
            const QVariantList& chaves = vistos[k].itensCriados;
            std::vector<qsizetype> ordem(static_cast<size_t>(itens.size()));
            std::iota(ordem.begin(), ordem.end(), 0);
            std::stable_sort(ordem.begin(), ordem.end(), [&](qsizetype a, qsizetype b) { return antes(chaves[a], chaves[b]); });
            if (std::is_sorted(ordem.begin(), ordem.end())) continue;
            QList<VendaItemDto> ordenados;
            ordenados.reserve(itens.size());
            for (qsizetype i : ordem) ordenados.append(std::move(itens[i]));
            itens = std::move(ordenados);
        }
        std::vector<size_t> ordem(vendas.size());
        std::iota(ordem.begin(), ordem.end(), size_t{0});
        std::stable_sort(ordem.begin(), ordem.end(), [&](size_t a, size_t b) { return antes(vistos[b].criado, vistos[a].criado); });
        if (!std::is_sorted(ordem.begin(), ordem.end())) {
            std::vector<VendaDto> ordenadas;
            ordenadas.reserve(vendas.size());
            for (size_t i : ordem) ordenadas.push_back(std::move(vendas[i]));
            vendas = std::move(ordenadas);
        }
    }
    if (test) std::erase_if(vendas, [&](const VendaDto& v) { return !test(v); });
    for (auto& v : vendas)
        for (auto& c : v.composicoes) {
            c.itens.clear();
            for (const auto& i : v.vendaItens)
                if (i.idVendaItemComposicao == c.base.id) c.itens.append(i);
        }
    return vendas;
}

std::vector<VendaDto> VendaRepositoryLocal::getVendasDelivery() const
{
    VendaConsulta q;
    // Both sides in local time: finished times are stored as local text.
    // Read through the index on (tipo_venda, delivery_status), not over every sale.
    q.whereVenda = QStringLiteral("venda.tipo_venda = ? AND (venda.delivery_status <> ? OR (venda.delivery_status = ? AND "
                                  "CAST(((JULIANDAY('now', 'localtime') - JULIANDAY(venda.data_hora_finalizada)) * 24) AS INTEGER) <= 24))");
    q.whereVendaArgs = {2, 6, 6};
    // Few deliveries among many counter sales; statistics of a file of counter sales alone would
    // send the read over every sale in date order instead.
    q.indiceVenda = QStringLiteral("idx_venda_tipo_venda_delivery_status");
    q.ordenarAoDobrar = true;
    return getFullVenda(q);
}

std::vector<VendaDto> VendaRepositoryLocal::getVendasPorCliente(const QString& idCliente) const
{
    VendaConsulta q;
    q.idCliente = idCliente;
    q.somenteVendasFinalizadas = true;
    q.orderByDesc = true;
    q.limit = 15;
    return getFullVenda(q);
}

std::optional<VendaDto> VendaRepositoryLocal::getByIdIFood(const QString& idIFood) const
{
    VendaConsulta q;
    q.where = QStringLiteral("venda.delivery_ifood_id = ?");
    q.whereArgs = {idIFood};
    auto r = getFullVenda(q);
    if (r.empty()) return std::nullopt;
    return std::move(r.front());
}

std::optional<VendaDto> VendaRepositoryLocal::getAtendimentoEmAbertoByIdentificador(const QString& identificador) const
{
    VendaConsulta q;
    // The sales narrowed first to those of that identifier: the full read then joins only them,
    // not every live sale of the file.
    q.whereVenda = QStringLiteral("venda.data_hora_finalizada IS NULL AND venda.id_venda IN "
                                  "(SELECT id_venda FROM venda_atendimento WHERE identificador = ?)");
    q.whereVendaArgs = {identificador};
    q.where = QStringLiteral("venda_atendimento.identificador = ? AND venda.data_hora_finalizada IS NULL");
    q.whereArgs = {identificador};
    auto r = getFullVenda(q);
    if (r.empty()) return std::nullopt;
    return std::move(r.front());
}

std::vector<VendaDto> VendaRepositoryLocal::getVendasById(const QStringList& ids) const
{
    if (ids.isEmpty()) return {};
    VendaConsulta q;
    QStringList marks;
    for (const auto& id : ids) {
        marks << QStringLiteral("?");
        q.whereArgs << id;
    }
    q.where = QStringLiteral("venda.id_venda IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    return getFullVenda(q);
}

namespace {

void vcDatas(QStringList& cond, QVariantList& args, const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim)
{
    if (inicio && fim) {
        cond << QStringLiteral("venda.data_hora_criado BETWEEN ? and ?");
        args << DbTime::toText(*inicio) << DbTime::toText(*fim);
    } else if (inicio) {
        cond << QStringLiteral("venda.data_hora_criado >= ?");
        args << DbTime::toText(*inicio);
    } else if (fim) {
        cond << QStringLiteral("venda.data_hora_criado <= ?");
        args << DbTime::toText(*fim);
    }
}

QString vcLikeEscapado(const QString& texto)
{
    QString e = texto;
    e.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    e.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    e.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return e;
}

}  // namespace

std::vector<VendaSimpleDto> VendaRepositoryLocal::getVendasSimple(const VendaSimpleFiltro& f) const
{
    QStringList cond;
    QVariantList args;
    vcDatas(cond, args, f.inicio, f.fim);
    if (!f.ids.isEmpty()) {
        QStringList marks;
        for (const auto& id : f.ids) {
            marks << QStringLiteral("?");
            args << id;
        }
        cond << QStringLiteral("venda.id_venda IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    if (f.idCliente) { cond << QStringLiteral("venda.id_cliente = ?"); args << *f.idCliente; }
    if (f.idOperador) { cond << QStringLiteral("venda.id_operador = ?"); args << *f.idOperador; }
    if (f.idDispositivo) { cond << QStringLiteral("venda.id_dispositivo = ?"); args << *f.idDispositivo; }
    cond << QStringLiteral("venda.data_hora_finalizada IS NOT NULL");
    if (f.somenteNegociacaoQueContemItens) { cond << QStringLiteral("venda.valor_total_liquido > ?"); args << 0; }
    if (f.tipoVendaFiltro) { cond << QStringLiteral("venda.tipo_venda = ?"); args << static_cast<int>(*f.tipoVendaFiltro); }
    if (f.situacao) {
        switch (*f.situacao) {
        // "+": never through the deletion index, which holds nearly every sale under NULL (without
        // statistics the planner takes it over the period's index and walks every sale).
        case EnumVendaSituacao::ativa: cond << QStringLiteral("+venda.data_hora_deletado IS NULL"); break;
        case EnumVendaSituacao::cancelada:
            cond << QStringLiteral("+venda.data_hora_deletado IS NOT NULL AND venda.cancelada_pelo_usuario = ?");
            args << 1;
            break;
        case EnumVendaSituacao::desvinculada:
            cond << QStringLiteral("nota_fiscal.numero IS NULL AND nota_fiscal_referenciada.numero IS NULL");
            break;
        case EnumVendaSituacao::qualquer:
            cond << QStringLiteral("(+venda.data_hora_deletado IS NULL OR venda.cancelada_pelo_usuario = ?)");
            args << 1;
            break;
        }
    }
    if (f.identificador) {
        cond << QStringLiteral("venda_atendimento.identificador LIKE ? ESCAPE '\\'");
        args << vcLikeEscapado(*f.identificador) + QLatin1Char('%');
    }
    const QString juncaoNota = QStringLiteral("LEFT JOIN nota_fiscal ON nota_fiscal.id_nota_fiscal = venda.id_nota_fiscal ");
    const QString juncaoAtendimento = QStringLiteral("LEFT JOIN venda_atendimento ON venda_atendimento.id_venda = venda.id_venda ");
    // The most recent referencing note joined straight through its index: a sale's note is
    // seldom referenced, so the "is there a newer one" check runs only for the notes found, where
    // a subquery ordering the notes would open a sort for every sale. Newer wins, a dated note
    // beats an undated one, and among equals the first stored.
    const QString juncaoReferenciada = QStringLiteral(
        "LEFT JOIN nota_fiscal AS nota_fiscal_referenciada INDEXED BY idx_nota_fiscal_id_nota_fiscal_referenciada ON "
        "nota_fiscal_referenciada.id_nota_fiscal_referenciada = venda.id_nota_fiscal AND NOT EXISTS (SELECT 1 FROM nota_fiscal n "
        "INDEXED BY idx_nota_fiscal_id_nota_fiscal_referenciada WHERE n.id_nota_fiscal_referenciada = venda.id_nota_fiscal AND "
        "(n.data_hora_criado > nota_fiscal_referenciada.data_hora_criado OR (n.data_hora_criado IS NOT NULL AND "
        "nota_fiscal_referenciada.data_hora_criado IS NULL) OR (n.data_hora_criado IS nota_fiscal_referenciada.data_hora_criado "
        "AND n.rowid < nota_fiscal_referenciada.rowid))) ");
    const QString where = QStringLiteral("WHERE ") + cond.join(QStringLiteral(" AND "));
    // One row per sale without grouping (a join grouped per sale costs more than the subquery,
    // and a GROUP BY by key would walk the whole table): the payments gathered per sale in one
    // pass through their index (forms, then values, after a ';'), and only the most recent
    // referencing note, always through its index: with statistics that find the column all NULL
    // the planner would rather scan every note for every sale.
    const QString sql =
        // Only the sale's columns the list shows (a sale has some seventy), read below by position.
        QStringLiteral("SELECT venda.id_venda, venda.data_hora_criado, venda.data_hora_deletado, venda.data_hora_ultima_alteracao, "
                       "venda.codigo_venda, venda.codigo_dispositivo, venda.data_hora_finalizada, venda.valor_total_liquido, "
                       "venda.valor_total_liquido_recebimentos, venda.valor_total, venda.cpf_cliente, venda.cnpj_cliente, "
                       "venda.nome_cliente, venda.observacao, venda.tipo_venda, venda.delivery_status, venda.delivery_ifood_id, "
                       "venda.cancelada_pelo_usuario, (SELECT group_concat(forma_pagamento) || ';' || group_concat(valor) FROM "
                       "venda_forma_pagamento p WHERE p.id_venda = venda.id_venda AND (p.data_hora_deletado IS NULL OR "
                       "p.pagamento_cancelado_pelo_usuario = 0)) AS pagamentos, "
                       "nota_fiscal.serie AS nfce_serie, nota_fiscal.numero AS nfce_numero, nota_fiscal.modelo AS nfce_modelo, "
                       "nota_fiscal_referenciada.serie AS nfe_serie, nota_fiscal_referenciada.numero AS nfe_numero, "
                       "nota_fiscal_referenciada.modelo AS nfe_modelo, venda_atendimento.identificador, "
                       "venda_atendimento.id_mesa_config AS id_mesa, venda_atendimento.id_comanda_config AS id_comanda FROM venda ") +
        juncaoNota + juncaoAtendimento + juncaoReferenciada + where +
        // The row id settles ties in the index's own order, so no plan changes the order.
        QStringLiteral(" ORDER BY venda.data_hora_criado DESC, venda.rowid DESC");
    auto db = SQFLiteHelper::getDb();
    std::vector<VendaSimpleDto> out;
    // Room for every row before the first is read: growing a vector of tens of thousands of these
    // large rows moves them all and takes fresh memory at each step, which cost more than this
    // count (the joins only where the conditions need them; a shortfall only means one more growth).
    // A period of at most a few thousand sales, a day's list, is bounded by the period's index
    // entries alone, counted without reading a sale; a longer one, or a list without a period, is
    // counted exactly.
    qint64 linhas = -1;
    if (f.inicio || f.fim) {
        constexpr int kLimiteDoIndice = 4096;
        QStringList periodo;
        QVariantList argsPeriodo;
        vcDatas(periodo, argsPeriodo, f.inicio, f.fim);
        const qint64 noPeriodo = db->scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM venda WHERE %1 LIMIT %2)")
                                                .arg(periodo.join(QStringLiteral(" AND ")))
                                                .arg(kLimiteDoIndice + 1),
                                            argsPeriodo)
                                     .toLongLong();
        if (noPeriodo <= kLimiteDoIndice) linhas = noPeriodo;
    }
    if (linhas < 0) {
        const bool comNotas = f.situacao == EnumVendaSituacao::desvinculada;
        const bool comAtendimento = f.identificador.has_value();
        const QString contagem = QStringLiteral("SELECT COUNT(*) FROM venda ") + (comNotas ? juncaoNota : QString()) +
                                 (comAtendimento ? juncaoAtendimento : QString()) + (comNotas ? juncaoReferenciada : QString()) + where;
        linhas = db->scalar(contagem, args).toLongLong();
    }
    out.reserve(static_cast<size_t>(std::max<qint64>(0, linhas)));
    // A sale finished or changed in the moment it was made shares that moment's time.
    DbTime::HorasRecentes horas;
    // By position straight from the statement, in the order selected above.
    db->forEachCursor(sql, args, [&](const RowCursor& r) {
        auto real = [&r](int i) { return r.real(i); };
        // Built in its place: a row is large, and a year of sales is tens of thousands of them.
        VendaSimpleDto& s = out.emplace_back();
        s.base.id = r.optText(0);
        s.base.dataHoraCriado = horas.coluna(r, 1);
        s.base.dataHoraDeletado = horas.coluna(r, 2);
        s.base.dataHoraUltimaAlteracao = horas.coluna(r, 3);
        if (!r.isNull(4)) s.codigoVenda = static_cast<int>(r.integer(4));
        if (!r.isNull(5)) s.codigoDispositivo = static_cast<int>(r.integer(5));
        s.dataHoraFinalizada = horas.coluna(r, 6);
        s.valorTotalLiquido = real(7);
        s.valorTotalLiquidoRecebimentos = real(8);
        s.valorTotal = real(9);
        s.cpfCliente = r.optText(10);
        s.cnpjCliente = r.optText(11);
        s.nomeCliente = r.optText(12);
        s.observacao = r.optText(13);
        s.tipoVenda = EnumTipoVendaHelper::getByValue(r.isNull(14) ? std::nullopt : std::optional<int>(r.integer(14)));
        if (s.tipoVenda == EnumTipoVenda::delivery && !r.isNull(15))
            s.deliveryStatus = EnumDeliveryHelper::getByValue<EnumDeliveryPedidoStatus>(static_cast<int>(r.integer(15)));
        s.idIFood = r.optText(16);
        s.canceladaPeloUsuario = r.integer(17) == 1;
        // Neither part holds a ';': numbers joined by commas, each part decoded on its own.
        if (const QByteArrayView pagamentos = r.utf8(18); !pagamentos.isEmpty()) {
            const qsizetype corte = pagamentos.indexOf(';');
            s.formasPagamento = QString::fromUtf8(corte < 0 ? pagamentos : pagamentos.first(corte));
            s.valoresPagamento = QString::fromUtf8(pagamentos.sliced(corte + 1));
        }
        s.nfceSerie = static_cast<int>(r.integer(19));
        s.nfceNumero = static_cast<int>(r.integer(20));
        s.nfceModelo = r.optText(21);
        s.nfeSerie = static_cast<int>(r.integer(22));
        s.nfeNumero = static_cast<int>(r.integer(23));
        s.nfeModelo = r.optText(24);
        s.identificador = r.optText(25);
        s.idMesa = r.optText(26);
        s.idComanda = r.optText(27);
    });
    return out;
}

std::vector<VendaSimpleDto> VendaRepositoryLocal::getVendasSimpleByIdList(const QSet<QString>& ids) const
{
    VendaSimpleFiltro f;
    f.ids = ids;
    return getVendasSimple(f);
}

std::vector<EvolucaoVendaDto> VendaRepositoryLocal::getEvolucaoVendas(const VendasFiltroRelatorio& f, int agrupamento,
                                                                      int tipoIntervalo, int inicio, int fim) const
{
    // The only texts put into the statement: taken from this fixed table by a checked index.
    static const char* const kFormatos[] = {"%H", "%d", "%w", "%m"};
    if (agrupamento < 0 || agrupamento > 3 || tipoIntervalo < 0 || tipoIntervalo > 3)
        throw ArgumentError(QStringLiteral("agrupamento"), QStringLiteral("Must be between 0 and 3"));
    const QString g = QLatin1String(kFormatos[agrupamento]);
    const QString r = QLatin1String(kFormatos[tipoIntervalo]);
    QStringList cond;
    QVariantList args;
    vcDatas(cond, args, f.inicio, f.fim);
    const QString x = QStringLiteral("CAST(strftime('%1', venda.data_hora_criado) AS INTEGER)").arg(r);
    if (inicio > fim) cond << QStringLiteral("(%1 >= CAST(? AS INTEGER) OR %1 <= CAST(? AS INTEGER))").arg(x);
    else cond << QStringLiteral("%1 BETWEEN CAST(? AS INTEGER) AND CAST(? AS INTEGER)").arg(x);
    args << inicio << fim;
    if (f.idGrupo) { cond << QStringLiteral("produto.id_prod_grupo = ?"); args << *f.idGrupo; }
    if (f.idSubgrupo) { cond << QStringLiteral("produto.id_prod_subgrupo = ?"); args << *f.idSubgrupo; }
    cond << QStringLiteral("venda.data_hora_finalizada IS NOT NULL");
    if (f.idDispositivo) { cond << QStringLiteral("venda.id_dispositivo = ?"); args << *f.idDispositivo; }
    if (f.idOperador) { cond << QStringLiteral("venda.id_operador = ?"); args << *f.idOperador; }
    const QString sql =
        QStringLiteral("SELECT strftime('%1', data_hora_criado) AS agrupador, SUM(valor_total) AS valor_total_agrupador FROM ("
                       "SELECT venda.data_hora_criado, COALESCE(venda_item.valor_total_operacao, 0.0) AS valor_total FROM venda "
                       "LEFT JOIN venda_item ON venda_item.id_venda = venda.id_venda AND venda_item.data_hora_deletado IS NULL "
                       "AND venda_item.cancelado = 0 LEFT JOIN produto ON produto.id_produto = venda_item.id_produto "
                       "WHERE +venda.data_hora_deletado IS NULL AND venda.data_hora_finalizada IS NOT NULL AND ")
            .arg(g) +
        cond.join(QStringLiteral(" AND ")) +
        QStringLiteral(") GROUP BY strftime('%1', data_hora_criado) ORDER BY CAST(strftime('%1', data_hora_criado) AS INTEGER)").arg(g);
    std::vector<EvolucaoVendaDto> out;
    SQFLiteHelper::getDb()->forEachRow(sql, args, [&](const Row& row) {
        out.push_back({row.text(u"agrupador").toInt(), row.real(u"valor_total_agrupador")});
    });
    return out;
}

std::vector<VendaPorProdutoDto> VendaRepositoryLocal::getVendasPorProduto(const VendasFiltroRelatorio& f, bool custoDaVenda) const
{
    const QString c = custoDaVenda ? QStringLiteral("venda_item.preco_custo_unitario") : QStringLiteral("produto.preco_custo");
    const QString o = custoDaVenda ? QStringLiteral("venda_item.outros_custos_unitario") : QStringLiteral("produto.outros_custos");
    // "+" as in the list: the period's index, never the deletion index.
    QStringList cond{QStringLiteral("+venda.data_hora_deletado IS NULL"), QStringLiteral("venda_item.data_hora_deletado IS NULL"),
                     QStringLiteral("venda_item.cancelado = 0")};
    QVariantList args;
    vcDatas(cond, args, f.inicio, f.fim);
    if (f.idGrupo) { cond << QStringLiteral("produto.id_prod_grupo = ?"); args << *f.idGrupo; }
    if (f.idSubgrupo) { cond << QStringLiteral("produto.id_prod_subgrupo = ?"); args << *f.idSubgrupo; }
    if (f.idCliente) { cond << QStringLiteral("venda.id_cliente = ?"); args << *f.idCliente; }
    if (f.idOperador) { cond << QStringLiteral("venda.id_operador = ?"); args << *f.idOperador; }
    cond << QStringLiteral("venda.data_hora_finalizada IS NOT NULL");
    if (f.idDispositivo) { cond << QStringLiteral("venda.id_dispositivo = ?"); args << *f.idDispositivo; }
    const QString sql =
        QStringLiteral("SELECT produto.qtd_estoque AS qtd_estoque, venda_item.id_produto, venda_item.descricao, venda_item.unidade, "
                       "venda_item.casas_decimais_unidade, COALESCE(SUM(venda_item.qtd * %1 * (1 + COALESCE(%2, 0) / 100)), 0) "
                       "AS custo_total, SUM(venda_item.qtd) AS qtd_total, SUM(venda_item.valor_total_operacao) AS "
                       "valor_total_operacao FROM venda INNER JOIN venda_item ON venda_item.id_venda = venda.id_venda "
                       "INNER JOIN produto ON produto.id_produto = venda_item.id_produto WHERE ")
            .arg(c, o) +
        cond.join(QStringLiteral(" AND ")) + QStringLiteral(" GROUP BY produto.id_produto ORDER BY venda_item.descricao");
    std::vector<VendaPorProdutoDto> out;
    SQFLiteHelper::getDb()->forEachRow(sql, args, [&](const Row& r) {
        VendaPorProdutoDto d;
        d.descricao = r.text(u"descricao");
        d.unidade = r.text(u"unidade");
        d.casasDecimais = static_cast<int>(r.integer(u"casas_decimais_unidade"));
        d.qtdTotal = r.real(u"qtd_total");
        d.custoTotal = r.real(u"custo_total");
        d.valorTotalOperacao = r.real(u"valor_total_operacao");
        d.qtdEstoque = r.real(u"qtd_estoque");
        out.push_back(d);
    });
    return out;
}

std::pair<int, double> VendaRepositoryLocal::getTotalVendasHoje() const
{
    const QDate hoje = QDate::currentDate();
    const auto rows = SQFLiteHelper::getDb()->query(
        QStringLiteral("SELECT COALESCE(SUM(valor_total_liquido), 0.0) AS valor_total, COUNT(*) AS quantidade FROM venda "
                       "WHERE valor_total_bruto_itens > 0 AND data_hora_finalizada IS NOT NULL AND +data_hora_deletado IS NULL "
                       "AND venda.data_hora_criado BETWEEN ? AND ?"),
        {DbTime::toText(QDateTime(hoje, QTime(0, 0, 0))), DbTime::toText(QDateTime(hoje, QTime(23, 59, 59)))});
    if (rows.empty()) return {0, 0.0};
    return {static_cast<int>(rows.front().integer(u"quantidade")), rows.front().real(u"valor_total")};
}

int VendaRepositoryLocal::getCountDeliveryAguardandoConfirmacao() const
{
    return SQFLiteHelper::getDb()
        ->scalar(QStringLiteral("SELECT COUNT(*) AS qtd FROM venda WHERE venda.tipo_venda = ? AND venda.delivery_status = ? "
                                "AND venda.data_hora_deletado IS NULL"),
                 {2, 0})
        .toInt();
}

int VendaRepositoryLocal::getQtdVendasPorCliente(const QString& idCliente) const
{
    return SQFLiteHelper::getDb()
        ->scalar(QStringLiteral("SELECT count(*) AS qtd_vendas FROM venda WHERE id_cliente = ? AND venda.valor_total_liquido > 0 "
                                "AND venda.data_hora_deletado IS NULL AND venda.data_hora_finalizada IS NOT NULL"),
                 {idCliente})
        .toInt();
}

bool VendaRepositoryLocal::existsPedidoCatalogoOnlineImportado(const QString& idPedido) const
{
    return SQFLiteHelper::getDb()
               ->scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM venda WHERE delivery_catalogo_online_id = ? AND "
                                       "data_hora_deletado IS NULL) AS exists_pedido_catalogo_importado"),
                        {idPedido})
               .toInt() == 1;
}

bool VendaRepositoryLocal::existsPedidoMenuDigitalImportado(const QString& idPedido) const
{
    return SQFLiteHelper::getDb()
               ->scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM venda_item WHERE id_pedido_menu_digital = ? AND "
                                       "data_hora_deletado IS NULL) AS exists_pedido_importado"),
                        {idPedido})
               .toInt() == 1;
}
