/*
 * Drives the purchase invoice list: it loads rows by filter, counts down to the next allowed DF-e
 * query, runs that query, keeps the digital certificate current and imports a supplier's XML.
 * Blocking work goes to Background::run in lambdas that capture shared services and plain values,
 * not the controller, and its results are applied to the observables after each co_await. load
 * comes first: it remembers the filter that consultarDFe uses again and stores the configuration
 * that _tick needs. Imports pass through lerArquivoXml, which refuses a file before anything is
 * stored.
 */
#include "modules/estoque/submodules/nota_fiscal_compra/controllers/nota_fiscal_compra_controller.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <nlohmann/json.hpp>

#include "fiskaro/src/retorno/ret_envi_nfe.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/administrativo/dfe_config/services/dfe_config_service.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/administrativo/nfe_config/services/certificado_digital_api_service.h"
#include "modules/administrativo/nfe_config/stores/nfe_config_store.h"
#include "modules/estoque/submodules/nota_fiscal_compra/services/nota_fiscal_compra_service.h"
#include "modules/estoque/submodules/nota_fiscal_compra/stores/nota_fiscal_compra_simple_store.h"
#include "modules/coleta_dados/coleta_dados_util.h"
#include "shared/certificado/certificado_digital_utils.h"
#include "shared/classes/background.h"
#include "shared/components/dialogs/loading_dialog.h"
#include "shared/exceptions/certificate_exceptions.h"
#include "shared/plugins/dados_empresa_source.h"
#include "shared/services/logger.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/utils/date_time_utils.h"

