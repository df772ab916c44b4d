/*
 * Follows an attendance, the part of a sale tied to a table, a tab or neither, through building,
 * availability checks, closing and storing. With the centralised base active, questions go to the
 * local database first and to the base after, while a change of the closing flag goes to the base
 * first and is stored from its answer. A fake base records what it is asked and sent. Most sales
 * come from raw SQL, with dates that make them open, finished or deleted.
 */
#include "mesas_comandas_fixture.h"

#include <nlohmann/json.hpp>

#include "modules/administrativo/config_taxa_servico/repositories/taxa_servico_repository_local.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_repository.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/i_venda_atendimento_sinc_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/services/venda_atendimento_service.h"
#include "modules/pdv/submodules/venda/submodules/atendimento/stores/venda_atendimento_store.h"
#include "modules/pdv/submodules/venda/submodules/taxa/stores/venda_taxa_servico_store.h"
#include "shared/repositories/json_patch_document.h"

using namespace mesas_comandas_test;

namespace {

// One canned answer serves all three questions, and perguntas counts them, so a test can tell an
// answer of the base from a local one. devolver starts empty, which the service treats as a failed
// update.
class SincAtendimento : public IVendaAtendimentoSincService {
public:
    int perguntas = 0;
    bool resposta = true;
    std::vector<nlohmann::ordered_json> patches;
    std::vector<VendaAtendimentoDto> devolver;
    bool existsAtendimentoAberto() override { return ++perguntas, resposta; }
    bool existsAtendimentoAbertoEmMesaOuComanda() override { return ++perguntas, resposta; }
    bool verificaIdentificadorDisponivel(const QString&) override { return ++perguntas, resposta; }
    std::vector<VendaAtendimentoDto> updatePatch(const JsonPatchDocument& d) override
    {
        patches.push_back(d.toJson());
        return devolver;
    }
};

class VendaAtendimentoTest : public MesasComandasTest {
protected:
    std::shared_ptr<VendaAtendimentoRepository> repo = std::make_shared<VendaAtendimentoRepository>();
    std::shared_ptr<SincAtendimento> sinc = std::make_shared<SincAtendimento>();
    // Declared after repo and sinc because members are initialised in order of declaration and
    // this one uses both pointers.
    VendaAtendimentoService service{repo, sinc, std::make_shared<TaxaServicoRepositoryLocal>()};
    int vendas_ = 0;

