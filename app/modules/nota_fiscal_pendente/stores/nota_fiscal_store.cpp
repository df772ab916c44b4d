/*
 * Holds one pending note as observable state and runs service actions on it in the background.
 * Values shown for the note are computed from notaFiscalDto, so they follow when setDto replaces
 * it. The four actions share executar, which moves status from Ativo to Ocioso or Erro and hands a
 * copy of the note to the worker. Each action supplies the service call and a closing step that
 * writes the result back. A failure is kept in exception, from which the text and kind of error
 * are later read.
 */
#include "modules/nota_fiscal_pendente/stores/nota_fiscal_store.h"

#include <QDebug>

#include "fiskaro/src/retorno/ret_envi_nfe.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "modules/nota_fiscal_pendente/nota_fiscal_pendente_service.h"
#include "shared/classes/background.h"
#include "shared/exceptions/shared_exceptions.h"

namespace {


// The returned authorisation's protocol, when the stored answer holds one.
std::optional<fiskaro::InfProt> infProtRetornado(const NotaFiscalDto& nota)
{
    if (!nota.autorizacao.xmlRetornado) return std::nullopt;
    try {
        // Parsing and conversion both sit inside the try, so malformed XML and a missing protNFe
        // give the caller the same empty result.
        const fiskaro::RetEnviNFe ret = fiskaro::RetEnviNFe::fromElement(fiskaro::parseXml(*nota.autorizacao.xmlRetornado));
        if (!ret.protNFe) return std::nullopt;
        return ret.protNFe->infProt;
    } catch (const std::exception&) {
        return std::nullopt;  // an unreadable answer names no code
    }
}

const char* nomeStatusNotaFiscalStore(NotaFiscalStore::Status s)
{
    switch (s) {
    case NotaFiscalStore::Status::Ativo: return "Ativo";
    case NotaFiscalStore::Status::Erro: return "Erro";
    case NotaFiscalStore::Status::Ocioso: return "Ocioso";
    }
    return "";
}

}  // namespace

// The computed members capture this, so they are bound to this very object and read its fields at
// evaluation time.
NotaFiscalStore::NotaFiscalStore(const NotaFiscalDto& nota, std::shared_ptr<INotaFiscalPendenteService> service)
    : notaFiscalDto(nota),
      msgDisplay([this] { return status() == NotaFiscalStore::Status::Erro ? QStringLiteral("Toque para ver o erro") : msg(); }),
      executandoAcao([this] { return status() == NotaFiscalStore::Status::Ativo; }),
      isArquivada([this] { return notaFiscalDto().arquivada; }),
      isOffline([this] { return notaFiscalDto().offline; }),
      numero([this] { return notaFiscalDto().numero; }),
      serie([this] { return notaFiscalDto().serie; }),
      idDispositivo([this] { return notaFiscalDto().idDispositivo; }),
      dataHoraEmissao([this] { return notaFiscalDto().dataHoraEmissao; }),
      situacao([this] { return notaFiscalDto().situacao; }),
      isSituacaoIndefinida([this] { return situacao() == EnumSituacaoNotaFiscal::indefinida; }),
      isRejected([this] { return notaFiscalDto().autorizacao.xmlRetornado.has_value(); }),
      getCodigoAutorizacaoRetornado([this]() -> std::optional<QString> {
          // isRejected tests only that a returned XML is stored, whatever code it carries. The
          // result can therefore still be empty here, when that XML is unreadable or has no
          // protocol.
          if (!isRejected()) return std::nullopt;
          const std::optional<fiskaro::InfProt> p = infProtRetornado(notaFiscalDto());
          return p ? p->cStat : std::nullopt;
      }),
      getMotivoAutorizacaoRetornado([this]() -> std::optional<QString> {
          if (!isRejected()) return std::nullopt;
          const std::optional<fiskaro::InfProt> p = infProtRetornado(notaFiscalDto());
          return p ? p->xMotivo : std::nullopt;
      }),
      service_(std::move(service))
{
    // The initialiser list fills notaFiscalDto only; this call also brings autorizacao in line
    // with the note.
    setDto(nota);
}

