/*
 * Holds the NF-e settings while they are edited and moves them between the services and the form's
 * stores. load fills the settings store, the two lists, the company and, on a centralised base,
 * this device's record; the series, certificate and contingency checks rely on what it left
 * behind. Edits change memory only: removed entries that were already saved wait in their own
 * lists, and a flag per list records that it changed. save turns all this into DTOs, writes them
 * on a worker and refills the store from the result.
 */
#include "modules/administrativo/nfe_config/nfe_config_controller.h"

#include <algorithm>

#include <QRegularExpression>
#include <QStringList>

#include "certano/src/certificate.h"
#include "modules/administrativo/autorizacao_obter_xml/services/autorizacao_obter_xml_service.h"
#include "modules/administrativo/dados_empresa/dados_empresa_service.h"
#include "modules/administrativo/instituicao_financeira/services/instituicao_financeira_service.h"
#include "modules/administrativo/nfe_config/nfe_config_service.h"
#include "modules/administrativo/nfe_config/services/certificado_digital_api_service.h"
#include "shared/certificado/certificado_digital_utils.h"
#include "shared/classes/background.h"
#include "shared/plugins/dados_empresa_source.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

// Empty when the company, its city or the state is missing, so comparisons with a state simply
// fail. Upper case makes "ce" and "CE" the same state.
QString siglaEstado(const std::optional<DadosEmpresaDto>& empresa)
{
    if (!empresa || !empresa->endereco.cidade || !empresa->endereco.cidade->siglaEstado) return {};
    return empresa->endereco.cidade->siglaEstado->toUpper();
}

// Takes x out of the visible list. An entry that was already saved is first marked by apagar and
// kept in removidos, so that save can still pass its deletion on; one that was never saved just
// disappears, as there is nothing stored to delete.
template <typename Store>
void marcarRemovido(ObservableList<std::shared_ptr<Store>>& lista, ObservableList<std::shared_ptr<Store>>& removidos,
                    const std::shared_ptr<Store>& x, const std::function<std::optional<QString>(const Store&)>& id,
                    const std::function<void(Store&)>& apagar, bool jaGravado)
{
    if (jaGravado) {
        apagar(*x);
        removidos.add(x);
    }
    lista.modify([&](auto& v) {
        // Matches the object itself or its id, because x may be an edited copy and not the very
        // store held by the list.
        std::erase_if(v, [&](const std::shared_ptr<Store>& e) { return e == x || id(*e) == id(*x); });
    });
}

}  // namespace

NfeConfigController::NfeConfigController(Servicos servicos) : s_(std::move(servicos))
{
    nfeConfigStore = std::make_shared<NfeConfigStore>();
}

// An unknown state counts as allowed: siglaEstado is then empty, which differs from "CE".
bool NfeConfigController::podeEmitirEmContingenciaNoEstado() const { return siglaEstado(dadosEmpresa) != QStringLiteral("CE"); }

// Reads everything the form needs, in an order the steps depend on: the settings come before the
// device, whose series is taken from them, and the company comes before the state's defaults. An
// exception passes on to the caller, and what was filled until then stays.
void NfeConfigController::load()
{
    isLoading = true;
    try {
        store().fromDto(s_.nfeConfig->getFirst());

        std::vector<std::shared_ptr<InstituicaoFinanceiraStore>> instituicoes;
        for (const InstituicaoFinanceiraDto& d : s_.instituicoes->getAll()) instituicoes.push_back(InstituicaoFinanceiraStoreFactory::fromDto(d));
        instituicoesFinanceiras.set(std::move(instituicoes));

        std::vector<std::shared_ptr<AutorizacaoObterXmlStore>> autorizacoes;
        for (const AutorizacaoObterXmlDto& d : s_.autorizacoes->getAll()) autorizacoes.push_back(AutorizacaoObterXmlStoreFactory::fromDto(d));
        instituicoesAutorizadas.set(std::move(autorizacoes));

        // Runs once the store and both lists are filled, but before the device and the company are
        // read, so the callback can't count on those two.
        if (onLoad) onLoad(store());

        if (BaseCentralizadaContext::ativada()) {
            if (!s_.dispositivos)
                throw AppException(QStringLiteral("Os dispositivos da base centralizada não estão disponíveis."));
            seriesNfceUtilizadas = s_.dispositivos->getSeriesNfceUtilizadas();
            dispositivoCliente = s_.dispositivos->getByIdDispositivo(BaseCentralizadaContext::idDispositivo());
            // The series in the settings wins over the one in the device's record.
            // mensagemSerieNfceEmUso compares with this value to recognise the device's own
            // series.
            if (dispositivoCliente && store().serieNfce.peek()) dispositivoCliente->numeroSerieNfce = store().serieNfce.peek();
        }

        dadosEmpresa = s_.dadosEmpresa->getFirst();

        // Defaults for a company in GO, applied only while no settings row exists; once one is
        // stored, the user's own choice is left alone.
        if (siglaEstado(dadosEmpresa) == QStringLiteral("GO") && !s_.nfeConfig->getFirst()) {
            store().setInformacoesPosHabilitado(true);
            store().setObrigatorioInformarBandeiraCartao(true);
        }
    } catch (...) {
        // Reset on this path too, or the form would stay in its loading state after a failure.
        isLoading = false;
        throw;
    }
    isLoading = false;
}

