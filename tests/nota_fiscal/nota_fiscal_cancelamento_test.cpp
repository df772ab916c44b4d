#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "db_test.h"
#include "fake_sefaz.h"
#include "fiskaro/src/evento/evento.h"
#include "fiskaro/src/retorno/ret_envi_nfe.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service.h"
#include "modules/nfe_web_service_configuration/nfe_web_service_configuration_service.h"
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/nota_fiscal/reconciliacao_notas_fiscais.h"
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_service.h"
#include "modules/relatorios/submodules/exportar_xml/exportar_xml_service.h"
#include "nfe_support.h"
#include "nota_fiscal_support.h"
#include "schema_validation.h"
#include "test_pki.h"
#include "utilvano/connectivity/connectivity_utils.h"

using test_support::FakeSefaz;
using Servico = FakeSefaz::Servico;
using S = EnumSituacaoNotaFiscal;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

struct ConexaoTeste : IConectividade {
    std::atomic<bool> online = true;
    bool isOnline() override { return online; }
};

struct EmpresaTeste : IDadosEmpresaService {
    QString uf = QStringLiteral("SP");
    bool existe = true;
    std::optional<DadosEmpresaDto> getFirst() override
    {
        if (!existe) return std::nullopt;
        DadosEmpresaDto e;
        e.cpfCnpj = QStringLiteral("11.222.333/0001-81");
        CidadeDto c;
        c.codigoCidade = uf == u"MS" ? 5002704 : 3550308;
        c.siglaEstado = uf;
        e.endereco.cidade = c;
        return e;
    }
};

struct LinhasTeste : INFeWebServiceConfigurationService {
    std::optional<NFeWebServiceConfigurationDto> linha;
    std::optional<NFeWebServiceConfigurationDto> getWebServiceNFe(EnumAmbiente, EnumModelo) override { return linha; }
};

// The issuing service over a real database, against the fake authority, with a company in SP.
class NotaFiscalSefazTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db();
        NfeConfigDto c = nota_test::configCompleta(4);
        c.motivoCancelamentoNfce = QStringLiteral("Venda cancelada a pedido do cliente");
        configs->save(c);
        NFeWebServiceConfigurationDto r;
        r.modelo = EnumModelo::NFCe;
        r.uf = QStringLiteral("SP");
        r.ambiente = EnumAmbiente::homologacao;
        r.versao = QStringLiteral("4.00");
        r.enderecoNfeAutorizacao = qs(fake.url(Servico::autorizacao));
        r.enderecoNfeRetAutorizacao = qs(fake.url(Servico::retAutorizacao));
        r.enderecoNfeConsulta = qs(fake.url(Servico::consultaProtocolo));
        r.enderecoNfeRecepcaoEvento = qs(fake.url(Servico::recepcaoEvento));
        r.enderecoNfeInutilizacao = qs(fake.url(Servico::inutilizacao));
        linhas->linha = r;
    }

    // `ponto`: the kill seam of the issuing and of the void service both.
    NotaFiscalService::Dependencias deps(std::function<void(const char*)> ponto = {})
    {
        fiskaro::NFeRepositoryOpcoes o;
        o.certificadosConfiaveisExtras = QByteArray::fromStdString(fake.caPem());
        o.prazo = std::chrono::seconds(30);  // no case here waits on the deadline; a loaded machine is slow
        NotaFiscalService::Dependencias d;
        d.configs = configs;
        d.conectividade = conexao;
        d.empresa = empresa;
        d.webService = NotaFiscalService::fabrica([this](EnumAmbiente a, EnumModelo m) { return linhas->getWebServiceNFe(a, m); }, o);
        d.esperar = [](std::chrono::milliseconds) {};
        d.console = [this](const QString& l) { console << l; };
        d.idDispositivo = [] { return QStringLiteral("disp-1"); };
        d.fonteNcm = [] { return QStringLiteral("IBPT"); };
        d.abrirArquivo = [this](const QString& caminho) {
            abertos << caminho;
            return leitorPdf;
        };
        NotaFiscalInutilizacaoService::Dependencias di;
        di.dadosEmpresa = empresa;
        di.configs = std::make_shared<NfeConfigService>(configs);
        di.webServices = linhas;
        di.conectividade = conexao;
        di.opcoes = o;
        di.console = d.console;
        di.ponto = ponto;
        d.ponto = ponto;
        d.inutilizacoes = std::make_shared<NotaFiscalInutilizacaoService>(di);
        return d;
    }

    // A note left undefined and pending by an exchange that never reached the authority.
    NotaFiscalDto indefinida(NotaFiscalService& service, int numero)
    {
        NotaFiscalDto n = nota_test::nfce(numero);
        n.situacao = S::indefinida;
        return service.saveOrUpdateNotaFiscal(n);
    }
    // A note the authority authorised while this side lost the answer.
    NotaFiscalDto autorizadaSemResposta(NotaFiscalService& service, int numero)
    {
        fake.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::fecharSemResposta));
        EXPECT_EQ(falha([&] { service.emitir(nota_test::nfce(numero)); }), QStringLiteral("Tempo de espera de resposta excedido."));
        return *porNumero(numero);
    }

    std::optional<NotaFiscalDto> porNumero(int numero)
    {
        for (const NotaFiscalDto& n : NotaFiscalRepositoryLocal().getAll())
            if (n.numero == numero) return n;
        return std::nullopt;
    }
    std::set<std::string> chavesAutorizadasLocais()
    {
        std::set<std::string> out;
        for (const Row& r : db().query(QStringLiteral("SELECT chave_acesso FROM nota_fiscal WHERE situacao = 1 AND data_hora_deletado IS NULL")))
            out.insert(r.text(u"chave_acesso").toStdString());
        return out;
    }
    // Every number from 5 to the counter is a live note or a stored void.
    void numeracaoCompleta()
    {
        const int ultimo = db().scalar(QStringLiteral("SELECT ultimo_numero_nfce FROM config_nfe")).toInt();
        for (int n = 5; n <= ultimo; ++n) {
            const bool nota = !db().query(QStringLiteral("SELECT 1 FROM nota_fiscal WHERE numero = ? AND data_hora_deletado IS NULL"), {n}).empty();
            const bool inut = !db().query(QStringLiteral("SELECT 1 FROM nota_fiscal_inutilizacao WHERE ? BETWEEN numeracao_inicial AND "
                                                         "numeracao_final AND data_hora_deletado IS NULL"),
                                          {n})
                                   .empty();
            EXPECT_TRUE(nota || inut) << "número " << n;
        }
    }
    template <typename F>
    QString falha(F&& f)
    {
        try {
            f();
        } catch (const AppException& e) {
            return e.message();
        }
        return QStringLiteral("(sem falha)");
    }

    FakeSefaz fake;
    std::shared_ptr<NfeConfigRepositoryLocal> configs = std::make_shared<NfeConfigRepositoryLocal>();
    std::shared_ptr<ConexaoTeste> conexao = std::make_shared<ConexaoTeste>();
    std::shared_ptr<EmpresaTeste> empresa = std::make_shared<EmpresaTeste>();
    std::shared_ptr<LinhasTeste> linhas = std::make_shared<LinhasTeste>();
    QStringList console;
    QStringList abertos;
    bool leitorPdf = true;
};

}  // namespace

