#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "modules/nota_fiscal/conectividade.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"

class Database;
class Transaction;
class INotaFiscalRepositoryLocal;
class INfeConfigRepositoryLocal;
class INcmConfigRepositoryLocal;
class IDadosEmpresaService;
class INotaFiscalInutilizacaoService;
struct Certificate;
struct NFeWebServiceConfigurationDto;
namespace fiskaro {
class XmlElement;
class EnviNFe;
class RetConsSitNFe;
class ExcRejeicao;
struct NFeRepositoryOpcoes;
}  // namespace fiskaro

// The SOAP client of one fiscal operation, bound to one web-service row and one certificate.
class INFeWebServiceCliente {
public:
    virtual ~INFeWebServiceCliente() = default;
    // "enviNFe" -> the answer's "retEnviNFe".
    virtual fiskaro::XmlElement transmitir(const fiskaro::XmlElement& enviNFe) = 0;
    // "consReciNFe" -> the answer's "retConsReciNFe".
    virtual fiskaro::XmlElement consultarRetorno(const fiskaro::XmlElement& consReciNFe) = 0;
    // "consSitNFe" -> the answer's "retConsSitNFe".
    virtual fiskaro::XmlElement consultar(const fiskaro::XmlElement& consSitNFe) = 0;
    // "envEvento" -> the answer's "retEnvEvento"; none when the answer holds none.
    virtual std::optional<fiskaro::XmlElement> evento(const fiskaro::XmlElement& envEvento) = 0;
};

// The fiscal notes: issuing, the receipt query and the small reads other screens use.
// Blocking: callers on the UI thread go through Background::run.
class INotaFiscalService {
public:
    using Progresso = std::function<void(const QString& mensagem)>;
    // Runs inside the short transaction that first stores a note, before any request: the caller
    // links its sale to the note there. `desvincular` undoes it when the note is dropped again
    // (a rejection of a note never stored before).
    struct Vinculo {
        std::function<void(const NotaFiscalDto& nota, Transaction& txn)> vincular;
        std::function<void(const NotaFiscalDto& nota, Transaction& txn)> desvincular;
    };

    virtual ~INotaFiscalService() = default;
    // Clears the four stored XML documents of every authorised, denied or cancelled note and
    // gives back how many notes were cleared.
    virtual int limparXmls(const Progresso& progresso) = 0;
};

class NotaFiscalService : public INotaFiscalService {
public:
    using FabricaWebService =
        std::function<std::unique_ptr<INFeWebServiceCliente>(const Certificate& certificado, EnumAmbiente ambiente, EnumModelo modelo)>;
    using AbrirCertificado = std::function<Certificate(const QByteArray& bytes, const QString& senha)>;
    // The status query `transmitir` runs first on an undefined or in-processing note; the
    // service's own `atualizarSituacaoBySefaz` when unset.
    using AtualizarSituacao = std::function<NotaFiscalDto(const NotaFiscalDto& nota)>;
    // Opens a file with the system's default application; false when none can open it.
    using AbrirArquivo = std::function<bool(const QString& caminho)>;

    struct Dependencias {
        std::shared_ptr<INotaFiscalRepositoryLocal> notas;
        std::shared_ptr<INfeConfigRepositoryLocal> configs;
        FabricaWebService webService;
        std::shared_ptr<IConectividade> conectividade;
        AbrirCertificado abrirCertificado;
        AtualizarSituacao atualizarSituacaoBySefaz;
        std::shared_ptr<IDadosEmpresaService> empresa;
        std::shared_ptr<INotaFiscalInutilizacaoService> inutilizacoes;
        std::function<QString()> fonteNcm;  // the application settings' "fonte_ncm"
        AbrirArquivo abrirArquivo;
        std::function<void(std::chrono::milliseconds)> esperar;  // before a receipt query
        std::function<void(const QString&)> console;
        std::function<QDateTime()> agora;
        std::function<QString()> idDispositivo;
        // Whether a failure is an operating-system connection error of the sockets.
        std::function<bool(const std::exception&)> falhaDeSocket;
        // Test seam: called at the named steps of a send ("antesDeGravar", "gravada", "enviada",
        // "rejeitada" before a refusal is handled, "loteNaoLocalizado" before a 106 is queried),
        // of a void ("inutilizada", once stored; the void service's own when it is built here) and
        // of a cancellation ("cancelamentoEnviado").
        std::function<void(const char* ponto)> ponto;
        // Analytics, never waited for: the usage event of an issued note, and the check of each
        // authorisation answer (the house company's notes in production). Default: the
        // application's events; `modoHomologacao` is the store's flag (false when not given).
        std::function<void(const NotaFiscalDto&)> aposEmitir;
        std::function<void(const NotaFiscalDto&)> aposLerAutorizacao;
        std::function<bool()> modoHomologacao;
    };

    NotaFiscalService();
    explicit NotaFiscalService(Dependencias d);

    using LinhaWebService = std::function<std::optional<NFeWebServiceConfigurationDto>(EnumAmbiente ambiente, EnumModelo modelo)>;
    // The SOAP client over the row the lookup gives; no row fails the exchange.
    static FabricaWebService fabrica(LinhaWebService linha, const fiskaro::NFeRepositoryOpcoes& opcoes);