    enum class Estado { aberta, finalizada, deletada };
    // A sale of another device (so the cash-register guards stay out) with its attendance.
    QString atendimento(const QString& identificador, Estado estado = Estado::aberta, const QVariant& idMesa = {},
                        const QVariant& idComanda = {})
    {
        // Sales are numbered v1, v2 and so on within a test, and the attendance of v1 gets the id
        // av1, which is what this returns. Tests may rely on that numbering and name v1 directly.
        const QString id = QStringLiteral("v%1").arg(++vendas_);
        // Open, finished and deleted differ in two date columns: both NULL, just the finishing
        // date, or just the deletion date.
        db().execute(QStringLiteral("INSERT INTO venda (id_venda, data_hora_criado, data_hora_finalizada, data_hora_deletado, codigo_venda, "
                                    "codigo_dispositivo, id_dispositivo, valor_total_bruto_itens, valor_total_complementos_itens, "
                                    "valor_total_desconto_reais_itens, valor_total_liquido_itens, desconto_percentual, desconto_reais, "
                                    "informado_desconto_percentual_ou_reais, valor_total_liquido, valor_total_liquido_recebimentos, "
                                    "valor_total, valor_pago, valor_troco, tipo_venda) VALUES (?, '2026-01-01T10:00:00', ?, ?, ?, 9, "
                                    "'outro', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3)"),
                     {id, estado == Estado::finalizada ? QVariant(QStringLiteral("2026-01-01T11:00:00")) : QVariant(),
                      estado == Estado::deletada ? QVariant(QStringLiteral("2026-01-01T11:00:00")) : QVariant(), vendas_});
        db().execute(QStringLiteral("INSERT INTO venda_atendimento (id_venda_atendimento, data_hora_criado, id_venda, id_mesa_config, "
                                    "id_comanda_config, identificador) VALUES (?, '2026-01-01T10:00:00', ?, ?, ?, ?)"),
                     {QStringLiteral("a") + id, id, idMesa, idComanda, identificador});
        return QStringLiteral("a") + id;
    }
    // With tipo 0 the numbers of tables count and with 1 those of tabs, as the identifier test
    // shows. Table 12 and tab 30 exist in both cases, so a change of kind swaps which of the two
    // numbers is taken.
    void configurar(int tipo)
    {
        db().execute(QStringLiteral("INSERT INTO config_mesas_comandas (id_config_mesas_comandas, habilitado, tipo_atendimento) "
                                    "VALUES ('cfg', 1, ?)"),
                     {tipo});
        db().execute(QStringLiteral("INSERT INTO mesa_config (id_mesa_config, numero) VALUES ('m12', 12)"));
        db().execute(QStringLiteral("INSERT INTO comanda_config (id_comanda_config, numero) VALUES ('c30', 30)"));
    }
};

TEST_F(VendaAtendimentoTest, NewAttendanceCarriesLiveFeesAndWritesNothing)
{
    db().execute(QStringLiteral("INSERT INTO taxa_servico (id_taxa_servico, nome, tipo, valor) VALUES ('t1', 'Serviço', 1, 10), "
                                "('t2', 'Couvert', 2, 5)"));
    // Deleted fees must not reach a new attendance, so two of the three are expected.
    db().execute(QStringLiteral("INSERT INTO taxa_servico (id_taxa_servico, nome, tipo, valor, data_hora_deletado) VALUES "
                                "('t3', 'Antiga', 2, 5, '2026-01-01T10:00:00')"));
    EXPECT_EQ(erro([&] { service.montarVendaComAtendimento(QStringLiteral("m"), QStringLiteral("c"), QStringLiteral("1")); }),
              QStringLiteral("Atendimento não pode pertencer a uma mesa e uma comanda."));

    auto venda = service.montarVendaComAtendimento(std::nullopt, std::nullopt, QStringLiteral("#ABC"));
    EXPECT_EQ(venda->tipoVenda.peek(), EnumTipoVenda::atendimento);
    const auto& a = venda->atendimento.peek();
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->avulso());
    EXPECT_EQ(a->versao, 1);
    EXPECT_FALSE(a->emFechamento.peek());
    // Sale, attendance and fees are already linked in memory by the sale's id, before any row
    // exists.
    EXPECT_EQ(a->idVenda, venda->base.peek().id);
    EXPECT_EQ(a->identificador.peek(), QStringLiteral("#ABC"));
    const auto& taxas = venda->taxasServico.peek()->items();
    ASSERT_EQ(taxas.size(), 2u);
    for (const auto& t : taxas) {
        EXPECT_TRUE(t->selecionada.peek());
        EXPECT_EQ(t->idVenda, venda->base.peek().id);
    }
    EXPECT_EQ(contar(QStringLiteral("venda")) + contar(QStringLiteral("venda_atendimento")) + contar(QStringLiteral("venda_taxa_servico")), 0);

    auto mesa = service.montarVendaComAtendimento(QStringLiteral("m12"), std::nullopt, QStringLiteral("12"));
    EXPECT_FALSE(mesa->atendimento.peek()->avulso());
}

// Walk-ins count as open attendances, but not as open on a table or tab; finished and deleted
// sales never count.
TEST_F(VendaAtendimentoTest, OpenAttendanceChecks)
{
    EXPECT_FALSE(repo->existsAtendimentoAberto(true));
    configurar(0);
    atendimento(QStringLiteral("12"), Estado::finalizada, QStringLiteral("m12"));
    atendimento(QStringLiteral("12"), Estado::deletada, QStringLiteral("m12"));
    EXPECT_FALSE(repo->existsAtendimentoAberto(true));
    // A walk-in: open, but without table or tab, so the two questions below get different answers.
    atendimento(QStringLiteral("#3"));
    EXPECT_TRUE(service.existsAtendimentoAberto());
    EXPECT_FALSE(service.existsAtendimentoAbertoEmMesaOuComanda());
    atendimento(QStringLiteral("30"), Estado::aberta, {}, QStringLiteral("c30"));
    EXPECT_TRUE(service.existsAtendimentoAbertoEmMesaOuComanda());
    // The base is not active here, so the fake is not asked although it would have said yes.
    EXPECT_EQ(sinc->perguntas, 0);
}

