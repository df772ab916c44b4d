/*
 * Checks that the state of the centralized base and the registry of devices keep their meaning
 * between database rows, DTOs and stores. The repository tests write through a repository or raw
 * SQL and read back, so they cover both the stored form and the value the program sees. The store
 * tests follow a DTO into a store, change its fields, then look at the derived status and texts
 * and at what goes back into a DTO. Steps inside a test share one row or store, so each block
 * relies on the state the previous one left.
 */
#include <gtest/gtest.h>

#include "modules/administrativo/base_centralizada/dispositivo_cliente_repository_local.h"
#include "modules/administrativo/base_centralizada/repositories/base_centralizada_repository_local.h"
#include "modules/administrativo/base_centralizada/stores/base_centralizada_store.h"
#include "modules/administrativo/base_centralizada/stores/dispositivo_cliente_store.h"
#include "modules/app_config/estado_aplicacao.h"
#include "sqflite/db_test.h"

namespace {

// Adds nothing to DbTest; it gives the tests that need a database a suite name of their own.
class BaseCentralizadaRegistroTest : public DbTest {};

// All times fall on 5 March 2024, so em(14, 7) is the moment shown further down as 05/03/2024
// 14:07.
QDateTime em(int h, int m) { return QDateTime(QDate(2024, 3, 5), QTime(h, m)); }

}  // namespace

TEST_F(BaseCentralizadaRegistroTest, TheSeedRowAndTheMappingOfListsEnvironmentsAndDates)
{
    BaseCentralizadaRepositoryLocal repo;
    db();
    // An ASSERT, because the next line dereferences getFirst() and needs a row to be there.
    ASSERT_EQ(repo.getAll().size(), 1u);
    BaseCentralizadaDto row = *repo.getFirst();
    EXPECT_EQ(row.idDispositivo, QStringLiteral("00000000-0000-0000-0000-000000000000"));
    EXPECT_FALSE(row.ativada);
    EXPECT_EQ(row.codigoDispositivo, 1);
    EXPECT_EQ(row.ambienteServidorCloud, EnumAmbienteServidorCloud::nuvem);
    EXPECT_TRUE(db().query(QStringLiteral("SELECT 1 FROM base_centralizada WHERE tabelas_sincronizadas IS NULL")).size() == 1);

    // The list is stored in one text column, joined by commas in list order, and split again on
    // reading.
    row.tabelasSincronizadas = {QStringLiteral("cidades"), QStringLiteral("clientes")};
    row.ativada = true;
    row.dataUltimaSincronizacao = em(14, 7);
    repo.update(row);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT tabelas_sincronizadas FROM base_centralizada")).toString(),
              QStringLiteral("cidades,clientes"));
    EXPECT_EQ(repo.getFirst()->tabelasSincronizadas, row.tabelasSincronizadas);
    EXPECT_EQ(repo.getFirst()->dataUltimaSincronizacao, em(14, 7));
    // An empty list is stored as NULL, not as empty text, which is the same form the seed row has.
    row.tabelasSincronizadas.clear();
    repo.update(row);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT tabelas_sincronizadas FROM base_centralizada")).isNull());

    // Only 1 is true; an unknown environment is the cloud; a blank date is none.
    db().execute(QStringLiteral("UPDATE base_centralizada SET ativada = 2, ambiente_servidor_cloud = 9, "
                                "data_ultima_sincronizacao = '  '"));
    // Read again because the raw UPDATE bypassed the DTO: 2 comes back as false, 9 as nuvem and
    // the two spaces as no date.
    row = *repo.getFirst();
    EXPECT_FALSE(row.ativada);
    EXPECT_EQ(row.ambienteServidorCloud, EnumAmbienteServidorCloud::nuvem);
    EXPECT_FALSE(row.dataUltimaSincronizacao);

    // The environment in the caller's transaction: gone with its rollback.
    {
        // The inner block matters: the transaction ends with its scope, and without a commit the
        // write is undone before the next read.
        Transaction txn(db());
        repo.atualizaAmbienteServidorCloud(EnumAmbienteServidorCloud::redeLocalComReplicacao, QStringLiteral("10.0.0.5"), txn);
    }
    // The column holds the unknown 9 again, which reads as nuvem; a write that had survived would
    // read as redeLocalComReplicacao.
    EXPECT_EQ(repo.getFirst()->ambienteServidorCloud, EnumAmbienteServidorCloud::nuvem);
    {
        Transaction txn(db());
        repo.atualizaAmbienteServidorCloud(EnumAmbienteServidorCloud::redeLocalComReplicacao, QStringLiteral("10.0.0.5"), txn);
        txn.commit();
    }
    EXPECT_EQ(repo.getFirst()->ambienteServidorCloud, EnumAmbienteServidorCloud::redeLocalComReplicacao);
    EXPECT_EQ(repo.getFirst()->ipServidorLocal, QStringLiteral("10.0.0.5"));
    EXPECT_TRUE(repo.getFirst()->base.dataHoraUltimaAlteracao);

    row = *repo.getFirst();
    row.idEmpresa = QStringLiteral("e");
    row.cargaInicial = true;
    // On the DTO this also returns the environment to nuvem, while the device id survives. The
    // store's method of the same name leaves the environment alone.
    row.setAtributosSincronizacaoDesativada();
    EXPECT_FALSE(row.idEmpresa);
    EXPECT_FALSE(row.cargaInicial);
    EXPECT_EQ(row.ambienteServidorCloud, EnumAmbienteServidorCloud::nuvem);
    EXPECT_EQ(row.idDispositivo, QStringLiteral("00000000-0000-0000-0000-000000000000"));
    EXPECT_EQ(AmbienteServidorCloud::descricao(EnumAmbienteServidorCloud::redeLocalComReplicacao),
              QStringLiteral("Rede local com replicação"));
}