// Throws only when NFC-e is on, the POS data is on, the institution is required and none is
// listed. With any of the first three off, an empty list is accepted.
void NfeConfigController::validate() const
{
    const NfeConfigStore& s = store();
    if (s.isNfcHabilitada.peek().value_or(false) && s.informacoesPosHabilitado.peek() &&
        s.obrigatorioInformarInstituicaoFinanceira.peek().value_or(false) && instituicoesFinanceiras.items().empty())
        throw AppException(QStringLiteral(
            "É necessário cadastrar pelo menos uma instituição financeira para obrigar o preenchimento deste campo."));
}

// Validates, writes when there is something to write, then moves on: to the next first step when
// primeirosPassos is set, otherwise by closing the form. A failure in validation or writing throws
// out of the task before either, so the form stays open with its edits.
QCoro::Task<void> NfeConfigController::save(bool primeirosPassos)
{
    validate();
    NfeConfigStore& s = store();
    // Settings that are off and were never stored are not written at all. Once a row exists it is
    // always updated, otherwise switching the notes off would not be saved.
    if (s.habilitada() || s_.nfeConfig->getFirst()) {
        const bool ativada = BaseCentralizadaContext::ativada();
        std::optional<DispositivoClienteDto> dispositivo;
        if (ativada) {
            if (!s_.dispositivos)
                throw AppException(QStringLiteral("Os dispositivos da base centralizada não estão disponíveis."));
            // Start-up of the centralised base creates this row; without it the series has no owner.
            if (!dispositivoCliente)
                throw AppException(QStringLiteral("Este dispositivo não foi encontrado na base centralizada."));
            dispositivoCliente->numeroSerieNfce = s.serieNfce.peek();
            dispositivo = dispositivoCliente;
        }
        // Has to come before toDto, which takes the emission type from the store into config.
        if (!podeEmitirEmContingenciaNoEstado()) s.setTipoEmissaoNfce();
        const NfeConfigDto config = s.toDto();
        std::optional<std::vector<InstituicaoFinanceiraDto>> instituicoes;
        // No value means the list was not touched, and the worker then skips both its remote and
        // its local step. A changed list goes whole, removed entries first: with A removed and B
        // and C listed, it is A, B, C.
        if (instituicoesFinanceirasAlteradas) {
            instituicoes.emplace();
            for (const auto& e : instituicoesFinanceirasDeletada.items()) instituicoes->push_back(e->toDto());
            for (const auto& e : instituicoesFinanceiras.items()) instituicoes->push_back(e->toDto());
        }
        std::optional<std::vector<AutorizacaoObterXmlDto>> autorizacoes;
        if (autorizacoesAlteradas) {
            autorizacoes.emplace();
            for (const auto& e : instituicoesAutorizadasDeletada.items()) autorizacoes->push_back(e->toDto());
            for (const auto& e : instituicoesAutorizadas.items()) autorizacoes->push_back(e->toDto());
        }
        // The worker gets copies of the services and the DTOs and touches neither this controller
        // nor its stores, which belong to the form and may change meanwhile.
        const Servicos sv = s_;
        // On a worker: the centralised base's calls first (the settings' own checks before them),
        // then every local write in one transaction, so a failure anywhere leaves the database as it was.
        auto gravar = [sv, dispositivo, config, instituicoes, autorizacoes]() -> NfeConfigDto {
            // Each remote call returns what its local counterpart needs, so cfg, disp, inst and
            // aut are carried over into the transaction below.
            INfeConfigService::RemoteSave cfg = sv.nfeConfig->saveOrUpdateRemoto(config);
            std::optional<INfeConfigDispositivoService::RemoteSave> disp;
            if (dispositivo) disp = sv.dispositivos->saveOrUpdateRemoto(*dispositivo);
            std::vector<IInstituicaoFinanceiraService::RemoteSave> inst;
            if (instituicoes) inst = sv.instituicoes->salvarListaRemoto(*instituicoes);
            std::vector<IAutorizacaoObterXmlService::RemoteSave> aut;
            if (autorizacoes) aut = sv.autorizacoes->salvarListaRemoto(*autorizacoes);

            // Fetched only now, so the transaction isn't held open during the remote calls.
            auto db = SQFLiteHelper::getDb();
            Transaction txn(*db);
            if (disp) sv.dispositivos->saveOrUpdateInTransaction(*disp, txn);
            NfeConfigDto gravado = sv.nfeConfig->saveOrUpdateInTransaction(cfg, txn);
            if (instituicoes) sv.instituicoes->salvarListaInTransaction(inst, txn);
            if (autorizacoes) sv.autorizacoes->salvarListaInTransaction(aut, txn);
            txn.commit();
            return gravado;
        };
        auto gravacao = Background::run(gravar);
        const NfeConfigDto gravado = co_await std::move(gravacao);
        // Takes over the row as it was stored, including whatever the save itself filled in or
        // changed.
        s.fromDto(gravado);
    }
    if (primeirosPassos) {
        auto proxima = proximaEtapa();
        co_await std::move(proxima);
    } else if (s_.fechar) {
        s_.fechar();
    }
}

