/*
 * Drives the pending-notes screen: loads the notes by filter, tracks the selection, and transmits,
 * queries, archives or regenerates the XML of the chosen ones. A load replaces the list of stores,
 * from which the offline list and the selection flags are derived. The first successful load also
 * settles non-offline notes whose situation is still open. Blocking work goes through
 * Background::run on captured copies, and the stores are updated after the await. A load number
 * and a count of open loads decide which load may touch the list and the overlay.
 */
#include "modules/nota_fiscal_pendente/controllers/nota_fiscal_pendente_controller.h"

#include <algorithm>
#include <deque>

#include <QDebug>

#include "fiskaro/src/campo/to_nfe.h"
#include "fiskaro/src/nfe/envi_nfe.h"
#include "fiskaro/src/retorno/exc_rejeicao.h"
#include "fiskaro/src/xml/xml_element.h"
#include "modules/administrativo/nfe_config/nfe_config_repository_local.h"
#include "modules/nota_fiscal/nota_fiscal_service.h"
#include "modules/nota_fiscal_pendente/nota_fiscal_pendente_service.h"
#include "modules/nota_fiscal_pendente/stores/nota_fiscal_store.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_centralizada_context.h"

namespace {

using PendenteStore = NotaFiscalPendenteController::Store;
using PendenteStatus = NotaFiscalStore::Status;

// AppException carries its text as a QString; other exceptions only offer what(), read here as
// UTF-8.
QString textoFalhaPendente(const std::exception& e)
{
    if (const auto* a = dynamic_cast<const AppException*>(&e)) return a->message();
    return QString::fromUtf8(e.what());
}

// An exception_ptr can only be inspected by rethrowing it. The null test comes first because
// rethrowing a null pointer is undefined behaviour.
bool ehConsumoIndevidoPendente(const std::exception_ptr& e)
{
    if (!e) return false;
    try {
        std::rethrow_exception(e);
    } catch (const fiskaro::ExcRejeicaoConsumoIndevido&) {
        return true;
    } catch (...) {
        return false;
    }
}

// One of the batch query's lanes: takes the next note until none is left.
QCoro::Task<void> consultarFilaPendentes(std::shared_ptr<std::deque<PendenteStore>> fila)
{
    while (!fila->empty()) {
        // There is no suspension between front() and pop_front(), so lanes resumed on one thread
        // cannot take the same note. The local copy keeps the store alive during the query, even
        // if a reload drops it from the list.
        PendenteStore s = fila->front();
        fila->pop_front();
        co_await s->atualizarSituacaoBySefaz();
    }
}

}  // namespace

// The selection flags build on notasFiscaisOfflines, so a note that is not offline never counts as
// selected, even if its own flag is set.
NotaFiscalPendenteController::NotaFiscalPendenteController(Dependencias d)
    : notasFiscaisOfflines([this] {
          std::vector<PendenteStore> out;
          for (const PendenteStore& s : notasFiscaisPendentes.items())
              if (s->isOffline()) out.push_back(s);
          return out;
      }),
      nenhumRegistroEncontrado([this] { return notasFiscaisOfflines().empty(); }),
      temItensSelecionados([this] {
          for (const PendenteStore& s : notasFiscaisOfflines())
              if (s->selecionado()) return true;
          return false;
      }),
      todosItensSelecionados([this] {
          // True for an empty list as well, so check nenhumRegistroEncontrado before reading it as
          // "something is selected".
          for (const PendenteStore& s : notasFiscaisOfflines())
              if (!s->selecionado()) return false;
          return true;
      }),
      temItensArquivadosSelecionados([this] {
          for (const PendenteStore& s : notasFiscaisOfflines())
              if (s->selecionado() && s->isArquivada()) return true;
          return false;
      }),
      mostrarTodas([this] { return filtro() == FiltroExibicaoNotas::Todas; }),
      mostrarSomenteArquivadas([this] { return filtro() == FiltroExibicaoNotas::SomenteArquivadas; }),
      mostrarSomenteNaoArquivadas([this] { return filtro() == FiltroExibicaoNotas::SomenteNaoArquivadas; }),
      d_(std::move(d))
{
    if (!d_.idDispositivo) d_.idDispositivo = [] { return BaseCentralizadaContext::idDispositivo(); };
    if (!d_.console) d_.console = [](const QString& l) { qInfo().noquote() << l; };
    // With 0, std::min would give zero lanes and the selected notes would never be queried; a
    // negative value would turn into a huge size_t and remove the limit.
    if (d_.consultasSimultaneas < 1) d_.consultasSimultaneas = 1;
}

