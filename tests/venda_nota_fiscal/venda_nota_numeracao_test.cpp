#include <gtest/gtest.h>

#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_service.h"
#include "modules/nota_fiscal/nota_fiscal_erros.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_service.h"
#include "venda_nota_fiscal_support.h"

using namespace venda_nf;
using test_support::FakeSefaz;
using Servico = FakeSefaz::Servico;
using S = EnumSituacaoNotaFiscal;

namespace {

QString motivoNum(const std::exception_ptr& e)
{
    try {
        if (e) std::rethrow_exception(e);
    } catch (const ExcEmissaoNotaFiscal& x) {
        return motivoNum(x.cause());
    } catch (const AppException& a) {
        return a.message();
    } catch (const std::exception& s) {
        return QString::fromUtf8(s.what());
    }
    return QStringLiteral("(sem falha)");
}

template <typename F>
std::exception_ptr falhaDe(F&& f)
{
    try {
        f();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

class EmpresaNum : public IDadosEmpresaService {
public:
    explicit EmpresaNum(DadosEmpresaDto e) : e_(std::move(e)) {}
    std::optional<DadosEmpresaDto> getFirst() override { return e_; }

private:
    DadosEmpresaDto e_;
};

struct LinhasNum : INFeWebServiceConfigurationService {
    std::function<NFeWebServiceConfigurationDto(EnumModelo)> linha;
    std::optional<NFeWebServiceConfigurationDto> getWebServiceNFe(EnumAmbiente, EnumModelo m) override { return linha(m); }
};

// The sale's notes against numbers the authority already holds: voided there, or taken by another
// key, and the endings that drop a note, which never leave the sale pointing at it.
class NumeracaoNotaVendaTest : public NotaVendaTest {
protected:
    void SetUp() override
    {
        NotaVendaTest::SetUp();
        produto(QStringLiteral("p1"));
        linhas->linha = [this](EnumModelo m) {
            NFeWebServiceConfigurationDto r = linha(m);
            r.enderecoNfeInutilizacao = QString::fromStdString(fake.url(Servico::inutilizacao));
            return r;
        };
        auto empresaDoTeste = std::make_shared<EmpresaNum>(empresa);
        fiskaro::NFeRepositoryOpcoes o;
        o.certificadosConfiaveisExtras = QByteArray::fromStdString(fake.caPem());
        NotaFiscalInutilizacaoService::Dependencias di;
        di.dadosEmpresa = empresaDoTeste;
        di.configs = std::make_shared<NfeConfigService>(configs);
        di.webServices = linhas;
        di.conectividade = conexao;
        di.opcoes = o;
        di.console = [](const QString&) {};
        inutilizacoes = std::make_shared<NotaFiscalInutilizacaoService>(di);

        NotaFiscalService::Dependencias d;
        d.configs = configs;
        d.conectividade = conexao;
        d.webService = NotaFiscalService::fabrica([this](EnumAmbiente, EnumModelo m) { return std::optional(linhas->linha(m)); }, o);
        d.esperar = [](std::chrono::milliseconds) {};
        d.console = [](const QString&) {};
        d.empresa = empresaDoTeste;
        d.inutilizacoes = inutilizacoes;
        notas = std::make_shared<NotaFiscalService>(d);
        fiscal->notas = notas;
    }

    VendaDto vendaSalva() { return salvar(venda({item(QStringLiteral("p1"), 2, 10)})); }
    QVariant idNaVenda(const VendaDto& v) { return db().scalar(QStringLiteral("SELECT id_nota_fiscal FROM venda WHERE id_venda = ?"), {*v.base.id}); }
    qint64 versaoNaVenda(const VendaDto& v)
    {
        return db().scalar(QStringLiteral("SELECT versao FROM venda WHERE id_venda = ?"), {*v.base.id}).toLongLong();
    }
    int contador() { return db().scalar(QStringLiteral("SELECT ultimo_numero_nfce FROM config_nfe")).toInt(); }
    qint64 notasVivas() { return contar(QStringLiteral("nota_fiscal"), QStringLiteral("data_hora_deletado IS NULL")); }
    // A void asked of the authority; stored here too when `guardar`.
    void inutilizar(int inicial, int final, bool guardar)
    {
        NotaFiscalInutilizacaoDto r;
        r.modelo = EnumModelo::NFCe;
        r.serie = 1;
        r.numeracaoInicial = inicial;
        r.numeracaoFinal = final;
        r.justificativa = QStringLiteral("Faixa inutilizada no teste de numeracao");
        r.dataInutilizacao = QDateTime::currentDateTime();
        r = inutilizacoes->inutilizar(r);
        if (guardar) inutilizacoes->saveOrUpdate(r);
    }

    std::shared_ptr<LinhasNum> linhas = std::make_shared<LinhasNum>();
    std::shared_ptr<NotaFiscalInutilizacaoService> inutilizacoes;
};

}  // namespace

// A number voided at the authority (206), and one the authority holds under another key (539):
// the number stays used, the note goes with the sale's link, and the sale's next attempt takes the
// next free number and is authorised. A void stored ahead of the counter is skipped.
TEST_F(NumeracaoNotaVendaTest, NumeroQueASefazJaTemNuncaVoltaASerUsado)
{
    inutilizar(1, 1, false);  // voided there, its answer never stored here
    VendaDto v = vendaSalva();
    EXPECT_TRUE(motivoNum(falhaDe([&] { service->emitirNotaFiscal(v); })).startsWith(QStringLiteral("Rejeição 206")));
    EXPECT_TRUE(idNaVenda(v).isNull());
    EXPECT_FALSE(v.idNotaFiscal);
    EXPECT_EQ(versaoNaVenda(v), v.versao);
    EXPECT_EQ(notasVivas(), 0);
    EXPECT_EQ(contador(), 1) << "the voided number is never handed out again";
    NotaFiscalDto nota = service->emitirNotaFiscal(v);
    EXPECT_EQ(nota.numero, 2);
    EXPECT_EQ(nota.situacao, S::autorizada);

    // A void of 3 and 4 stored here ahead of the counter: the next sale takes 5.
    inutilizar(3, 4, true);
    VendaDto w = vendaSalva();
    nota = service->emitirNotaFiscal(w);
    EXPECT_EQ(nota.numero, 5);
    EXPECT_EQ(nota.situacao, S::autorizada);

    // A lost answer: note 6 is authorised there and undefined here. The next sale's note meets 539
    // naming that key: the named note is queried and settled, the number kept, and the retry passes.
    VendaDto perdida = vendaSalva();
    fake.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::fecharSemResposta));
    EXPECT_THROW(service->emitirNotaFiscal(perdida), ExcEmissaoNotaFiscal);
    const QString idPerdida = idNaVenda(perdida).toString();
    ASSERT_EQ(notas->getById(idPerdida)->situacao, S::indefinida);
    const QString chavePerdida = notas->getById(idPerdida)->chaveAcesso;
    VendaDto x = vendaSalva();
    fake.roteirizar(Servico::autorizacao,
                    FakeSefaz::Roteiro::codigo(539, "Duplicidade de NF-e com diferença na Chave de Acesso [chNFe: " + chavePerdida.toStdString() +
                                                        "]"));
    EXPECT_THROW(service->emitirNotaFiscal(x), ExcEmissaoNotaFiscal);
    EXPECT_TRUE(idNaVenda(x).isNull());
    EXPECT_EQ(contador(), 7);
    const NotaFiscalDto achada = *notas->getById(idPerdida);
    EXPECT_EQ(achada.situacao, S::autorizada);
    EXPECT_FALSE(achada.pendente);
    EXPECT_TRUE(achada.autorizacao.protocolo && *achada.autorizacao.protocolo > 0);
    nota = service->emitirNotaFiscal(x);
    EXPECT_EQ(nota.numero, 8);
    EXPECT_EQ(nota.situacao, S::autorizada);
    EXPECT_EQ(idNaVenda(x).toString(), *nota.base.id);
}

