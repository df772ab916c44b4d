#include <gtest/gtest.h>

#include "cupomaro/aguardar.h"
#include "fiskaro/src/nfe/envi_nfe.h"
#include "fiskaro/src/nfe/ide.h"
#include "fiskaro/src/nfe/nfe.h"
#include "fiskaro/src/repositories/nfe_repository.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/ncm_config/ncm_config_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal_pendente/controllers/nota_fiscal_pendente_controller.h"
#include "modules/nota_fiscal_pendente/nota_fiscal_pendente_service.h"
#include "modules/nota_fiscal_pendente/stores/nota_fiscal_store.h"
#include "modules/pdv/services/pdv_emissor_nota_fiscal.h"
#include "nfe_support.h"
#include "test_pki.h"
#include "venda_nota_fiscal_support.h"

using namespace venda_nf;
using test_support::FakeSefaz;
using Servico = FakeSefaz::Servico;
using S = EnumSituacaoNotaFiscal;
using Store = NotaFiscalPendenteController::Store;

namespace {

template <typename F>
QString textoFalha(F&& f)
{
    try {
        f();
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(sem falha)");
}

class EmpresaDoTeste : public IDadosEmpresaService {
public:
    explicit EmpresaDoTeste(DadosEmpresaDto e) : e_(std::move(e)) {}
    std::optional<DadosEmpresaDto> getFirst() override { return e_; }

private:
    DadosEmpresaDto e_;
};

// The counter issues the sale's note; the pending-notes controller, over the same issuing
// service, rebuilds a note's document from its sale through the sale service and sends it.
class NotaPendenteDaVendaTest : public NotaVendaTest {
protected:
    void SetUp() override
    {
        NotaVendaTest::SetUp();
        produto(QStringLiteral("p1"));
        produto(QStringLiteral("p2"));
        ncm(QStringLiteral("21069090"), 10, 12, 18, 0);
        // Settling the undefined note cancels it: the note service again, with the company and
        // the event service.
        NotaFiscalService::Dependencias d;
        d.configs = configs;
        d.conectividade = conexao;
        fiskaro::NFeRepositoryOpcoes o;
        o.certificadosConfiaveisExtras = QByteArray::fromStdString(fake.caPem());
        d.webService = NotaFiscalService::fabrica(
            [this](EnumAmbiente, EnumModelo m) {
                NFeWebServiceConfigurationDto r = linha(m);
                r.enderecoNfeRecepcaoEvento = QString::fromStdString(fake.url(Servico::recepcaoEvento));
                return std::optional(r);
            },
            o);
        d.esperar = [](std::chrono::milliseconds) {};
        d.console = [](const QString&) {};
        d.empresa = std::make_shared<EmpresaDoTeste>(empresa);
        notas = std::make_shared<NotaFiscalService>(d);
        fiscal->notas = notas;
        pendentes = std::make_shared<NotaFiscalPendenteService>(notas, repositorio, std::make_shared<NcmConfigRepositoryLocal>());
        emissor = std::make_shared<PdvEmissorNotaFiscal>(std::shared_ptr<VendaService>(service.get(), [](VendaService*) {}));
    }
    NotaFiscalPendenteController& controller()
    {
        NotaFiscalPendenteController::Dependencias d;
        d.service = pendentes;
        d.configs = configs;
        d.gerarNFeDaVenda = [this](const QString& id, const fiskaro::Ide& ide) { return service->montarNFeDaNota(id, ide); };
        d.idDispositivo = fiscal->idDispositivo;
        d.console = [](const QString&) {};
        dono = std::make_unique<NotaFiscalPendenteController>(d);
        return *dono;
    }
    // The counter's finishing: the sale stored, its note through the counter's emitter.
    QString emitirNoBalcao(std::shared_ptr<VendaDto> venda, bool offline)
    {
        conexao->online = !offline;
        const QString id = aguardar(emissor->emitir(venda, EnumModelo::NFCe, false, offline));
        venda->idNotaFiscal = id;
        conexao->online = true;
        return id;
    }
    Store porId(const NotaFiscalPendenteController& c, const QString& id)
    {
        for (const Store& s : c.notasFiscaisPendentes.items())
            if (s->notaFiscalDto.peek().base.id == id) return s;
        return nullptr;
    }
    QVariant idNaVenda(const VendaDto& v) { return db().scalar(QStringLiteral("SELECT id_nota_fiscal FROM venda WHERE id_venda = ?"), {*v.base.id}); }
    std::shared_ptr<VendaDto> vendaSalva()
    {
        return std::make_shared<VendaDto>(salvar(venda({item(QStringLiteral("p1"), 2, 10), item(QStringLiteral("p2"), 1, 5)})));
    }

    std::shared_ptr<NotaFiscalRepositoryLocal> repositorio = std::make_shared<NotaFiscalRepositoryLocal>();
    std::shared_ptr<NotaFiscalPendenteService> pendentes;
    std::shared_ptr<PdvEmissorNotaFiscal> emissor;
    std::unique_ptr<NotaFiscalPendenteController> dono;
};

}  // namespace

// Notes issued offline at the counter settle in the pending-notes screen once the connection is
// back. One sale went offline at once; the other's authority did not answer at the finishing (the
// note stays undefined and pending) and "EMITIR OFFLINE" replaced it. The first load settles the
// undefined note, which sends its offline substitute first and cancels it by substitution; the
// other offline note is transmitted from the list. Both end authorised, each the note of its sale,
// and nothing is pending.
TEST_F(NotaPendenteDaVendaTest, NotasOfflineDoBalcaoLiquidadasPelasNotasPendentes)
{
    auto direta = vendaSalva();
    const QString offlineDireta = emitirNoBalcao(direta, true);

    auto v = vendaSalva();
    fake.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::fecharSemResposta));
    EXPECT_EQ(textoFalha([&] { emitirNoBalcao(v, false); }), QStringLiteral("Tempo de espera de resposta excedido."));
    ASSERT_TRUE(v->idNotaFiscal);
    const QString falhou = *v->idNotaFiscal;
    EXPECT_EQ(notas->getById(falhou)->situacao, S::indefinida);
    EXPECT_TRUE(notas->getById(falhou)->pendente);
    const QString substituta = emitirNoBalcao(v, true);
    EXPECT_EQ(notas->getById(falhou)->idNotaFiscalSubstituta, substituta);
    for (const QString& id : {offlineDireta, substituta}) {
        EXPECT_TRUE(notas->getById(id)->offline);
        EXPECT_EQ(notas->getById(id)->situacao, S::naoEnviada);
    }
    ASSERT_EQ(repositorio->getSeriesComNotasPendentes(fiscal->idDispositivo()).size(), 1u);

    auto& c = controller();
    aguardar(c.carregarNotasFiscais());
    EXPECT_EQ(notas->getById(falhou)->situacao, S::cancelada);
    EXPECT_EQ(notas->getById(substituta)->situacao, S::autorizada);
    ASSERT_TRUE(porId(c, substituta));
    EXPECT_EQ(porId(c, substituta)->situacao.peek(), S::autorizada) << "the list shows the substitute sent";
    Store s = porId(c, offlineDireta);
    ASSERT_TRUE(s);
    EXPECT_TRUE(aguardar(c.transmitirNotaFiscal(s)));
    EXPECT_EQ(s->msgDisplay.peek(), QStringLiteral("Transmitida com sucesso"));

    for (const auto& [venda, id] : {std::pair{direta, offlineDireta}, std::pair{v, substituta}}) {
        const NotaFiscalDto n = *notas->getById(id);
        EXPECT_EQ(n.situacao, S::autorizada);
        EXPECT_FALSE(n.pendente);
        EXPECT_TRUE(n.autorizacao.protocolo.has_value());
        EXPECT_EQ(fake.chavesAutorizadas().count(n.chaveAcesso.toStdString()), 1u);
        EXPECT_EQ(idNaVenda(*venda).toString(), id);
    }
    EXPECT_TRUE(repositorio->getSeriesComNotasPendentes(fiscal->idDispositivo()).empty());
    EXPECT_TRUE(pendentes->carregarNotasPendentes(fiscal->idDispositivo(), {}, {}, {}, {}).empty());
}