NotaFiscalPendenteController::~NotaFiscalPendenteController() = default;

// Not the opposite of temItensArquivadosSelecionados: with one archived and one unarchived note
// selected, both are true.
bool NotaFiscalPendenteController::temItensNaoArquivadosSelecionados() const
{
    for (const PendenteStore& s : notasFiscaisOfflines())
        if (s->selecionado() && !s->isArquivada()) return true;
    return false;
}

void NotaFiscalPendenteController::setLoading(bool value, const QString& mensagem)
{
    action([&] {
        isLoading = value;
        loadingMessage = mensagem;
    });
}

void NotaFiscalPendenteController::selecionarDesselecionarTodos()
{
    action([&] {
        // Decided once before the loop, because the first change of a note could alter the answer.
        // With 2 of 3 selected, all become selected; with 3 of 3, all are cleared.
        const bool marcar = !todosItensSelecionados.peek();
        for (const PendenteStore& s : notasFiscaisOfflines.peek()) s->setSelecionado(marcar);
    });
}

// Returns copies of the shared pointers, so callers can iterate across a co_await while a reload
// replaces the list.
std::vector<PendenteStore> NotaFiscalPendenteController::selecionadas() const
{
    std::vector<PendenteStore> out;
    for (const PendenteStore& s : notasFiscaisOfflines.peek())
        if (s->selecionado.peek()) out.push_back(s);
    return out;
}

QCoro::Task<void> NotaFiscalPendenteController::carregarNotasFiscais()
{
    // Identifies this load. If load 1 is still reading when load 2 starts, ultimaLeitura_ is 2
    // when load 1 resumes, and load 1 gives up its result.
    const int esta = ++ultimaLeitura_;
    ++leiturasAbertas_;
    action([&] {
        setLoading(true, QStringLiteral("Carregando notas fiscais"));
        notaFiscalFiltrada = true;
    });
    // Left empty for Todas, which means no restriction on archiving. The filters are read before
    // the await, so later changes on screen do not affect this read.
    std::optional<bool> arquivada;
    if (filtro.peek() == FiltroExibicaoNotas::SomenteArquivadas) arquivada = true;
    if (filtro.peek() == FiltroExibicaoNotas::SomenteNaoArquivadas) arquivada = false;
    std::optional<int> serie;
    if (const std::optional<double> v = filtroSerie.valor.peek()) serie = static_cast<int>(*v);
    const std::optional<QDateTime> inicio = filtroPeriodo.dataHoraInicial.peek();
    // Creation stamps carry milliseconds: the last second of the period counts whole.
    const std::optional<QDateTime> fim = filtroPeriodo.fimExclusivo();
    const QString dispositivo = d_.idDispositivo();
    std::shared_ptr<INotaFiscalPendenteService> service = d_.service;
    std::vector<NotaFiscalDto> notas;
    std::exception_ptr falha;
    try {
        QCoro::Task<std::vector<NotaFiscalDto>> leitura = Background::run(
            [service, dispositivo, inicio, fim, arquivada, serie] { return service->carregarNotasPendentes(dispositivo, inicio, fim, arquivada, serie); });
        notas = co_await std::move(leitura);
    } catch (...) {
        // Kept rather than rethrown at once, so that the count below is lowered on failure too and
        // an outdated load can drop its error.
        falha = std::current_exception();
    }
    // Must run before the early return: an outdated load that stayed counted would keep the
    // settling from ever lifting the overlay.
    --leiturasAbertas_;
    // A later load (another filter) answers instead: this one's rows, or its failure, would
    // overwrite what the screen asked for last, and its end would lift the other's overlay.
    if (esta != ultimaLeitura_) co_return;
    if (falha) {
        // The list has not been touched at this point, so the previous rows stay on screen after a
        // failure.
        setLoading(false);
        std::rethrow_exception(falha);
    }
    std::vector<PendenteStore> stores;
    stores.reserve(notas.size());
    for (const NotaFiscalDto& n : notas) stores.push_back(NotaFiscalStoreStoreFactory::fromDto(n, service));
    notasFiscaisPendentes.set(std::move(stores));
    setLoading(false);
    // Cleared before the settling runs, so a load started meanwhile does not settle them again.
    if (!primeiroCarregamento) co_return;
    // Reached only by a successful, current load. If the first attempt fails, the flag stays set
    // and the next good load does the settling.
    primeiroCarregamento = false;
    co_await tratarSituacaoIndefinidaNotasNaoOfflines();
}