QCoro::Task<void> NfeConfigController::proximaEtapa()
{
    const NfeConfigStore& s = store();
    const std::shared_ptr<CertificadoDigitalStore> cert = s.certificadoDigital.peek();
    // A certificate record without a file counts as no certificate.
    const bool semArquivo = !cert || !cert->arquivo.peek();
    // Keeps the dashboard's notice of pending NF-e settings away on a device of a shared base.
    if (BaseCentralizadaContext::ativada() && (!s.habilitada() || semArquivo) && s_.appConfig) {
        // appConfig returns a copy, so the changed flag only takes effect through updateConfig.
        if (std::optional<AppConfigDto> config = s_.appConfig()) {
            config->hideConfigNotaFiscal = true;
            if (s_.updateConfig) s_.updateConfig(*config);
        }
    }
    if (s_.abrirDadosEmpresaPrimeirosPassos) {
        auto aberta = s_.abrirDadosEmpresaPrimeirosPassos();
        co_await std::move(aberta);
    }
}

// The model separates the two numberings, so the same series can have a different last number in
// NF-e and in NFC-e. Without the callback the answer is 0.
int NfeConfigController::getUltimoNumeroNfe(int serie) const
{
    return s_.ultimoNumero ? s_.ultimoNumero(serie, fiskaro::EnumModelo::NFe) : 0;
}

int NfeConfigController::getUltimoNumeroNfce(int serie) const
{
    return s_.ultimoNumero ? s_.ultimoNumero(serie, fiskaro::EnumModelo::NFCe) : 0;
}

// A flag that already holds a value takes the one given, or is inverted when none is: true becomes
// false.
void NfeConfigController::setNfceHabilitada(std::optional<bool> value)
{
    NfeConfigStore& s = store();
    const std::optional<bool> atual = s.isNfcHabilitada.peek();
    if (!atual) s.isNfcHabilitada = false;
    else s.isNfcHabilitada = value ? *value : !*atual;
}