// "EMITIR OFFLINE" after a lost answer with no justification in the settings: the offline note
// still carries dhCont and the default justification, so the pending send is accepted; the first
// note, authorised after all, is cancelled by substitution and the sale holds the offline one.
TEST_F(NotaPendenteDaVendaTest, OfflineSemJustificativaNasConfiguracoes)
{
    db().execute(QStringLiteral("UPDATE config_nfe SET justificativa_contingencia_nfce = ''"));
    auto v = vendaSalva();
    fake.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::fecharSemResposta));
    EXPECT_EQ(textoFalha([&] { emitirNoBalcao(v, false); }), QStringLiteral("Tempo de espera de resposta excedido."));
    const QString falhou = *v->idNotaFiscal;
    const QString substituta = emitirNoBalcao(v, true);
    const fiskaro::EnviNFe envi = *notas->getById(substituta)->autorizacao.getEnviNFe();
    const fiskaro::Ide& ide = *envi.nfe.front().infNFe->ide;
    EXPECT_EQ(ide.tpEmis, QStringLiteral("9"));
    EXPECT_TRUE(ide.dhCont.has_value());
    EXPECT_EQ(ide.xJust, QStringLiteral("Problemas tecnicos ao transmitir NFC-e"));

    auto& c = controller();
    aguardar(c.carregarNotasFiscais());
    EXPECT_EQ(notas->getById(falhou)->situacao, S::cancelada);
    const NotaFiscalDto enviada = *notas->getById(substituta);
    EXPECT_EQ(enviada.situacao, S::autorizada);
    EXPECT_FALSE(enviada.pendente);
    EXPECT_EQ(idNaVenda(*v).toString(), substituta);
    for (const FakeSefaz::Recebido& r : fake.recebidos()) EXPECT_NE(r.cStat, 225);
    EXPECT_TRUE(pendentes->carregarNotasPendentes(fiscal->idDispositivo(), {}, {}, {}, {}).empty());
}