// The query by key: each answer of the authority and what it becomes.
TEST_F(NotaFiscalSefazTest, ConsultaPorChave)
{
    NotaFiscalService service(deps());
    const NotaFiscalDto autorizada = service.emitir(nota_test::nfce(5));
    const NotaFiscalDto desconhecida = nota_test::nfce(6);
    const struct {
        const char* nome;
        std::optional<int> roteiro;
        const NotaFiscalDto* nota;
        std::optional<S> situacao;
        QString erro;
    } casos[] = {
        {"autorizada", std::nullopt, &autorizada, S::autorizada, {}},
        {"desconhecida", std::nullopt, &desconhecida, S::naoEnviada, {}},
        {"613", 613, &autorizada, S::naoEnviada, {}},
        {"656", 656, &autorizada, std::nullopt, QStringLiteral("Consumo Indevido - 656 - ") + qs(FakeSefaz::xMotivo(656))},
        {"outro", 999, &autorizada, std::nullopt, QStringLiteral("Retorno Consulta NFC-e - 999 - ") + qs(FakeSefaz::xMotivo(999))},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.roteiro) fake.roteirizar(Servico::consultaProtocolo, FakeSefaz::Roteiro::codigo(*c.roteiro));
        if (c.situacao) {
            const NotaFiscalService::Consulta r = service.consultar(*c.nota);
            EXPECT_EQ(r.situacao, *c.situacao);
            ASSERT_TRUE(r.retorno);
        } else {
            try {
                service.consultar(*c.nota);
                ADD_FAILURE() << "sem falha";
            } catch (const fiskaro::ExcRejeicao& e) {
                EXPECT_EQ(e.message(), c.erro);
                EXPECT_EQ(e.codigo(), QString::number(*c.roteiro));
            }
        }
    }
    EXPECT_EQ(console.filter(QStringLiteral("100 - ")).size(), 1);
    // The fake answers 225 to a query that breaks its schema: none did.
    for (const FakeSefaz::Recebido& r : fake.recebidos()) EXPECT_NE(r.cStat, 225);
    conexao->online = false;
    EXPECT_EQ(falha([&] { service.consultar(autorizada); }), QStringLiteral("Sem comunicação com a internet."));
}

// An undefined note takes what the authority knows: the authorisation rebuilt from the query, or
// unknown; a failed query stores it undefined again without failing.
TEST_F(NotaFiscalSefazTest, AtualizarSituacaoPelaSefaz)
{
    NotaFiscalService service(deps());
    NotaFiscalDto nota = autorizadaSemResposta(service, 5);
    ASSERT_EQ(nota.situacao, S::indefinida);
    fake.roteirizar(Servico::consultaProtocolo, FakeSefaz::Roteiro::erroHttp(500, "fora do ar"));
    nota = service.atualizarSituacaoBySefaz(nota);
    EXPECT_EQ(nota.situacao, S::indefinida);
    EXPECT_EQ(porNumero(5)->situacao, S::indefinida);

    nota = service.atualizarSituacaoBySefaz(nota);
    EXPECT_EQ(nota.situacao, S::autorizada);
    const NotaFiscalDto gravada = *porNumero(5);
    EXPECT_EQ(gravada.situacao, S::autorizada);
    ASSERT_TRUE(gravada.autorizacao.xmlRetornado);
    const fiskaro::RetEnviNFe ret = fiskaro::RetEnviNFe::fromElement(fiskaro::parseXml(*gravada.autorizacao.xmlRetornado));
    ASSERT_TRUE(ret.protNFe);
    EXPECT_EQ(ret.protNFe->infProt.chNFe, nota.chaveAcesso);
    EXPECT_EQ(QString::number(*gravada.autorizacao.protocolo), ret.protNFe->infProt.nProt.value_or(QString()));
    EXPECT_FALSE(gravada.pendente) << "a settled note leaves the pending list";
    EXPECT_EQ(chavesAutorizadasLocais(), fake.chavesAutorizadas());

    // An unknown note comes back as not sent, and `transmitir` then sends it.
    const NotaFiscalDto perdida = indefinida(service, 6);
    EXPECT_EQ(service.atualizarSituacaoBySefaz(perdida).situacao, S::naoEnviada);
    EXPECT_EQ(porNumero(6)->situacao, S::naoEnviada);
    conexao->online = false;
    EXPECT_EQ(falha([&] { service.atualizarSituacaoBySefaz(perdida); }), QStringLiteral("Sem comunicação com a internet."));
}

// `transmitir` asks first: an undefined note the authority holds is never sent again; one it
// does not know is sent.
TEST_F(NotaFiscalSefazTest, TransmitirConsultaAntes)
{
    NotaFiscalService service(deps());
    const NotaFiscalDto jaAutorizada = autorizadaSemResposta(service, 5);
    const size_t envios = fake.quantidade(Servico::autorizacao);
    console.clear();
    EXPECT_EQ(service.transmitir(jaAutorizada).situacao, S::autorizada);
    EXPECT_EQ(fake.quantidade(Servico::autorizacao), envios);
    EXPECT_TRUE(console.contains(QStringLiteral("JÁ ESTAVA AUTORIZADA NFC-e Série/Número 1/5. Chave de acesso: ") + jaAutorizada.chaveAcesso));

    const NotaFiscalDto perdida = indefinida(service, 6);
    EXPECT_EQ(service.transmitir(perdida).situacao, S::autorizada);
    EXPECT_EQ(fake.quantidade(Servico::autorizacao), envios + 1);
    EXPECT_EQ(chavesAutorizadasLocais(), fake.chavesAutorizadas());
}

