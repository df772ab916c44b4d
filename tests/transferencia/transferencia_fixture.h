/*
 * Sets up what a transfer of sale items needs: a database with products, tables and a service fee,
 * a fake server in place of the central one, and the sale and transfer services on top. A test
 * usually opens a sale with abrir, picks quantities with selecionar, names the target with livre
 * or ocupada and hands both to transferir. Comparing retrato before and after a failing call shows
 * whether anything was written. ativarBase switches to the centralised mode by rebuilding the
 * transfer service with a recording contract. Settings, contexts and the environment variable are
 * global to the process, so TearDown has to undo them.
 */
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_test.h"
#include "venda_db_support.h"

#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/mesas_comandas/dtos/mesa_comanda_dto.h"
#include "modules/mesas_comandas/services/venda_transferencia_service.h"
#include "modules/pdv/submodules/venda/dtos/venda_transferencia.h"
#include "modules/pdv/submodules/venda/repositories/venda_filhos_repository_local.h"
#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "modules/pdv/submodules/venda/stores/venda_item_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/venda_item_transferencia/stores/venda_item_transferencia_store.h"
#include "shared/api/api_context.h"
#include "shared/utils/instalacao_settings.h"

namespace transferencia_test {

using Json = nlohmann::ordered_json;
using TransferenciaPtr = std::shared_ptr<VendaItemTransferenciaStore>;

// The sale contract of the synchronisation, which this branch does not have: a sale travels as
// its id and note, and comes back as the record last sent under that id with the server's
// changes ("observacao"; "produtoInexistente" points the first item at a missing product).
class ContratoTeste : public IVendaContract {
public:
    // Mutable because toJson is const in the interface but must still remember what it sent.
    // Sending the same id again replaces the earlier record.
    mutable std::map<QString, VendaDto> enviadas;
    Json toJson(const VendaDto& venda, const std::optional<QString>& idDispositivo) const override
    {
        enviadas[venda.base.id.value_or(QString())] = venda;
        // Only the number of items travels, not the items, which is why fromJson has to start from
        // the remembered sale.
        return Json{{"id", venda.base.id.value_or(QString()).toStdString()},
                    {"observacao", venda.observacao ? Json(venda.observacao->toStdString()) : Json(nullptr)},
                    {"idDispositivo", idDispositivo ? Json(idDispositivo->toStdString()) : Json(nullptr)},
                    {"itens", int(venda.vendaItens.size())}};
    }
    VendaDto fromJson(const Json& json) const override
    {
        // at() throws std::out_of_range for an id that this object has not sent, so toJson must
        // have run on the same contract first.
        VendaDto v = enviadas.at(QString::fromStdString(json.at("id").get<std::string>()));
        // toJson writes null for a missing note; null or an absent key leaves the remembered note
        // alone.
        if (json.contains("observacao") && json["observacao"].is_string())
            v.observacao = QString::fromStdString(json["observacao"].get<std::string>());
        // The change is made to the last item in the list. The emptiness check is needed because
        // back() on an empty list is undefined.
        if (json.value("produtoInexistente", false) && !v.vendaItens.isEmpty()) v.vendaItens.back().idProduto = QStringLiteral("nao-existe");
        return v;
    }
};

class BaseAtiva : public IBaseCentralizadaContext {
public:
    bool ativada() const override { return true; }
    QString idDispositivo() const override { return BaseCentralizadaContext::kIdDispositivoPadrao; }
};

// What the dialog hands over: one store per live item of the sale, with the chosen quantities.
struct Selecao {
    VendaStorePtr venda;
    // Each store holds an item of the sale store above, not a separate item, so the two members
    // belong together.
    std::vector<TransferenciaPtr> stores;
};

// A database with tables 5, 8 (free) and 9, products p and q, the fee "Serviço de mesa" 8 %,
// the sale service and the transfer service; the centralised base off.
class TransferenciaTest : public venda_db::VendaDbTest {
protected:
    // The base class goes first because the inserts below need its open database. The sale service
    // must exist before criarServico, which passes it on to the transfer service.
    void SetUp() override
    {
        VendaDbTest::SetUp();
        InstalacaoSettings::reload();
        InstalacaoSettings::setValue(QStringLiteral("chaveCriptografia"), api_test::kChaveCriptografia);
        InstalacaoSettings::setValue(QStringLiteral("baseCentralizadaApiKey"), api_test::kChaveNuvem);
        apiContext = std::make_shared<api_test::FakeApiContext>();
        ApiContext::install(apiContext);
        BaseCentralizadaApi::setBearerToken(QStringLiteral("portador"));
        // The address comes from the running fake server, so requests to the centralised base stay
        // inside the test.
        qputenv("BASE_CENTRALIZADA_API_URL", QByteArray::fromStdString(servidor.baseUrl() + "/api/"));

        produto(QStringLiteral("p"), 100.0);
        produto(QStringLiteral("q"), 100.0);
        // The only product given an explicit unit, for tests on quantities in KG.
        produto(QStringLiteral("kg"), 100.0, QStringLiteral("KG"));
        for (const auto& [id, numero] : std::vector<std::pair<QString, int>>{{"m5", 5}, {"m8", 8}, {"m9", 9}})
            db().execute(QStringLiteral("INSERT INTO mesa_config (id_mesa_config, data_hora_criado, numero, bloqueada, versao) "
                                        "VALUES (?, '2026-01-01T08:00:00', ?, 0, 1)"),
                         {id, numero});
        TaxaServicoDto taxa;
        taxa.nome = QStringLiteral("Serviço de mesa");
        taxa.tipo = EnumTipoTaxaServico::percentual;
        taxa.valor = 8;
        TaxaServicoRepositoryLocal().save(taxa);

        VendaService::Dependencias v;
        v.repository = std::make_shared<VendaRepositoryLocal>();
        vendas = std::make_shared<VendaService>(std::move(v));
        criarServico(nullptr);
    }
    // Runs for every test, also those that never called ativarBase; anything left installed would
    // carry over into the next test. The base class goes last, the reverse of SetUp.
    void TearDown() override
    {
        BaseCentralizadaContext::install(nullptr);
        qunsetenv("BASE_CENTRALIZADA_API_URL");
        BaseCentralizadaApi::setBearerToken(QString());
        ApiContext::install(nullptr);
        InstalacaoSettings::reload();
        VendaDbTest::TearDown();
    }
    // Replaces the transfer service but keeps the same sale service, so sales opened before the
    // switch remain usable. A null contract goes with the base being off.
    void criarServico(std::shared_ptr<IVendaContract> c)
    {
        VendaTransferenciaService::Dependencias d;
        d.vendas = std::make_shared<VendaRepositoryLocal>();
        d.transferencias = std::make_shared<VendaItemTransferenciaRepositoryLocal>();
        d.taxas = std::make_shared<TaxaServicoRepositoryLocal>();
        d.vendaService = vendas;
        d.contract = std::move(c);
        servico = std::make_unique<VendaTransferenciaService>(std::move(d));
    }
    void ativarBase()
    {
        // The same contract is kept in the fixture, so a test can look at what was sent through
        // enviadas.
        contrato = std::make_shared<ContratoTeste>();
        criarServico(contrato);
        BaseCentralizadaContext::install(std::make_shared<BaseAtiva>());
    }