// Digits name a table or tab of the configured kind; anything else only an open attendance.
TEST_F(VendaAtendimentoTest, WalkInIdentifierAvailability)
{
    configurar(0);
    atendimento(QStringLiteral("#ABC"));
    atendimento(QStringLiteral("#FIM"), Estado::finalizada);
    atendimento(QStringLiteral("#DEL"), Estado::deletada);
    struct Caso {
        const char* identificador;
        bool livre;
    };
    // 12 is a table; 30 is a tab and thus free while tables are configured. 012 is read as the
    // number 12. #12 has a character that is no digit, so it is looked up among open attendances
    // and is free. Outer spaces and letter case are ignored, which makes #abc with a trailing
    // space equal to #ABC, but the inner space in #AB C counts. Finished and deleted sales give
    // their identifiers back.
    for (const Caso& c : {Caso{"12", false}, Caso{"#12", true}, Caso{"30", true}, Caso{"#abc ", false}, Caso{"  #Abc", false},
                          Caso{"#AB C", true}, Caso{"#FIM", true}, Caso{"#DEL", true}, Caso{"#XYZ", true}, Caso{"012", false}}) {
        EXPECT_EQ(repo->verificaIdentificadorDisponivelAtendimentoAvulso(QString::fromUtf8(c.identificador)), c.livre) << c.identificador;
    }
    db().execute(QStringLiteral("UPDATE config_mesas_comandas SET tipo_atendimento = 1"));
    EXPECT_TRUE(repo->verificaIdentificadorDisponivelAtendimentoAvulso(QStringLiteral("12")));
    EXPECT_FALSE(repo->verificaIdentificadorDisponivelAtendimentoAvulso(QStringLiteral("30")));
}

// With the base active a local "open" or "taken" is final; only "none" or "free" is put to it.
TEST_F(VendaAtendimentoTest, CentralisedBaseIsAskedOnlyAfterALocalNo)
{
    ativarBase();
    // Nothing is stored locally, so both questions go on to the base, and its no decides:
    // identifier not available, no open attendance.
    sinc->resposta = false;
    EXPECT_FALSE(service.verificaIdentificadorDisponivelAtendimentoAvulso(QStringLiteral("#ABC")));
    EXPECT_FALSE(service.existsAtendimentoAberto());
    EXPECT_EQ(sinc->perguntas, 2);
    sinc->resposta = true;
    EXPECT_TRUE(service.existsAtendimentoAbertoEmMesaOuComanda());
    EXPECT_EQ(sinc->perguntas, 3);

    // Now the local database knows the answer. The fake would still say that the identifier is
    // available, so a false result shows that the local finding wins.
    atendimento(QStringLiteral("#ABC"));
    sinc->perguntas = 0;
    EXPECT_FALSE(service.verificaIdentificadorDisponivelAtendimentoAvulso(QStringLiteral("#abc")));
    EXPECT_TRUE(service.existsAtendimentoAberto());
    EXPECT_EQ(sinc->perguntas, 0);

    VendaAtendimentoService semSinc(repo, nullptr, std::make_shared<TaxaServicoRepositoryLocal>());
    EXPECT_EQ(erro([&] { semSinc.existsAtendimentoAbertoEmMesaOuComanda(); }),
              QStringLiteral("A sincronização dos atendimentos com a base centralizada não está disponível."));
}

TEST_F(VendaAtendimentoTest, ClosingFlagRaisesTheVersionLocally)
{
    const QString id = atendimento(QStringLiteral("#ABC"));
    VendaAtendimentoDto a = repo->getFull().front();
    a.emFechamento = true;
    // The returned copy carries the raised version and is passed on to the next call: 1 becomes 2,
    // then 3.
    a = service.updateEmFechamento(a);
    a.emFechamento = false;
    a = service.updateEmFechamento(a);
    const VendaAtendimentoDto lido = repo->getFull().front();
    EXPECT_EQ(lido.versao, 3);
    EXPECT_FALSE(lido.emFechamento);
    // A stored 2 reads as false, so a nonzero value is not enough to mark an attendance as
    // closing.
    db().execute(QStringLiteral("UPDATE venda_atendimento SET em_fechamento = 2"));
    EXPECT_FALSE(repo->getFull().front().emFechamento);
    EXPECT_TRUE(sinc->patches.empty());
    (void)id;
}

