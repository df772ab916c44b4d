/*
 * Follows an installation through its life with the centralised base: registering the company,
 * first upload or download, cancelling and resuming, device registration, change of server and
 * change of password. Each test prepares the fake server and the local tables, calls the service,
 * then checks the saved row, the tables and the recorded requests together. The saved row links
 * the steps: its company id, device id, initial-load flag and list of finished tables decide what
 * the next call does. Expected failures are compared as text through falha, which gives an empty
 * string when nothing was thrown.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTcpServer>

#include "base_centralizada_fixture.h"
#include "modules/administrativo/sincronizacao/submodules/produto/produto_contracts.h"
#include "shared/exceptions/loading_dialog_cancel_exception.h"
#include "shared/sqflite/sqflite_ponto_de_restauracao.h"

using namespace sinc_test;
using test_support::FalhaFake;

namespace {

TEST_F(BaseCentralizadaServiceTest, AnUnknownCompanyIsRegisteredWithADerivedPasswordThenUploadsAndSynchronises)
{
    // Blanks alone count as an empty document and are refused with a message, while a document the
    // server does not know simply gives false.
    EXPECT_EQ(falha([&] { servico->empresaCadastrada(QStringLiteral("  ")); }),
              "O campo CPF/CNPJ é obrigatório para ativar a sincronização com a nuvem.");
    EXPECT_FALSE(servico->empresaCadastrada(kCpfCnpj));
    unidadeLocal(QStringLiteral("u-local"));

    BaseCentralizadaDto row = servico->cadastrarBaseCentralizada(infoDispositivo());
    const auto* post = pedido("POST", "empresas");
    ASSERT_NE(post, nullptr);
    const Json corpo = Json::parse(post->body);
    std::vector<std::string> chaves;
    for (const auto& [k, v] : corpo.items()) chaves.push_back(k);
    // Compared in the order sent. The list is not alphabetical, so this also needs a Json type
    // that keeps insertion order.
    EXPECT_EQ(chaves, (std::vector<std::string>{"idEmpresa", "nome", "cpfCnpj", "email", "dispositivoNome", "dispositivoMarca",
                                                "dispositivoModelo", "dispositivoSO", "dispositivoSerial", "senha", "senhaConfirmacao"}));
    // The password is the encrypted document. The next check rules out that encryption returned
    // its input unchanged, which this one alone would not notice.
    EXPECT_EQ(corpo["senha"], Encrypt::encrypt(kCpfCnpj).toStdString());
    EXPECT_NE(corpo["senha"], kCpfCnpj.toStdString());
    // The model field carries the accessFrom value of the device information, and the serial is
    // the installation's, not the machine's.
    EXPECT_EQ(corpo["dispositivoModelo"], "CAIXA-01");
    EXPECT_EQ(corpo["dispositivoSerial"], kSerialInstalacao.toStdString());
    EXPECT_TRUE(base->empresa().ativa);
    EXPECT_TRUE(servico->empresaCadastrada(kCpfCnpj));
    // The ids in the local row are the ones the server gave out, so later calls identify the same
    // company and device.
    EXPECT_EQ(linha().idEmpresa, QString::fromStdString(base->empresa().id));
    EXPECT_EQ(linha().idDispositivo, QString::fromStdString(base->dispositivos().at(0).id));
    // Registration alone does not finish the initial load. The flag stays false, and with it the
    // next call uploads this device's data.
    EXPECT_FALSE(linha().cargaInicial);

    servico->realizarSincronizacaoInicial(progresso, row);
    EXPECT_EQ(textos.value(0), "Verificando estado da carga inicial...");
    EXPECT_TRUE(textos.contains("Realizando carga inicial..."));
    const BaseCentralizadaDto depois = linha();
    EXPECT_TRUE(depois.ativada);
    EXPECT_TRUE(depois.cargaInicial);
    // The marks of a run in progress are cleared at the end; left in place, they would describe an
    // interrupted load.
    EXPECT_FALSE(depois.sincronizando);
    EXPECT_TRUE(depois.tabelasSincronizadas.isEmpty());
    EXPECT_TRUE(base->registro("prod_unidade", "u-local").has_value());
    // The upload is declared finished to the server exactly once; other devices wait for this
    // before they may download.
    EXPECT_EQ(base->empresa().conclusoes, 1);
    EXPECT_TRUE(base->empresa().cargaInicial);
    // The device row, made active and complete, is the one change queued by its trigger.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM dispositivo_cliente WHERE nome = 'Dispositivo 01' AND id_dispositivo = '%1'")
                         .arg(depois.idDispositivo)),
              1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM sincronizacao WHERE nome_entidade = 'dispositivo_cliente'")), 1);
    EXPECT_EQ(timer->inicios, 1);
    // The restore point is archived.
    EXPECT_FALSE(SQFlitePontoDeRestauracao::backupJaExiste());
    EXPECT_EQ(SQFlitePontoDeRestauracao::pontosRestauracao().size(), 1);
}

TEST_F(BaseCentralizadaServiceTest, ASecondDeviceWaitsForTheFirstUploadThenDownloadsTheCompany)
{
    base->cadastrarEmpresa(false);
    // This call claims the upload for the other device: it is all that device does before this one
    // is turned away below.
    ASSERT_TRUE(servico->podeEnviarCargaInicial(QStringLiteral("outro-dispositivo")));
    unidadeLocal(QStringLiteral("u-local"));
    BaseCentralizadaDto row = servico->buscarCadastroNoCloud(infoDispositivo());
    EXPECT_FALSE(row.cargaInicial);
    EXPECT_EQ(row.idEmpresa, QString::fromStdString(base->empresa().id));
    EXPECT_EQ(row.idUsuario, QString::fromStdString(base->empresa().idUsuario));
    // Neither serial known: registered anew.
    ASSERT_EQ(base->dispositivos().size(), 1u);
    EXPECT_EQ(row.idDispositivo, QString::fromStdString(base->dispositivos()[0].id));
    // The company has no finished load and another device holds the upload, so this device can
    // neither send nor fetch yet.
    EXPECT_EQ(falha([&] { servico->realizarSincronizacaoInicial(progresso, row); }),
              "Outro dispositivo já iniciou o processo de envio da carga inicial nesta empresa, é necessário que ele termine o "
              "envio dos dados para que outros dispositivos possam iniciar a sincronização.");
    // The refusal comes before the local data is touched.
    EXPECT_EQ(unidades(), QStringList{"u-local"});

    // The first device concludes, with a unit and its own cash register on the server.
    servico->postCargaInicialConcluir(row.idEmpresa.value());
    unidadeNoServidor(QStringLiteral("u-srv"));
    // The row must be fetched again: the earlier copy still says that the load is pending, and
    // only the new one leads to the download.
    row = servico->buscarCadastroNoCloud(infoDispositivo());
    EXPECT_TRUE(row.cargaInicial);
    servico->realizarSincronizacaoInicial(progresso, row);
    EXPECT_TRUE(textos.contains("Buscando a carga inicial..."));
    // The download replaces the local data and does not merge with it: u-local is gone and only
    // the server's unit is left.
    EXPECT_EQ(unidades(), QStringList{"u-srv"});
    const BaseCentralizadaDto depois = linha();
    EXPECT_TRUE(depois.ativada && depois.cargaInicial && !depois.sincronizando);
    // Kept: the company record; made: this device's row and an open cash register.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM dados_empresa")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM dispositivo_cliente WHERE id_dispositivo = '%1'").arg(depois.idDispositivo)), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM fechamento_caixa WHERE id_dispositivo = '%1' AND data_fechamento IS NULL")
                         .arg(depois.idDispositivo)),
              1);
    // A download changes the tables under the running application, so the global state is told to
    // reload, once.
    EXPECT_EQ(recargas, 1);
    EXPECT_EQ(timer->inicios, 1);
    EXPECT_FALSE(SQFlitePontoDeRestauracao::backupJaExiste());
}

TEST_F(BaseCentralizadaServiceTest, ACancelledDownloadPutsTheDatabaseBackAndAnInterruptedOneResumes)
{
    base->cadastrarEmpresa(true);
    unidadeNoServidor(QStringLiteral("u-srv"));
    unidadeLocal(QStringLiteral("u-local"));
    BaseCentralizadaDto row = servico->buscarCadastroNoCloud(infoDispositivo());

    // Cancelled while the units come in: the file as it was, the row reset.
    ICargaInicialSinc::Progresso cancela = [&](const QString& t) {
        textos << t;
        if (t.contains(QLatin1String("unidade"), Qt::CaseInsensitive)) throw LoadingDialogCancelException();
    };
    EXPECT_EQ(falha([&] { servico->realizarSincronizacaoInicial(cancela, row); }),
              "Você escolheu cancelar a sincronização com a nuvem, seu banco foi restaurado ao estado anterior.\nErro: Ação "
              "cancelada pelo usuário.");
    // Fetched again because the restore puts the earlier database file back, and the handle held
    // so far belongs to the state before that.
    db = SQFLiteHelper::getDb();
    EXPECT_EQ(unidades(), QStringList{"u-local"});
    EXPECT_FALSE(linha().sincronizando);
    EXPECT_FALSE(linha().ativada);
    // The company id is cleared too, so the registration has to be fetched again before another
    // attempt.
    EXPECT_FALSE(linha().idEmpresa.has_value());

    // A failure after the wipe: resumable, nothing restored; the next attempt completes.
    row = servico->buscarCadastroNoCloud(infoDispositivo());
    // The failure is set on the count of units, which come after the cities in the engine's list.
    // The cities are therefore complete and recorded when the load stops.
    base->falhar({std::nullopt, "GET", "unidades/count", false, FalhaFake::status(500, R"({"title":"Falha do servidor"})")});
    const QString erro = falha([&] { servico->realizarSincronizacaoInicial(progresso, row); });
    EXPECT_TRUE(erro.startsWith("Houve um erro durante a sincronização.\nErro: ")) << erro.toStdString();
    // Unlike a cancellation, a server failure keeps the progress: the row stays marked as
    // synchronising, and the restore point stays available.
    EXPECT_TRUE(linha().sincronizando);
    EXPECT_TRUE(linha().tabelasSincronizadas.contains("cidades"));
    const qint64 cursor = linha().ultimoIdSincronizado;
    EXPECT_TRUE(SQFlitePontoDeRestauracao::backupJaExiste());
    // Asking for the last synchronisation id is what sets the cursor. Counting these requests
    // before and after shows whether the resumed run did it again.
    const size_t limpezas = pedidos("GET", "sincronizacoes/ultimo");
    // The saved row is passed, not the local variable, because it holds the finished tables and
    // the cursor that make this a resumption.
    servico->realizarSincronizacaoInicial(progresso, linha());
    EXPECT_EQ(pedidos("GET", "sincronizacoes/ultimo"), limpezas);  // the cursor is not moved again
    EXPECT_EQ(linha().ultimoIdSincronizado, cursor);
    // The unit missing from the interrupted run has arrived, and u-local has not come back.
    EXPECT_EQ(unidades(), QStringList{"u-srv"});
    EXPECT_TRUE(linha().ativada);
}

TEST_F(BaseCentralizadaServiceTest, StartingSynchronisationRegistersTheDeviceBySerialOncePerInstallation)
{
    struct Caso {
        const char* nome;
        QString serialNoServidor;  // empty: none
        bool atualizado;           // PUT with "Ativo"
        bool novo;                 // POST
    };
    // The three ways to find a device: by the machine's serial, which also updates it on the
    // server; by the installation's serial, which sends nothing; and by neither, which creates a
    // new one.
    for (const Caso& c : {Caso{"pela máquina", kSerialMaquina, true, false}, Caso{"pela instalação", kSerialInstalacao, false, false},
                          Caso{"nenhum", QString(), false, true}}) {
        SCOPED_TRACE(c.nome);
        // A fresh server and installation for each case.
        servico->stop_sync();
        // Kept connections lead to the server about to be destroyed, so they are closed before it
        // goes.
        HttpClient::closeKeptConnections();
        base.reset();
        iniciar();
        BaseCentralizadaApi::setBearerToken(QString());
        // The flag says that registration by serial was already done. It is reset so that each
        // case goes through it again.
        db->execute(QStringLiteral("UPDATE app_config SET migracao_serial_realizada = 0"));
        db->execute(QStringLiteral("DELETE FROM dispositivo_cliente"));
        // The timer is shared by the three cases and its count is not reset, so each case compares
        // with the value at its start.
        const int inicios = timer->inicios;
        base->cadastrarEmpresa(true);
        const std::string idPrevio = c.serialNoServidor.isEmpty() ? "" : base->cadastrarDispositivo(c.serialNoServidor.toStdString()).id;
        // Makes the installation look activated and fully loaded, so that start_sync has only the
        // device left to settle.
        db->execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1, carga_inicial = 1, id_empresa = ?"),
                    {QString::fromStdString(base->empresa().id)});
        db->execute(QStringLiteral("DELETE FROM fechamento_caixa"));
        servico->start_sync();
        const BaseCentralizadaDto row = linha();
        // A device found by serial keeps the id it had on the server, and the local row takes that
        // id over.
        if (!c.novo) EXPECT_EQ(row.idDispositivo.toStdString(), idPrevio);
        EXPECT_EQ(pedidos("PUT", "dispositivos"), c.atualizado ? 1u : 0u);
        EXPECT_EQ(pedidos("POST", "dispositivos"), c.novo ? 1u : 0u);
        if (c.atualizado) EXPECT_EQ(Json::parse(pedido("PUT", "dispositivos")->body)["Ativo"], true);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM dispositivo_cliente WHERE id_dispositivo = '%1'").arg(row.idDispositivo)), 1);
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM fechamento_caixa WHERE id_dispositivo = '%1'").arg(row.idDispositivo)), 1);
        // The flag is set again at the end, which is why the second start below needs no request
        // to the server.
        EXPECT_EQ(contar(QStringLiteral("SELECT migracao_serial_realizada FROM app_config")), 1);
        EXPECT_EQ(timer->inicios, inicios + 1);
        // Twice: no server call, still one timer.
        const size_t antes = base->requests().size();
        servico->start_sync();
        EXPECT_EQ(base->requests().size(), antes);
        EXPECT_EQ(timer->inicios, inicios + 1);
    }
    // Without the settings record there is nowhere to read the flag, and the start fails with a
    // message instead of going on.
    db->execute(QStringLiteral("DELETE FROM app_config"));
    EXPECT_EQ(falha([&] { servico->start_sync(); }), "AppConfig não cadastrado.");
}

TEST_F(BaseCentralizadaServiceTest, DeviceCodeGivesTheDeviceNameWithTwoDigits)
{
    // One code below ten and one above: 5 is padded to 05, while 12 already has two digits and
    // stays as it is.
    for (const auto& [codigo, nome] : std::vector<std::pair<int, QString>>{{5, "Dispositivo 05"}, {12, "Dispositivo 12"}}) {
        BaseCentralizadaDto row = linha();
        row.codigoDispositivo = codigo;
        row.idDispositivo = QStringLiteral("disp-%1").arg(codigo);
        Transaction txn(*db);
        // The device row is written inside the caller's transaction, so it is the caller who
        // commits; the name is read only after that.
        servico->cadastrarDispositivoCliente(row, txn);
        txn.commit();
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT nome FROM dispositivo_cliente WHERE id_dispositivo = ?"), {row.idDispositivo}).toString(),
                  nome);
    }
}

TEST_F(BaseCentralizadaServiceTest, ADeletionStartedForTheServerBeingLeftNeverReachesTheNewOne)
{
    base->cadastrarEmpresa(true);
    // Signs in while the cloud is still the current server.
    BaseCentralizadaApi().gerarToken();
    // Cloud to local network: the deletion is deferred past the state's change of server.
    servico->atualizaAmbienteServidorCloud(EnumAmbienteServidorCloud::nuvem, EnumAmbienteServidorCloud::redeLocal,
                                           QStringLiteral("127.0.0.1"));
    // The context already points to the local network while the deletion is still waiting. Run
    // now, it must use the server it was created for and not the current one.
    EXPECT_FALSE(contexto->info.ambienteNuvem);
    EXPECT_EQ(linha().ambienteServidorCloud, EnumAmbienteServidorCloud::redeLocal);
    EXPECT_EQ(linha().ipServidorLocal, "127.0.0.1");
    ASSERT_EQ(adiados.size(), 1u);
    adiados[0]();
    // It reached the cloud it was started for.
    EXPECT_EQ(base->empresa().bancosDeletados, 1);
    // Switched off once by the change itself; the count then rises again on a call that changes
    // nothing.
    EXPECT_EQ(catalogoDesligado, 1);

    // Unchanged: nothing deleted, the catalogue and menu still switched off.
    adiados.clear();
    servico->atualizaAmbienteServidorCloud(EnumAmbienteServidorCloud::redeLocal, EnumAmbienteServidorCloud::redeLocal,
                                           QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(adiados.empty());
    EXPECT_EQ(catalogoDesligado, 2);
    db->execute(QStringLiteral("DELETE FROM dados_empresa"));
    // The company record is required even when both servers are the same, so the check does not
    // depend on there being a change.
    EXPECT_EQ(falha([&] {
                  servico->atualizaAmbienteServidorCloud(EnumAmbienteServidorCloud::nuvem, EnumAmbienteServidorCloud::nuvem, std::nullopt);
              }),
              "Dados empresa não cadastrado.");
}

TEST_F(BaseCentralizadaServiceTest, APasswordFollowsTheNewDocumentAndOnlyTheNewOneSignsIn)
{
    base->cadastrarEmpresa(true);
    const QString novo = QStringLiteral("99888777000166");
    // A filled cpf_cnpj_antigo marks a password change still to be sent. The old document gives
    // the current password and the new one its replacement.
    db->execute(QStringLiteral("UPDATE dados_empresa SET cpf_cnpj = ?, cpf_cnpj_antigo = ?"), {novo, kCpfCnpj});
    servico->atualizaSenhaQuelvoCloud();
    const Json corpo = Json::parse(pedido("POST", "Usuarios/alterar-senha")->body);
    EXPECT_EQ(corpo["senha"], Encrypt::encrypt(kCpfCnpj).toStdString());
    EXPECT_EQ(corpo["senhaNova"], Encrypt::encrypt(novo).toStdString());
    EXPECT_EQ(base->senhaAtual(), Encrypt::encrypt(novo).toStdString());
    // Cleared only after the server accepted the change; an empty column means there is nothing
    // left to send, as the next call shows.
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT cpf_cnpj_antigo FROM dados_empresa")).isNull());
    // Nothing to follow: no request.
    const size_t antes = base->requests().size();
    servico->atualizaSenhaQuelvoCloud();
    EXPECT_EQ(base->requests().size(), antes);
    // A refused change keeps the old document for the next try.
    db->execute(QStringLiteral("UPDATE dados_empresa SET cpf_cnpj_antigo = ?"), {QStringLiteral("00000000000000")});
    const QString erro = falha([&] { servico->atualizaSenhaQuelvoCloud(); });
    EXPECT_TRUE(erro.startsWith("Houve um erro ao atualizar CPF/CNPJ.\nErro: ")) << erro.toStdString();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT cpf_cnpj_antigo FROM dados_empresa")).toString(), "00000000000000");
}

// The local-network face listens on its fixed port: these hold its lock.
class BaseCentralizadaRedeLocalTest : public BaseCentralizadaServiceTest {
protected:
    bool redeLocal() const override { return false; }
};

TEST_F(BaseCentralizadaRedeLocalTest, TestingALocalAddressNamesWhatWentWrong)
{
    // Nothing listens on the port.
    EXPECT_EQ(falha([&] { servico->testarConexaoIpServidorLocal(QStringLiteral("127.0.0.1")); }),
              "Não foi possível se conectar com o servidor");
    // Listening, never answering.
    {
        // The system accepts connections for a listening socket even though nobody reads them. The
        // connection therefore succeeds and the wait for an answer runs into the fixture's 400 ms
        // limit, which has its own message. The inner block frees the port for the server started
        // next.
        QTcpServer mudo;
        ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost, 5185));
        EXPECT_EQ(falha([&] { servico->testarConexaoIpServidorLocal(QStringLiteral("127.0.0.1")); }), "Tempo limite de conexão excedido.");
    }
    // A server that answers: fine.
    base.reset();
    // With redeLocal set, the fake server takes the place of the silent one on the local network's
    // port.
    test_support::FakeBaseCentralizada::Opcoes o;
    o.redeLocal = true;
    o.chave = kChaveBase.toStdString();
    base = std::make_unique<test_support::FakeBaseCentralizada>(o);
    // Blanks around the address are removed before use, and the empty text means that no error was
    // raised.
    EXPECT_EQ(falha([&] { servico->testarConexaoIpServidorLocal(QStringLiteral(" 127.0.0.1 ")); }), "");
    // The server is still running here, so the failure comes from the text itself: an address with
    // a path and a query is not accepted as a host.
    EXPECT_EQ(falha([&] { servico->testarConexaoIpServidorLocal(QStringLiteral("127.0.0.1/x?y")); }),
              "Não foi possível se conectar com o servidor");
}

}  // namespace