// A pending offline note whose stored batch the authority refuses (its signature no longer
// matches) is built again from its sale at the next transmission: the same number, series, key
// and emission type, the sale's own lines, signed anew, and authorised.
TEST_F(NotaPendenteDaVendaTest, XmlInutilizavelRefeitoPelaVenda)
{
    auto v = vendaSalva();
    const QString id = emitirNoBalcao(v, true);
    NotaFiscalDto nota = *notas->getById(id);
    const QByteArray original = *nota.autorizacao.xmlEnviado;
    nota.autorizacao.xmlEnviado = QByteArray(original).replace("Produto p2", "Produto alterado");
    ASSERT_NE(*nota.autorizacao.xmlEnviado, original);
    repositorio->update(nota);

    auto& c = controller();
    aguardar(c.carregarNotasFiscais());
    Store s = porId(c, id);
    ASSERT_TRUE(s);
    EXPECT_FALSE(aguardar(c.transmitirNotaFiscal(s)));
    EXPECT_EQ(s->status.peek(), NotaFiscalStore::Status::Erro);
    EXPECT_EQ(notas->getById(id)->situacao, S::naoEnviada) << s->textoErro().toStdString();

    EXPECT_TRUE(aguardar(c.transmitirNotaFiscal(s))) << s->textoErro().toStdString();
    const NotaFiscalDto gravada = *notas->getById(id);
    EXPECT_EQ(gravada.situacao, S::autorizada);
    EXPECT_EQ(gravada.numero, nota.numero);
    EXPECT_EQ(gravada.serie, nota.serie);
    EXPECT_EQ(gravada.chaveAcesso, nota.chaveAcesso);
    EXPECT_EQ(fake.chavesAutorizadas().count(nota.chaveAcesso.toStdString()), 1u);
    const QByteArray enviado = *gravada.autorizacao.xmlEnviado;
    EXPECT_FALSE(enviado.contains("Produto alterado"));
    EXPECT_TRUE(enviado.contains("Produto p2"));
    EXPECT_EQ(nfe_test::xmlsecVerify(enviado, QString::fromStdString(test_support::sharedCa().certPem())), 0);
    const fiskaro::EnviNFe envi = *gravada.autorizacao.getEnviNFe();
    const fiskaro::Ide& ide = *envi.nfe.front().infNFe->ide;
    EXPECT_EQ(ide.tpEmis, QStringLiteral("9"));
    EXPECT_EQ(ide.mod, QStringLiteral("65"));
    EXPECT_EQ(envi.nfe.front().infNFe->chaveAcesso(), nota.chaveAcesso);
    EXPECT_EQ(envi.idLote, QString::number(nota.numero));
    EXPECT_EQ(envi.nfe.front().infNFe->det.size(), 2u);
    EXPECT_EQ(idNaVenda(*v).toString(), id);
}

// No sale holds the note, or the stored model is none the sale service builds: the rebuild
// fails with its message, nothing is sent and the stored batch stays as it was.
TEST_F(NotaPendenteDaVendaTest, RefazerSemVendaOuModeloDesconhecido)
{
    const struct {
        const char* nome;
        QString sql;
        QByteArray de, para;
        QString erro;
    } casos[] = {
        {"sem venda", QStringLiteral("UPDATE venda SET id_nota_fiscal = NULL"), {}, {},
         QStringLiteral("Nenhuma venda encontrada para a nota fiscal.")},
        {"venda excluída", QStringLiteral("UPDATE venda SET data_hora_deletado = '2020-01-01T00:00:00'"), {}, {},
         QStringLiteral("Nenhuma venda encontrada para a nota fiscal.")},
        {"modelo desconhecido", {}, "<mod>65</mod>", "<mod>99</mod>", QStringLiteral("Modelo de nota fiscal desconhecido: 99.")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto v = vendaSalva();
        const QString id = emitirNoBalcao(v, true);
        if (!caso.sql.isEmpty()) db().execute(caso.sql);
        if (!caso.de.isEmpty()) {
            NotaFiscalDto n = *notas->getById(id);
            n.autorizacao.xmlEnviado = n.autorizacao.xmlEnviado->replace(caso.de, caso.para);
            repositorio->update(n);
        }
        const QByteArray antes = *notas->getById(id)->autorizacao.xmlEnviado;
        auto& c = controller();
        aguardar(c.carregarNotasFiscais());
        Store s = porId(c, id);
        ASSERT_TRUE(s);
        s->status = NotaFiscalStore::Status::Erro;
        const size_t enviados = fake.quantidade(Servico::autorizacao);
        EXPECT_EQ(textoFalha([&] { aguardar(c.transmitirNotaFiscal(s)); }),
                  QStringLiteral("Erro ao transmitir a nota fiscal: Erro ao gerar novo XML: ") + caso.erro);
        EXPECT_EQ(fake.quantidade(Servico::autorizacao), enviados);
        EXPECT_EQ(*notas->getById(id)->autorizacao.xmlEnviado, antes);
        db().execute(QStringLiteral("UPDATE nota_fiscal SET is_pendente = 0"));
    }
}
