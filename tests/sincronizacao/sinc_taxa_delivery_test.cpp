/*
 * Exercises a delivery fee service against a scripted central base and a local database: saving,
 * changing, deleting, failing and downloading. The fixture binds the entity services in an
 * injector and hands the fee service the sync service resolved from it, so a call travels through
 * the sync service to the base and then to the taxa_delivery table. The tests compare the JSON the
 * base holds, the requests it counted, the local rows and the upload queue. The download test
 * bypasses the fee service for writing: it puts records straight on the base and uses the service
 * only to read the result.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "modules/administrativo/sincronizacao/services/carga_inicial_sinc.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades.h"
#include "modules/administrativo/sincronizacao/submodules/entidades/servicos_entidades_impl.h"
#include "modules/integracoes/delivery/submodules/taxa/services/taxa_delivery_service.h"
#include "shared/module/injector.h"
#include "sinc_motor_support.h"

using namespace sinc_test;
using test_support::FalhaFake;

namespace {

// The delivery fees with the centralised base active, through the sync service the root
// module binds: every write reaches the base before the local row.
class SincTaxaDeliveryTest : public SincMotorBaseTest {
protected:
    // The order matters: the base fixture comes first because the entity services are built on its
    // queue, and ligar must bind them before injector.get can resolve ITaxaDeliverySincService.
    void SetUp() override
    {
        SincMotorBaseTest::SetUp();
        servicos = ServicosEntidades::criar(fila, nullptr);
        ServicosEntidades::ligar(injector, servicos);
        servico = std::make_shared<TaxaDeliveryService>(std::make_shared<TaxaDeliveryRepositoryLocal>(),
                                                        injector.get<ITaxaDeliverySincService>());
        entrar();
    }
    // The condition is pasted into the WHERE clause as it stands. The default "1" is true for
    // every row, so soft-deleted fees are counted too, unlike in getAll().
    int linhas(const QString& onde = QStringLiteral("1")) { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM taxa_delivery WHERE ") + onde).toInt(); }
    // A record the base does not hold gives a null JSON, on which at() throws, so a missing record
    // fails the test instead of passing as empty.
    nlohmann::json noServidor(const QString& id) const
    {
        const std::optional<std::string> texto = base->registro("taxa_delivery", id.toStdString());
        return texto ? nlohmann::json::parse(*texto) : nlohmann::json();
    }
    // Leaves base.id unset, which makes saveOrUpdate treat the fee as new and send a POST.
    static TaxaDeliveryDto taxa(const QString& nome, double valor)
    {
        TaxaDeliveryDto t;
        t.nome = nome;
        t.valor = valor;
        return t;
    }

    Injector injector;
    // Kept as a member because the download test picks the taxa_delivery service out of its list.
    std::shared_ptr<ServicosEntidades> servicos;
    std::shared_ptr<TaxaDeliveryService> servico;
};

}  // namespace

// New: POST; changed: PUT; deleted: PUT with its deletion time, then the local soft delete.
// Nothing is queued: the table has no trigger.
TEST_F(SincTaxaDeliveryTest, SavesAndDeletesGoToTheBaseFirstAndNothingIsQueued)
{
    TaxaDeliveryDto t = taxa(QStringLiteral("Área Norte"), 7.5);
    const TaxaDeliveryDto salva = servico->saveOrUpdate(t);
    ASSERT_TRUE(salva.base.id);
    const QString id = *salva.base.id;
    EXPECT_EQ(pedidos("POST", "taxasdelivery"), 1u);
    nlohmann::json j = noServidor(id);
    EXPECT_EQ(j.at("nome"), "Área Norte");
    EXPECT_EQ(j.at("valor"), 7.5);
    EXPECT_EQ(j.at("idDispositivo"), kEste.toStdString());
    EXPECT_TRUE(j.at("dataHoraDeletado").is_null());
    // This key must be absent altogether, while dataHoraDeletado is present with a null value.
    EXPECT_FALSE(j.contains("dataHoraUltimaAlteracao"));
    EXPECT_EQ(linhas(), 1);

    // The copy keeps the id given by the first save, so this save goes out as a PUT on the same
    // record.
    TaxaDeliveryDto alterada = salva;
    alterada.valor = 9;
    servico->saveOrUpdate(alterada);
    EXPECT_EQ(pedidos("PUT", "taxasdelivery"), 1u);
    EXPECT_EQ(noServidor(id).at("valor"), 9.0);
    EXPECT_EQ(servico->getById(id)->valor, 9);

    TaxaDeliveryDto excluir = *servico->getById(id);
    servico->deleteRecord(excluir);
    // The count runs from the start of the test: one PUT for the change to 9 and one for the
    // deletion.
    EXPECT_EQ(pedidos("PUT", "taxasdelivery"), 2u);
    EXPECT_FALSE(noServidor(id).at("dataHoraDeletado").is_null());
    EXPECT_EQ(linhas(QStringLiteral("data_hora_deletado IS NOT NULL")), 1);
    EXPECT_TRUE(servico->getAll().empty());
    EXPECT_EQ(naFila(), 0u);
}

// A base that drops the connection or refuses leaves the table as it was, with its Portuguese
// message: a new fee, a change and a deletion alike.
TEST_F(SincTaxaDeliveryTest, AFailingBaseLeavesTheTableUnchanged)
{
    TaxaDeliveryDto centro = taxa(QStringLiteral("Centro"), 5);
    // Saved before any failure is scripted, so each case below starts from one live row with value
    // 5.
    const TaxaDeliveryDto existente = servico->saveOrUpdate(centro);
    enum class Op { nova, alterar, excluir };
    const struct {
        Op op;
        const char* metodo;
        test_support::ScriptedAnswer resposta;
        const char* mensagem;
    } casos[] = {
        {Op::nova, "POST", FalhaFake::corpoInterrompido(), "A resposta do servidor chegou incompleta."},
        {Op::nova, "POST", FalhaFake::status(500, R"({"message":"erro"})"), "Erro interno no servidor."},
        {Op::alterar, "PUT", FalhaFake::status(500, R"({"message":"erro"})"), "Erro interno no servidor."},
        {Op::excluir, "PUT", FalhaFake::corpoInterrompido(), "A resposta do servidor chegou incompleta."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.op));
        // Scripted again in each round, just before the call it must break, with the method that
        // operation uses.
        base->falhar({std::nullopt, c.metodo, "taxasdelivery", false, c.resposta});
        TaxaDeliveryDto t = c.op == Op::nova ? taxa(QStringLiteral("Zona Sul"), 3) : existente;
        // The values differ from the stored 5 so that a leak shows: a change written locally would
        // leave 6, and a new fee would raise the row count to 2.
        t.valor = c.op == Op::nova ? 3 : 6;
        const QString erro = falha([&] {
            if (c.op == Op::excluir) servico->deleteRecord(t);
            else servico->saveOrUpdate(t);
        });
        EXPECT_EQ(erro, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(linhas(), 1);
        // One condition covers both remaining leaks: a deletion would fill data_hora_deletado and
        // a change would replace the 5.
        EXPECT_EQ(linhas(QStringLiteral("data_hora_deletado IS NULL AND valor = 5")), 1);
    }
}

// The initial download brings the fees another device saved, deleted ones included.
TEST_F(SincTaxaDeliveryTest, TheInitialDownloadBringsTheBasesFees)
{
    TaxaDeliveryDto norte = taxa(QStringLiteral("Área Norte"), 4);
    norte.base = {QStringLiteral("t-norte"), QDateTime(QDate(2024, 3, 5), QTime(9, 0)), std::nullopt, std::nullopt};
    TaxaDeliveryDto antiga = taxa(QStringLiteral("Antiga"), 2);
    // The third value is the deletion time. It is set here and empty for norte, so both rows are
    // stored but only norte is listed.
    antiga.base = {QStringLiteral("t-antiga"), QDateTime(QDate(2024, 3, 5), QTime(9, 0)), QDateTime(QDate(2024, 3, 6), QTime(9, 0)),
                   std::nullopt};
    // Written straight to the base under the other device's id, so nothing exists locally before
    // the download.
    for (const TaxaDeliveryDto& t : {norte, antiga})
        base->guardar("taxa_delivery", t.base.id->toStdString(), TaxaDeliveryContract(t, kOutro).toJson().dump());

    const auto lista = servicos->lista();
    const auto it = std::find_if(lista.begin(), lista.end(), [](const auto& s) { return s->getNomeEntidade() == "taxa_delivery"; });
    ASSERT_NE(it, lista.end());
    CargaInicialSinc::Dependencias d;
    // Only the fee service takes part, so the progress texts concern this table alone.
    d.servicos = {*it};
    d.baseCentralizada = std::make_shared<BaseCentralizadaRepositoryLocal>();
    d.triggersHabilitadas = &motor->triggersHabilitadas;
    QStringList textos;
    BaseCentralizadaDto row = linha();
    CargaInicialSinc(std::move(d)).buscarCargaInicial([&](const QString& t) { textos << t; }, row);

    // The total of 2 includes the deleted fee, and the single text is reported with 0 downloaded.
    EXPECT_EQ(textos, (QStringList{"Sincronizando taxas de delivery\n0 de 2 baixados"}));
    const std::vector<TaxaDeliveryDto> vivas = servico->getAll();
    ASSERT_EQ(vivas.size(), 1u);
    EXPECT_EQ(vivas[0].nome, QStringLiteral("Área Norte"));
    EXPECT_EQ(vivas[0].valor, 4);
    EXPECT_EQ(linhas(), 2);
    // Rows written by the download must not be queued, or they would be sent back to the base they
    // came from.
    EXPECT_EQ(naFila(), 0u);
}