TEST_F(BaseCentralizadaRegistroTest, DeviceRowsReadNamesWithTwoDigitsSortByNameAndSeriesOfOthersOnly)
{
    DispositivoClienteRepositoryLocal repo;
    // Saves one device and, when asked, deletes it afterwards, so that a deleted row with known
    // values exists for the queries below.
    const auto dispositivo = [&](const char* id, const char* nome, std::optional<int> serie, bool deletado = false) {
        DispositivoClienteDto d;
        d.idDispositivo = QString::fromLatin1(id);
        d.nome = QString::fromUtf8(nome);
        d.numeroSerieNfce = serie;
        repo.save(d);
        if (deletado) repo.deleteRecord(d);
    };
    dispositivo("este", "Dispositivo 7", 1);
    dispositivo("outro", "Caixa 3 da loja", 2);
    dispositivo("velho", "Dispositivo 12", 5, true);
    dispositivo("mais", "Balcão", 2);
    QueryOptions o;
    // By id descending the list would start with "velho". The expected order is by name, so the
    // order asked for here does not decide the result.
    o.orderBy = QStringLiteral("id_dispositivo DESC");
    // Includes deleted rows, which is why "Dispositivo 12" is expected in the list.
    o.deleted = true;
    std::vector<QString> nomes;
    for (const auto& d : repo.getAll(o)) nomes.push_back(d.nome.value_or(QString()));
    // Sorted by the stored name ("Dispositivo 12" before "Dispositivo 7"), read with its 0.
    EXPECT_EQ(nomes, (std::vector<QString>{QStringLiteral("Balcão"), QStringLiteral("Caixa 3 da loja"),
                                            QStringLiteral("Dispositivo 12"), QStringLiteral("Dispositivo 07")}));
    // The device passed in is left out, so its series 1 is missing. Two devices use 2, which is
    // listed once, and 5 still counts although its device is deleted.
    EXPECT_EQ(repo.getSeriesNfceUtilizadas(QStringLiteral("este")), (std::vector<int>{2, 5}));
    // Unlike deleteRecord, this leaves no row that even a query including deleted ones can find.
    repo.deleteAll();
    EXPECT_TRUE(repo.getAll(o).empty());
}