// Copies a certificate that is already open into the settings being edited. Without a certificate
// record in the store there is nowhere to put it, and nothing changes.
void NfeConfigController::setCertificado(const Certificate& c)
{
    const std::shared_ptr<CertificadoDigitalStore> cert = store().certificadoDigital.peek();
    if (!cert) return;
    action([&] {
        cert->setSujeito(c.subject);
        cert->setArquivo(c.bytes);
        cert->setSenha(c.password);
        // Starts empty and is set even so: a missing or unreadable date clears the field, so the
        // previous certificate's expiry can't remain beside the new file.
        std::optional<QDateTime> vencimento;
        if (c.expirationTime && !c.expirationTime->trimmed().isEmpty()) {
            const QDateTime d = QDateTime::fromString(*c.expirationTime, Qt::ISODateWithMs);
            if (d.isValid()) vencimento = d;
        }
        cert->setVencimento(vencimento);
    });
}

// Compares uuids only. With "a" in the settings and "b" as the latest the answer is true; with
// none in the settings any latest one counts as new; with no latest one, or without the company or
// the service, it is false.
QCoro::Task<bool> NfeConfigController::novoCertificadoDigitalDisponivel()
{
    if (!dadosEmpresa || !s_.certificados) co_return false;
    const QString cnpj = dadosEmpresa->cpfCnpj.value_or(QString());
    // Read before the wait, so the comparison uses the uuid the settings had when the question was
    // asked.
    const std::optional<QString> atual = store().uuidCertificadoDigital;
    auto api = s_.certificados;
    auto consulta = Background::run([api, cnpj] { return api->latest(cnpj); });
    const std::optional<CertificadoDigitalLatestDto> ultimo = co_await std::move(consulta);
    co_return ultimo && (!atual || ultimo->uuid != *atual);
}

QCoro::Task<void> NfeConfigController::atualizaCertificadoDigitalFromApi()
{
    if (!dadosEmpresa || !s_.certificados) co_return;
    const QString cnpj = dadosEmpresa->cpfCnpj.value_or(QString());
    auto api = s_.certificados;
    // Two calls in a row on the worker: latest gives the id that get needs to fetch the
    // certificate itself.
    auto busca = Background::run([api, cnpj]() -> std::optional<CertificadoDigitalApiDto> {
        const std::optional<CertificadoDigitalLatestDto> ultimo = api->latest(cnpj);
        if (!ultimo) return std::nullopt;
        return api->get(cnpj, ultimo->id);
    });
    const std::optional<CertificadoDigitalApiDto> contrato = co_await std::move(busca);
    if (contrato) aplicarCertificadoDaNuvem(*contrato);
}

// Opens and checks the certificate against the company before any field is touched, so an
// exception from the check leaves the settings as they were.
void NfeConfigController::aplicarCertificadoDaNuvem(const CertificadoDigitalApiDto& c)
{
    EmpresaResumo resumo;
    if (dadosEmpresa) {
        resumo.nome = dadosEmpresa->nome.value_or(QString());
        // Only the digits are kept: "12.345.678/0001-95" becomes "12345678000195".
        resumo.cpfCnpj = dadosEmpresa->cpfCnpj.value_or(QString()).remove(QRegularExpression(QStringLiteral("\\D")));
    }
    // Without a company the check gets no summary at all, not one with empty fields that would
    // look like a company to compare with.
    const std::optional<EmpresaResumo> empresa = dadosEmpresa ? std::optional<EmpresaResumo>(resumo) : std::nullopt;
    const Certificate aberto = CertificadoDigitalUtils::validarCertificado(c.certificadoDigital, c.senha, empresa,
                                                                           QDateTime::currentDateTime());
    NfeConfigStore& s = store();
    action([&] {
        if (const std::shared_ptr<CertificadoDigitalStore> cert = s.certificadoDigital.peek()) {
            cert->setArquivo(c.certificadoDigital);
            cert->setSenha(c.senha);
            cert->setSujeito(c.nome);
            std::optional<QDateTime> vencimento = c.vencimento;
            // The date sent with the certificate has priority; the one read from the opened file
            // only fills the gap, and if that can't be parsed either the expiry is cleared.
            if (!vencimento && aberto.expirationTime) {
                const QDateTime d = QDateTime::fromString(*aberto.expirationTime, Qt::ISODateWithMs);
                if (d.isValid()) vencimento = d;
            }
            cert->setVencimento(vencimento);
        }
        // This is the uuid novoCertificadoDigitalDisponivel compares with, so the same certificate
        // isn't offered again.
        s.uuidCertificadoDigital = c.uuid;
        // The CSC and its id are replaced only when they were sent; otherwise the values already
        // in the form stay.
        if (c.idCsc) s.setIdCsc(c.idCsc);
        if (c.csc) s.setCsc(c.csc);
    });
}