QCoro::Task<void> NotaFiscalPendenteController::tratarSituacaoIndefinidaNotasNaoOfflines()
{
    // The targets are collected before any await, since a load during the settling may replace the
    // list being walked.
    std::vector<PendenteStore> alvo;
    for (const PendenteStore& s : notasFiscaisPendentes.items()) {
        const std::optional<EnumSituacaoNotaFiscal> st = s->situacao.peek();
        // A batch left in processing is brought up to date too (by a query only, in its store).
        if (!s->isOffline.peek() && (st == EnumSituacaoNotaFiscal::indefinida || st == EnumSituacaoNotaFiscal::loteEmProcessamento))
            alvo.push_back(s);
    }
    const int n = static_cast<int>(alvo.size());
    for (int i = 0; i < n; ++i) {
        const PendenteStore& s = alvo[static_cast<size_t>(i)];
        setLoading(true, QStringLiteral("Tratando notas pendentes\n %1 de %2").arg(i + 1).arg(n));
        try {
            co_await s->tratarSituacaoIndefinida();
            // The authority has refused the query for excessive use, so asking about the remaining
            // notes would only repeat the refusal. The store keeps this failure in its exception
            // field, hence the check here besides the catch.
            if (ehConsumoIndevidoPendente(s->exception.peek())) break;
            // A note may name another that replaced it. Settling the first can change the second
            // in the database, so the row of the replacement is read again if it is in the offline
            // list.
            const std::optional<QString> idSubstituta = s->notaFiscalDto.peek().idNotaFiscalSubstituta;
            if (!idSubstituta) continue;
            PendenteStore substituta;
            for (const PendenteStore& o : notasFiscaisOfflines.peek())
                if (o->notaFiscalDto.peek().base.id == idSubstituta) {
                    // Copied, not referenced: the list may be replaced while getById is awaited.
                    substituta = o;
                    break;
                }
            if (!substituta) continue;
            std::shared_ptr<INotaFiscalPendenteService> service = d_.service;
            const QString id = *idSubstituta;
            QCoro::Task<std::optional<NotaFiscalDto>> leitura = Background::run([service, id] { return service->getById(id); });
            const std::optional<NotaFiscalDto> linha = co_await std::move(leitura);
            // A row that was not found, or whose situation is unchanged, leaves the store as it
            // is.
            if (linha && linha->situacao != substituta->situacao.peek()) substituta->setDto(*linha);
        } catch (const std::exception& e) {
            // A failure on one note is logged and the loop goes on to the next.
            d_.console(textoFalhaPendente(e));
        }
    }
    // A load started meanwhile keeps its overlay until its own rows come.
    if (leiturasAbertas_ == 0) setLoading(false);
}

// Returns false when the transmission ended with the store in Erro, and throws when it could not
// be carried through. A failed regeneration therefore reads "Erro ao transmitir a nota fiscal:
// Erro ao gerar novo XML: ...".
QCoro::Task<bool> NotaFiscalPendenteController::transmitirNotaFiscal(PendenteStore store)
{
    QString falha;
    try {
        co_return co_await transmitirSemPrefixo(store);
    } catch (const std::exception& e) {
        falha = textoFalhaPendente(e);
    }
    throw AppException(QStringLiteral("Erro ao transmitir a nota fiscal: ") + falha);
}

