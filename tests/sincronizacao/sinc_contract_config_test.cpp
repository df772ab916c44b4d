/*
 * Checks the JSON contracts through which configuration records travel between a device and the
 * server. Sample records with fixed values are wrapped in a contract together with a sender
 * device, written as JSON, compared with golden files and read back into records. Two looped tests
 * run over one table of contract kinds; the tests after them change single keys of a valid JSON
 * and check the default, the fallback or the error that results. The fixture installs fixed
 * encryption keys and one current device before each test, because the encrypted fields and the
 * device ids in the expected texts depend on them. Error texts and log files are also searched, so
 * that passwords and tokens do not show up in either.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>

#include "modules/administrativo/sincronizacao/submodules/canais_venda/canais_venda_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/config_fiscal/config_fiscal_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/empresa/empresa_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/mesas_comandas/mesas_comandas_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/nota_fiscal/nota_fiscal_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/pagamentos/pagamentos_contracts.h"
#include "modules/administrativo/sincronizacao/submodules/perifericos/perifericos_contracts.h"
#include "modules/administrativo/financeiro_config/dtos/financeiro_config_dto.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/services/logger.h"
#include "shared/utils/instalacao_settings.h"
#include "sinc_test_support.h"
#include "utilvano/utils/encrypt.h"

using namespace sinc_test;

namespace {

// The keys are constants because encrypted passwords are part of the golden files: another key
// would change those texts and fail the comparison.
const QString kChaveTeste = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
const QString kChaveApps = QStringLiteral("Ab3dEf6hIj9lMn2pQr5tUv8xYz1bCd4f");
// 16 characters, the size of one AES block, like the replacement IV that the companion apps' test
// builds with QByteArray(16, 'x').
const QString kIvApps = QStringLiteral("Gh7jKl0nOp3rSt6v");

// Varies day, hour and minute within March 2026 and fixes 5 seconds and 250 milliseconds, so a
// contract that dropped the milliseconds would be noticed. momento(6, 9, 30) is expected in JSON
// as "2026-03-06T09:30:05.250", without an offset.
QDateTime momento(int dia, int hora, int minuto = 0) { return QDateTime(QDate(2026, 3, dia), QTime(hora, minuto, 5, 250)); }

// Fills the common fields of a record. The deletion moment stays unset and is written as null; the
// last change is set only on request.
BaseDtoFields base(const char* id, bool alterado = false)
{
    BaseDtoFields b;
    b.id = QString::fromLatin1(id);
    b.dataHoraCriado = momento(5, 14);
    if (alterado) b.dataHoraUltimaAlteracao = momento(6, 9, 30);
    return b;
}

// Its own folder and the test keys of both encryptions; this device is kEste.
class ContratoConfigTest : public test_support::WorkDirTest {
protected:
    // The base class goes first, since the settings, the device and the log path set afterwards
    // belong to the folder of this test. The keys must be in place before a contract encrypts or
    // decrypts a password.
    void SetUp() override
    {
        WorkDirTest::SetUp();
        InstalacaoSettings::reload();
        InstalacaoSettings::setValue(QStringLiteral("chaveCriptografia"), kChaveTeste);
        InstalacaoSettings::setValue(QStringLiteral("chaveAppsCompanheiros"), kChaveApps);
        InstalacaoSettings::setValue(QStringLiteral("ivAppsCompanheiros"), kIvApps);
        instalarDispositivo(kEste);
        // The log folder of this test's own folder.
        Logger::loadLogsPath();
    }
    // Undoes the global state before the base class ends the test, so the device installed here
    // does not stay for the next one.
    void TearDown() override
    {
        BaseCentralizadaContext::install(nullptr);
        InstalacaoSettings::reload();
        WorkDirTest::TearDown();
    }

    // Reads into a default-built contract, with no sender given. An exception from fromJson passes
    // to the caller, where falha() turns it into text or a catch block inspects it.
    template <typename C>
    static C ler(const Json& j)
    {
        C c;
        c.fromJson(j);
        return c;
    }
    // For reads that are expected to succeed: the record is optional and is dereferenced without a
    // check. It returns a copy, because the contract is a temporary that ends with this statement.
    template <typename C>
    static typename C::Record registro(const Json& j)
    {
        return *ler<C>(j).record;
    }
    // Everything the message and error logs hold.
    QString logs() const
    {
        QString tudo;
        const QDir d(Logger::logsPath());
        // Looks at the files directly in the log folder, not in subfolders. A file that cannot be
        // opened is left out without an error.
        for (const QString& f : d.entryList(QDir::Files)) {
            QFile arq(d.filePath(f));
            if (arq.open(QIODevice::ReadOnly)) tudo += QString::fromUtf8(arq.readAll());
        }
        return tudo;
    }
};

// ---- sample records, every field filled ----

NotaFiscalDto nota()
{
    // The returned XML of the cancellation and the referenced note are not set, and the notes test
    // expects null for both.
    NotaFiscalDto n;
    n.base = base("nota-1");
    // A device other than the sender kEste, so a test can tell which of the two ids was written.
    n.idDispositivo = kOutro;
    n.modelo = EnumModelo::NFe;
    n.ambienteProducao = true;
    n.chaveAcesso = QStringLiteral("35260311222333000181550010000012341000012345");
    n.serie = 1;
    n.numero = 1234;
    n.dataHoraEmissao = momento(5, 14, 1);
    n.cnf = QStringLiteral("00001234");
    n.valorTotal = 10.0;
    // The accented city name takes the XML through its UTF-8 bytes, so a wrong text conversion
    // would show in the JSON and after reading back.
    n.autorizacao.xmlEnviado = QStringLiteral("<NFe><xMun>São Paulo</xMun></NFe>").toUtf8();
    n.autorizacao.xmlRetornado = QByteArray("<retEnviNFe><cStat>100</cStat></retEnviNFe>");
    n.autorizacao.protocolo = 135260000012345LL;
    n.cMsg = QStringLiteral("200");
    n.xMsg = QStringLiteral("Autorizado o uso");
    n.cancelamento.xmlEnviado = QByteArray("<envEvento/>");
    n.cancelamento.protocolo = 135260000099999LL;
    n.situacao = EnumSituacaoNotaFiscal::cancelada;
    n.offline = false;
    n.pendente = true;
    n.arquivada = false;
    n.idNotaFiscalSubstituta = QStringLiteral("nota-2");
    n.nRec = QStringLiteral("351000012345678");
    return n;
}

NotaFiscalInutilizacaoDto inutilizacao()
{
    NotaFiscalInutilizacaoDto i;
    i.base = base("inut-1");
    i.numeracaoInicial = 10;
    i.numeracaoFinal = 12;
    i.modelo = EnumModelo::NFCe;
    i.serie = 2;
    i.justificativa = QStringLiteral("Falha do sistema na numeração");
    i.dataInutilizacao = momento(5, 15);
    // The exchange with the tax service is optional in this record, so it is built apart and then
    // assigned; the tests reach its protocol through ->.
    DadosEnvioNotaFiscal e;
    e.xmlEnviado = QByteArray("<inutNFe/>");
    e.xmlRetornado = QByteArray("<retInutNFe/>");
    e.protocolo = 135260000000042LL;
    i.autorizacao = e;
    return i;
}

// Sets the fields that travel. Series, last numbers, environment and contingency data are left
// alone here, and the settings test changes them on a copy to show that the JSON stays the same.
NfeConfigDto nfeConfig()
{
    NfeConfigDto c;
    c.base = base("nfe-1");
    CertificadoDigitalDto cert;
    cert.senha = QStringLiteral("s3nh@-do-certificado");
    cert.sujeito = QStringLiteral("CN=PADARIA TESTE:11222333000181");
    cert.vencimento = momento(20, 23, 59);
    // The length is given because the data holds zero bytes: without it QByteArray would stop at
    // the first zero and keep three of the twelve bytes.
    cert.certificadoDigitalArquivo = QByteArray("\x30\x82\x01\x00\xff\x00pkcs12", 12);
    c.certificadoDigital = cert;
    c.versaoQrCode = EnumVersaoQrCode::versao3;
    c.idCsc = 2;
    c.csc = QStringLiteral("CSC-SEGREDO-0001");
    c.motivoCancelamentoNfce = QStringLiteral("Venda desfeita");
    c.uuidCertificadoDigital = QStringLiteral("cert-uuid-1");
    // Written as the integer 4.
    c.codigoRegimeTributario = EnumTipoCrtNotaFiscal::MEI;
    c.imprimirComprovanteNaoFiscal = true;
    c.emitirNFeAutomaticamenteParaPessoaJuridica = false;
    c.informacoesAdicionais = QStringLiteral("Tributos aproximados");
    return c;
}

DfeConfigDto dfe()
{
    DfeConfigDto d;
    d.base = base("dfe-1", true);
    d.ultNSU = 41;
    // Larger than a 32-bit integer can hold, so a narrowing on the way out or in would change the
    // value.
    d.maxNSU = 9000000000LL;
    d.dataHoraProximaConsulta = momento(5, 16);
    return d;
}

DadosEmpresaDto empresa()
{
    DadosEmpresaDto e;
    e.base = base("empresa-1");
    e.razaoSocial = QStringLiteral("Padaria Teste Ltda");
    e.nome = QStringLiteral("Padaria Teste");
    e.cpfCnpj = QStringLiteral("11222333000181");
    // Given a value on purpose: the company test expects this field and the reference point of the
    // address to be empty after a round trip.
    e.cpfCnpjAntigo = QStringLiteral("não viaja");
    e.inscricaoEstadual = QStringLiteral("123456789");
    e.contato = QStringLiteral("Ana");
    e.fone = QStringLiteral("1133334444");
    e.endereco.logradouro = QStringLiteral("Rua das Flores");
    e.endereco.numero = QStringLiteral("10");
    e.endereco.complemento = QStringLiteral("Loja 2");
    e.endereco.bairro = QStringLiteral("Centro");
    e.endereco.cep = QStringLiteral("01001000");
    e.endereco.pontoReferencia = QStringLiteral("não viaja");
    CidadeDto cidade;
    // The contract carries the city as a plain "idCidade", so the id is enough here.
    cidade.base.id = QStringLiteral("cidade-1");
    e.endereco.cidade = cidade;
    e.email = QStringLiteral("contato@padaria.test");
    // The ninth byte is zero, hence the explicit length of 10.
    e.logoEmpresa = QByteArray("\x89PNG\r\n\x1a\n\x00\x01", 10);
    return e;
}

DispositivoClienteDto dispositivo()
{
    DispositivoClienteDto d;
    d.base = base("disp-1");
    d.codigoDispositivo = 3;
    d.nome = QStringLiteral("Caixa 3");
    // For this kind the device id is part of the content: it names the device described and is
    // written even though the sender is kEste.
    d.idDispositivo = kOutro;
    d.numeroSerieNfce = 3;
    return d;
}

// The password is a parameter so that a test can also write an operator with an empty one, which
// is not encrypted.
OperadorDto operador(const QString& senha = QStringLiteral("1234"))
{
    OperadorDto o;
    o.base = base("op-1");
    o.nome = QStringLiteral("Maria");
    o.login = QStringLiteral("maria");
    o.senha = senha;
    o.funcao = EnumFuncaoOperador::caixa;
    o.comissaoPercentual = 2.5;
    return o;
}

PermissoesDto permissoes()
{
    PermissoesDto p;
    p.base = base("perm-1");
    p.validarCancelamentos = true;
    p.validarDesconto = true;
    p.valorMaximoDesconto = 10.0;
    p.validarReimpressaoTicket = false;
    p.validarTransferenciaItensAtendimento = true;
    p.validarCadastroItemComplemento = false;
    return p;
}

LogAutenticacaoDto logAutenticacao()
{
    LogAutenticacaoDto l;
    l.base = base("log-1");
    // This log entry was made on another device than the sender; its contract keeps that id,
    // unlike the note contract, which replaces it with the sender's.
    l.idDispositivo = kOutro;
    l.idOperadorLogado = QStringLiteral("op-1");
    l.tipoAutenticacao = EnumTipoAutenticacao::abrirGaveta;
    l.autorizada = true;
    l.detalhes = QStringLiteral("Gaveta aberta");
    l.idOperadorAutorizador = QStringLiteral("op-admin");
    return l;
}

// Builds a period from 8:05 to 18:30 at an offset in whole hours. The one-digit hour and minute
// show the zero padding: with offset -3 the start is written "08:05-03:00".
CatalogoHorarioAtendimentoDto horario(const char* id, EnumDiaAtendimento dia, int offset)
{
    CatalogoHorarioAtendimentoDto h;
    h.base = base(id);
    h.idConfiguracaoCatalogo = QStringLiteral("cat-1");
    h.diaDaSemana = dia;
    h.inicio = utilvano::TimeOfDayWithTimeZone(8, 5, offset);
    h.fim = utilvano::TimeOfDayWithTimeZone(18, 30, offset);
    return h;
}

ConfiguracaoCatalogoDto catalogo()
{
    ConfiguracaoCatalogoDto c;
    c.base = base("cat-1");
    c.logo = QByteArray("\x89PNG-logo", 9);
    // Colours are kept in the record without '#'. The contract adds it when writing ("#FF0000")
    // and takes it off when reading.
    c.corPrimaria = QStringLiteral("FF0000");
    c.corSecundaria = QStringLiteral("00ff7f");
    c.habilitado = true;
    c.menuDigitalHabilitado = true;
    c.areasAtendidas = QStringLiteral("Centro, Vila Nova");
    c.subdominio = QStringLiteral("padaria-teste");
    c.mostrarTaxasDelivery = true;
    c.enviarPedidoPeloWhatsapp = false;
    c.bloquearPedidosForaDoHorario = true;
    // One negative and one positive offset, so that both signs of the written time are covered.
    c.horarios = {horario("hor-1", EnumDiaAtendimento::segundaFeira, -3), horario("hor-2", EnumDiaAtendimento::sabado, 1)};
    c.ultimoIdPedidoImportado = 4321;
    c.idDispositivoPolling = kOutro;
    c.avisoSonoro = true;
    c.avisoSonoroContinuo = false;
    c.notificacaoHabilitada = true;
    c.pedidosMenuDigitalHabilitado = true;
    c.opcaoEntrega = EnumOpcaoEntrega::entrega;
    // Unsorted and with pix twice: the list must travel as [2, 0, 2], with order and duplicates
    // kept.
    c.formasPagamentoEntregaRetirada = {EnumCatalogoFormaPagamento::pix, EnumCatalogoFormaPagamento::cartao,
                                        EnumCatalogoFormaPagamento::pix};
    return c;
}

ConfiguracaoIFoodDto ifood()
{
    ConfiguracaoIFoodDto c;
    c.base = base("ifood-1");
    c.iFoodHabilitado = true;
    // The sample tokens share one marker word, so a single search in an error text finds either of
    // them.
    c.accessToken = QStringLiteral("TOKEN-ACESSO-SEGREDO");
    c.refreshToken = QStringLiteral("TOKEN-RENOVACAO-SEGREDO");
    c.aceitarPedidoAutomaticamente = true;
    c.notificacaoHabilitada = false;
    c.avisoSonoro = true;
    c.avisoSonoroContinuo = true;
    c.merchantId = QStringLiteral("merchant-1");
    c.catalogId = QStringLiteral("catalog-1");
    c.idDispositivoPolling = kEste;
    return c;
}

ConfigMesasComandasDto mesasComandas()
{
    ConfigMesasComandasDto c;
    c.base = base("mc-1", true);
    c.habilitado = true;
    c.tipoAtendimento = EnumTipoAtendimentoConfig::comandas;
    c.pedirLocalizacaoComanda = true;
    // Switch and amount form one value in the record but two flat keys in the JSON,
    // limiteConsumoHabilitado and limiteConsumoValor.
    c.limiteConsumo = {true, 150.0};
    return c;
}

TaxaServicoDto taxa()
{
    TaxaServicoDto t;
    t.base = base("taxa-1", true);
    t.nome = QStringLiteral("Serviço 10%");
    t.valor = 10.0;
    t.tipo = EnumTipoTaxaServico::percentual;
    t.obrigatoria = false;
    t.gorjeta = true;
    return t;
}

ContaDigitalConfigDto contaDigital()
{
    ContaDigitalConfigDto c;
    c.base = base("cd-1");
    c.habilitado = true;
    c.token = QStringLiteral("TOKEN-CONTA-DIGITAL-SEGREDO");
    c.catalogoFormasPagamento = {EnumCatalogoFormaPagamento::pix, EnumCatalogoFormaPagamento::cartao};
    return c;
}

OrdemPagamentoConfigPosDto pos()
{
    // The id is given to the constructor and again through base; the payment test checks that
    // reading fills the record's own id as well.
    OrdemPagamentoConfigPosDto p(QStringLiteral("pos-1"), 77, QStringLiteral("POS balcão"), QStringLiteral("SN-123"));
    p.base = base("pos-1");
    return p;
}

PixConfigDto pix()
{
    PixConfigDto p;
    p.base = base("pix-1");
    p.tipoChave = EnumTipoChave::email;
    p.caixaHabilitado = true;
    p.catalogoHabilitado = false;
    p.chavePix = QStringLiteral("pix@padaria.test");
    p.cidade = QStringLiteral("São Paulo");
    p.titularConta = QStringLiteral("Padaria Teste");
    p.descricao = QStringLiteral("Pagamento");
    return p;
}

PontoImpressaoConfigDto pontoImpressao()
{
    PontoImpressaoConfigDto p;
    p.base = base("pi-1");
    p.descricao = QStringLiteral("Cozinha");
    p.servidor = QStringLiteral("192.168.0.50");
    p.porta = QStringLiteral("9100");
    // Travels as the width itself, 58, not as the position in the enum.
    p.tamanhoBobinaImpressora = EnumTamanhoBobinaImpressora::bobina58MM;
    p.numeroColunas = 32;
    p.aumentarFonteImpressao = true;
    p.impressaoHabilitada = true;
    p.monitorKdsHabilitado = true;
    p.monitorKdsIdVinculacao = QStringLiteral("kds-1");
    return p;
}

ConfigBalancaEtiquetadoraDto balanca()
{
    ConfigBalancaEtiquetadoraDto b;
    b.base = base("bal-1", true);
    b.habilitadoBalancaEtiquetadora = true;
    b.casasDecimais = 3;
    b.modoUtilizacao = EnumModoUtilizacaoBalancaEtiquetadora::Valor;
    b.modeloBalancaEtiquetadora = EnumModeloBalancaEtiquetadora::urano;
    return b;
}

PesavioConfigDto pesavio()
{
    PesavioConfigDto c;
    c.base = base("pes-1", true);
    c.senha = QStringLiteral("senha-do-pesavio");
    c.produtoBuffetLivreHabilitado = true;
    PesavioProdutoDto p;
    p.base = base("pes-prod-1");
    p.idProdutoVendido = QStringLiteral("produto-1");
    // The description stays on the device, so this text is expected to be empty after reading.
    p.descricaoProduto = QStringLiteral("Buffet por quilo");
    p.produtoPrincipal = true;
    p.idPesavioConfig = QStringLiteral("pes-1");
    c.produtos = {p};
    return c;
}

// Serves both link record types, which share these field names. The id goes into the link id, so
// "pv-1" gives "vinc-pv-1".
template <typename Dto>
Dto vinculacao(const char* id)
{
    Dto v;
    v.base = base(id, true);
    v.idVinculacao = QStringLiteral("vinc-%1").arg(QLatin1String(id));
    v.nomeDispositivo = QStringLiteral("Tablet do salão");
    return v;
}

// One contract kind: its full record's JSON, the same JSON read and written again, and the JSON
// of the kind without a record.
struct Caso {
    // Names the golden file, labels failures in the trace and selects the exceptions in the test
    // without a record.
    const char* arquivo;
    std::function<Json()> escrever;
    // Takes the JSON as an argument, so the same case can be fed the object in memory or one
    // parsed from text.
    std::function<Json(const Json&)> relerEscrever;
    std::function<Json()> semRegistro;
};

// Type-erases one contract and its record type, so that kinds with unrelated types fit in one
// vector.
template <typename C, typename R>
Caso caso(const char* arquivo, R r)
{
    // The record is captured by value: the parameter r is gone when the function runs, and some
    // cases write it more than once. The rereading function does not pass kEste, so the sender is
    // not handed to the second contract.
    return {arquivo, [r] { return C(r, kEste).toJson(); },
            [](const Json& j) {
                C c;
                c.fromJson(j);
                return c.toJson();
            },
            [] { return C(std::nullopt, kEste).toJson(); }};
}

// The server sends a POS terminal's id back under "idPOS".
Caso comoServidor(Caso c)
{
    // The first function is copied before the member is overwritten, because the new one calls it.
    const auto reler = c.relerEscrever;
    c.relerEscrever = [reler](const Json& j) {
        Json servidor = Json::object();
        // Keys are copied one by one in their order, with only the name changed. The contract
        // reads "idPOS" and writes "idPos" again, so the result can be compared with the original
        // JSON.
        for (const auto& [k, v] : j.items()) servidor[k == "idPos" ? "idPOS" : k] = v;
        return reler(servidor);
    };
    return c;
}

// The table behind the two looped tests. A kind added here needs a golden file of the given name,
// and an entry among the exceptions of the second test if it writes something other than null
// without a record.
std::vector<Caso> casos()
{
    return {
        caso<NotaFiscalContract>("nota_fiscal.json", nota()),
        caso<NotaFiscalInutilizacaoContract>("nota_fiscal_inutilizacao.json", inutilizacao()),
        caso<NfeConfigContract>("nfe_config.json", nfeConfig()),
        caso<DfeConfigContract>("dfe_config.json", dfe()),
        caso<AutorizacaoObterXmlContract>("autorizacao_obter_xml.json",
                                          AutorizacaoObterXmlDto{base("aut-1"), QStringLiteral("123.456.789-09")}),
        caso<DadosEmpresaContract>("dados_empresa.json", empresa()),
        caso<DispositivoClienteContract>("dispositivo_cliente.json", dispositivo()),
        caso<OperadorContract>("operador.json", operador()),
        caso<PermissoesContract>("permissoes.json", permissoes()),
        caso<LogAutenticacaoContract>("log_autenticacao.json", logAutenticacao()),
        caso<ConfigCatalogoContract>("config_catalogo.json", catalogo()),
        caso<ConfiguracaoIFoodContract>("configuracao_ifood.json", ifood()),
        caso<ConfigMesasComandasContract>("config_mesas_comandas.json", mesasComandas()),
        caso<ComandaConfigContract>("comanda_config.json", ComandaConfigDto(base("com-1", true), 15)),
        caso<MesaConfigContract>("mesa_config.json", MesaConfigDto(base("mesa-1", true), 7, true, 4)),
        caso<TaxaServicoContract>("taxa_servico.json", taxa()),
        caso<ContaDigitalConfigContract>("conta_digital_config.json", contaDigital()),
        caso<OrdemPagamentoConfigContract>("ordem_pagamento_config.json", OrdemPagamentoConfigDto{base("op-cfg-1"), 5150}),
        comoServidor(caso<OrdemPagamentoConfigPosContract>("ordem_pagamento_config_pos.json", pos())),
        caso<PixConfigContract>("pix_config.json", pix()),
        caso<InstituicaoFinanceiraContract>(
            "instituicao_financeira.json",
            InstituicaoFinanceiraDto{base("inst-1"), QStringLiteral("Banco Teste"), QStringLiteral("00.000.000/0001-91"), true}),
        caso<PontoImpressaoConfigContract>("ponto_impressao_config.json", pontoImpressao()),
        caso<ConfigBalancaEtiquetadoraContract>("config_balanca_etiquetadora.json", balanca()),
        caso<PesavioConfigContract>("pesavio_config.json", pesavio()),
        caso<PesavioVinculacaoContract>("pesavio_vinculacao.json", vinculacao<PesavioVinculacaoDto>("pv-1")),
        caso<BuscaPrecoConfigContract>("busca_preco_config.json", BuscaPrecoConfigDto{base("bp-1", true), QStringLiteral("senha-precivo")}),
        caso<BuscaPrecoVinculacaoContract>("busca_preco_vinculacao.json", vinculacao<BuscaPrecoVinculacaoDto>("bv-1")),
    };
}

// Lists the keys in the order the object holds them. The expected lists are not alphabetical, so
// the order tests rest on Json keeping the order of insertion.
std::vector<std::string> chaves(const Json& j)
{
    std::vector<std::string> out;
    for (const auto& [k, v] : j.items()) out.push_back(k);
    return out;
}

}  // namespace

// The golden file fixes names, order and formats as the outside sees them; the round trip shows
// that reading understands what writing produced. Neither covers the other: a key misspelt the
// same way in both directions would pass the round trip.
TEST_F(ContratoConfigTest, EveryContractWritesItsGoldenFileAndReadsBackToTheSameText)
{
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.arquivo);
        const Json j = c.escrever();
        // Indented by two spaces and ended with a newline, the form in which the golden files are
        // stored.
        EXPECT_TRUE(igualAoArquivo(j.dump(2) + "\n", QString::fromLatin1(c.arquivo)));
        // Read and written again, nothing that travels is lost or changed.
        EXPECT_EQ(c.relerEscrever(j).dump(), j.dump());
        // The second round goes through text, as on the wire, where a number's type is known only
        // from its spelling. Dumps are compared because they tell 2.0 from 2, which Json's own
        // equality treats as the same number.
        EXPECT_EQ(c.relerEscrever(Json::parse(j.dump())).dump(), j.dump());
    }
}

// A contract may be sent with no record, and the receiver still finds the full set of keys. Values
// are null apart from the sender and a few named exceptions.
TEST_F(ContratoConfigTest, AContractWithoutARecordWritesNullForEveryFieldInTheSameOrder)
{
    // The few fields a missing record still writes with a value.
    const std::map<std::string, Json> valores = {
        {"gorjeta", false}, {"horarios", Json::array()},
        {"formasPagamentoEntregaRetirada", Json::array()}, {"catalogoFormasPagamento", Json::array()}};
    // The full record is written as well, since its keys are the model for those of the empty one.
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.arquivo);
        const std::string arquivo = c.arquivo;
        if (arquivo == "pesavio_config.json" || arquivo == "busca_preco_config.json") {
            // The companion apps' settings cannot go without their password.
            EXPECT_THROW(c.semRegistro(), sinc::SincContractException);
            continue;
        }
        const Json cheio = c.escrever();
        const Json vazio = c.semRegistro();
        // Compares the lists whole, so a key that is missing, added or moved fails.
        EXPECT_EQ(chaves(vazio), chaves(cheio));
        for (const auto& [k, v] : vazio.items()) {
            if (k == "idDispositivo") {
                // A device row names the device it describes, never the sender.
                EXPECT_EQ(v, arquivo == "dispositivo_cliente.json" ? Json() : Json(kEste.toStdString())) << k;
            } else if (k == "senha" && arquivo == "operador.json") {
                // An operator always travels with a password: the empty one.
                EXPECT_EQ(v, "") << k;
            } else if (valores.count(k)) {
                // These exceptions go by key name alone, in whichever kind the key appears.
                EXPECT_EQ(v, valores.at(k)) << k;
            } else {
                EXPECT_TRUE(v.is_null()) << k;
            }
        }
    }
}

TEST_F(ContratoConfigTest, KeysStandWhereTheServerWritesThem)
{
    // Counts from zero, so the third key has position 2. A key that is absent gives the number of
    // keys, a position no present key can have.
    const auto posicao = [](const Json& j, const std::string& chave) {
        const std::vector<std::string> k = chaves(j);
        return std::find(k.begin(), k.end(), chave) - k.begin();
    };
    const Json dfeJ = DfeConfigContract(dfe(), kEste).toJson();
    EXPECT_EQ(chaves(dfeJ).back(), "idDispositivo");
    // Together with the check above: the next consultation is last but one and the device last.
    EXPECT_EQ(posicao(dfeJ, "dataHoraProximaConsulta"), posicao(dfeJ, "idDispositivo") - 1);
    EXPECT_EQ(posicao(dfeJ, "dataHoraUltimaAlteracao"), 3);

    const Json ifoodJ = ConfiguracaoIFoodContract(ifood(), kEste).toJson();
    // The eleventh key. This kind has no key for the last change, which the next check confirms.
    EXPECT_EQ(posicao(ifoodJ, "idDispositivo"), 10);
    EXPECT_FALSE(ifoodJ.contains("dataHoraUltimaAlteracao"));

    // The table service and the label scale write the last change third.
    for (const Json& j : {ConfigMesasComandasContract(mesasComandas(), kEste).toJson(),
                          ComandaConfigContract(ComandaConfigDto(base("c", true), 1), kEste).toJson(),
                          MesaConfigContract(MesaConfigDto(base("m", true), 1, false, 1), kEste).toJson(),
                          TaxaServicoContract(taxa(), kEste).toJson(), ConfigBalancaEtiquetadoraContract(balanca(), kEste).toJson()}) {
        // Position 2, behind two other keys; in the fiscal state above the same key stands at
        // position 3. The place therefore belongs to each contract and cannot be settled once for
        // all of them.
        EXPECT_EQ(chaves(j)[2], "dataHoraUltimaAlteracao") << j.dump();
        EXPECT_EQ(j["dataHoraUltimaAlteracao"], "2026-03-06T09:30:05.250");
    }

    // A device row writes the described device sixth, whatever the sender.
    const Json disp = DispositivoClienteContract(dispositivo(), kEste).toJson();
    EXPECT_EQ(chaves(disp)[5], "idDispositivo");
    EXPECT_EQ(disp["idDispositivo"], kOutro.toStdString());

    // The link contracts: their own id first of their keys, the device last.
    for (const Json& j : {PesavioVinculacaoContract(vinculacao<PesavioVinculacaoDto>("a"), kEste).toJson(),
                          BuscaPrecoVinculacaoContract(vinculacao<BuscaPrecoVinculacaoDto>("b"), kEste).toJson()}) {
        EXPECT_EQ(chaves(j), (std::vector<std::string>{"id", "dataHoraCriado", "dataHoraDeletado", "dataHoraUltimaAlteracao",
                                                        "idVinculacao", "nomeDispositivo", "idDispositivo"}));
    }
}

TEST_F(ContratoConfigTest, NotesCarryTheModelAsCodeTextXmlAsUtf8AndProtocolsAsDigits)
{
    const Json escrito = NotaFiscalContract(nota(), kEste).toJson();
    // The model is text in a note, but an integer in a voided range.
    EXPECT_EQ(escrito["modelo"], "55");
    // A protocol is a 64-bit integer in the record and a string of digits in the JSON.
    EXPECT_EQ(escrito["protocoloAutorizacao"], "135260000012345");
    EXPECT_EQ(escrito["xmlEnviadoAutorizacao"], "<NFe><xMun>São Paulo</xMun></NFe>");
    EXPECT_TRUE(escrito["xmlRetornadoCancelamento"].is_null());
    EXPECT_TRUE(escrito["idNotaFiscalReferenciada"].is_null());
    // The record's own device id stays home; the sender's travels.
    EXPECT_EQ(escrito["idDispositivo"], kEste.toStdString());

    const NotaFiscalDto lida = registro<NotaFiscalContract>(escrito);
    EXPECT_EQ(lida.autorizacao.protocolo, 135260000012345LL);
    EXPECT_EQ(lida.autorizacao.xmlEnviado, nota().autorizacao.xmlEnviado);
    // The record was written with kOutro and comes back with kEste: reading gives the note the
    // sender's device.
    EXPECT_EQ(lida.idDispositivo, kEste);

    // Changes a copy, so each case starts from the same valid JSON and differs from it only in
    // what the case sets.
    const auto com = [&](const std::function<void(Json&)>& muda) {
        Json j = escrito;
        muda(j);
        return j;
    };
    // Absent model: an NFC-e; both exchanges are always there, empty without their keys.
    const NotaFiscalDto semModelo = registro<NotaFiscalContract>(com([](Json& j) {
        j.erase("modelo");
        for (const char* k : {"xmlEnviadoCancelamento", "xmlRetornadoCancelamento", "protocoloCancelamento"}) j.erase(k);
        // In a note the text "null" counts as no protocol. A voided range refuses the same text.
        j["protocoloAutorizacao"] = "null";
        j["situacao"] = 5;
    }));
    EXPECT_EQ(semModelo.modelo, EnumModelo::NFCe);
    EXPECT_FALSE(semModelo.autorizacao.protocolo);
    EXPECT_FALSE(semModelo.cancelamento.xmlEnviado);
    // The code 5 leaves the situation unset, while 9 in the next check reads as indefinida;
    // neither stops the read.
    EXPECT_FALSE(semModelo.situacao);
    EXPECT_EQ(registro<NotaFiscalContract>(com([](Json& j) { j["situacao"] = 9; })).situacao, EnumSituacaoNotaFiscal::indefinida);
    EXPECT_EQ(registro<NotaFiscalContract>(com([](Json& j) { j["modelo"] = nullptr; })).modelo, EnumModelo::NFCe);

    // Each breaks its row and stops the read there.
    const struct {
        // Each row pairs a key with a value it must refuse. 55 as a number fails where the text
        // "55" is right, 10 fails because the total needs a decimal number, twenty nines exceed 64
        // bits, and 4294967296 is one more than 32 unsigned bits hold.
        const char* chave;
        Json valor;
    } ruins[] = {{"modelo", "57"}, {"modelo", 55}, {"protocoloAutorizacao", "12a"}, {"protocoloCancelamento", 1352},
                 {"protocoloAutorizacao", "-1"}, {"protocoloAutorizacao", "99999999999999999999"}, {"valorTotal", 10},
                 {"serie", 1.5}, {"chaveAcesso", nullptr}, {"offline", "false"}, {"situacao", "1"},
                 {"serie", 4294967296LL}};
    for (const auto& r : ruins) {
        const QString erro = falha([&] { ler<NotaFiscalContract>(com([&](Json& j) { j[r.chave] = r.valor; })); });
        // The message must name the key, so that an error caused by some other field does not pass
        // for the expected one.
        EXPECT_TRUE(erro.contains(QString::fromLatin1(r.chave))) << r.chave << " " << r.valor.dump() << " " << erro.toStdString();
    }

    // Bytes that are not UTF-8 are not sent.
    NotaFiscalDto quebrada = nota();
    // The bytes FF and FE never occur in UTF-8. The failure comes when writing, before a JSON
    // exists, and names the key concerned.
    quebrada.autorizacao.xmlRetornado = QByteArray("<a>\xff\xfe</a>");
    EXPECT_TRUE(falha([&] { NotaFiscalContract(quebrada, kEste).toJson(); }).contains(QStringLiteral("xmlRetornadoAutorizacao")));
}

TEST_F(ContratoConfigTest, AVoidedRangeTakesTheModelAsAnIntegerWithItsOwnMessage)
{
    const Json escrito = NotaFiscalInutilizacaoContract(inutilizacao(), kEste).toJson();
    EXPECT_EQ(escrito["modelo"], 65);
    EXPECT_EQ(escrito["protocolo"], "135260000000042");
    EXPECT_EQ(registro<NotaFiscalInutilizacaoContract>(escrito).autorizacao->protocolo, 135260000000042LL);

    // A discarded Json stands for "remove the key". Null cannot do that job, since it is one of
    // the values tested.
    const auto com = [&](const char* chave, const Json& v) {
        Json j = escrito;
        if (v.is_discarded())
            j.erase(chave);
        else
            j[chave] = v;
        return j;
    };
    EXPECT_EQ(registro<NotaFiscalInutilizacaoContract>(com("modelo", 55)).modelo, EnumModelo::NFe);
    // An unknown number, a missing key and null give the same sentence; the last two show "null"
    // where the number would stand.
    EXPECT_EQ(falha([&] { ler<NotaFiscalInutilizacaoContract>(com("modelo", 57)); }),
              QStringLiteral("Modelo \"57\" para a nota fiscal não reconhecido."));
    EXPECT_EQ(falha([&] { ler<NotaFiscalInutilizacaoContract>(com("modelo", Json::value_t::discarded)); }),
              QStringLiteral("Modelo \"null\" para a nota fiscal não reconhecido."));
    EXPECT_EQ(falha([&] { ler<NotaFiscalInutilizacaoContract>(com("modelo", nullptr)); }),
              QStringLiteral("Modelo \"null\" para a nota fiscal não reconhecido."));
    // The text "65" is of the wrong type, not an unknown model.
    const QString texto = falha([&] { ler<NotaFiscalInutilizacaoContract>(com("modelo", "65")); });
    // The type error quotes the key name, while the unknown-model message starts with the word
    // Modelo; the two conditions together tell them apart.
    EXPECT_TRUE(texto.contains(QStringLiteral("\"modelo\"")) && !texto.startsWith(QStringLiteral("Modelo"))) << texto.toStdString();
    // Unlike a note's, the text "null" is no protocol.
    EXPECT_TRUE(falha([&] { ler<NotaFiscalInutilizacaoContract>(com("protocolo", "null")); }).contains(QStringLiteral("protocolo")));
    // A real null is accepted and leaves the protocol empty, though the rest of the exchange is
    // there.
    EXPECT_FALSE(registro<NotaFiscalInutilizacaoContract>(com("protocolo", nullptr)).autorizacao->protocolo);
    EXPECT_FALSE(falha([&] { ler<NotaFiscalInutilizacaoContract>(com("justificativa", nullptr)); }).isEmpty());
}

// Covers three sorts of field: those that travel, among them the encrypted password; those that
// stay on the device and read as defaults; and those with a fallback when the value is missing or
// unknown.
TEST_F(ContratoConfigTest, NfeSettingsEncryptThePasswordAndReadTheDeviceFieldsAtTheirDefaults)
{
    const NfeConfigDto c = nfeConfig();
    const Json escrito = NfeConfigContract(c, kEste).toJson();
    const QString senhaNoFio = QString::fromStdString(escrito["senha"].get<std::string>());
    EXPECT_NE(senhaNoFio, *c.certificadoDigital->senha);
    // Encrypting the same password again must give the same text. With a result that changed at
    // each call, neither this check nor the golden file could hold.
    EXPECT_EQ(senhaNoFio, Encrypt::encrypt(*c.certificadoDigital->senha));
    EXPECT_EQ(escrito["certificadoDigitalArquivo"], c.certificadoDigital->certificadoDigitalArquivo->toBase64().toStdString());
    EXPECT_EQ(escrito["versaoQrCode"], "3");
    EXPECT_EQ(escrito["codigoRegimeTributario"], 4);

    // What the device keeps for itself does not travel, and comes back as the defaults.
    NfeConfigDto local = c;
    // Gives fields that stay on the device values other than their defaults, so a leak of one into
    // the JSON would break the equality below.
    local.serieNfce = 7;
    local.ultimoNumeroNfe = 99;
    local.ambiente = EnumAmbiente::homologacao;
    local.tipoEmissaoNfce = EnumTipoEmissaoNfce::contingencia;
    local.dataHoraEntradaEmContingencia = momento(5, 10);
    local.nfcHabilitada = false;
    local.informacoesPosHabilitado = true;
    local.obrigatorioInformarBandeiraCartao = true;
    EXPECT_EQ(NfeConfigContract(local, kEste).toJson(), escrito);
    const NfeConfigDto lido = registro<NfeConfigContract>(escrito);
    EXPECT_EQ(lido.certificadoDigital->senha, c.certificadoDigital->senha);
    EXPECT_EQ(lido.certificadoDigital->certificadoDigitalArquivo, c.certificadoDigital->certificadoDigitalArquivo);
    EXPECT_EQ(lido.tipoEmissaoNfce, EnumTipoEmissaoNfce::normal);
    // The default reason is filled in although no contingency is under way: the emission type
    // above is normal and the entry moment below is empty.
    EXPECT_EQ(lido.justificativaContingenciaNfce, QStringLiteral("Problemas técnicos ao transmitir NFC-e"));
    EXPECT_EQ(lido.serieNfce, 0);
    EXPECT_EQ(lido.serieNfe, 0);
    EXPECT_EQ(lido.ultimoNumeroNfce, 0);
    EXPECT_EQ(lido.ultimoNumeroNfe, 0);
    EXPECT_FALSE(lido.dataHoraEntradaEmContingencia);
    EXPECT_EQ(lido.ambiente, EnumAmbiente::producao);
    // The default here is true, while the other switches checked below start as false.
    EXPECT_EQ(lido.nfcHabilitada, true);
    EXPECT_FALSE(lido.informacoesPosHabilitado);
    EXPECT_FALSE(lido.obrigatorioInformarInstituicaoFinanceira);
    EXPECT_FALSE(lido.obrigatorioInformarBandeiraCartao);
    EXPECT_FALSE(lido.obrigatorioInformarNumeroAutorizacao);

    // The empty password stays empty both ways; none is null; no reason writes the default one.
    NfeConfigDto vazia = c;
    // Qt compares a null QString equal to an empty one, so this stands for a password that is
    // present but empty. It is written as "" and not encrypted; only an absent password becomes
    // null.
    vazia.certificadoDigital->senha = QString();
    vazia.motivoCancelamentoNfce.reset();
    const Json jv = NfeConfigContract(vazia, kEste).toJson();
    EXPECT_EQ(jv["senha"], "");
    EXPECT_EQ(jv["motivoCancelamentoNfce"], "Operação cancelada pelo cliente");
    EXPECT_EQ(registro<NfeConfigContract>(jv).certificadoDigital->senha, QString());
    vazia.certificadoDigital->senha.reset();
    EXPECT_TRUE(NfeConfigContract(vazia, kEste).toJson()["senha"].is_null());

    Json j = escrito;
    j.erase("imprimirComprovanteNaoFiscal");
    j.erase("emitirNFeAutomaticamenteParaPessoaJuridica");
    // An unknown QR code version is dropped without an error, and the rest of the settings is
    // still read.
    j["versaoQrCode"] = "4";
    j["codigoRegimeTributario"] = 3;
    const NfeConfigDto outro = registro<NfeConfigContract>(j);
    EXPECT_EQ(outro.imprimirComprovanteNaoFiscal, false);
    EXPECT_EQ(outro.emitirNFeAutomaticamenteParaPessoaJuridica, false);
    EXPECT_FALSE(outro.versaoQrCode);
    // 3 also stands for a regime of its own enum value. The regime is required: once the key is
    // erased, the read fails.
    EXPECT_EQ(outro.codigoRegimeTributario, EnumTipoCrtNotaFiscal::simplesNacional);
    j.erase("codigoRegimeTributario");
    EXPECT_FALSE(falha([&] { ler<NfeConfigContract>(j); }).isEmpty());

    // A password that does not decrypt stops the read; neither it nor the certificate's appears.
    for (const char* senha : {"nao-e-base64!!", "QUJD"}) {
        Json ruim = escrito;
        ruim["senha"] = senha;
        const QString erro = falha([&] { ler<NfeConfigContract>(ruim); });
        // The message may name the key but must contain neither the text received nor the password
        // in clear.
        EXPECT_TRUE(erro.contains(QStringLiteral("\"senha\""))) << erro.toStdString();
        EXPECT_FALSE(erro.contains(QString::fromLatin1(senha)));
        EXPECT_FALSE(erro.contains(*c.certificadoDigital->senha));
    }
}

TEST_F(ContratoConfigTest, DfeStateAndAuthorisedPartiesNeedTheirRequiredKeys)
{
    const Json d = DfeConfigContract(dfe(), kEste).toJson();
    EXPECT_EQ(d["maxNSU"], 9000000000LL);
    // The keys are removed one at a time, and each error must name the key that is gone.
    for (const char* chave : {"dataHoraProximaConsulta", "idDispositivo", "ultNSU", "maxNSU"}) {
        Json j = d;
        j.erase(chave);
        EXPECT_TRUE(falha([&] { ler<DfeConfigContract>(j); }).contains(QString::fromLatin1(chave))) << chave;
    }
    Json semCpf = AutorizacaoObterXmlContract(AutorizacaoObterXmlDto{base("a"), QStringLiteral("1")}, kEste).toJson();
    semCpf["cpfCnpj"] = nullptr;
    EXPECT_FALSE(falha([&] { ler<AutorizacaoObterXmlContract>(semCpf); }).isEmpty());
}

TEST_F(ContratoConfigTest, TheCompanyAlwaysHasAnAddressAndItsLogoAsBase64)
{
    const Json j = DadosEmpresaContract(empresa(), kEste).toJson();
    // The zero byte in the sample logo shows that the raw bytes are encoded, not a text cut at the
    // first zero.
    EXPECT_EQ(j["logoEmpresa"], empresa().logoEmpresa->toBase64().toStdString());
    EXPECT_EQ(j["idCidade"], "cidade-1");
    const DadosEmpresaDto lida = registro<DadosEmpresaContract>(j);
    EXPECT_EQ(lida.logoEmpresa, empresa().logoEmpresa);
    EXPECT_FALSE(lida.cpfCnpjAntigo);
    EXPECT_FALSE(lida.endereco.pontoReferencia);

    // The smallest company that can be read: id and sender. The address and its city object still
    // exist, with empty contents, so code that uses them need not ask for the city first.
    const DadosEmpresaDto nua =
        registro<DadosEmpresaContract>(Json{{"id", "empresa-1"}, {"idDispositivo", kEste.toStdString()}});
    EXPECT_FALSE(nua.endereco.logradouro);
    // ASSERT instead of EXPECT, because the next line dereferences the city and must not run
    // without one.
    ASSERT_TRUE(nua.endereco.cidade);
    EXPECT_FALSE(nua.endereco.cidade->base.id);
    // The same object without the sender is refused.
    EXPECT_FALSE(falha([] { ler<DadosEmpresaContract>(Json{{"id", "empresa-1"}}); }).isEmpty());
    Json logoRuim = j;
    logoRuim["logoEmpresa"] = "não é base64";
    EXPECT_TRUE(falha([&] { ler<DadosEmpresaContract>(logoRuim); }).contains(QStringLiteral("logoEmpresa")));
}

TEST_F(ContratoConfigTest, OperatorsTravelWithTheirPasswordEncryptedAndTheirRoleKnown)
{
    const Json j = OperadorContract(operador(), kEste).toJson();
    EXPECT_EQ(j["senha"], Encrypt::encrypt(QStringLiteral("1234")).toStdString());
    EXPECT_NE(j["senha"], "1234");
    EXPECT_EQ(registro<OperadorContract>(j).senha, QStringLiteral("1234"));
    // An empty password goes out as "" and not as the encryption of an empty text, and reading
    // accepts "" in the same way.
    EXPECT_EQ(OperadorContract(operador(QString()), kEste).toJson()["senha"], "");

    const auto com = [&](const char* chave, const Json& v) {
        Json o = j;
        if (v.is_discarded())
            o.erase(chave);
        else
            o[chave] = v;
        return o;
    };
    EXPECT_EQ(registro<OperadorContract>(com("senha", "")).senha, QString());
    // A missing commission counts as 0.0, but a present one has to be a decimal number within
    // range, as the refused values below show.
    EXPECT_EQ(registro<OperadorContract>(com("comissaoPercentual", Json::value_t::discarded)).comissaoPercentual, 0.0);
    EXPECT_EQ(registro<OperadorContract>(com("funcao", 2)).funcao, EnumFuncaoOperador::atendente);
    // The password appears as null and as text that is not base64; both are refused, though "" is
    // accepted above. The commission fails as the integer 5, as a negative number and as a number
    // far too large.
    for (const auto& par : std::vector<std::pair<const char*, Json>>{
             {"comissaoPercentual", 5}, {"funcao", 3}, {"funcao", nullptr}, {"senha", nullptr}, {"login", 7},
             {"senha", "@@@"}, {"comissaoPercentual", -1.0}, {"comissaoPercentual", 1e300}}) {
        // The pair is taken apart by hand because the lambda below captures both names, and before
        // C++20 a lambda may not capture structured bindings.
        const auto& chave = par.first;
        const auto& valor = par.second;
        const QString erro = falha([&] { ler<OperadorContract>(com(chave, valor)); });
        EXPECT_TRUE(erro.contains(QString::fromLatin1(chave))) << chave << valor.dump() << erro.toStdString();
        EXPECT_FALSE(erro.contains(QStringLiteral("@@@")));
    }
}

TEST_F(ContratoConfigTest, PermissionsAndTheAuthorisationLogReadTheirDefaultsAndDevice)
{
    // The three keys given are enough. The missing ones do not share a default: ticket reprints
    // and item complements read as true, transfers between orders as false.
    const PermissoesDto p = registro<PermissoesContract>(
        Json{{"validarCancelamentos", false}, {"validarDesconto", true}, {"valorMaximoDesconto", 5.0}});
    EXPECT_TRUE(p.validarReimpressaoTicket);
    EXPECT_FALSE(p.validarTransferenciaItensAtendimento);
    EXPECT_TRUE(p.validarCadastroItemComplemento);
    // The same object with 5 in place of 5.0 fails: the maximum discount must be written as a
    // decimal number.
    EXPECT_FALSE(falha([] { ler<PermissoesContract>(Json{{"validarCancelamentos", false}, {"validarDesconto", true},
                                                         {"valorMaximoDesconto", 5}}); })
                     .isEmpty());

    const Json log = LogAutenticacaoContract(logAutenticacao(), kEste).toJson();
    // The entry's own device travels, not the sender's; without one the sender's does.
    EXPECT_EQ(log["idDispositivo"], kOutro.toStdString());
    LogAutenticacaoDto semDispositivo = logAutenticacao();
    // An empty id in the entry makes the contract fall back on its sender.
    semDispositivo.idDispositivo.clear();
    EXPECT_EQ(LogAutenticacaoContract(semDispositivo, kEste).toJson()["idDispositivo"], kEste.toStdString());

    Json semChave = log;
    semChave.erase("idDispositivo");
    semChave["tipoAutenticacao"] = 14;
    const LogAutenticacaoContract lido = ler<LogAutenticacaoContract>(semChave);
    // The JSON names no device and the contract was given none, so kEste comes from the installed
    // device. The contract's own sender stays empty, which keeps "not received" visible.
    EXPECT_EQ(lido.record->idDispositivo, kEste);
    EXPECT_FALSE(lido.idDispositivo);
    // 14 is still a known type; 15, below, is not.
    EXPECT_EQ(lido.record->tipoAutenticacao, EnumTipoAutenticacao::proximaAutenticacao);

    // Each value comes with the text expected in the error detail. A missing value shows as null,
    // and -1 keeps its sign.
    for (const auto& par : std::vector<std::pair<Json, const char*>>{{15, "15"}, {nullptr, "null"}, {-1, "-1"}}) {
        const auto& valor = par.first;
        const auto& texto = par.second;
        Json ruim = log;
        ruim["tipoAutenticacao"] = valor;
        try {
            ler<LogAutenticacaoContract>(ruim);
            // Reached when nothing was thrown. Without it the test would pass for a value that was
            // wrongly accepted.
            ADD_FAILURE() << valor.dump();
        } catch (const ErroEnumException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Erro ao converter valores."));
            const QString detalhe = QStringLiteral("Enum: \"EnumTipoAutenticacao\", Value: \"%1\".").arg(QLatin1String(texto));
            EXPECT_EQ(e.detail(), detalhe);
            // The enum error is also written to the log, which is why SetUp points the logger at
            // the folder of the test.
            EXPECT_TRUE(logs().contains(detalhe));
        }
    }
}

TEST_F(ContratoConfigTest, TheCatalogueReadsItsDefaultsColoursPaymentsAndOpeningHours)
{
    const Json j = ConfigCatalogoContract(catalogo(), kEste).toJson();
    EXPECT_EQ(j["corPrimaria"], "#FF0000");
    // The codes are the enum's own, 2 for pix and 0 for cartao, and the duplicate is kept.
    EXPECT_EQ(j["formasPagamentoEntregaRetirada"], Json::parse("[2, 0, 2]"));
    EXPECT_EQ(j["horarios"][0]["inicio"], "08:05-03:00");
    EXPECT_EQ(j["horarios"][1]["fim"], "18:30+01:00");
    // Each period carries the sender's device, whoever made it.
    for (const Json& h : j["horarios"]) EXPECT_EQ(h["idDispositivo"], kEste.toStdString());
    // Compares the whole record, so the periods, the payment list and the colours must come back
    // exactly, including the lower-case letters of the second colour.
    EXPECT_EQ(registro<ConfigCatalogoContract>(j), catalogo());

    Json minimo = j;
    // These keys may be missing. The checks below give the value each one then takes: empty lists,
    // both delivery options, WhatsApp sending on, the out-of-hours block off and 0 as the last
    // imported order.
    for (const char* k : {"horarios", "formasPagamentoEntregaRetirada", "opcaoEntrega", "enviarPedidoPeloWhatsapp",
                          "bloquearPedidosForaDoHorario", "ultimoIdPedidoImportado"})
        minimo.erase(k);
    // Each '#' is removed wherever it stands, not just the leading one: "##FF#0000" is read as
    // "FF0000".
    minimo["corPrimaria"] = "##FF#0000";
    const ConfiguracaoCatalogoDto m = registro<ConfigCatalogoContract>(minimo);
    EXPECT_TRUE(m.horarios.empty());
    EXPECT_TRUE(m.formasPagamentoEntregaRetirada.empty());
    EXPECT_EQ(m.opcaoEntrega, EnumOpcaoEntrega::ambas);
    EXPECT_TRUE(m.enviarPedidoPeloWhatsapp);
    EXPECT_FALSE(m.bloquearPedidosForaDoHorario);
    EXPECT_EQ(m.ultimoIdPedidoImportado, 0);
    EXPECT_EQ(m.corPrimaria, QStringLiteral("FF0000"));
    const Json reescrito = ConfigCatalogoContract(m, kEste).toJson();
    // An empty list is written as [] and not as null, the same as for a contract without a record.
    EXPECT_EQ(reescrito["horarios"], Json::array());
    EXPECT_EQ(reescrito["formasPagamentoEntregaRetirada"], Json::array());

    const auto com = [&](const char* chave, const Json& v) {
        Json o = j;
        o[chave] = v;
        return o;
    };
    // One unknown code refuses the whole list, although the 0 before it is valid. The decimal 1.0
    // in the next check fails too, because the codes must be integers.
    EXPECT_EQ(falha([&] { ler<ConfigCatalogoContract>(com("formasPagamentoEntregaRetirada", Json::parse("[0, 3]"))); }),
              QStringLiteral("Forma de pagamento inválida."));
    EXPECT_FALSE(falha([&] { ler<ConfigCatalogoContract>(com("formasPagamentoEntregaRetirada", Json::parse("[1.0]"))); }).isEmpty());
    try {
        // An unknown delivery option raises the enum error, while a missing one, above, falls back
        // to both options.
        ler<ConfigCatalogoContract>(com("opcaoEntrega", 4));
        ADD_FAILURE();
    } catch (const ErroEnumException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro ao converter valores."));
        EXPECT_EQ(e.detail(), QStringLiteral("Enum: \"EnumOpcaoEntrega\", Value: \"4\"."));
        EXPECT_TRUE(logs().contains(e.detail()));
    }
    for (const char* chave : {"idDispositivo", "idDispositivoPolling", "habilitado"})
        EXPECT_TRUE(falha([&] { ler<ConfigCatalogoContract>(com(chave, nullptr)); }).contains(QString::fromLatin1(chave))) << chave;

    // Opening periods: the offset as written, else the machine's; weekdays outside read none.
    const Json periodo = j["horarios"][0];
    const auto horarioCom = [&](const char* chave, const Json& v) {
        Json o = periodo;
        if (v.is_discarded())
            o.erase(chave);
        else
            o[chave] = v;
        return o;
    };
    // Hour and minute are taken as written, not converted: 18:30 at +01:00 stays 18:30 with offset
    // 1.
    EXPECT_EQ(registro<HorarioAtendimentoContract>(horarioCom("inicio", "18:30+01:00")).inicio,
              utilvano::TimeOfDayWithTimeZone(18, 30, 1));
    EXPECT_EQ(registro<HorarioAtendimentoContract>(horarioCom("inicio", "18:30")).inicio,
              utilvano::TimeOfDayWithTimeZone(18, 30, utilvano::TimeOfDayWithTimeZone::localTimeZone()));
    // 0 gives no weekday and no error, whereas 7 is still valid and means Saturday.
    EXPECT_FALSE(registro<HorarioAtendimentoContract>(horarioCom("diaDaSemana", 0)).diaDaSemana);
    EXPECT_EQ(registro<HorarioAtendimentoContract>(horarioCom("diaDaSemana", 7)).diaDaSemana, EnumDiaAtendimento::sabado);
    // Two required keys are removed, then come an hour outside the day, a text that is not a time
    // and a number in place of text. The error must name the key in each case.
    for (const auto& par : std::vector<std::pair<const char*, Json>>{
             {"idDispositivo", Json::value_t::discarded}, {"inicio", Json::value_t::discarded}, {"fim", "25:00-03:00"},
             {"inicio", "8h"}, {"fim", 1830}}) {
        const auto& chave = par.first;
        const auto& valor = par.second;
        const QString erro = falha([&] { ler<HorarioAtendimentoContract>(horarioCom(chave, valor)); });
        EXPECT_TRUE(erro.contains(QString::fromLatin1(chave))) << chave << " " << erro.toStdString();
        // Inside the catalogue, the period's error stops the catalogue too.
        Json cat = j;
        // The same broken period is put into a full catalogue, to show that the error is passed on
        // and the period is not just left out.
        cat["horarios"][0] = horarioCom(chave, valor);
        EXPECT_FALSE(falha([&] { ler<ConfigCatalogoContract>(cat); }).isEmpty());
    }
}

TEST_F(ContratoConfigTest, IFoodSettingsNeedBothDevicesAndKeepTheirTokensOutOfErrors)
{
    const Json j = ConfiguracaoIFoodContract(ifood(), kEste).toJson();
    // Both device ids are required: the sender and the device that polls for orders. The JSON
    // still holds the tokens when the read fails, so the message could contain them if it quoted
    // the object.
    for (const char* chave : {"idDispositivoPolling", "idDispositivo", "iFoodHabilitado"}) {
        Json o = j;
        o.erase(chave);
        const QString erro = falha([&] { ler<ConfiguracaoIFoodContract>(o); });
        EXPECT_TRUE(erro.contains(QString::fromLatin1(chave))) << chave;
        EXPECT_FALSE(erro.contains(QStringLiteral("SEGREDO")));
    }
    Json tokenRuim = j;
    // A number where text is expected. The error is found by the name of the key.
    tokenRuim["accessToken"] = 12345;
    EXPECT_TRUE(falha([&] { ler<ConfiguracaoIFoodContract>(tokenRuim); }).contains(QStringLiteral("accessToken")));
}

TEST_F(ContratoConfigTest, TablesTabsAndFeesReadTheirLimitTipAndKinds)
{
    Json mc = ConfigMesasComandasContract(mesasComandas(), kEste).toJson();
    EXPECT_EQ(registro<ConfigMesasComandasContract>(mc), mesasComandas());
    mc.erase("limiteConsumoHabilitado");
    mc.erase("limiteConsumoValor");
    // With both keys missing the limit is off and its amount 0.0, instead of the read failing.
    EXPECT_EQ(registro<ConfigMesasComandasContract>(mc).limiteConsumo, (LimiteConsumoAtendimentoDto{false, 0.0}));
    // 50 is refused because the amount must be decimal, -0.5 because it is negative; 2 and null
    // are no kind of service.
    for (const auto& par : std::vector<std::pair<const char*, Json>>{
             {"limiteConsumoValor", 50}, {"limiteConsumoValor", -0.5}, {"tipoAtendimento", 2}, {"tipoAtendimento", nullptr}}) {
        const auto& chave = par.first;
        const auto& valor = par.second;
        Json o = mc;
        o[chave] = valor;
        EXPECT_TRUE(falha([&] { ler<ConfigMesasComandasContract>(o); }).contains(QString::fromLatin1(chave))) << chave << valor.dump();
    }

    TaxaServicoDto semGorjeta = taxa();
    semGorjeta.gorjeta = false;
    Json t = TaxaServicoContract(semGorjeta, kEste).toJson();
    EXPECT_EQ(t["gorjeta"], false);
    t.erase("gorjeta");
    // A missing tip flag reads the same as false, so the record equals the one written with false.
    EXPECT_EQ(registro<TaxaServicoContract>(t), semGorjeta);
    // The kinds on either side of the valid codes, 0 and 3, are refused, as are an integer amount,
    // a negative amount and a missing name.
    for (const auto& par : std::vector<std::pair<const char*, Json>>{
             {"tipo", 0}, {"tipo", 3}, {"valor", 10}, {"valor", -1.0}, {"nome", nullptr}}) {
        const auto& chave = par.first;
        const auto& valor = par.second;
        Json o = t;
        o[chave] = valor;
        EXPECT_TRUE(falha([&] { ler<TaxaServicoContract>(o); }).contains(QString::fromLatin1(chave))) << chave << valor.dump();
    }
    EXPECT_EQ(registro<MesaConfigContract>(MesaConfigContract(MesaConfigDto(base("m", true), 7, true, 4), kEste).toJson()),
              MesaConfigDto(base("m", true), 7, true, 4));
    // The tab number has to be a number; the text "1" is not converted.
    EXPECT_FALSE(falha([] { ler<ComandaConfigContract>(Json{{"numero", "1"}}); }).isEmpty());
}

TEST_F(ContratoConfigTest, PaymentSettingsReadTheirListsKeysAndFallbacks)
{
    Json cd = ContaDigitalConfigContract(contaDigital(), kEste).toJson();
    EXPECT_EQ(cd["catalogoFormasPagamento"], Json::parse("[2, 0]"));
    cd.erase("catalogoFormasPagamento");
    EXPECT_TRUE(registro<ContaDigitalConfigContract>(cd).catalogoFormasPagamento.empty());
    // The same rule and the same message as for the payment list of the catalogue.
    cd["catalogoFormasPagamento"] = Json::parse("[3]");
    EXPECT_EQ(falha([&] { ler<ContaDigitalConfigContract>(cd); }), QStringLiteral("Forma de pagamento inválida."));
    cd.erase("token");
    EXPECT_FALSE(falha([&] { ler<ContaDigitalConfigContract>(cd); }).contains(QStringLiteral("SEGREDO")));

    // The terminal's id is read from "idPOS" only and written as "idPos".
    Json p = OrdemPagamentoConfigPosContract(pos(), kEste).toJson();
    EXPECT_EQ(p["idPos"], 77);
    // What this contract writes cannot be read back unchanged, because the terminal id goes out
    // under one spelling and comes in under another. The round trip in the golden test therefore
    // renames the key first.
    EXPECT_FALSE(falha([&] { ler<OrdemPagamentoConfigPosContract>(p); }).isEmpty());
    p["idPOS"] = p["idPos"];
    p.erase("idPos");
    const OrdemPagamentoConfigPosDto lido = registro<OrdemPagamentoConfigPosContract>(p);
    EXPECT_EQ(lido.idPos, 77);
    EXPECT_EQ(lido.id, QStringLiteral("pos-1"));
    EXPECT_EQ(OrdemPagamentoConfigPosContract(lido, kEste).toJson(), OrdemPagamentoConfigPosContract(pos(), kEste).toJson());

    Json px = PixConfigContract(pix(), kEste).toJson();
    // Unlike most enums here, an unknown, null or negative key type is not an error: it falls back
    // to cpfOuCnpj, as does a missing key.
    for (const Json& tipo : {Json(9), Json(nullptr), Json(-1)}) {
        px["tipoChave"] = tipo;
        EXPECT_EQ(registro<PixConfigContract>(px).tipoChave, EnumTipoChave::cpfOuCnpj) << tipo.dump();
    }
    px.erase("tipoChave");
    EXPECT_EQ(registro<PixConfigContract>(px).tipoChave, EnumTipoChave::cpfOuCnpj);
    PixConfigDto semDescricao = pix();
    semDescricao.descricao.reset();
    // A missing description is written as an empty text, while a contract without any record
    // writes null for it.
    EXPECT_EQ(PixConfigContract(semDescricao, kEste).toJson()["descricao"], "");

    Json pi = PontoImpressaoConfigContract(pontoImpressao(), kEste).toJson();
    EXPECT_EQ(pi["tamanhoBobinaImpressora"], 58);
    EXPECT_EQ(registro<PontoImpressaoConfigContract>(pi).tamanhoBobinaImpressora, EnumTamanhoBobinaImpressora::bobina58MM);
    // A width that is not known reads as the 80 mm roll, and so does a missing one; neither stops
    // the read.
    pi["tamanhoBobinaImpressora"] = 76;
    EXPECT_EQ(registro<PontoImpressaoConfigContract>(pi).tamanhoBobinaImpressora, EnumTamanhoBobinaImpressora::bobina80MM);
    pi.erase("tamanhoBobinaImpressora");
    EXPECT_EQ(registro<PontoImpressaoConfigContract>(pi).tamanhoBobinaImpressora, EnumTamanhoBobinaImpressora::bobina80MM);

    Json b = ConfigBalancaEtiquetadoraContract(balanca(), kEste).toJson();
    EXPECT_EQ(registro<ConfigBalancaEtiquetadoraContract>(b), balanca());
    // The scale has no such fallback: unknown model or mode, null, and a decimal number of places
    // each stop the read.
    for (const auto& par : std::vector<std::pair<const char*, Json>>{
             {"modeloBalancaEtiquetadora", 5}, {"modeloBalancaEtiquetadora", nullptr}, {"modoUtilizacao", 2}, {"casasDecimais", 2.0}}) {
        const auto& chave = par.first;
        const auto& valor = par.second;
        Json o = b;
        o[chave] = valor;
        EXPECT_TRUE(falha([&] { ler<ConfigBalancaEtiquetadoraContract>(o); }).contains(QString::fromLatin1(chave))) << chave;
    }

    // The financial settings write in the table's order, the kind null without one.
    FinanceiroConfigContract f;
    f.idDispositivo = kEste;
    f.record.base = base("fin-1");
    f.record.tipoJuros = std::nullopt;
    f.record.jurosPercentual = 2.0;
    // This contract returns finished text, so spelling and order are compared directly: 2.0 and
    // 0.0 must keep their decimal point and the grace period must stay an integer. The literal is
    // split only to insert the sender's id.
    EXPECT_EQ(f.toJson(), QByteArray(R"({"id":"fin-1","dataHoraCriado":"2026-03-05T14:00:05.250","dataHoraDeletado":null,)"
                                     R"("idDispositivo":")") + kEste.toUtf8() +
                              R"(","tipoJuros":null,"jurosPercentual":2.0,"multaPercentual":0.0,"carencia":0})");
}

// Covers the encryption first and then the two contracts that use it. An empty password is refused
// for these apps, whereas an operator may have one.
TEST_F(ContratoConfigTest, CompanionAppsEncryptTheirPasswordsWithTheSharedKeyAndRefuseWhatDoesNotDecrypt)
{
    const PesavioEncrypterAes pes;
    const BuscaPrecoEncrypterAes bp;
    // One key and IV for both apps, fixed, so the server and the apps read the same text.
    EXPECT_EQ(pes.encrypt(QStringLiteral("segredo")), bp.encrypt(QStringLiteral("segredo")));
    // Accented letters take several bytes in UTF-8, so this would fail if the encryption counted
    // characters instead of bytes.
    EXPECT_EQ(pes.decrypt(pes.encrypt(QStringLiteral("ção é 1 senha"))), QStringLiteral("ção é 1 senha"));
    const QByteArray bruto = QByteArray::fromBase64(pes.encrypt(QStringLiteral("segredo")).toLatin1());
    // The word has 7 bytes and is padded to one AES block of 16. A result of just 16 bytes also
    // shows that the IV is not sent along with the text.
    EXPECT_EQ(bruto.size(), 16);
    // The same key with another IV gives another text, so both values must agree on the two sides.
    EXPECT_NE(CompanheiroEncrypterAes(kChaveApps.toUtf8(), QByteArray(16, 'x')).encrypt(QStringLiteral("segredo")),
              pes.encrypt(QStringLiteral("segredo")));

    const Json cfg = PesavioConfigContract(pesavio(), kEste).toJson();
    EXPECT_EQ(cfg["senha"], pes.encrypt(QStringLiteral("senha-do-pesavio")).toStdString());
    // Each product carries the settings' sender and its own settings id; its description stays home.
    EXPECT_EQ(cfg["produtos"][0]["idDispositivo"], kEste.toStdString());
    EXPECT_EQ(cfg["produtos"][0]["idPesavioConfig"], "pes-1");
    EXPECT_FALSE(cfg["produtos"][0].contains("descricao"));
    const PesavioConfigDto lido = registro<PesavioConfigContract>(cfg);
    EXPECT_EQ(lido.senha, QStringLiteral("senha-do-pesavio"));
    // A description that did not travel reads as an empty text, and the product is still accepted.
    EXPECT_EQ(lido.produtos.at(0).descricaoProduto, QString());
    Json semProdutos = cfg;
    semProdutos.erase("produtos");
    EXPECT_TRUE(registro<PesavioConfigContract>(semProdutos).produtos.empty());

    Json bpj = BuscaPrecoConfigContract(BuscaPrecoConfigDto{base("bp-1"), QStringLiteral("precivo")}, kEste).toJson();
    EXPECT_EQ(registro<BuscaPrecoConfigContract>(bpj).senha, QStringLiteral("precivo"));
    // The cases are null, text that is not base64, well-formed base64 of 16 bytes, an empty text
    // and a number. The third has the length of a full block, so it is not refused for its form
    // and has to fail in the decryption.
    for (const Json& senha : {Json(nullptr), Json("nao base64!"), Json("QUJDREVGR0hJSktMTU5PUA=="), Json(""), Json(7)}) {
        Json o = bpj;
        // Here null stands for a missing key, while the other app's settings below receive the
        // null itself, so both forms are tried.
        if (senha.is_null())
            o.erase("senha");
        else
            o["senha"] = senha;
        const QString erro = falha([&] { ler<BuscaPrecoConfigContract>(o); });
        EXPECT_TRUE(erro.contains(QStringLiteral("\"senha\""))) << senha.dump() << erro.toStdString();
        Json p = cfg;
        p["senha"] = senha;
        EXPECT_FALSE(falha([&] { ler<PesavioConfigContract>(p); }).isEmpty()) << senha.dump();
    }
}

// Makes reads fail on objects that carry passwords and tokens in clear or encrypted form, then
// searches the error texts and finally the logs for the clear values.
TEST_F(ContratoConfigTest, NoSecretReachesAnErrorTextOrTheLogs)
{
    const QStringList segredos = {QStringLiteral("s3nh@-do-certificado"), QStringLiteral("CSC-SEGREDO-0001"),
                                  QStringLiteral("TOKEN-ACESSO-SEGREDO"), QStringLiteral("TOKEN-CONTA-DIGITAL-SEGREDO"),
                                  QStringLiteral("senha-do-pesavio"), QStringLiteral("1234")};
    // Each object breaks at its last key, after its secrets were read.
    std::vector<std::function<void()>> leituras;
    // Puts an empty object under an existing key, a type that none of the chosen fields accepts.
    // The JSON is taken by value, so the caller's copy is untouched.
    const auto quebrado = [](Json j, const char* chave) {
        j[chave] = Json::object();
        return j;
    };
    leituras.push_back([&] { ler<NfeConfigContract>(quebrado(NfeConfigContract(nfeConfig(), kEste).toJson(), "emitirNFeAutomaticamenteParaPessoaJuridica")); });
    leituras.push_back([&] { ler<ConfiguracaoIFoodContract>(quebrado(ConfiguracaoIFoodContract(ifood(), kEste).toJson(), "idDispositivoPolling")); });
    leituras.push_back([&] { ler<ContaDigitalConfigContract>(quebrado(ContaDigitalConfigContract(contaDigital(), kEste).toJson(), "catalogoFormasPagamento")); });
    leituras.push_back([&] { ler<PesavioConfigContract>(quebrado(PesavioConfigContract(pesavio(), kEste).toJson(), "produtoBuffetLivreHabilitado")); });
    leituras.push_back([&] { ler<OperadorContract>(quebrado(OperadorContract(operador(), kEste).toJson(), "comissaoPercentual")); });
    for (const auto& l : leituras) {
        const QString erro = falha(l);
        // Shows that the read did fail. Without this an empty message would pass the search below
        // and prove nothing.
        EXPECT_FALSE(erro.isEmpty());
        for (const QString& s : segredos) EXPECT_FALSE(erro.contains(s)) << erro.toStdString();
    }
    // Read once after the last failure, so the search covers what all five reads may have logged.
    const QString tudo = logs();
    for (const QString& s : segredos) EXPECT_FALSE(tudo.contains(s));
}