// Every ending that deletes a note unlinks its sale in the same write: a receipt the authority
// forgot for a note it does not know, and the pending treatment that voids a number never received.
TEST_F(NumeracaoNotaVendaTest, NotaApagadaDesvinculaAVenda)
{
    sincrono = false;
    VendaDto v = vendaSalva();
    fake.roteirizar(Servico::retAutorizacao, FakeSefaz::Roteiro::codigo(106));
    EXPECT_THROW(service->emitirNotaFiscal(v), ExcEmissaoNotaFiscal);
    EXPECT_EQ(notasVivas(), 0);
    EXPECT_TRUE(idNaVenda(v).isNull());
    EXPECT_FALSE(v.idNotaFiscal);
    EXPECT_EQ(versaoNaVenda(v), v.versao);

    sincrono = true;
    VendaDto w = vendaSalva();
    fake.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::erroHttp(503, "Servico indisponivel"));
    EXPECT_THROW(service->emitirNotaFiscal(w), ExcEmissaoNotaFiscal);
    const QString id = idNaVenda(w).toString();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_FALSE(notas->tratarNotaFiscalIndefinida(*notas->getById(id)));
    EXPECT_FALSE(notas->getById(id));
    EXPECT_EQ(fake.inutilizados().size(), 1u);
    EXPECT_TRUE(idNaVenda(w).isNull()) << "the sale no longer points at the deleted note";
}

// The NFC-e contingency switch applies to model 65 alone: with it on, a company customer's NF-e
// is still issued normally (tpEmis 1, no dhCont) and authorised, while an NFC-e goes offline.
TEST_F(NumeracaoNotaVendaTest, ContingenciaSoParaNfce)
{
    NfeConfigDto cfg = config();
    cfg.emitirNFeAutomaticamenteParaPessoaJuridica = true;
    cfg.tipoEmissaoNfce = EnumTipoEmissaoNfce::contingencia;
    cfg.dataHoraEntradaEmContingencia = QDateTime::currentDateTime().addSecs(-600);
    cfg.justificativaContingenciaNfce = QStringLiteral("Sem acesso ao servidor da SEFAZ desde cedo");
    salvarConfig(cfg);

    VendaDto pj = vendaSalva();
    pj.cliente = clienteCompleto({}, QStringLiteral("11444777000161"));
    const NotaFiscalDto nfe = service->emitirNotaFiscal(pj);
    EXPECT_EQ(nfe.modelo, EnumModelo::NFe);
    EXPECT_FALSE(nfe.offline);
    EXPECT_EQ(nfe.situacao, S::autorizada);
    EXPECT_TRUE(xml(nfe).contains(QStringLiteral("<tpEmis>1</tpEmis>")));
    EXPECT_FALSE(xml(nfe).contains(QStringLiteral("<dhCont>")));

    VendaDto consumidor = vendaSalva();
    const NotaFiscalDto nfce = service->emitirNotaFiscal(consumidor);
    EXPECT_EQ(nfce.modelo, EnumModelo::NFCe);
    EXPECT_TRUE(nfce.offline);
    EXPECT_EQ(nfce.situacao, S::naoEnviada);
    EXPECT_TRUE(xml(nfce).contains(QStringLiteral("<tpEmis>9</tpEmis>")));
    EXPECT_TRUE(xml(nfce).contains(QStringLiteral("<xJust>Sem acesso ao servidor da SEFAZ desde cedo</xJust>")));
}