// An absent value counts as not selected.
void NotaFiscalStore::setSelecionado(std::optional<bool> value)
{
    selecionado = value.value_or(false);
}

void NotaFiscalStore::setDto(const NotaFiscalDto& nota)
{
    // Both fields are written in one action because autorizacao mirrors a part of the note and
    // must change with it.
    action([&] {
        notaFiscalDto = nota.copyWith();
        autorizacao = nota.autorizacao;
    });
}

// Runs chamada on a background copy of the note, then applies fim to the store if it succeeded.
// The store must be owned by a shared_ptr, since shared_from_this throws otherwise.
QCoro::Task<void> NotaFiscalStore::executar(Chamada chamada, Fim fim)
{
    // One action at a time per store: a call made while another runs ends without doing anything.
    // After Erro or Ocioso a new one may start.
    if (status.peek() == NotaFiscalStore::Status::Ativo) co_return;
    // The list may drop this store while the exchange runs.
    std::shared_ptr<NotaFiscalStore> self = shared_from_this();
    // The previous failure is dropped as the new run begins, so textoErro is empty while status is
    // Ativo.
    action([&] {
        exception = std::exception_ptr();
        status = NotaFiscalStore::Status::Ativo;
    });
    // Carries everything back from the worker: the result, the note as the call left it, and the
    // failure if there was one.
    struct Resultado {
        std::optional<NotaFiscalDto> valor;
        NotaFiscalDto deixada;
        std::exception_ptr erro;
    };
    std::shared_ptr<INotaFiscalPendenteService> service = service_;
    NotaFiscalDto nota = notaFiscalDto.peek();
    // The lambda captures copies and never touches the store's fields. It is mutable because
    // chamada takes the note by non-const reference and may change it.
    QCoro::Task<Resultado> tarefa = Background::run([service, chamada, nota]() mutable {
        Resultado r;
        try {
            r.valor = chamada(*service, nota);
        } catch (const std::exception&) {
            r.erro = std::current_exception();
        }
        r.deixada = std::move(nota);
        return r;
    });
    Resultado r = co_await std::move(tarefa);
    if (!r.erro) {
        // The result is applied before status leaves Ativo, within the same action.
        action([&] {
            fim(*self, r.valor);
            status = NotaFiscalStore::Status::Ocioso;
        });
        co_return;
    }
    qWarning().noquote() << textoDe(r.erro);
    action([&] {
        status = NotaFiscalStore::Status::Erro;
        exception = r.erro;
        // Changes the service made to the note before failing are kept, so the store shows the
        // state the attempt reached and not the one it started from.
        setDto(r.deixada);
    });
}

QCoro::Task<void> NotaFiscalStore::transmitir()
{
    return executar([](INotaFiscalPendenteService& s, NotaFiscalDto& n) { return std::optional(s.transmitirNotaFiscal(n)); },
                    [](NotaFiscalStore& st, const std::optional<NotaFiscalDto>& r) {
                        // The note must be replaced first, because situacao on the next line is
                        // computed from it. With any outcome other than autorizada, msg keeps its
                        // earlier text.
                        st.setDto(*r);
                        if (st.situacao.peek() == EnumSituacaoNotaFiscal::autorizada) st.msg = QStringLiteral("Transmitida com sucesso");
                    });
}

QCoro::Task<void> NotaFiscalStore::atualizarSituacaoBySefaz()
{
    return executar([](INotaFiscalPendenteService& s, NotaFiscalDto& n) { return std::optional(s.atualizarSituacaoBySefaz(n)); },
                    [](NotaFiscalStore& st, const std::optional<NotaFiscalDto>& r) { st.setDto(*r); });
}

QCoro::Task<void> NotaFiscalStore::arquivarDesarquivar()
{
    return executar(
        [](INotaFiscalPendenteService& s, NotaFiscalDto& n) {
            // The direction comes from the note copied when the action began: arquivada true
            // restores it, false archives it.
            return std::optional(n.arquivada ? s.desarquivarNotaFiscal(n) : s.arquivarNotaFiscal(n));
        },
        [](NotaFiscalStore& st, const std::optional<NotaFiscalDto>& r) { st.setDto(*r); });
}