    // An open attendance saved as the sale screen saves it: table 5 ("m5"), a tab ("c:12") or a
    // walk-in ("#ANA"); paid in cash unless `pago` is false.
    VendaDto abrir(const QString& onde, QList<VendaItemDto> itens, bool pago = true, QList<VendaItemComposicaoDto> composicoes = {})
    {
        VendaDto v = venda(itens, EnumTipoVenda::atendimento);
        // Clearing the finishing time is what leaves the sale open.
        v.dataHoraFinalizada.reset();
        v.codigoDispositivo.reset();
        v.composicoes = std::move(composicoes);
        if (!pago) {
            // The list of payments and the paid total are changed together, here and in the other
            // branch, so that they agree.
            v.pagamento.formasPagamento.clear();
            v.valorPago = 0;
        } else {
            // Only 5 is paid, while a single unit of a product made in SetUp costs 100. front()
            // relies on venda() supplying at least one payment.
            v.pagamento.formasPagamento.front().valor = 5;
            v.pagamento.formasPagamento.front().valorVenda = 5;
            v.valorPago = 5;
        }
        v.atendimento = VendaAtendimentoDto{};
        // The prefix decides: "#ANA" is kept whole as identifier, "c:12" gives identifier "12" and
        // tab id "c12", and "m5" gives identifier "5" with "m5" as table id. A table id should be
        // one inserted by SetUp.
        if (onde.startsWith(u'#')) {
            v.atendimento->identificador = onde;
        } else if (onde.startsWith(QStringLiteral("c:"))) {
            v.atendimento->identificador = onde.mid(2);
            v.atendimento->idComanda = QStringLiteral("c") + onde.mid(2);
            // OR IGNORE lets a second sale open on the same tab without failing on the existing
            // row.
            db().execute(QStringLiteral("INSERT OR IGNORE INTO comanda_config (id_comanda_config, data_hora_criado, numero) VALUES (?, ?, ?)"),
                         {*v.atendimento->idComanda, QStringLiteral("2026-01-01T08:00:00"), onde.mid(2).toInt()});
        } else {
            v.atendimento->identificador = onde.mid(1);
            v.atendimento->idMesa = onde;
        }
        return vendas->saveOrUpdate(v);
    }
    static VendaItemDto itemCom(const QString& produto, double qtd, std::optional<QString> observacao = std::nullopt)
    {
        VendaItemDto i = item(produto, qtd);
        i.observacao = std::move(observacao);
        return i;
    }
    // Reads the sale again from the database, since the copy a test holds does not follow later
    // writes. It must have an id and exist, as both results are dereferenced unchecked.
    VendaDto lida(const VendaDto& v) { return *vendas->getById(*v.base.id, true); }