// Text of the question to ask when another device uses the chosen series, or no value when there
// is nothing to ask. The series list read by load is checked first, so the devices are queried
// only after a hit.
std::optional<QString> NfeConfigController::mensagemSerieNfceEmUso()
{
    const NfeConfigStore& s = store();
    const std::optional<int> serie = s.serieNfce.peek();
    if (!s.isNfcHabilitada.peek().value_or(false) || !BaseCentralizadaContext::ativada() || !serie) return std::nullopt;
    if (std::find(seriesNfceUtilizadas.begin(), seriesNfceUtilizadas.end(), *serie) == seriesNfceUtilizadas.end()) return std::nullopt;
    // The series this device already has is in that list as well and is no conflict.
    if (dispositivoCliente && dispositivoCliente->numeroSerieNfce == serie) return std::nullopt;
    if (!s_.dispositivos) throw AppException(QStringLiteral("Os dispositivos da base centralizada não estão disponíveis."));
    QStringList nomes;
    for (const DispositivoClienteDto& d : s_.dispositivos->getBySerieNfce(*serie)) {
        if (dispositivoCliente && d.base.id == dispositivoCliente->base.id) continue;
        nomes << QLatin1Char('"') + d.nome.value_or(QString()) + QLatin1Char('"');
    }
    // The list and the devices are read at different times, so a listed series may no longer have
    // another device behind it.
    if (nomes.isEmpty()) return std::nullopt;
    // One name gives "o dispositivo" and the name; two or more give "os dispositivos" and the
    // names parted by commas.
    return QStringLiteral("Série está configurada para ") +
           (nomes.size() == 1 ? QStringLiteral("o dispositivo ") : QStringLiteral("os dispositivos ")) + nomes.join(QStringLiteral(", ")) +
           QStringLiteral(".\nDeseja utilizar esta série também?\n\n* Poderão ocorrer erros de duplicidade ao transmitir a nota.");
}

// True means the save may go on: either there is no conflict or the user accepted it.
QCoro::Task<bool> NfeConfigController::verificarNumerosSerieNFCe(INfeConfigConfirmacao& confirmacao)
{
    const std::optional<QString> mensagem = mensagemSerieNfceEmUso();
    if (!mensagem) co_return true;
    // Title and message live in this coroutine's frame, so they outlast the question even if it
    // keeps references to them.
    const QString titulo = QStringLiteral("Série NFC-e em utilização");
    auto pergunta = confirmacao.confirmar(titulo, *mensagem);
    const bool sim = co_await std::move(pergunta);
    co_return sim;
}

// autorizacoesAlteradas is what makes save include this list; without it the new entry would stay
// in memory.
void NfeConfigController::adicionarCpfCnpjAutorizadoObterXml(const std::shared_ptr<AutorizacaoObterXmlStore>& x)
{
    instituicoesAutorizadas.add(x);
    formChanged = true;
    autorizacoesAlteradas = true;
}

// Finds the listed entry by id and copies the document into it, as x may be a separate copy. When
// no id matches, nothing changes and the flags stay as they are.
void NfeConfigController::alterarCpfCnpjAutorizadoObterXml(const std::shared_ptr<AutorizacaoObterXmlStore>& x)
{
    for (const auto& e : instituicoesAutorizadas.items()) {
        if (e->base.peek().id != x->base.peek().id) continue;
        e->setCpfCnpj(x->cpfCnpj.peek());
        formChanged = true;
        autorizacoesAlteradas = true;
        return;
    }
}