    // An offline note is validated and stored as pending; any other is sent and stored with
    // the answer, and a batch left in processing is queried once.
    NotaFiscalDto emitir(NotaFiscalDto nota, const Vinculo& vinculo = {});
    NotaFiscalDto transmitir(NotaFiscalDto nota, const Vinculo& vinculo = {});
    NotaFiscalDto consultarLoteNFe(NotaFiscalDto nota, const Vinculo& vinculo = {});
    // Applies the authority's code of the stored answer; throws for everything but authorised.
    NotaFiscalDto& verificaCStat(NotaFiscalDto& nota);
    void validarEmissao(const NotaFiscalDto& nota);
    void validarXmlNcmCest(const NotaFiscalDto& nota) const;

    struct Consulta {
        EnumSituacaoNotaFiscal situacao;
        std::shared_ptr<const fiskaro::RetConsSitNFe> retorno;
        QByteArray fonte;  // the answer as it came, for its protNFe's own bytes
    };
    // The authority's status of the note by its key.
    Consulta consultar(const NotaFiscalDto& nota);
    // Brings the stored note in line with the authority; stored when its status changed.
    NotaFiscalDto atualizarSituacaoBySefaz(NotaFiscalDto nota);
    // Cancels an authorised note (by substitution when it names a substitute) and stores it.
    NotaFiscalDto cancelar(NotaFiscalDto nota);
    // A pending online note of unknown status: cancelled when authorised, its number voided and
    // the note deleted when the authority never received it (none is returned then).
    std::optional<NotaFiscalDto> tratarNotaFiscalIndefinida(NotaFiscalDto nota);
    // The start-up query of this device's online notes left undefined or in processing: each
    // takes the state the authority knows; an unknown or unanswered one stays pending. Voids sent
    // before a stop are settled first; nothing is cancelled or newly voided here. Gives how many
    // notes and voids changed.
    int reconciliarIndefinidas();
    // At start: when this device has such notes or pending voids, the pass above runs on its
    // worker (sending waits for it).
    static void iniciarReconciliacao();
    // This device's voids sent without a stored answer are sent again (a 563 says registered), and
    // the online notes their numbers were for go. Gives how many voids and notes were settled.
    int resolverInutilizacoesPendentes();

    // "<key>.xml" (the authorised document, when there is an answer) and the DANFE PDF in the
    // temporary folder; both absent when there is no such note.
    ArquivosNotaFiscal gerarArquivosDanfe(const QString& idNotaFiscal, const std::optional<QString>& observacao = std::nullopt,
                                          std::optional<int> numeroAtendimento = std::nullopt);
    // The note's DANFE opened in the system's PDF reader.
    void exportarDanfe(const NotaFiscalDto& nota, const std::optional<QString>& observacao = std::nullopt,
                       std::optional<int> numeroAtendimento = std::nullopt);

    static bool precisaGerarXmlPorNcm(const fiskaro::EnviNFe& enviNFe, const INcmConfigRepositoryLocal& ncm);
    static int getPosicaoItem(const QString& texto);
    static QString trataMotivo(const std::optional<QString>& motivo);

    std::optional<NotaFiscalDto> getById(const QString& id) const;
    std::optional<NotaFiscalDto> getByIdNotaFiscalReferenciada(const QString& id) const;
    int getUltimoNumeroBySerieModelo(int serie, EnumModelo modelo) const;
    // The first number after `ultimo` that no stored void of that series and model covers.
    int proximoNumeroLivre(int serie, EnumModelo modelo, int ultimo) const;
    void vincularNotaSubstituta(const QString& id, const QString& idSubstituta);
    int limparXmls(const Progresso& progresso) override;
    static int limparXmls(Database& db, const Progresso& progresso, int lote = 200);

    // Stores the note: a new one in one transaction with the settings' counter (max of counter
    // and number) and the caller's link; pending when undefined or offline.
    NotaFiscalDto saveOrUpdateNotaFiscal(NotaFiscalDto nota, const Vinculo& vinculo = {});

private:
    NfeConfigDto settings() const;
    // The same once the caller has read the settings in this call.
    NotaFiscalDto gravar(NotaFiscalDto nota, const Vinculo& vinculo = {});
    void linha(const QString& prefixo, const NotaFiscalDto& nota, bool comChave = true) const;
    // Deletes a note the authority does not hold and unlinks its sale; the counter goes back
    // unless the authority holds the number.
    void descartarNova(const NotaFiscalDto& nota, const Vinculo& vinculo, bool manterNumero = false);
    // The note closed by a query by key when the authority settled it; none otherwise.
    std::optional<NotaFiscalDto> fecharPorConsulta(const NotaFiscalDto& nota);
    // A rejection saying the number is taken: the key a 539 names is reconciled when it is ours.
    void tratarNumeroTomado(const NotaFiscalDto& nota, const fiskaro::ExcRejeicao& rejeicao);
    void marcar(const char* ponto) const;
    Certificate certificado(const NfeConfigDto& config) const;
    NotaFiscalDto aplicarConsulta(NotaFiscalDto nota, const Consulta& consulta) const;
    NotaFiscalDto atualizarSituacao(const NotaFiscalDto& nota);
    void inutilizarNumero(const NotaFiscalDto& nota);
    INotaFiscalInutilizacaoService& inutilizacoes();
    // Deletes the note and unlinks its sale, in one transaction.
    void apagarNota(const NotaFiscalDto& nota);
    int apagarNotasInutilizadas();
    Dependencias d_;
};