// A child killed before the authority took the request, and one killed while the authority held
// its authorised answer: after the restart's pass the authority's authorised notes are exactly
// the local ones, the unknown one stays pending, and the pending-notes treatment voids it.
TEST_F(NotaFiscalSefazTest, ReconciliacaoDepoisDeProcessoMorto)
{
    const struct {
        const char* ponto;
        int numero;
    } mortes[] = {{"gravada", 5}, {"enviada", 6}};
    for (const auto& m : mortes) {
        NotaFiscalService::Dependencias d = deps();
        const std::string alvo = m.ponto;
        d.ponto = [alvo](const char* p) {
            if (alvo == p) ::kill(::getpid(), SIGKILL);
        };
        const NotaFiscalDto nota = nota_test::nfce(m.numero);
        SQFLiteHelper::closeDb();
        const pid_t filho = ::fork();
        if (filho == 0) {
            try {
                NotaFiscalService(d).emitir(nota);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(filho, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << m.ponto;
    }
    ASSERT_EQ(fake.chavesAutorizadas().size(), 1u);
    EXPECT_NE(chavesAutorizadasLocais(), fake.chavesAutorizadas());

    // The restart: the pass runs on its worker and the next note waits for it.
    NotaFiscalService service(deps());
    ReconciliacaoNotasFiscais::iniciar([d = deps()] { NotaFiscalService(d).reconciliarIndefinidas(); });
    const NotaFiscalDto proxima = service.emitir(nota_test::nfce(7));
    EXPECT_EQ(proxima.situacao, S::autorizada);
    const std::vector<FakeSefaz::Recebido> recebidos = fake.recebidos();
    ASSERT_GE(recebidos.size(), 3u);
    EXPECT_EQ(recebidos[recebidos.size() - 3].servico, Servico::consultaProtocolo);
    EXPECT_EQ(recebidos[recebidos.size() - 2].servico, Servico::consultaProtocolo);
    EXPECT_EQ(recebidos.back().servico, Servico::autorizacao);

    EXPECT_EQ(chavesAutorizadasLocais(), fake.chavesAutorizadas());
    const NotaFiscalDto achada = *porNumero(6);
    EXPECT_EQ(achada.situacao, S::autorizada);
    EXPECT_FALSE(achada.pendente);
    EXPECT_TRUE(achada.autorizacao.protocolo && *achada.autorizacao.protocolo > 0);
    NotaFiscalDto desconhecida = *porNumero(5);
    EXPECT_EQ(desconhecida.situacao, S::indefinida);
    EXPECT_TRUE(desconhecida.pendente);
    EXPECT_TRUE(fake.inutilizados().empty()) << "nothing is voided at start";
    numeracaoCompleta();

    // Offline, the pass leaves everything as it was.
    conexao->online = false;
    EXPECT_EQ(service.reconciliarIndefinidas(), 0);
    conexao->online = true;

    // The pending-notes treatment: the unknown note's number is voided and the note deleted.
    console.clear();
    EXPECT_FALSE(service.tratarNotaFiscalIndefinida(desconhecida));
    EXPECT_FALSE(porNumero(5));
    EXPECT_EQ(fake.inutilizados().size(), 1u);
    EXPECT_TRUE(console.contains(QStringLiteral("Inutilizando NFC-e Série/Número 1/5")));
    const std::vector<Row> inut = db().query(QStringLiteral("SELECT justificativa FROM nota_fiscal_inutilizacao"));
    ASSERT_EQ(inut.size(), 1u);
    EXPECT_EQ(inut[0].text(u"justificativa"), QStringLiteral("Faixa inutilizada devido a erro ao transmitir a NFC-e."));
    numeracaoCompleta();
    EXPECT_EQ(chavesAutorizadasLocais(), fake.chavesAutorizadas());
}

namespace {
// Runs `f` in a child killed (SIGKILL) at the seam `alvo`; false when it was not killed there.
template <typename F>
bool morreEm(const std::string& alvo, F&& f)
{
    SQFLiteHelper::closeDb();
    const pid_t filho = ::fork();
    if (filho == 0) {
        try {
            f([alvo](const char* p) {
                if (alvo == p) ::kill(::getpid(), SIGKILL);
            });
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(filho, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
}  // namespace

// A child killed while a never-sent note's number is voided: with the void stored before it was
// sent, before the authority took it, after it took it (answer lost) and once stored with the note
// still there. Nothing is lost: each number stays covered here, and the restart settles every one
// (sent again: 102, or 563 for the one the authority holds), its note goes, the unused-numbers
// list offers none of them, and the note whose void was out is never sent (it would meet 206).
TEST_F(NotaFiscalSefazTest, ProcessoMortoAoInutilizar)
{
    const struct {
        const char* ponto;
        int numero;
        bool naSefaz;  // the authority holds the void when the child dies
        bool pendente;  // the stored void still waits for its answer
    } mortes[] = {
        {"inutilizacaoGravada", 5, false, true},
        {"inutilizacaoRespondida", 6, true, true},
        {"inutilizada", 7, true, false},
    };
    for (const auto& m : mortes) {
        SCOPED_TRACE(m.ponto);
        {
            NotaFiscalService service(deps());
            indefinida(service, m.numero);
        }
        const NotaFiscalDto nota = *porNumero(m.numero);
        ASSERT_TRUE(morreEm(m.ponto, [&](auto ponto) { NotaFiscalService(deps(ponto)).tratarNotaFiscalIndefinida(nota); }));
        const std::string numero = "65/1/" + std::to_string(m.numero) + "/11222333000181";
        EXPECT_EQ(fake.inutilizados().count(numero), m.naSefaz ? 1u : 0u);
        ASSERT_TRUE(porNumero(m.numero)) << "the note goes only once its void is stored";
        const std::vector<Row> inut = db().query(
            QStringLiteral("SELECT xml_enviado, xml_retornado FROM nota_fiscal_inutilizacao WHERE numeracao_inicial = ?"), {m.numero});
        ASSERT_EQ(inut.size(), 1u);
        EXPECT_FALSE(inut[0].value(u"xml_enviado").isNull());
        EXPECT_EQ(inut[0].value(u"xml_retornado").isNull(), m.pendente);
        numeracaoCompleta();
    }

    // The restart's pass settles every one.
    NotaFiscalService service(deps());
    EXPECT_EQ(service.reconciliarIndefinidas(), 5) << "two voids sent again, three notes gone";
    std::shared_ptr<INotaFiscalInutilizacaoService> inutilizacoes = deps().inutilizacoes;
    for (const auto& m : mortes) {
        SCOPED_TRACE(m.ponto);
        EXPECT_FALSE(porNumero(m.numero));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal_inutilizacao WHERE numeracao_inicial = ? AND "
                                             "xml_retornado IS NOT NULL AND data_hora_deletado IS NULL"),
                              {m.numero})
                      .toInt(),
                  1);
    }
    EXPECT_EQ(fake.inutilizados().size(), 3u);
    EXPECT_EQ(inutilizacoes->numeracoesNaoUtilizadas(EnumModelo::NFCe, 1, 5, 7), std::vector<int>{});
    // The accepted answer is kept as the authority signed it, and the distributed void carries it.
    const std::optional<NotaFiscalInutilizacaoDto> cinco = [&]() -> std::optional<NotaFiscalInutilizacaoDto> {
        for (const NotaFiscalInutilizacaoDto& i : inutilizacoes->getAll())
            if (i.numeracaoInicial == 5) return i;
        return std::nullopt;
    }();
    ASSERT_TRUE(cinco && cinco->autorizacao);
    const QByteArray distribuida = ExportarXmlDocumentos::procInutNFe(*cinco->autorizacao);
    EXPECT_TRUE(distribuida.contains("</infInut>\n<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">")) << distribuida.toStdString();
    EXPECT_EQ(test_support::validarXmlContraXsd(distribuida, test_support::esquemaNfe(QStringLiteral("procInutNFe_v4.00.xsd"))), QStringList());
    EXPECT_EQ(service.reconciliarIndefinidas(), 0) << "nothing left to settle";
    numeracaoCompleta();

    // Killed with the void out again, and the operator sends that note: the void is settled first
    // (563: the authority holds it) and the note is not sent.
    {
        NotaFiscalService s(deps());
        indefinida(s, 8);
    }
    const NotaFiscalDto oito = *porNumero(8);
    ASSERT_TRUE(morreEm("inutilizacaoRespondida", [&](auto ponto) { NotaFiscalService(deps(ponto)).tratarNotaFiscalIndefinida(oito); }));
    const size_t envios = fake.quantidade(Servico::autorizacao);
    EXPECT_EQ(falha([&] { service.transmitir(*porNumero(8)); }),
              QStringLiteral("O número 8 da série 1 foi inutilizado na SEFAZ: a nota fiscal foi descartada."));
    EXPECT_EQ(fake.quantidade(Servico::autorizacao), envios);
    EXPECT_EQ(fake.recebidos().back().cStat, 563);
    EXPECT_FALSE(porNumero(8));

    // A pending void the authority refuses is dropped, and the note stays for the operator.
    {
        NotaFiscalService s(deps());
        indefinida(s, 9);
    }
    fake.roteirizar(Servico::inutilizacao, FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::fecharSemResposta));
    EXPECT_EQ(falha([&] { service.tratarNotaFiscalIndefinida(*porNumero(9)); }), QStringLiteral("Tempo de espera de resposta excedido."));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal_inutilizacao WHERE numeracao_inicial = 9")).toInt(), 1);
    fake.roteirizar(Servico::inutilizacao, FakeSefaz::Roteiro::codigo(999));
    service.reconciliarIndefinidas();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal_inutilizacao WHERE numeracao_inicial = 9")).toInt(), 0);
    EXPECT_TRUE(porNumero(9));
    EXPECT_EQ(service.emitir(nota_test::nfce(10)).situacao, S::autorizada);
}

// Kills inside the two endings that once freed a number the authority holds: a receipt answered
// 106 while its note is authorised there, killed before the query by key; and a 539 (the number is
// another key's, this shop's note whose answer was lost), killed before it was handled. The
// restart's pass drops nothing and settles both authorised notes; the 539 note ends with its number
// kept used (its void is refused with 241), and the next note takes the next number.
TEST_F(NotaFiscalSefazTest, ProcessoMortoNoLoteNaoLocalizadoENaDuplicidade)
{
    const auto porChave = [](const QString& chave) -> std::optional<NotaFiscalDto> {
        for (const NotaFiscalDto& n : NotaFiscalRepositoryLocal().getAll())
            if (n.chaveAcesso == chave) return n;
        return std::nullopt;
    };
    FakeSefaz::Roteiro esquecido;  // the receipt's answer without its protocol, saying 106
    esquecido.alterar = [](std::string corpo) {
        const size_t a = corpo.find("<protNFe"), b = corpo.find("</protNFe>");
        if (a != std::string::npos && b != std::string::npos) corpo.erase(a, b + 10 - a);
        const size_t c = corpo.find("<cStat>104</cStat>");
        if (c != std::string::npos) corpo.replace(c, 18, "<cStat>106</cStat>");
        return corpo;
    };
    fake.roteirizar(Servico::retAutorizacao, esquecido);
    const NotaFiscalDto lote = nota_test::nfce(5, 2, false);
    ASSERT_TRUE(morreEm("loteNaoLocalizado", [&](auto ponto) { NotaFiscalService(deps(ponto)).emitir(lote); }));
    ASSERT_TRUE(porChave(lote.chaveAcesso));
    EXPECT_EQ(porChave(lote.chaveAcesso)->situacao, S::loteEmProcessamento);

    QString perdida;
    {
        NotaFiscalService service(deps());
        perdida = autorizadaSemResposta(service, 6).chaveAcesso;
    }
    const NotaFiscalDto duplicada = nota_test::nfce(6, 2, true, 1);
    ASSERT_NE(duplicada.chaveAcesso, perdida);
    ASSERT_TRUE(morreEm("rejeitada", [&](auto ponto) { NotaFiscalService(deps(ponto)).emitir(duplicada); }));
    EXPECT_EQ(fake.recebidos().back().cStat, 539);
    ASSERT_TRUE(porChave(duplicada.chaveAcesso));
    EXPECT_EQ(fake.chavesAutorizadas().size(), 2u);

    NotaFiscalService service(deps());
    service.reconciliarIndefinidas();
    EXPECT_EQ(chavesAutorizadasLocais(), fake.chavesAutorizadas());
    for (const QString& chave : {lote.chaveAcesso, perdida}) {
        const NotaFiscalDto n = *porChave(chave);
        EXPECT_EQ(n.situacao, S::autorizada);
        EXPECT_FALSE(n.pendente);
        EXPECT_GT(n.autorizacao.protocolo.value_or(0), 0);
    }
    const NotaFiscalDto restante = *porChave(duplicada.chaveAcesso);
    EXPECT_EQ(restante.situacao, S::indefinida);
    EXPECT_TRUE(restante.pendente);

    EXPECT_FALSE(service.tratarNotaFiscalIndefinida(restante));
    EXPECT_FALSE(porChave(duplicada.chaveAcesso));
    EXPECT_EQ(fake.recebidos().back().cStat, 241);
    EXPECT_TRUE(fake.inutilizados().empty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal_inutilizacao")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ultimo_numero_nfce FROM config_nfe")).toInt(), 6);
    EXPECT_EQ(service.emitir(nota_test::nfce(7)).situacao, S::autorizada);
    numeracaoCompleta();
    EXPECT_EQ(chavesAutorizadasLocais(), fake.chavesAutorizadas());
}

// An offline note is never cancelled or voided; an authorised pending one is cancelled.
TEST_F(NotaFiscalSefazTest, TratarIndefinidaOfflineEAutorizada)
{
    NotaFiscalService service(deps());
    NotaFiscalDto offline = nota_test::nfce(5);
    offline.offline = true;
    offline = service.emitir(offline);
    const std::optional<NotaFiscalDto> mesma = service.tratarNotaFiscalIndefinida(offline);
    ASSERT_TRUE(mesma);
    EXPECT_EQ(mesma->situacao, S::naoEnviada);
    EXPECT_EQ(fake.quantidade(Servico::inutilizacao) + fake.quantidade(Servico::recepcaoEvento), 0u);

    const NotaFiscalDto presa = autorizadaSemResposta(service, 6);
    const std::optional<NotaFiscalDto> cancelada = service.tratarNotaFiscalIndefinida(presa);
    ASSERT_TRUE(cancelada);
    EXPECT_EQ(cancelada->situacao, S::cancelada);
    EXPECT_EQ(fake.chavesCanceladas().count(presa.chaveAcesso.toStdString()), 1u);
}

// A plain cancellation: the batch as the authority's layout wants it (the fake checks schema and
// signature, answering 225 or 297 otherwise), stored with the event's protocol and both texts.
TEST_F(NotaFiscalSefazTest, CancelamentoSimples)
{
    NotaFiscalService service(deps());
    const NotaFiscalDto nota = service.emitir(nota_test::nfce(42));
    console.clear();
    const NotaFiscalDto cancelada = service.cancelar(nota);
    EXPECT_EQ(cancelada.situacao, S::cancelada);
    const NotaFiscalDto gravada = *porNumero(42);
    EXPECT_EQ(gravada.situacao, S::cancelada);
    ASSERT_TRUE(gravada.cancelamento.xmlEnviado && gravada.cancelamento.xmlRetornado && gravada.cancelamento.protocolo);
    EXPECT_NE(*gravada.cancelamento.protocolo, *gravada.autorizacao.protocolo);
    EXPECT_EQ(fake.chavesCanceladas().count(nota.chaveAcesso.toStdString()), 1u);

    const QByteArray& enviado = *gravada.cancelamento.xmlEnviado;
    EXPECT_EQ(test_support::validarXmlContraXsd(enviado, test_support::esquemaNfe(QStringLiteral("envEventoCancNFe_v1.00.xsd"))), QStringList());
    const fiskaro::XmlElement env = fiskaro::parseXml(enviado);
    const fiskaro::XmlElement& inf = *env.child(QStringLiteral("evento"))->child(QStringLiteral("infEvento"));
    EXPECT_EQ(env.childText(QStringLiteral("idLote")), QStringLiteral("000000000000042"));
    EXPECT_EQ(inf.attribute(QStringLiteral("Id")), QStringLiteral("ID110111") + nota.chaveAcesso + QStringLiteral("01"));
    EXPECT_EQ(inf.childText(QStringLiteral("cOrgao")), QStringLiteral("35"));
    EXPECT_EQ(inf.childText(QStringLiteral("CNPJ")), QStringLiteral("11222333000181"));
    EXPECT_EQ(inf.childText(QStringLiteral("tpAmb")), QStringLiteral("2"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("[+-]\\d\\d:\\d\\d$")).match(inf.childText(QStringLiteral("dhEvento")).value_or(QString())).hasMatch());
    const fiskaro::XmlElement& det = *inf.child(QStringLiteral("detEvento"));
    EXPECT_EQ(det.childText(QStringLiteral("descEvento")), QStringLiteral("Cancelamento"));
    EXPECT_EQ(det.childText(QStringLiteral("nProt")), QString::number(*gravada.autorizacao.protocolo));
    EXPECT_EQ(det.childText(QStringLiteral("xJust")), QStringLiteral("Venda cancelada a pedido do cliente"));
    for (const char* ausente : {"tpAutor", "verAplic", "cOrgaoAutor", "chNFeRef"}) EXPECT_FALSE(det.child(QString::fromLatin1(ausente))) << ausente;
    const fiskaro::RetEnvEvento ret = fiskaro::RetEnvEvento::fromElement(fiskaro::parseXml(*gravada.cancelamento.xmlRetornado));
    ASSERT_EQ(ret.retEvento.size(), 1u);
    EXPECT_EQ(ret.retEvento[0].infEvento->cStat, QStringLiteral("135"));
    // The authority's signed answer is kept as it came, and the exported cancellation carries it
    // with the signed event that was sent.
    const QByteArray proprio = QStringLiteral("<retEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID%1\">")
                                   .arg(*gravada.cancelamento.protocolo)
                                   .toUtf8();
    EXPECT_TRUE(gravada.cancelamento.xmlRetornado->contains(proprio)) << gravada.cancelamento.xmlRetornado->toStdString();
    const QByteArray distribuido = ExportarXmlDocumentos::procEventoNFe(gravada.cancelamento);
    EXPECT_TRUE(distribuido.contains(proprio));
    EXPECT_TRUE(distribuido.contains("</infEvento>\n<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
    EXPECT_EQ(test_support::validarXmlContraXsd(distribuido, test_support::esquemaNfe(QStringLiteral("procEventoCancNFe_v1.00.xsd"))),
              QStringList());
    EXPECT_EQ(console.value(0), QStringLiteral("Cancelando  NFC-e Série/Número 1/42. Chave de acesso: ") + nota.chaveAcesso);
    EXPECT_TRUE(console.contains(QStringLiteral("CANCELADA NFC-e Série/Número 1/42. Chave de acesso: ") + nota.chaveAcesso));

    // Again: the authority already reports it cancelled, so no event is sent.
    NotaFiscalDto antiga = nota;
    antiga.situacao = S::indefinida;
    const size_t eventos = fake.quantidade(Servico::recepcaoEvento);
    EXPECT_EQ(service.cancelar(antiga).situacao, S::cancelada);
    EXPECT_EQ(fake.quantidade(Servico::recepcaoEvento), eventos);
}

// The event's answers: registered (also late), refused, and a failed exchange, which leaves the
// note as the query then finds it.
TEST_F(NotaFiscalSefazTest, CadaFinalDoCancelamento)
{
    const struct {
        const char* nome;
        FakeSefaz::Roteiro roteiro;
        QString erro;
        S situacao;
    } casos[] = {
        {"136", FakeSefaz::Roteiro::codigo(136), QStringLiteral("(sem falha)"), S::cancelada},
        {"155 fora de prazo", FakeSefaz::Roteiro::codigo(155), QStringLiteral("(sem falha)"), S::cancelada},
        {"rejeição", FakeSefaz::Roteiro::codigo(501),
         QStringLiteral("Erro ao cancelar nota fiscal.\n501 - ") + qs(FakeSefaz::xMotivo(501)), S::autorizada},
        {"656", FakeSefaz::Roteiro::codigo(656), QStringLiteral("Consumo Indevido - 656 - ") + qs(FakeSefaz::xMotivo(656)), S::autorizada},
        {"HTTP 500", FakeSefaz::Roteiro::erroHttp(500, "erro"), QStringLiteral("500 - erro"), S::autorizada},
        {"sem retEnvEvento", FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::semElemento), QString(), S::autorizada},
    };
    int numero = 10;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        NotaFiscalService service(deps());
        const NotaFiscalDto nota = service.emitir(nota_test::nfce(++numero));
        fake.roteirizar(Servico::recepcaoEvento, c.roteiro);
        const QString erro = falha([&] { service.cancelar(nota); });
        if (!c.erro.isEmpty()) EXPECT_EQ(erro, c.erro);
        else EXPECT_NE(erro, QStringLiteral("(sem falha)"));
        EXPECT_EQ(porNumero(numero)->situacao, c.situacao);
        if (c.situacao == S::autorizada) EXPECT_FALSE(porNumero(numero)->cancelamento.xmlEnviado);
    }

    // The exchange fails and so does the query after it: the note is left undefined and pending.
    NotaFiscalService service(deps());
    const NotaFiscalDto nota = service.emitir(nota_test::nfce(30));
    fake.roteirizar(Servico::recepcaoEvento, FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::fecharSemResposta));
    fake.roteirizar(Servico::consultaProtocolo, FakeSefaz::Roteiro::comFalha(FakeSefaz::Falha::fecharSemResposta));
    EXPECT_EQ(falha([&] { service.cancelar(nota); }), QStringLiteral("Tempo de espera de resposta excedido."));
    EXPECT_EQ(porNumero(30)->situacao, S::indefinida);
    EXPECT_TRUE(porNumero(30)->pendente);
}

// Cancellation by substitution: the substitute goes first; until it is authorised nothing is
// cancelled.
TEST_F(NotaFiscalSefazTest, CancelamentoPorSubstituicao)
{
    NotaFiscalService service(deps());
    NotaFiscalDto original = service.emitir(nota_test::nfce(5));
    NotaFiscalDto substituta = nota_test::nfce(6);
    substituta.offline = true;
    substituta = service.emitir(substituta);
    substituta.offline = false;
    service.saveOrUpdateNotaFiscal(substituta);
    original.idNotaFiscalSubstituta = substituta.base.id;

    // The substitute is rejected when sent: the rejection reaches the caller, nothing is cancelled.
    fake.roteirizar(Servico::autorizacao, FakeSefaz::Roteiro::codigo(999));
    EXPECT_TRUE(falha([&] { service.cancelar(original); }).startsWith(QStringLiteral("Rejeição 999")));
    EXPECT_EQ(fake.quantidade(Servico::recepcaoEvento), 0u);

    const NotaFiscalDto cancelada = service.cancelar(original);
    EXPECT_EQ(cancelada.situacao, S::cancelada);
    EXPECT_EQ(porNumero(6)->situacao, S::autorizada);
    const QByteArray enviado = *porNumero(5)->cancelamento.xmlEnviado;
    EXPECT_EQ(test_support::validarXmlContraXsd(enviado, test_support::esquemaNfe(QStringLiteral("envEventoCancSubst_v1.00.xsd"))), QStringList());
    const fiskaro::XmlElement inf = *fiskaro::parseXml(enviado).child(QStringLiteral("evento"))->child(QStringLiteral("infEvento"));
    EXPECT_EQ(inf.attribute(QStringLiteral("Id")), QStringLiteral("ID110112") + original.chaveAcesso + QStringLiteral("01"));
    const fiskaro::XmlElement& det = *inf.child(QStringLiteral("detEvento"));
    EXPECT_EQ(det.childText(QStringLiteral("descEvento")), QStringLiteral("Cancelamento por substituicao"));
    EXPECT_EQ(det.childText(QStringLiteral("cOrgaoAutor")), QStringLiteral("35"));
    EXPECT_EQ(det.childText(QStringLiteral("tpAutor")), QStringLiteral("1"));
    EXPECT_EQ(det.childText(QStringLiteral("verAplic")), QStringLiteral("1.00"));
    EXPECT_EQ(det.childText(QStringLiteral("chNFeRef")), substituta.chaveAcesso);
    EXPECT_TRUE(console.contains(QStringLiteral("Cancelando por substituição NFC-e Série/Número 1/5. Chave de acesso: ") + original.chaveAcesso));

    // The authority's query of a cancelled note carries the event: its protocol is the one kept.
    NotaFiscalDto perdida = *porNumero(5);
    const qint64 protocoloEvento = *perdida.cancelamento.protocolo;
    perdida.situacao = S::indefinida;
    perdida.cancelamento = {};
    service.saveOrUpdateNotaFiscal(perdida);
    const NotaFiscalDto achada = service.atualizarSituacaoBySefaz(perdida);
    EXPECT_EQ(achada.situacao, S::cancelada);
    EXPECT_EQ(achada.cancelamento.protocolo, protocoloEvento);
    ASSERT_TRUE(achada.cancelamento.xmlRetornado);
    EXPECT_EQ(fiskaro::RetEnvEvento::fromElement(fiskaro::parseXml(*achada.cancelamento.xmlRetornado)).retEvento.at(0).infEvento->nProt,
              QString::number(protocoloEvento));
}

// What stops a cancellation before anything is sent.
TEST_F(NotaFiscalSefazTest, RecusasDoCancelamento)
{
    NotaFiscalService service(deps());
    const NotaFiscalDto nota = service.emitir(nota_test::nfce(5));
    NotaFiscalDto semSubstituta = nota;
    semSubstituta.idNotaFiscalSubstituta = QStringLiteral("nao-existe");
    EXPECT_EQ(falha([&] { service.cancelar(semSubstituta); }),
              QStringLiteral("Não é possível realizar o cancelamento por substituição enquanto a nota substituta não estiver autorizada."));
    NotaFiscalDto perdida = indefinida(service, 6);
    EXPECT_EQ(falha([&] { service.cancelar(perdida); }), QStringLiteral("Nota fiscal na situação \"Não enviada\" não pode ser cancelada."));
    empresa->existe = false;
    EXPECT_EQ(falha([&] { service.cancelar(nota); }), QStringLiteral("Os dados da empresa não foram cadastrados."));
    empresa->existe = true;
    conexao->online = false;
    EXPECT_EQ(falha([&] { service.cancelar(nota); }), QStringLiteral("Sem comunicação com a internet."));
    EXPECT_EQ(fake.quantidade(Servico::recepcaoEvento), 0u);
}

namespace {

QString textoDoPdf(const QString& caminho)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {caminho, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// An authorised note gives its distributable XML and the DANFE named by model, number and series;
// the authority's message shows only for a company in MS; a second call replaces both files.
TEST_F(NotaFiscalSefazTest, ArquivosDaNota)
{
    NotaFiscalService service(deps());
    NotaFiscalDto nota = service.emitir(nota_test::nfce(5));
    // The authority's message to the taxpayer, as some states send it.
    QByteArray ret = *nota.autorizacao.xmlRetornado;
    ret.replace("</xMotivo></infProt>", "</xMotivo><cMsg>1</cMsg><xMsg>MENSAGEM DO FISCO MS</xMsg></infProt>");
    ASSERT_TRUE(ret.contains("MENSAGEM DO FISCO MS"));
    nota.autorizacao.xmlRetornado = ret;
    service.saveOrUpdateNotaFiscal(nota);

    empresa->uf = QStringLiteral("MS");
    const ArquivosNotaFiscal arquivos = service.gerarArquivosDanfe(*nota.base.id, QStringLiteral("Mesa 4"), 12);
    ASSERT_TRUE(arquivos.xml && arquivos.pdf);
    EXPECT_EQ(QFileInfo(*arquivos.xml).fileName(), nota.chaveAcesso + QStringLiteral(".xml"));
    EXPECT_EQ(QFileInfo(*arquivos.pdf).fileName(), QStringLiteral("NFC-e 5 Serie 1.pdf"));
    EXPECT_EQ(arquivos.files(), (QStringList{*arquivos.pdf, *arquivos.xml}));
    QFile xml(*arquivos.xml);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray proc = xml.readAll();
    EXPECT_EQ(test_support::validarXmlContraXsd(proc, test_support::esquemaNfe(QStringLiteral("procNFe_v4.00.xsd"))), QStringList());
    EXPECT_EQ(nfe_test::xmlsecVerify(proc, qs(test_support::sharedCa().certPem())), 0);
    EXPECT_TRUE(textoDoPdf(*arquivos.pdf).contains(QStringLiteral("MENSAGEM DO FISCO MS")));

    empresa->uf = QStringLiteral("SP");
    const ArquivosNotaFiscal deNovo = service.gerarArquivosDanfe(*nota.base.id);
    EXPECT_EQ(deNovo.pdf, arquivos.pdf);
    EXPECT_FALSE(textoDoPdf(*deNovo.pdf).contains(QStringLiteral("MENSAGEM DO FISCO MS")));
    EXPECT_EQ(QDir(QFileInfo(*deNovo.pdf).path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 1);

    // Offline and never authorised: the DANFE without protocol, no XML.
    NotaFiscalDto offline = nota_test::nfce(6);
    offline.offline = true;
    offline = service.emitir(offline);
    const ArquivosNotaFiscal soPdf = service.gerarArquivosDanfe(*offline.base.id);
    EXPECT_TRUE(soPdf.pdf);
    EXPECT_FALSE(soPdf.xml);
    EXPECT_FALSE(service.gerarArquivosDanfe(QStringLiteral("nao-existe")).pdf);
}

TEST_F(NotaFiscalSefazTest, ExportarDanfe)
{
    NotaFiscalService service(deps());
    const NotaFiscalDto nota = service.emitir(nota_test::nfce(5));
    service.exportarDanfe(nota);
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_TRUE(abertos[0].endsWith(QStringLiteral("/NFC-e 5 Serie 1.pdf")));
    leitorPdf = false;
    EXPECT_EQ(falha([&] { service.exportarDanfe(nota); }), QStringLiteral("Nenhum aplicativo leitor de pdf instalado no aparelho."));
    NotaFiscalDto fantasma = nota;
    fantasma.base.id = QStringLiteral("nao-existe");
    EXPECT_EQ(falha([&] { service.exportarDanfe(fantasma); }), QStringLiteral("Não foi possível carregar o PDF da DANFE."));
    empresa->existe = false;
    EXPECT_EQ(falha([&] { service.exportarDanfe(nota); }), QStringLiteral("Não foi possível carregar os dados da empresa."));
}

// A child killed once the authority registered the cancellation, before its answer was stored:
// the note is left undefined, and the start-up pass finds it cancelled, with the event's protocol.
TEST_F(NotaFiscalSefazTest, ProcessoMortoAoCancelar)
{
    NotaFiscalDto nota;
    {
        NotaFiscalService service(deps());
        nota = service.emitir(nota_test::nfce(5));
    }
    NotaFiscalService::Dependencias d = deps();
    d.ponto = [](const char* p) {
        if (std::string(p) == "cancelamentoEnviado") ::kill(::getpid(), SIGKILL);
    };
    SQFLiteHelper::closeDb();
    const pid_t filho = ::fork();
    if (filho == 0) {
        try {
            NotaFiscalService(d).cancelar(nota);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(filho, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(fake.chavesCanceladas().count(nota.chaveAcesso.toStdString()), 1u);
    EXPECT_EQ(porNumero(5)->situacao, S::indefinida);

    NotaFiscalService service(deps());
    EXPECT_EQ(service.reconciliarIndefinidas(), 1);
    const NotaFiscalDto achada = *porNumero(5);
    EXPECT_EQ(achada.situacao, S::cancelada);
    EXPECT_TRUE(achada.cancelamento.protocolo && *achada.cancelamento.protocolo != *achada.autorizacao.protocolo);
}

namespace {

// Replaces every `de` in the answer by `para`.
std::function<std::string(std::string)> trocar(std::string de, std::string para)
{
    return [de = std::move(de), para = std::move(para)](std::string corpo) {
        for (size_t p = 0; (p = corpo.find(de, p)) != std::string::npos; p += para.size()) corpo.replace(p, de.size(), para);
        return corpo;
    };
}

// The ways an answer is not the one asked for: another note's key, another environment, a root
// outside the NF-e namespace or in none.
struct Alheia {
    const char* nome;
    std::function<std::function<std::string(std::string)>(const std::string& chave, const std::string& outra, const std::string& raiz)> alterar;
};
const Alheia kAlheias[] = {
    {"chave de outra nota", [](const std::string& c, const std::string& o, const std::string&) { return trocar("<chNFe>" + c, "<chNFe>" + o); }},
    {"outro ambiente", [](const std::string&, const std::string&, const std::string&) { return trocar("<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>"); }},
    {"outro namespace",
     [](const std::string&, const std::string&, const std::string& r) {
         return trocar("<" + r + " xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "<" + r + " xmlns=\"urn:outro\"");
     }},
    {"sem namespace",
     [](const std::string&, const std::string&, const std::string& r) {
         return trocar("<" + r + " xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "<" + r + " xmlns=\"\"");
     }},
};

}  // namespace

// An authorisation answer that is not the note's is no answer: the note stays undefined and
// pending with no protocol, and the start-up pass then finds it authorised with its own protocol;
// never two notes with one protocol.
TEST_F(NotaFiscalSefazTest, RespostaAlheiaDaAutorizacaoNaoSeAplica)
{
    NotaFiscalService service(deps());
    const std::string outra = service.emitir(nota_test::nfce(5)).chaveAcesso.toStdString();
    int numero = 5;
    for (const Alheia& a : kAlheias) {
        SCOPED_TRACE(a.nome);
        const NotaFiscalDto nota = nota_test::nfce(++numero);
        FakeSefaz::Roteiro r;
        r.alterar = a.alterar(nota.chaveAcesso.toStdString(), outra, "retEnviNFe");
        fake.roteirizar(Servico::autorizacao, r);
        EXPECT_EQ(falha([&] { service.emitir(nota); }), QStringLiteral("Não foi possível realizar uma comunicação estável com o servidor da SEFAZ."));
        const NotaFiscalDto gravada = *porNumero(numero);
        EXPECT_EQ(gravada.situacao, S::indefinida);
        EXPECT_TRUE(gravada.pendente);
        EXPECT_FALSE(gravada.autorizacao.protocolo.value_or(0) > 0);
    }
    EXPECT_EQ(service.reconciliarIndefinidas(), 4);
    std::set<qint64> protocolos;
    for (int n = 5; n <= numero; ++n) {
        const NotaFiscalDto gravada = *porNumero(n);
        EXPECT_EQ(gravada.situacao, S::autorizada) << n;
        EXPECT_FALSE(gravada.pendente) << n;
        protocolos.insert(gravada.autorizacao.protocolo.value_or(0));
    }
    EXPECT_EQ(protocolos.size(), 5u);
    EXPECT_EQ(chavesAutorizadasLocais(), fake.chavesAutorizadas());
}

// A query answer that is not the note's leaves it undefined and pending, in the start-up pass and
// in the status query alike; the real answer then settles it.
TEST_F(NotaFiscalSefazTest, RespostaAlheiaDaConsultaNaoSeAplica)
{
    NotaFiscalService service(deps());
    const std::string outra = service.emitir(nota_test::nfce(5)).chaveAcesso.toStdString();
    const NotaFiscalDto perdida = autorizadaSemResposta(service, 6);
    for (const Alheia& a : kAlheias) {
        SCOPED_TRACE(a.nome);
        FakeSefaz::Roteiro r;
        r.alterar = a.alterar(perdida.chaveAcesso.toStdString(), outra, "retConsSitNFe");
        fake.roteirizar(Servico::consultaProtocolo, r);
        fake.roteirizar(Servico::consultaProtocolo, r);
        EXPECT_EQ(service.reconciliarIndefinidas(), 0);
        EXPECT_EQ(service.atualizarSituacaoBySefaz(perdida).situacao, S::indefinida);
        EXPECT_EQ(porNumero(6)->situacao, S::indefinida);
        EXPECT_TRUE(porNumero(6)->pendente);
    }
    EXPECT_EQ(service.atualizarSituacaoBySefaz(perdida).situacao, S::autorizada);
    EXPECT_FALSE(porNumero(6)->pendente);
    EXPECT_NE(porNumero(6)->autorizacao.protocolo, porNumero(5)->autorizacao.protocolo);
}

// A cancellation answer for another note's event is no answer: the query that follows settles the
// note, and the event stored is this note's.
TEST_F(NotaFiscalSefazTest, RespostaAlheiaDoCancelamentoNaoSeAplica)
{
    NotaFiscalService service(deps());
    const std::string outra = service.emitir(nota_test::nfce(5)).chaveAcesso.toStdString();
    const NotaFiscalDto nota = service.emitir(nota_test::nfce(6));
    FakeSefaz::Roteiro r;
    r.alterar = trocar("<chNFe>" + nota.chaveAcesso.toStdString(), "<chNFe>" + outra);
    fake.roteirizar(Servico::recepcaoEvento, r);
    service.cancelar(nota);
    const NotaFiscalDto gravada = *porNumero(6);
    EXPECT_EQ(gravada.situacao, S::cancelada);
    ASSERT_TRUE(gravada.cancelamento.xmlRetornado);
    const fiskaro::RetEnvEvento ret = fiskaro::RetEnvEvento::fromElement(fiskaro::parseXml(*gravada.cancelamento.xmlRetornado));
    ASSERT_EQ(ret.retEvento.size(), 1u);
    EXPECT_EQ(ret.retEvento[0].infEvento->chNFe, nota.chaveAcesso);
    EXPECT_EQ(porNumero(5)->situacao, S::autorizada);
}

// A void answered for another range is no answer: it stays pending; the next attempt, answered
// "already asked", stores it and the pending note goes.
TEST_F(NotaFiscalSefazTest, RespostaAlheiaDaInutilizacaoNaoSeAplica)
{
    NotaFiscalService service(deps());
    const NotaFiscalDto nota = indefinida(service, 5);
    FakeSefaz::Roteiro r;
    r.alterar = trocar("<nNFIni>5</nNFIni>", "<nNFIni>4</nNFIni>");
    fake.roteirizar(Servico::inutilizacao, r);
    EXPECT_EQ(falha([&] { service.tratarNotaFiscalIndefinida(nota); }),
              QStringLiteral("Não foi possível realizar uma comunicação estável com o servidor da SEFAZ."));
    EXPECT_TRUE(porNumero(5));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal_inutilizacao WHERE xml_retornado IS NOT NULL")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal_inutilizacao")).toInt(), 1) << "kept pending, its answer unknown";
    EXPECT_EQ(falha([&] { service.tratarNotaFiscalIndefinida(nota); }), QStringLiteral("(sem falha)"));
    EXPECT_FALSE(porNumero(5));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal_inutilizacao")).toInt(), 1);
    numeracaoCompleta();
}

// A retry answered 204 (the authority holds this very key) asks by key at once and closes the
// note authorised and no longer pending, instead of "Rejeição 204".
TEST_F(NotaFiscalSefazTest, DuplicidadeNaRetentativaFechaPelaConsulta)
{
    NotaFiscalService service(deps());
    const NotaFiscalDto perdida = autorizadaSemResposta(service, 5);
    // The query before the resend fails, so the resend meets the note already there.
    fake.roteirizar(Servico::consultaProtocolo, FakeSefaz::Roteiro::erroHttp(500, "fora do ar"));
    const NotaFiscalDto nota = service.transmitir(perdida);
    EXPECT_EQ(nota.situacao, S::autorizada);
    EXPECT_EQ(fake.recebidos().back().servico, Servico::consultaProtocolo);
    const NotaFiscalDto gravada = *porNumero(5);
    EXPECT_EQ(gravada.situacao, S::autorizada);
    EXPECT_FALSE(gravada.pendente);
    EXPECT_TRUE(gravada.autorizacao.protocolo && *gravada.autorizacao.protocolo > 0);
    EXPECT_EQ(chavesAutorizadasLocais(), fake.chavesAutorizadas());

    // Cancelled there meanwhile: the retry's 204 closes it cancelled and says so.
    service.cancelar(gravada);
    db().execute(QStringLiteral("UPDATE nota_fiscal SET situacao = 9, is_pendente = 1 WHERE numero = 5"));
    fake.roteirizar(Servico::consultaProtocolo, FakeSefaz::Roteiro::erroHttp(500, "fora do ar"));
    EXPECT_EQ(falha([&] { service.transmitir(*porNumero(5)); }), QStringLiteral("Nota fiscal na situação \"Cancelada\" na SEFAZ não pode ser emitida."));
    EXPECT_EQ(porNumero(5)->situacao, S::cancelada);
    EXPECT_FALSE(porNumero(5)->pendente);
}

// A child killed once the cancellation was out, and a restart whose queries still see the note
// authorised (the authority registers the event a moment later): the note is never stored
// authorised; the pending treatment sends the event again, the authority's 573 means it is
// registered, and the note ends cancelled with the event's protocol and the signed event kept.
TEST_F(NotaFiscalSefazTest, ProcessoMortoAoCancelarAntesDoRegistro)
{
    NotaFiscalDto nota;
    {
        NotaFiscalService service(deps());
        nota = service.emitir(nota_test::nfce(5));
    }
    NotaFiscalService::Dependencias d = deps();
    d.ponto = [](const char* p) {
        if (std::string(p) == "cancelamentoEnviado") ::kill(::getpid(), SIGKILL);
    };
    SQFLiteHelper::closeDb();
    const pid_t filho = ::fork();
    if (filho == 0) {
        try {
            NotaFiscalService(d).cancelar(nota);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(filho, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_EQ(fake.chavesCanceladas().count(nota.chaveAcesso.toStdString()), 1u);

    // The queries before the event shows: authorised, no event.
    for (int i = 0; i < 3; ++i) fake.roteirizar(Servico::consultaProtocolo, FakeSefaz::Roteiro::codigo(100));
    NotaFiscalService service(deps());
    service.reconciliarIndefinidas();
    NotaFiscalDto restante = *porNumero(5);
    EXPECT_EQ(restante.situacao, S::indefinida);
    EXPECT_TRUE(restante.pendente);
    ASSERT_TRUE(restante.cancelamento.xmlEnviado) << "the event sent is kept until its fate is known";

    const std::optional<NotaFiscalDto> resolvida = service.tratarNotaFiscalIndefinida(restante);
    ASSERT_TRUE(resolvida);
    EXPECT_EQ(resolvida->situacao, S::cancelada);
    bool recusado573 = false;
    for (const FakeSefaz::Recebido& r : fake.recebidos()) recusado573 = recusado573 || (r.servico == Servico::recepcaoEvento && r.cStat == 573);
    EXPECT_TRUE(recusado573);
    const NotaFiscalDto gravada = *porNumero(5);
    EXPECT_EQ(gravada.situacao, S::cancelada);
    EXPECT_FALSE(gravada.pendente);
    EXPECT_TRUE(gravada.cancelamento.protocolo && *gravada.cancelamento.protocolo > 0);
    ASSERT_TRUE(gravada.cancelamento.xmlEnviado);
    EXPECT_EQ(fiskaro::parseXml(*gravada.cancelamento.xmlEnviado).name(), QStringLiteral("envEvento"));
}