QCoro::Task<bool> NotaFiscalPendenteController::transmitirSemPrefixo(PendenteStore store)
{
    // Two actions at once on one note would both write it: the second is refused.
    if (store->executandoAcao.peek()) throw AppException(QStringLiteral("Aguarde o fim da ação em andamento nesta nota fiscal."));
    const NotaFiscalDto nota = store->notaFiscalDto.peek();
    // Only an unsent offline note may get a new XML before sending: when its last attempt ended in
    // Erro, or when the service asks for it because of the NCM. The new XML reaches the store
    // before transmitir runs.
    if (nota.offline && nota.situacao == EnumSituacaoNotaFiscal::naoEnviada) {
        std::shared_ptr<INotaFiscalPendenteService> service = d_.service;
        QCoro::Task<bool> verificacao = Background::run([service, nota] { return service->precisaGerarXmlPorNcm(nota); });
        const bool precisa = co_await std::move(verificacao);
        if (store->status.peek() == PendenteStatus::Erro || precisa) {
            const bool gerado = co_await gerarNovoXml(store);
            if (!gerado) throw AppException(QStringLiteral("Não foi possível gerar novo XML para a nota fiscal"));
        }
    }
    co_await store->transmitir();
    if (store->status.peek() != PendenteStatus::Erro) co_return true;
    // From here on, the code only tries to name the product behind the error. An unreadable XML
    // costs that description, not the result.
    std::optional<fiskaro::EnviNFe> envi;
    try {
        envi = store->notaFiscalDto.peek().autorizacao.getEnviNFe();
    } catch (const std::exception&) {  // no item to point at
    }
    if (envi && !envi->nfe.empty() && envi->nfe.front().infNFe) {
        const std::vector<fiskaro::Det>& det = envi->nfe.front().infNFe->det;
        // The position is used as a zero-based index into det: with 3 items, 2 picks the last one,
        // while 3 or a negative value is ignored.
        const int pos = NotaFiscalService::getPosicaoItem(store->textoErro());
        if (pos >= 0 && static_cast<size_t>(pos) < det.size() && det[static_cast<size_t>(pos)].prod)
            store->setDescricaoProdutoErro(det[static_cast<size_t>(pos)].prod->xProd.value_or(QString()));
    }
    co_return false;
}

// Sends one note at a time and skips those already sent or busy. A rejected note makes the result
// false but the rest still go; an exception stops the run, leaving later notes untried. An empty
// selection gives true.
QCoro::Task<bool> NotaFiscalPendenteController::transmitirNotasSelecionadas()
{
    bool resultado = true;
    for (const PendenteStore& s : selecionadas()) {
        if (s->situacao.peek() != EnumSituacaoNotaFiscal::naoEnviada || s->executandoAcao.peek()) continue;
        QString falha;
        try {
            if (!co_await transmitirNotaFiscal(s)) resultado = false;
            continue;
        } catch (const std::exception& e) {
            falha = textoFalhaPendente(e);
        }
        throw AppException(QStringLiteral("Erro ao transmitir a nota fiscal: ") + falha);
    }
    co_return resultado;
}

QCoro::Task<void> NotaFiscalPendenteController::consultarNotasSelecionadas()
{
    auto fila = std::make_shared<std::deque<PendenteStore>>();
    for (const PendenteStore& s : selecionadas()) fila->push_back(s);
    // A few lanes, not one request per note: a large selection would open that many TLS
    // connections to the authority at once.
    const size_t lanes = std::min(fila->size(), static_cast<size_t>(d_.consultasSimultaneas));
    for (size_t i = 0; i < lanes; ++i) detach(consultarFilaPendentes(fila));
    co_return;
}

QCoro::Task<void> NotaFiscalPendenteController::arquivarDesarquivarNotasSelecionadas()
{
    // Also detached: the notes are handled independently, and the caller is not told when they
    // finish.
    for (const PendenteStore& s : selecionadas()) detach(s->arquivarDesarquivar());
    co_return;
}

// The result is either true or an exception, never false.
QCoro::Task<bool> NotaFiscalPendenteController::gerarNovoXml(PendenteStore store)
{
    QString falha;
    try {
        co_await gerarNovoXmlSemPrefixo(store);
        co_return true;
    } catch (const std::exception& e) {
        falha = textoFalhaPendente(e);
    }
    throw AppException(QStringLiteral("Erro ao gerar novo XML: ") + falha);
}