QCoro::Task<void> NotaFiscalStore::tratarSituacaoIndefinida()
{
    return executar([](INotaFiscalPendenteService& s, NotaFiscalDto& n) { return s.tratarNotaFiscalIndefinida(n); },
                    [](NotaFiscalStore& st, const std::optional<NotaFiscalDto>& r) {
                        // An empty result means the note no longer exists. The store keeps its
                        // last data and only msg reports the deletion.
                        if (!r) {
                            st.msg = QStringLiteral("Deletada");
                            return;
                        }
                        st.setDto(*r);
                        if (r->situacao == EnumSituacaoNotaFiscal::cancelada) st.msg = QStringLiteral("Cancelada");
                    });
}

// Rethrowing is how the type behind an exception_ptr is found. AppException is caught ahead of
// std::exception so that its own message is preferred to what(). A null pointer or an unknown type
// gives an empty string.
QString NotaFiscalStore::textoDe(const std::exception_ptr& erro)
{
    if (!erro) return {};
    try {
        std::rethrow_exception(erro);
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

QString NotaFiscalStore::textoErro() const
{
    return textoDe(exception.peek());
}

// Tells whether the last failure was an NcmXmlException; false when there is none. The answer
// lasts until executar clears exception on the next run.
bool NotaFiscalStore::erroDeNcm() const
{
    const std::exception_ptr e = exception.peek();
    if (!e) return false;
    try {
        std::rethrow_exception(e);
    } catch (const NcmXmlException&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString NotaFiscalStore::toString() const
{
    const NotaFiscalDto& n = notaFiscalDto.peek();
    auto opt = [](const std::optional<QString>& v) { return v.value_or(QStringLiteral("null")); };
    // Values are filled in batches of nine, nine and one, each taking the lowest-numbered markers
    // left: %1 to %9, %10 to %18, then %19. The arguments must therefore stay in marker order, and
    // a new field shifts those after it.
    return QStringLiteral("exception: %1\ndescricaoProdutoErro: %2\nmsg: %3\nselecionado: %4\nstatus: Status.%5\nnotaFiscalDto: %6\n"
                          "msgDisplay: %7\nexecutandoAcao: %8\nisArquivada: %9\nisOffline: %10\nnumero: %11\nserie: %12\n"
                          "idDispositivo: %13\ndataHoraEmissao: %14\nsituacao: %15\nisSituacaoIndefinida: %16\nisRejected: %17\n"
                          "getCodigoAutorizacaoRetornado: %18\ngetMotivoAutorizacaoRetornado: %19")
        .arg(exception.peek() ? textoErro() : QStringLiteral("null"), descricaoProdutoErro.peek(), msg.peek(),
             selecionado.peek() ? QStringLiteral("true") : QStringLiteral("false"), QString::fromLatin1(nomeStatusNotaFiscalStore(status.peek())),
             n.numeroSerieDisplay(), msgDisplay.peek(), executandoAcao.peek() ? QStringLiteral("true") : QStringLiteral("false"),
             n.arquivada ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(n.offline ? QStringLiteral("true") : QStringLiteral("false"), QString::number(n.numero), QString::number(n.serie),
             n.idDispositivo, n.dataHoraEmissao ? n.dataHoraEmissao->toString(Qt::ISODate) : QStringLiteral("null"),
             n.situacao ? SituacaoNotaFiscal::toString(*n.situacao) : QStringLiteral("null"),
             isSituacaoIndefinida.peek() ? QStringLiteral("true") : QStringLiteral("false"),
             isRejected.peek() ? QStringLiteral("true") : QStringLiteral("false"), opt(getCodigoAutorizacaoRetornado.peek()))
        .arg(opt(getMotivoAutorizacaoRetornado.peek()));
}

namespace NotaFiscalStoreStoreFactory {
std::shared_ptr<NotaFiscalStore> fromDto(const NotaFiscalDto& nota, std::shared_ptr<INotaFiscalPendenteService> service)
{
    // Creating the store through make_shared gives it the shared ownership that executar relies
    // on.
    return std::make_shared<NotaFiscalStore>(nota, std::move(service));
}
}  // namespace NotaFiscalStoreStoreFactory
