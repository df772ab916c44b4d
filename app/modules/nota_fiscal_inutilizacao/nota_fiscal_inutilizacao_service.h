#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "fiskaro/src/repositories/nfe_repository.h"
#include "modules/nota_fiscal_inutilizacao/dtos/nota_fiscal_inutilizacao_dto.h"

class IConectividade;
class IDadosEmpresaService;
class INfeConfigService;
class INFeWebServiceConfigurationService;
class INotaFiscalRepositoryLocal;
class INotaFiscalInutilizacaoRepositoryLocal;
struct Certificate;

// The authority refused the void: nothing stands voided. The text is "<cStat>: <xMotivo>".
class ExcInutilizacaoRecusada : public AppException {
public:
    ExcInutilizacaoRecusada(const QString& codigo, const QString& motivo)
        : AppException(codigo + QStringLiteral(": ") + motivo), codigo_(codigo) {}
    const QString& codigo() const { return codigo_; }

private:
    QString codigo_;
};

// Number voids: the request to the tax authority and the reads of the void screens.
// Blocking: callers on the UI thread go through Background::run.
class INotaFiscalInutilizacaoService {
public:
    virtual ~INotaFiscalInutilizacaoService() = default;
    // Sends the void and gives the record completed with the authority's answer; stores nothing.
    virtual NotaFiscalInutilizacaoDto inutilizar(NotaFiscalInutilizacaoDto record) = 0;
    virtual std::vector<int> numeracoesNaoUtilizadas(EnumModelo modelo, int serie, int inicial, int final) = 0;
    virtual std::vector<NotaFiscalSerieDto> getSeriesComNotasEmitidas() = 0;
    virtual std::vector<NotaFiscalInutilizacaoDto> getAll() = 0;
    virtual NotaFiscalInutilizacaoDto saveOrUpdate(NotaFiscalInutilizacaoDto record) = 0;
    // The void with its request stored before it is sent: until the answer is stored the row
    // (request, no answer) covers the range, and a stop leaves it for `resolverPendentes`. Gives the
    // stored record; a refusal removes the pending row and is thrown, a lost answer keeps it.
    // A pending row of the same range is sent again instead of a new request.
    virtual NotaFiscalInutilizacaoDto registrar(NotaFiscalInutilizacaoDto record) { return saveOrUpdate(inutilizar(std::move(record))); }
    // The device's pending voids sent again and settled as above; gives those the authority holds.
    // A failure of one is logged and leaves it pending.
    virtual std::vector<NotaFiscalInutilizacaoDto> resolverPendentes(const QString& idDispositivo) { (void)idDispositivo; return {}; }
};

class NotaFiscalInutilizacaoService final : public INotaFiscalInutilizacaoService {
public:
    struct Dependencias {
        std::shared_ptr<INotaFiscalInutilizacaoRepositoryLocal> repository;
        std::shared_ptr<IDadosEmpresaService> dadosEmpresa;
        std::shared_ptr<INfeConfigService> configs;
        std::shared_ptr<INFeWebServiceConfigurationService> webServices;
        std::shared_ptr<INotaFiscalRepositoryLocal> notas;
        std::shared_ptr<IConectividade> conectividade;  // the system's check when absent
        std::function<Certificate(const QByteArray& bytes, const QString& senha)> abrirCertificado;
        std::optional<fiskaro::NFeRepositoryOpcoes> opcoes;  // the installation's when absent
        std::function<void(const QString&)> console;
        // Test seam: called once a pending void is stored ("inutilizacaoGravada") and once its
        // answer arrived, before it is stored ("inutilizacaoRespondida").
        std::function<void(const char* ponto)> ponto;
    };

    explicit NotaFiscalInutilizacaoService(Dependencias d);
    ~NotaFiscalInutilizacaoService() override;

    NotaFiscalInutilizacaoDto inutilizar(NotaFiscalInutilizacaoDto record) override;
    std::vector<int> numeracoesNaoUtilizadas(EnumModelo modelo, int serie, int inicial, int final) override;
    std::vector<NotaFiscalSerieDto> getSeriesComNotasEmitidas() override;
    std::vector<NotaFiscalInutilizacaoDto> getAll() override;
    NotaFiscalInutilizacaoDto saveOrUpdate(NotaFiscalInutilizacaoDto record) override;
    NotaFiscalInutilizacaoDto registrar(NotaFiscalInutilizacaoDto record) override;
    std::vector<NotaFiscalInutilizacaoDto> resolverPendentes(const QString& idDispositivo) override;

private:
    struct Pedido;
    Pedido montar(const NotaFiscalInutilizacaoDto& record, bool novo);
    NotaFiscalInutilizacaoDto enviar(NotaFiscalInutilizacaoDto record, const Pedido& pedido);
    NotaFiscalInutilizacaoDto concluir(NotaFiscalInutilizacaoDto pendente, const Pedido& pedido);
    void marcar(const char* ponto) const;
    struct Base;
    Dependencias d_;
    std::unique_ptr<Base> base_;
};