TEST(BaseCentralizadaStoreTest, InitialStatusDisplayAndCopies)
{
    // The initial status comes from two fields: a device that is not active is desabilitado
    // whatever the message says, and a blank message counts as no error.
    const struct {
        bool ativada;
        std::optional<QString> erro;
        EnumStatusCloud status;
    } casos[] = {
        {true, QStringLiteral("Falhou"), EnumStatusCloud::erro},
        {true, QStringLiteral("  "), EnumStatusCloud::sincronizado},
        {true, std::nullopt, EnumStatusCloud::sincronizado},
        {false, QStringLiteral("Falhou"), EnumStatusCloud::desabilitado},
    };
    for (const auto& c : casos) {
        BaseCentralizadaDto d = BaseCentralizadaFactory::newDto();
        d.ativada = c.ativada;
        d.mensagemErro = c.erro;
        EXPECT_EQ(BaseCentralizadaFactory::fromDto(d)->status.peek(), c.status);
    }

    auto s = BaseCentralizadaFactory::newStore();
    EXPECT_EQ(s->status.peek(), EnumStatusCloud::desabilitado);
    // While disabled there is no text at all, rather than an empty one.
    EXPECT_FALSE(s->displayStatus.peek());
    s->status = EnumStatusCloud::sincronizado;
    // With no synchronization date yet, the label stands alone with nothing after it, and the line
    // for the last check is left out.
    EXPECT_EQ(s->displayStatus.peek(), QStringLiteral("Última atualização de dados: "));
    s->dataUltimaSincronizacao = em(14, 7);
    s->setDataUltimaVerificacao(em(15, 0));
    EXPECT_EQ(s->displayStatus.peek(), QStringLiteral("Última verificação: 05/03/2024 15:00\nÚltima atualização de dados: 05/03/2024 14:07"));
    // Only the message changes here and status stays sincronizado, yet the displayed status
    // becomes erro: it is derived from both fields.
    s->mensagemErro = QStringLiteral("Falhou");
    EXPECT_EQ(s->displayStatusCloud.peek(), EnumStatusCloud::erro);
    EXPECT_TRUE(s->displayStatus.peek()->startsWith(QStringLiteral("Última verificação")));
    s->mensagemErro = std::nullopt;
    // A transfer in progress replaces the dated lines with a single text, even though both dates
    // are still set.
    s->status = EnumStatusCloud::sincronizandoBaixandoDados;
    EXPECT_EQ(s->displayStatus.peek(), QStringLiteral("Baixando dados"));
    s->status = EnumStatusCloud::sincronizandoEnviandoDados;
    EXPECT_EQ(s->displayStatus.peek(), QStringLiteral("Enviando dados"));
    s->ambienteServidorCloud = EnumAmbienteServidorCloud::redeLocalComReplicacao;
    EXPECT_TRUE(s->redeLocal.peek());

    // A copy keeps the status as it is; the record has neither status nor check time.
    s->ativada = true;
    // Chosen because it cannot be derived from the record: active with no message would give
    // sincronizado, so a clone that rebuilt the status would be caught.
    s->status = EnumStatusCloud::sincronizandoBaixandoDados;
    auto copia = s->clone();
    EXPECT_EQ(copia->status.peek(), EnumStatusCloud::sincronizandoBaixandoDados);
    EXPECT_FALSE(copia->dataUltimaVerificacao.peek());
    // The clone stands for the same record and keeps its id instead of getting a new one.
    EXPECT_EQ(copia->base.id, s->base.id);
    const BaseCentralizadaDto dto = s->toDto();
    EXPECT_EQ(dto.dataUltimaSincronizacao, em(14, 7));
    EXPECT_EQ(dto.ambienteServidorCloud, EnumAmbienteServidorCloud::redeLocalComReplicacao);
    EXPECT_EQ(dto.base.id, s->base.id);

    // Replaced from a saved row: its values, the status derived again, the check time kept.
    BaseCentralizadaDto row = dto;
    row.mensagemErro = QStringLiteral("Outra");
    // The row is active and carries the message "Outra", so the status becomes erro and the
    // download state set earlier is dropped.
    s->atualizarDe(row);
    EXPECT_EQ(s->status.peek(), EnumStatusCloud::erro);
    EXPECT_EQ(s->dataUltimaVerificacao.peek(), em(15, 0));
    s->setAtributosSincronizacaoDesativada();
    // The message "Outra" was loaded just before, but being inactive takes precedence over it.
    EXPECT_EQ(s->status.peek(), EnumStatusCloud::desabilitado);
    EXPECT_FALSE(s->ativada.peek());
    EXPECT_TRUE(s->redeLocal.peek());  // the environment stays

    EXPECT_EQ(StatusCloud::descricao(EnumStatusCloud::erro), QStringLiteral("Erro na sincronização"));
    EXPECT_EQ(StatusCloud::getColor(EnumStatusCloud::desabilitado), QColor(0x75, 0x75, 0x75));
    EXPECT_EQ(StatusCloud::icone(EnumStatusCloud::sincronizandoEnviandoDados),
              StatusCloud::icone(EnumStatusCloud::sincronizandoBaixandoDados));

    // The comparison is exact, including the line break and four spaces at the end of the text.
    EXPECT_EQ(SincronizacaoFactory::newStore()->toString(), QStringLiteral("operacao: ,\nqtdDados: 0\n    "));
}