// A creation date is the sign that the entry was already saved, and decides whether its removal
// has to be kept for save.
void NfeConfigController::removerCpfCnpjAutorizadoObterXml(const std::shared_ptr<AutorizacaoObterXmlStore>& x)
{
    marcarRemovido<AutorizacaoObterXmlStore>(
        instituicoesAutorizadas, instituicoesAutorizadasDeletada, x, [](const AutorizacaoObterXmlStore& e) { return e.base.peek().id; },
        [](AutorizacaoObterXmlStore& e) {
            // base is observable as a whole, so it is copied, changed and assigned back; the
            // assignment is what publishes the new date.
            BaseStoreFields b = e.base.peek();
            b.dataHoraDeletado = QDateTime::currentDateTime();
            e.base = b;
        },
        x->base.peek().dataHoraCriado.has_value());
    formChanged = true;
    autorizacoesAlteradas = true;
}

void NfeConfigController::adicionarInstituicaoFinanceira(const std::shared_ptr<InstituicaoFinanceiraStore>& x)
{
    instituicoesFinanceiras.add(x);
    // Must follow the add: the default is set on the entries in the lists, so x has to be among
    // them by then.
    if (x->padrao.peek()) definirInstituicaoFinanceiraPadrao(x);
    formChanged = true;
    instituicoesFinanceirasAlteradas = true;
}

void NfeConfigController::alterarInstituicaoFinanceira(const std::shared_ptr<InstituicaoFinanceiraStore>& x)
{
    for (const auto& e : instituicoesFinanceiras.items()) {
        if (e->base.id != x->base.id) continue;
        action([&] {
            e->setNome(x->nome.peek());
            e->setCnpj(x->cnpj.peek());
            e->setPadrao(x->padrao.peek());
        });
        // Passing x works even when it is a copy, because the default is assigned by id. An edit
        // that clears the mark doesn't choose another default.
        if (x->padrao.peek()) definirInstituicaoFinanceiraPadrao(x);
        formChanged = true;
        instituicoesFinanceirasAlteradas = true;
        return;
    }
}

// Works as for the authorisations, except that base is a plain field here and takes the deletion
// date in place.
void NfeConfigController::removerInstituicaoFinanceira(const std::shared_ptr<InstituicaoFinanceiraStore>& x)
{
    marcarRemovido<InstituicaoFinanceiraStore>(
        instituicoesFinanceiras, instituicoesFinanceirasDeletada, x, [](const InstituicaoFinanceiraStore& e) { return e.base.id; },
        [](InstituicaoFinanceiraStore& e) { e.base.dataHoraDeletado = QDateTime::currentDateTime(); },
        x->base.dataHoraCriado.has_value());
    formChanged = true;
    instituicoesFinanceirasAlteradas = true;
}

// Leaves the mark on the entry with x's id and takes it from the rest: with B chosen among A, B
// and C, A and C become false. Removed entries are included because save sends them too, and one
// of them could otherwise go out still marked as default.
void NfeConfigController::definirInstituicaoFinanceiraPadrao(const std::shared_ptr<InstituicaoFinanceiraStore>& x)
{
    action([&] {
        for (const auto& e : instituicoesFinanceirasDeletada.items()) e->setPadrao(e->base.id == x->base.id);
        for (const auto& e : instituicoesFinanceiras.items()) e->setPadrao(e->base.id == x->base.id);
    });
}

QString NfeConfigController::toString() const
{
    const auto flag = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    // The lists appear as their sizes. The first arg fills %1 and %2 together and each later one
    // takes the lowest marker left, so the calls must keep the order of the numbers in the text.
    return QStringLiteral("isLoading: %1,\nnfeConfigStore: %2,\ninstituicoesFinanceiras: %3,\ninstituicoesFinanceirasDeletada: %4,\n"
                          "instituicoesAutorizadas: %5,\ninstituicoesAutorizadasDeletada: %6,\nformChanged: %7")
        .arg(flag(isLoading.peek()), store().toString())
        .arg(instituicoesFinanceiras.items().size())
        .arg(instituicoesFinanceirasDeletada.items().size())
        .arg(instituicoesAutorizadas.items().size())
        .arg(instituicoesAutorizadasDeletada.items().size())
        .arg(flag(formChanged.peek()));
}