    // The stores of every live item in sale order, with these quantities (missing ones 0).
    static Selecao selecionar(const VendaDto& v, std::vector<double> qtds)
    {
        Selecao s{VendaStoreFactory::fromDto(v), {}};
        size_t n = 0;
        for (const VendaItemPtr& item : s.venda->itensNaoCancelados()) {
            VendaItemTransferenciaStore::Campos c;
            // Needs a sale with an attendance, such as abrir returns, because it is dereferenced
            // without a check.
            c.dataHoraAberturaVendaOriginal = s.venda->atendimento.peek()->base.dataHoraCriado;
            c.idVendaItem = item->base.peek().id;
            c.idVendaOriginal = v.base.id;
            c.item = item;
            c.qtd = n < qtds.size() ? qtds[n] : 0;
            ++n;
            s.stores.push_back(std::make_shared<VendaItemTransferenciaStore>(std::move(c)));
        }
        return s;
    }
    // The grid entry of a free table or of an open sale.
    MesaComandaDto livre(const QString& idMesa, int numero, bool bloqueada = false)
    {
        MesaComandaDto d;
        d.mesa = MesaConfigDto(BaseDtoFields{idMesa, {}, {}, {}}, numero, bloqueada, 1);
        return d;
    }
    // Fills only the sale and leaves the table unset, the opposite of livre. The sale needs both
    // an id and an attendance.
    static MesaComandaDto ocupada(const VendaDto& v)
    {
        MesaComandaDto d;
        VendaAtendimentoSimpleDto s;
        s.idVenda = *v.base.id;
        s.atendimento = *v.atendimento;
        d.venda = s;
        return d;
    }
    // Preparing and saving run back to back, and an exception from either one reaches the caller,
    // so failing cases are wrapped in erro.
    void transferir(const Selecao& s, const MesaComandaDto& destino) { servico->salvar(servico->preparar(s.stores, destino)); }
    // Gives the message of what was thrown, or an empty string when the call went through.
    static QString erro(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    // Everything the transfer may write, to tell that a failure wrote nothing.
    QString retrato()
    {
        QStringList out;
        // There is no filter on deletion or cancelling, so a row that was only marked changes the
        // text just as an added one does.
        for (const char* sql : {"SELECT id_venda, versao, data_hora_deletado, codigo_venda FROM venda ORDER BY id_venda",
                                "SELECT id_venda_item, id_venda, qtd, cancelado, data_hora_deletado FROM venda_item ORDER BY id_venda_item",
                                "SELECT id_venda_item_transferencia FROM venda_item_transferencia",
                                "SELECT id_venda_forma_pagamento, id_venda, data_hora_deletado FROM venda_forma_pagamento ORDER BY 1",
                                "SELECT id_produto, qtd_estoque FROM produto ORDER BY 1"})
            for (const Row& r : db().query(QString::fromLatin1(sql))) {
                QStringList campos;
                for (int i = 0; i < r.columns().size(); ++i) campos << r.value(i).toString();
                out << campos.join(u'|');
            }
        return out.join(u'\n');
    }

    std::shared_ptr<api_test::FakeApiContext> apiContext;
    test_support::FakeHttpServer servidor;
    std::shared_ptr<VendaService> vendas;
    // Stays null until ativarBase has been called.
    std::shared_ptr<ContratoTeste> contrato;
    // Rebuilt by criarServico, so a pointer or reference taken from it earlier must not be used
    // after ativarBase.
    std::unique_ptr<VendaTransferenciaService> servico;
};

}  // namespace transferencia_test
