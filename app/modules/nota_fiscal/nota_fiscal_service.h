#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"

class Database;
class Transaction;
class INotaFiscalRepositoryLocal;
class INfeConfigRepositoryLocal;
class INcmConfigRepositoryLocal;
struct Certificate;
struct NFeWebServiceConfigurationDto;
namespace fiskaro {
class XmlElement;
class EnviNFe;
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
};

// Whether this machine reaches the internet now (blocking).
class IConectividade {
public:
    virtual ~IConectividade() = default;
    virtual bool isOnline() = 0;
};

// The system's check: name lookups of public hosts.
class ConectividadeSistema final : public IConectividade {
public:
    bool isOnline() override;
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
    // The status query of an undefined or in-processing note by its key, storing what it
    // learns; until it exists such a note is sent again as it is.
    using AtualizarSituacao = std::function<NotaFiscalDto(const NotaFiscalDto& nota)>;

    struct Dependencias {
        std::shared_ptr<INotaFiscalRepositoryLocal> notas;
        std::shared_ptr<INfeConfigRepositoryLocal> configs;
        FabricaWebService webService;
        std::shared_ptr<IConectividade> conectividade;
        AbrirCertificado abrirCertificado;
        AtualizarSituacao atualizarSituacaoBySefaz;
        std::function<void(std::chrono::milliseconds)> esperar;  // before a receipt query
        std::function<void(const QString&)> console;
        std::function<QDateTime()> agora;
        std::function<QString()> idDispositivo;
        // Whether a failure is an operating-system connection error of the sockets.
        std::function<bool(const std::exception&)> falhaDeSocket;
        // Test seam: called at the named steps of a send ("antesDeGravar", "gravada", "enviada").
        std::function<void(const char* ponto)> ponto;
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
    NotaFiscalDto consultarLoteNFe(NotaFiscalDto nota);
    // Applies the authority's code of the stored answer; throws for everything but authorised.
    NotaFiscalDto& verificaCStat(NotaFiscalDto& nota);
    void validarEmissao(const NotaFiscalDto& nota);
    void validarXmlNcmCest(const NotaFiscalDto& nota) const;
    static bool precisaGerarXmlPorNcm(const fiskaro::EnviNFe& enviNFe, const INcmConfigRepositoryLocal& ncm);
    static int getPosicaoItem(const QString& texto);
    static QString trataMotivo(const std::optional<QString>& motivo);

    std::optional<NotaFiscalDto> getById(const QString& id) const;
    std::optional<NotaFiscalDto> getByIdNotaFiscalReferenciada(const QString& id) const;
    int getUltimoNumeroBySerieModelo(int serie, EnumModelo modelo) const;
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
    void descartarNova(const NotaFiscalDto& nota, const Vinculo& vinculo);
    void marcar(const char* ponto) const;
    Dependencias d_;
};