// The identification screen's round: a saved row into the store, renamed there, written back over
// the same row; the name reads back normalised by the repository.
TEST_F(BaseCentralizadaRegistroTest, DeviceStoreEditsARowAndWritesItBackUnderItsIdentity)
{
    DispositivoClienteRepositoryLocal repo;
    DispositivoClienteDto d;
    d.idDispositivo = QStringLiteral("este");
    d.nome = QStringLiteral("Dispositivo 3");
    d.codigoDispositivo = 3;
    d.numeroSerieNfce = 4;
    repo.save(d);

    DispositivoClienteStore store;
    // Keeps the id the new store was created with, to show that loading an absent row leaves the
    // store's identity untouched.
    const std::optional<QString> idNovo = store.base.id;
    store.fromDto(std::nullopt);
    EXPECT_EQ(store.base.id, idNovo);
    // A missing name prints as nothing, while the other missing fields print as "null".
    EXPECT_EQ(store.toString(), QStringLiteral("codigoDispositivo: null,\nnome: ,\nidDispositivo: null,\nnumeroSerieNfce: null"));

    // Loading a real row replaces the store's own id with the row's, which is what lets the later
    // update reach that row.
    store.fromDto(repo.getById(*d.base.id));
    EXPECT_EQ(store.base.id, d.base.id);
    EXPECT_EQ(store.nome.peek(), QStringLiteral("Dispositivo 03"));
    // Cloned before the rename, so a copy that shared its fields with the store would show "Caixa
    // 2" below.
    auto copia = store.clone();
    store.setNome(QStringLiteral("Caixa 2"));
    // The copy is apart: its values and common fields stay as they were.
    EXPECT_EQ(copia->nome.peek(), QStringLiteral("Dispositivo 03"));
    EXPECT_EQ(copia->base.id, d.base.id);
    EXPECT_EQ(copia->base.dataHoraCriado, store.base.dataHoraCriado);

    // The DTO carries the row's id along with the fields that were not edited, so the update
    // changes the name and keeps device id, code and series.
    DispositivoClienteDto editado = store.toDto();
    repo.update(editado);
    const std::optional<DispositivoClienteDto> lido = repo.getById(*d.base.id);
    ASSERT_TRUE(lido);
    // The added zero does not apply to this name: "Caixa 2" reads back as written, whereas
    // "Dispositivo 3" came back as "Dispositivo 03".
    EXPECT_EQ(lido->nome, QStringLiteral("Caixa 2"));
    EXPECT_EQ(lido->idDispositivo, QStringLiteral("este"));
    EXPECT_EQ(lido->codigoDispositivo, 3);
    EXPECT_EQ(lido->numeroSerieNfce, 4);
    EXPECT_EQ(store.toString(), QStringLiteral("codigoDispositivo: 3,\nnome: Caixa 2,\nidDispositivo: este,\nnumeroSerieNfce: 4"));
}