namespace {

const QString kArquivoInvalido = QStringLiteral("O arquivo selecionado é inválido.");

// Leaves only digits, so punctuation does not affect comparisons: "12.345.678/0001-95" becomes
// "12345678000195".
QString digitosDoDocumento(QString t) { return t.remove(QRegularExpression(QStringLiteral("\\D"))); }

std::optional<QDateTime> dataDoCertificado(const std::optional<QString>& texto)
{
    // A missing text and one that cannot be parsed both give an empty date, so an odd expiry text
    // does not stop a certificate from being used or installed.
    if (!texto) return std::nullopt;
    try {
        return DateTimeUtils::parseIfNotNull(*texto);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The expiry of a stored certificate; one stored without it is opened to read it. Nothing when
// the file does not open: such a certificate is of no use for the query.
std::optional<std::optional<QDateTime>> vencimentoUtilizavel(const CertificadoDigitalDto& c)
{
    // The two optionals mean different things: an empty outer one says the certificate cannot be
    // used, an empty inner one says it can be used but its expiry is unknown. With a stored date
    // the file is not opened at all.
    if (c.vencimento) return std::optional<QDateTime>(c.vencimento);
    if (!c.certificadoDigitalArquivo || c.certificadoDigitalArquivo->isEmpty()) return std::nullopt;
    try {
        const Certificate aberto = Certificate::load(*c.certificadoDigitalArquivo, c.senha.value_or(QString()));
        // A date that cannot be read still returns a filled outer optional, since the certificate
        // itself did open.
        return dataDoCertificado(aberto.expirationTime);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Without stored settings it starts from new ones, so a certificate can be installed before any
// NF-e configuration exists.
NfeConfigDto configOuNova(const std::optional<NfeConfigDto>& c) { return c ? *c : NfeConfigStoreFactory::novo()->toDto(); }

std::optional<EmpresaResumo> resumoDe(const std::optional<DadosEmpresaDto>& e)
{
    if (!e) return std::nullopt;
    EmpresaResumo r;
    r.nome = e->nome.value_or(QString());
    r.cpfCnpj = digitosDoDocumento(e->cpfCnpj.value_or(QString()));
    return r;
}

QByteArray lerUmaVez(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("Não foi possível abrir o arquivo selecionado."));
    // One read, at most one byte past the limit: a file that grows meanwhile is still refused.
    QByteArray bytes = f.read(kXmlImportacaoLimite + 1);
    // The limit is 10485760 bytes and the read asks for 10485761, so a file of exactly the limit
    // passes and one byte more is enough to refuse it.
    if (bytes.size() > kXmlImportacaoLimite) throw AppException(QStringLiteral("O arquivo selecionado é muito grande."));
    // Drops the UTF-8 byte order mark. The caller parses and keeps these same bytes, so the stored
    // XML begins after the mark too.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    return bytes;
}

}  // namespace

NotaFiscalCompraController::NotaFiscalCompraController(Fontes fontes) : f_(std::move(fontes)) {}

NotaFiscalCompraController::~NotaFiscalCompraController() { dispose(); }

// A clock given in Fontes replaces the system's, so countdown and expiry checks can run at a
// chosen moment.
QDateTime NotaFiscalCompraController::agora() const { return f_.agora ? f_.agora() : QDateTime::currentDateTime(); }

std::optional<DadosEmpresaDto> NotaFiscalCompraController::dadosEmpresa() const
{
    return f_.dadosEmpresa ? f_.dadosEmpresa() : std::nullopt;
}

bool NotaFiscalCompraController::pessoaJuridica() const
{
    const std::optional<DadosEmpresaDto> e = dadosEmpresa();
    // With no company registered the answer is false, not an error.
    return e && e->isPessoaJuridica();
}

QCoro::Task<void> NotaFiscalCompraController::load(std::optional<QDateTime> dataHoraInicial, std::optional<QDateTime> dataHoraFinal,
                                                   std::vector<EnumSituacaoNotaFiscalCompra> situacoes)
{
    loading = true;
    // The filter is kept before the first co_await, so even a load that fails leaves it in place
    // for the reload in consultarDFe.
    dataHoraInicial_ = dataHoraInicial;
    dataHoraFinal_ = dataHoraFinal;
    situacoes_ = situacoes;
    try {
        auto dfe = f_.dfeConfig;
        auto lendoConfig = Background::run([dfe] { return dfe->getConfig(); });
        DfeConfigDto config = co_await std::move(lendoConfig);
        // Must be stored before the timer starts, because _tick returns without doing anything
        // while there is no configuration.
        dfeConfig_ = std::move(config);
        // Started before the rows are read, so the countdown runs even when filtrar fails.
        _startTimer();
        auto service = f_.service;
        auto lendo = Background::run([service, dataHoraInicial, dataHoraFinal, situacoes] {
            return service->filtrar(dataHoraInicial, dataHoraFinal, situacoes);
        });
        const std::vector<NotaFiscalCompraSimpleDto> linhas = co_await std::move(lendo);
        std::vector<Linha> novas;
        novas.reserve(linhas.size());
        for (const NotaFiscalCompraSimpleDto& l : linhas) novas.push_back(NotaFiscalCompraSimpleStoreFactory::fromDto(l));
        // The list is replaced in one step, after every row has been built; an exception before
        // this point leaves the old rows on screen.
        notasFiscais.set(std::move(novas));
    } catch (...) {
        // Whatever was thrown, the loading flag is cleared before the caller sees the exception;
        // otherwise the list would stay in its loading state.
        loading = false;
        throw;
    }
    loading = false;
}

void NotaFiscalCompraController::_startTimer()
{
    // The timer is created once and reused. Stopping it before the start below gives a full
    // interval again after each load.
    if (timer_) timer_->stop();
    else {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(1000);
        // Capturing this is sound because the controller owns the timer, and the connection ends
        // when the timer is destroyed with it.
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { _tick(); });
    }
    // Nothing is updated at once: the first tick comes one second later, and until then
    // podeConsultar and timeRemaining keep their earlier values.
    timer_->start();
}

void NotaFiscalCompraController::_tick()
{
    if (!dfeConfig_) return;
    const QDateTime now = agora();
    const QDateTime& proxima = dfeConfig_->dataHoraProximaConsulta;
    if (dfeConfig_->podeConsultar(now)) {
        action([&] {
            podeConsultar = std::optional<bool>(true);
            timeRemaining = QStringLiteral("00:00");
        });
        // Once the query is allowed there is nothing left to count, so ticking ends here until
        // another load starts the timer again.
        if (timer_) timer_->stop();
        return;
    }
    action([&] {
        podeConsultar = std::optional<bool>(false);
        // The time left is worked out from the clock on every tick rather than decremented, so
        // late or skipped ticks do not add up to an error.
        timeRemaining = formatarTempoRestante(now.secsTo(proxima));
    });
}

QString NotaFiscalCompraController::formatarTempoRestante(qint64 segundos)
{
    // The configuration may still refuse the query when the planned time has already passed; the
    // negative difference is then shown as "00:00".
    if (segundos < 0) segundos = 0;
    // Two is a minimum width, not a maximum: 75 seconds give "01:15", 3725 give "62:05" and 6000
    // give "100:00".
    return QStringLiteral("%1:%2").arg(segundos / 60, 2, 10, QLatin1Char('0')).arg(segundos % 60, 2, 10, QLatin1Char('0'));
}

bool NotaFiscalCompraController::timerAtivo() const { return timer_ && timer_->isActive(); }

void NotaFiscalCompraController::dispose()
{
    // Only stops the timer, so calling it again, as the destructor does after an explicit dispose,
    // does no harm.
    if (timer_) timer_->stop();
}

QCoro::Task<bool> NotaFiscalCompraController::verificarCertificadoConfigurado()
{
    auto nfe = f_.nfeConfig;
    // Read here and handed over by value, so the clock function is not called from the background
    // job.
    const QDateTime now = agora();
    auto verificando = Background::run([nfe, now] {
        const std::optional<NfeConfigDto> config = nfe->getFirst();
        if (!config || !config->certificadoDigital) return false;
        const std::optional<std::optional<QDateTime>> vencimento = vencimentoUtilizavel(*config->certificadoDigital);
        // Settings without a certificate and a certificate that does not open both answer false;
        // only a known expiry in the past raises the exception below.
        if (!vencimento) return false;
        // An unknown expiry is let through. The comparison is strict, so a certificate whose
        // expiry equals the present moment still counts as valid. The exception reaches the caller
        // through the co_await.
        if (*vencimento && now > **vencimento) throw ExpiredCertificateException(QStringLiteral("Certificado digital está vencido."));
        return true;
    });
    const bool configurado = co_await std::move(verificando);
    co_return configurado;
}

QCoro::Task<void> NotaFiscalCompraController::atualizarCertificadoFromApi()
{
    // Taken before the background job starts, since the company data belongs to the UI thread.
    const std::optional<DadosEmpresaDto> empresa = dadosEmpresa();
    if (!empresa || !f_.certificados || !f_.nfeConfig) co_return;
    auto api = f_.certificados;
    auto nfe = f_.nfeConfig;
    auto recarregar = f_.recarregarCertificado;
    const QDateTime now = agora();
    auto atualizando = Background::run([api, nfe, recarregar, empresa, now] {
        try {
            NfeConfigDto config = configOuNova(nfe->getFirst());
            const QString cnpj = empresa->cpfCnpj.value_or(QString());
            const std::optional<CertificadoDigitalLatestDto> ultimo = api->latest(cnpj);
            if (!ultimo) return;
            // The uuid of the latest certificate is compared first, so the certificate itself is
            // fetched only when it differs or when no uuid is stored.
            if (config.uuidCertificadoDigital && ultimo->uuid == *config.uuidCertificadoDigital) return;
            const std::optional<CertificadoDigitalApiDto> novo = api->get(cnpj, ultimo->id);
            if (!novo) return;
            // Installed only when it would pass the checks of a chosen file: it opens with its
            // password, has not expired and is the company's.
            const Certificate aberto = CertificadoDigitalUtils::validarCertificado(novo->certificadoDigital, novo->senha, resumoDe(empresa), now);
            // The CSC and its id are replaced only when the cloud sends them; a missing id or a
            // blank CSC keeps the configured value.
            if (novo->idCsc) config.idCsc = *novo->idCsc;
            if (novo->csc && !novo->csc->trimmed().isEmpty()) config.csc = *novo->csc;
            config.nfcHabilitada = true;
            config.uuidCertificadoDigital = novo->uuid;
            CertificadoDigitalDto c;
            c.senha = novo->senha;
            // The expiry sent by the cloud wins; without it the date comes from the certificate
            // just opened, and may still be empty if that cannot be parsed.
            c.vencimento = novo->vencimento ? novo->vencimento : dataDoCertificado(aberto.expirationTime);
            c.sujeito = novo->nome;
            c.certificadoDigitalArquivo = novo->certificadoDigital;
            config.certificadoDigital = c;
            nfe->adicionarCertificado(config);
            // Has to follow adicionarCertificado, because the reload opens the certificate that is
            // stored at that moment.
            if (recarregar) recarregar();
        } catch (const std::exception& e) {
            // The message only: neither the password nor the file is part of it.
            Logger::saveLogFile(QStringLiteral("Não foi possível atualizar o certificado digital da nuvem: ") + QString::fromUtf8(e.what()),
                                Logger::currentStackTrace());
        }
    });
    co_await std::move(atualizando);
}

// Unlike the cloud update, failures here reach the caller. The stored uuidCertificadoDigital is
// not changed, so atualizarCertificadoFromApi leaves the chosen certificate in place while the
// cloud's latest still has that uuid.
QCoro::Task<void> NotaFiscalCompraController::atualizarCertificado(Certificate certificado)
{
    auto nfe = f_.nfeConfig;
    auto recarregar = f_.recarregarCertificado;
    auto instalando = Background::run([nfe, recarregar, certificado] {
        NfeConfigDto config = configOuNova(nfe->getFirst());
        CertificadoDigitalDto c;
        c.senha = certificado.password;
        c.vencimento = dataDoCertificado(certificado.expirationTime);
        c.sujeito = certificado.subject;
        c.certificadoDigitalArquivo = certificado.bytes;
        config.certificadoDigital = c;
        config.nfcHabilitada = true;
        nfe->adicionarCertificado(config);
        if (recarregar) recarregar();
    });
    co_await std::move(instalando);
}

QCoro::Task<void> NotaFiscalCompraController::consultarDFe()
{
    // C++ does not allow co_await inside a catch block, so the failure is held here and thrown
    // again once the reload has finished.
    std::exception_ptr falha;
    try {
        auto service = f_.service;
        auto consultando = Background::run([service] { service->consultarDFe(); });
        co_await std::move(consultando);
    } catch (...) {
        falha = std::current_exception();
    }
    // When load has never run there is no remembered filter: all three situations are then asked
    // for, with both dates empty.
    std::vector<EnumSituacaoNotaFiscalCompra> situacoes =
        situacoes_ ? *situacoes_
                   : std::vector<EnumSituacaoNotaFiscalCompra>{EnumSituacaoNotaFiscalCompra::aguardandoXml,
                                                               EnumSituacaoNotaFiscalCompra::entradaPendente,
                                                               EnumSituacaoNotaFiscalCompra::entradaRealizada};
    // load also reads the DF-e configuration again and restarts the countdown, which is why it
    // runs after a failed query too. If load itself throws, its exception is the one that goes
    // out.
    auto recarregando = load(dataHoraInicial_, dataHoraFinal_, std::move(situacoes));
    co_await std::move(recarregando);
    if (falha) std::rethrow_exception(falha);
}

NotaFiscalCompraDto NotaFiscalCompraController::lerArquivoXml(const QString& caminho, const std::optional<DadosEmpresaDto>& empresa)
{
    // The file's own bytes are parsed and kept: the supplier's signed document, never a rewrite.
    const QByteArray bytes = lerUmaVez(caminho);
    const fiskaro::XmlElement raiz = fiskaro::parseXml(bytes);
    fiskaro::NFeProc proc;
    proc.parse(raiz);
    // Points into proc, so it may be used only while proc is alive. It is null when either level
    // is missing.
    const fiskaro::InfNFe* inf = proc.nfe && proc.nfe->infNFe ? &*proc.nfe->infNFe : nullptr;
    // In the NF-e layout tpNF 1 is an outgoing invoice, so the supplier's sale is this company's
    // purchase. A document without ide or tpNF is refused the same way.
    if (!inf || !inf->ide || inf->ide->tpNF.value_or(QString()) != QStringLiteral("1"))
        throw AppException(QStringLiteral("O arquivo selecionado não é uma nota fiscal de compra."));
    NotaFiscalCompraDto nota = NotaFiscalCompraDto::fromNfeProc(proc, bytes);

    // The key names the stored entry and is what the list and the DF-e query match on: it must be
    // the document's own.
    static const QRegularExpression chave44(QStringLiteral("^\\d{44}$"));
    // fromNfeProc takes the key from the authorization protocol, while the Id sits on infNFe in
    // the invoice. Reading it from the element tree allows the two to be compared.
    const fiskaro::XmlElement* nfe = raiz.child(QStringLiteral("NFe"));
    const fiskaro::XmlElement* infNFe = nfe ? nfe->child(QStringLiteral("infNFe")) : nullptr;
    const QString id = infNFe ? infNFe->attribute(QStringLiteral("Id")).value_or(QString()) : QString();
    // The Id is "NFe" followed by the 44 digits, so a protocol joined to some other invoice fails
    // here.
    if (!chave44.match(nota.chaveAcesso).hasMatch() || id != QStringLiteral("NFe") + nota.chaveAcesso) throw AppException(kArquivoInvalido);

    if (!empresa) throw AppException(QStringLiteral("Os dados da empresa não foram cadastrados."));
    const QString documentoEmpresa = digitosDoDocumento(empresa->cpfCnpj.value_or(QString()));
    // The CNPJ is used when it is filled, otherwise the CPF; an invoice without dest gives an
    // empty text.
    const QString documentoDest =
        inf->dest ? digitosDoDocumento(inf->dest->CNPJ.value_or(QString()).isEmpty() ? inf->dest->CPF.value_or(QString()) : *inf->dest->CNPJ) : QString();
    // The empty check is needed because a company without a document and an invoice without a
    // recipient would otherwise compare as equal.
    if (documentoEmpresa.isEmpty() || documentoDest != documentoEmpresa)
        throw AppException(QStringLiteral("O destinatário da nota fiscal não é a empresa cadastrada."));
    return nota;
}

QCoro::Task<std::optional<NotaFiscalCompraSimpleDto>> NotaFiscalCompraController::importarXML(LoadingDialogController& progresso,
                                                                                              INotaFiscalCompraArquivoUi& ui)
{
    auto escolha = ui.openFile(QStringLiteral("Selecione o arquivo"), QStringLiteral("xml"));
    const QString caminho = co_await std::move(escolha);
    if (caminho.isEmpty()) co_return std::nullopt;
    // The path is checked again whatever the dialog filtered. Lower case is used for the test
    // only, so "NOTA.XML" is accepted.
    if (!caminho.toLower().endsWith(QStringLiteral(".xml"))) throw AppException(kArquivoInvalido);

    progresso.setMessage(QStringLiteral("Lendo dados do arquivo..."));
    const std::optional<DadosEmpresaDto> empresa = dadosEmpresa();
    auto lendo = Background::run([caminho, empresa] { return lerArquivoXml(caminho, empresa); });
    NotaFiscalCompraDto nova = co_await std::move(lendo);

    progresso.setMessage(QStringLiteral("Salvando dados..."));
    auto service = f_.service;
    auto salvando = Background::run([service, nova]() mutable {
        std::optional<NotaFiscalCompraDto> existente = service->getByChaveAcesso(nova.chaveAcesso);
        NotaFiscalCompraDto nota = nova;
        // An entry that was waiting for its XML keeps its own record, id included, and receives
        // only the document and the new situation. In the other cases the record read from the
        // file is saved as it is, with the id fromNfeProc gave it.
        if (existente && existente->situacao == EnumSituacaoNotaFiscalCompra::aguardandoXml) {
            nota = *existente;
            nota.xmlCompactado = nova.xmlCompactado;
            nota.situacao = EnumSituacaoNotaFiscalCompra::entradaPendente;
            nota.manifestacaoRealizada = true;
        }
        service->compactarXML(nota);
        return service->saveOrUpdate(nota);
    });
    const NotaFiscalCompraDto salva = co_await std::move(salvando);

    NotaFiscalCompraSimpleDto resumo;
    resumo.base = salva.base;
    resumo.nomeFornecedor = salva.nomeFornecedor;
    resumo.valorTotal = salva.valorTotal;
    resumo.situacao = salva.situacao;
    resumo.serie = salva.serie;
    resumo.numero = salva.numero;
    resumo.setDataHoraEmissao(salva.dataHoraEmissao);
    const Linha linha = NotaFiscalCompraSimpleStoreFactory::fromDto(resumo);
    const QString id = linha->id();
    bool atualizada = false;
    // A row already in the list is updated inside its existing store, so whoever holds that store
    // sees the new values. An empty id matches no row.
    for (const Linha& l : notasFiscais.items()) {
        if (!id.isEmpty() && l->id() == id) {
            l->atualizarInstancia(*linha);
            atualizada = true;
            break;
        }
    }
    // An invoice not yet listed is appended without looking at the remembered filter.
    if (!atualizada) notasFiscais.add(linha);

    ColetaDadosUtil::notaFiscalCompraImportada(salva);
    co_return linha->toDto();
}

QCoro::Task<void> NotaFiscalCompraController::atualizarNotaFiscal(NotaFiscalCompraSimpleDto nota)
{
    const QString id = nota.base.id.value_or(QString());
    // Gives a position rather than a reference, because the search is repeated after the co_await,
    // when an earlier position may no longer hold.
    const auto achar = [this, &id]() -> std::optional<size_t> {
        const auto& itens = notasFiscais.items();
        for (size_t i = 0; i < itens.size(); ++i)
            if (itens[i]->id() == id) return i;
        return std::nullopt;
    };
    if (!achar()) co_return;
    auto service = f_.service;
    auto lendo = Background::run([service, id] { return service->getSimpleById(id, true); });
    const std::optional<NotaFiscalCompraSimpleDto> lida = co_await std::move(lendo);
    // When the service finds nothing the row stays as it was; only a record carrying a deletion
    // date removes it.
    if (!lida) co_return;
    // The list may have changed while the invoice was read.
    const std::optional<size_t> posicao = achar();
    if (!posicao) co_return;
    if (lida->base.dataHoraDeletado) {
        notasFiscais.removeAt(*posicao);
        co_return;
    }
    const Linha nova = NotaFiscalCompraSimpleStoreFactory::fromDto(*lida);
    notasFiscais.modify([&](std::vector<Linha>& v) { v[*posicao] = nova; });
}

QString NotaFiscalCompraController::toString() const
{
    // Empty is a state of its own, printed as "null": no tick has yet decided whether the query is
    // allowed.
    const std::optional<bool>& pode = podeConsultar.peek();
    return QStringLiteral("loading: %1,\nnotasFiscais: %2 linhas,\ntimeRemaining: %3,\npodeConsultar: %4")
        .arg(loading.peek() ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(notasFiscais.items().size())
        .arg(timeRemaining.peek(), !pode ? QStringLiteral("null") : (*pode ? QStringLiteral("true") : QStringLiteral("false")));
}