// The patch carries flag, version and device at positions 0..2; the base's answer is stored,
// and an empty answer writes nothing.
TEST_F(VendaAtendimentoTest, ClosingFlagPatchesTheCentralisedBase)
{
    const QString id = atendimento(QStringLiteral("7"));
    ativarBase();
    VendaAtendimentoDto a = repo->getFull().front();
    a.emFechamento = true;
    // devolver is still empty, so the update fails after the patch was sent, and the local row
    // keeps version 1 and its flag.
    EXPECT_FALSE(erro([&] { service.updateEmFechamento(a); }).isEmpty());
    EXPECT_EQ(repo->getFull().front().versao, 1);
    EXPECT_FALSE(repo->getFull().front().emFechamento);

    VendaAtendimentoDto resposta = a;
    // 9 is far from the 2 that counting up would give, so finding 9 in the table shows that the
    // base's version is stored.
    resposta.versao = 9;
    sinc->devolver = {resposta};
    const VendaAtendimentoDto gravado = service.updateEmFechamento(a);
    EXPECT_EQ(gravado.versao, 9);
    EXPECT_EQ(repo->getFull().front().versao, 9);
    EXPECT_TRUE(repo->getFull().front().emFechamento);
    ASSERT_EQ(sinc->patches.size(), 2u);
    const std::string ids = id.toStdString();
    // One id per operation, and the number at the start of each path is the position of its id in
    // Ids. All three concern the same attendance, so the id appears three times. The version sent
    // is 2 because a still holds 1 after the failed attempt.
    const nlohmann::ordered_json esperado = {
        {"Ids", {ids, ids, ids}},
        {"JsonPatchDocument",
         {{{"op", "replace"}, {"path", "0/EmFechamento"}, {"value", true}},
          {{"op", "replace"}, {"path", "1/Versao"}, {"value", 2}},
          {{"op", "replace"}, {"path", "2/IdDispositivo"}, {"value", "dispositivo-1"}}}}};
    EXPECT_EQ(sinc->patches.back(), esperado) << sinc->patches.back().dump();
}

TEST_F(VendaAtendimentoTest, RepositoryWritesAndTheirRefusals)
{
    atendimento(QStringLiteral("#A"));
    VendaAtendimentoDto novo;
    novo.idVenda = QStringLiteral("v1");
    novo.identificador = QStringLiteral("#B");
    const QString id = repo->save(novo, true);
    EXPECT_FALSE(id.isEmpty());
    EXPECT_TRUE(novo.base.dataHoraCriado);
    novo.identificador = QStringLiteral("#C");
    // save has filled in the new id, so the same object can be updated at once.
    repo->update(novo, true);
    QueryOptions porId;
    porId.id = id;
    EXPECT_EQ(repo->getFull(porId).front().identificador, QStringLiteral("#C"));

    VendaAtendimentoDto orfao;
    orfao.idVenda = QStringLiteral("nenhuma");
    orfao.identificador = QStringLiteral("#D");
    EXPECT_FALSE(erro([&] { repo->save(orfao); }).isEmpty());  // the sale must exist
    // A failed save leaves the object without a creation date, as it was before the attempt.
    EXPECT_FALSE(orfao.base.dataHoraCriado);

    // An id that matches no row must be an error, not a silent update of nothing. The two messages
    // differ in the final full stop.
    VendaAtendimentoDto ausente = novo;
    ausente.base.id = QStringLiteral("ausente");
    EXPECT_EQ(erro([&] { repo->update(ausente); }), QStringLiteral("Nenhum registro atualizado"));
    // Held in a variable so that the connection is still there for as long as the transaction
    // built on it.
    auto conexao = SQFLiteHelper::getDb();
    Transaction txn(*conexao);
    EXPECT_EQ(erro([&] { repo->updateVersao(ausente, txn); }), QStringLiteral("Nenhum registro atualizado."));
}

TEST_F(VendaAtendimentoTest, StoreCopiesThroughItsObservedFields)
{
    VendaAtendimentoStore a(BaseStoreFields(), QStringLiteral("v1"), QStringLiteral("#A"), 1);
    // b differs from a in sale, identifier, version, table and flag, so a field that copyWith
    // skips makes the comparison below fail.
    VendaAtendimentoStore b(BaseStoreFields(), QStringLiteral("v2"), QStringLiteral("5"), 4, QStringLiteral("m5"));
    b.setEmFechamento(true);
    EXPECT_TRUE(a.avulso());
    EXPECT_FALSE(b.avulso());
    EXPECT_FALSE(a.dataHoraAbertura());
    a.copyWith(b);
    EXPECT_EQ(a.toDto(), b.toDto());
}

}  // namespace