QCoro::Task<void> NotaFiscalPendenteController::gerarNovoXmlSemPrefixo(PendenteStore store)
{
    NotaFiscalDto nota = store->notaFiscalDto.peek();
    if (nota.situacao != EnumSituacaoNotaFiscal::naoEnviada)
        throw AppException(QStringLiteral("Nota fiscal na situação %1 não pode ser alterada.")
                               .arg(nota.situacao ? SituacaoNotaFiscal::toString(*nota.situacao) : QStringLiteral("null")));
    // The sent XML is taken from the store's autorizacao, which replaces the one in the copied
    // DTO.
    nota.autorizacao = store->autorizacao;
    std::shared_ptr<INotaFiscalPendenteService> service = d_.service;
    std::shared_ptr<INfeConfigRepositoryLocal> configs = d_.configs;
    GerarNFeDaVenda gerar = d_.gerarNFeDaVenda;
    // The work runs on its own copy of the note. The update comes last, so a throw in an earlier
    // check leaves both the database row and the store unchanged.
    QCoro::Task<NotaFiscalDto> tarefa = Background::run([service, configs, gerar, nota]() mutable {
        // A missing repository is treated like a missing configuration and ends in the same
        // message.
        const std::optional<NfeConfigDto> config = configs ? configs->getFirst() : std::nullopt;
        if (!config || !config->habilitada())
            throw AppException(
                QStringLiteral("As configurações da nota fiscal não foram cadastradas, ou a configuração está desabilitada."));
        const std::optional<fiskaro::EnviNFe> envi = nota.autorizacao.getEnviNFe();
        if (!envi || envi->nfe.empty() || !envi->nfe.front().infNFe || !envi->nfe.front().infNFe->ide)
            throw AppException(QStringLiteral("A nota fiscal não tem o XML enviado."));
        // The old identification block is passed to the generator, so the new XML starts from the
        // same ide rather than a new one.
        fiskaro::Ide ide = *envi->nfe.front().infNFe->ide;
        if (ide.dhEmi) {
            const QDateTime emissao = QDateTime::fromString(*ide.dhEmi, Qt::ISODate);
            if (!emissao.isValid()) throw AppException(QStringLiteral("Data de emissão inválida no XML da nota fiscal."));
            // The instant stays the same and only its offset changes: 15:00 at +00:00 becomes
            // 12:00 on a device at -03:00.
            ide.dhEmi = fiskaro::formatarDataHora(emissao.toLocalTime());
        }
        if (!gerar) throw AppException(QStringLiteral("A venda da nota fiscal não pode ser lida."));
        fiskaro::NFe nfe = gerar(nota.base.id.value_or(QString()), ide);
        fiskaro::EnviNFe novo;
        novo.versao = QStringLiteral("4.00");
        // The batch takes the note's own number as its id, and none if the generated note has no
        // ide.
        novo.idLote = nfe.infNFe && nfe.infNFe->ide ? nfe.infNFe->ide->nNF : std::nullopt;
        novo.indSinc = QStringLiteral("1");
        novo.nfe.push_back(std::move(nfe));
        nota.autorizacao.xmlEnviado = fiskaro::toXmlBytes(novo.build());
        service->update(nota);
        return nota;
    });
    const NotaFiscalDto gravada = co_await std::move(tarefa);
    // Reached only after the row has been saved, so the store never shows an XML that was not
    // written.
    store->setDto(gravada);
}

QString NotaFiscalPendenteController::toString() const
{
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    // Indexed by the enum's numeric value, so the order must follow FiltroExibicaoNotas; a new
    // filter needs an entry here.
    static const char* const filtros[] = {"Todas", "SomenteArquivadas", "SomenteNaoArquivadas"};
    return QStringLiteral("isLoading: %1\nloadingMessage: %2\nnotasFiscaisPendentes: %3\nfiltro: FiltroExibicaoNotas.%4\n"
                          "notaFiscalFiltrada: %5\nnotasFiscaisOfflines: %6\nnenhumRegistroEncontrado: %7\ntemItensSelecionados: %8\n"
                          "todosItensSelecionados: %9\ntemItensArquivadosSelecionados: %10\nmostrarTodas: %11\n"
                          "mostrarSomenteArquivadas: %12\nmostrarSomenteNaoArquivadas: %13")
        .arg(b(isLoading.peek()), loadingMessage.peek(), QString::number(notasFiscaisPendentes.items().size()),
             QString::fromLatin1(filtros[static_cast<int>(filtro.peek())]), b(notaFiscalFiltrada.peek()),
             QString::number(notasFiscaisOfflines.peek().size()), b(nenhumRegistroEncontrado.peek()), b(temItensSelecionados.peek()),
             b(todosItensSelecionados.peek()))
        .arg(b(temItensArquivadosSelecionados.peek()), b(mostrarTodas.peek()), b(mostrarSomenteArquivadas.peek()),
             b(mostrarSomenteNaoArquivadas.peek()));
}
