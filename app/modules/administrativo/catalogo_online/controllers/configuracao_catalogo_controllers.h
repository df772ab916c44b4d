#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/base_centralizada/dtos/dispositivo_cliente_dto.h"
#include "modules/administrativo/catalogo_online/services/configuracao_catalogo_service.h"
#include "modules/administrativo/catalogo_online/services/pagamento_antecipado_catalogo.h"
#include "modules/administrativo/catalogo_online/stores/configuracao_catalogo_store.h"
#include "modules/produto/stores/produto_selecionar_store.h"
#include "shared/stores/observable.h"

class IDispositivoClienteService;
struct ProdutoSelecionarDto;

using CatalogoStorePtr = std::shared_ptr<ConfiguracaoCatalogoStore>;

// What every settings controller of the catalogue reaches: the settings service and the
// centralised base's state. The service blocks (database and REST): it runs on the pool.
struct CatalogoAmbiente {
    std::shared_ptr<IConfiguracaoCatalogoService> service;
    std::function<bool()> baseAtiva;
    std::function<QString()> idDispositivo;
};

// Saves a record on the pool and gives back the store of what was stored.
QCoro::Task<CatalogoStorePtr> salvarConfiguracaoCatalogo(std::shared_ptr<IConfiguracaoCatalogoService> service,
                                                         ConfiguracaoCatalogoDto dto);

// The page of the online catalogue or of the digital menu: switch, address, products and rows.
class CanalCatalogoController {
public:
    enum class Canal { catalogoOnline, menuDigital };
    CanalCatalogoController(CatalogoAmbiente ambiente, Canal canal);

    Observable<CatalogoStorePtr> configuracaoCatalogo;
    Observable<bool> loading{true};
    ObservableList<ProdutoDto> produtos;

    Canal canal() const { return canal_; }
    bool catalogo() const { return canal_ == Canal::catalogoOnline; }
    QString nome() const;
    bool baseCentralizadaAtivada() const;
    // The switch's value for this channel.
    bool habilitado() const;

    // Stored record and products; `loading` false at the end, also on failure (passed on).
    QCoro::Task<void> load();
    QCoro::Task<void> save(ConfiguracaoCatalogoDto dto);
    // The record to save for the switch's new value; throws when switching on without subdomain.
    ConfiguracaoCatalogoDto registroParaHabilitar(bool valor) const;
    bool exibirMensagemLojaFechada(const ConfiguracaoCatalogoDto& dto) const;

    // The selection page's argument, and its save: only changed rows are written.
    ProdutoSelecionarDto selecao() const;
    QCoro::Task<std::optional<bool>> salvarSelecao(ProdutoSelecionarLista linhas);

    static QString textoProdutos(size_t quantidade);

private:
    CatalogoAmbiente a_;
    Canal canal_;
};

class CatalogoOnlineController : public CanalCatalogoController {
public:
    explicit CatalogoOnlineController(CatalogoAmbiente a) : CanalCatalogoController(std::move(a), Canal::catalogoOnline) {}
};

class MenuDigitalController : public CanalCatalogoController {
public:
    explicit MenuDigitalController(CatalogoAmbiente a) : CanalCatalogoController(std::move(a), Canal::menuDigital) {}
};

// "Identificação": logo, colours, subdomain and served areas.
class IdentificacaoController {
public:
    explicit IdentificacaoController(CatalogoAmbiente ambiente);
    CatalogoStorePtr configuracaoCatalogo;
    bool editado = false;

    // A copy of the opener's store; the edited flag starts again.
    void load(const ConfiguracaoCatalogoStore& store);
    QCoro::Task<void> save();
    // None when acceptable: the stored subdomain is never sent; otherwise the service's check.
    QCoro::Task<std::optional<QString>> validarSubdominio(QString texto);

private:
    CatalogoAmbiente a_;
};

// The intervals one dialog of the opening hours edits: a copy until it is confirmed.
class HorariosEdicao {
public:
    // `dia` none: the dialog for every weekday.
    HorariosEdicao(ConfiguracaoCatalogoStore& store, std::optional<EnumDiaAtendimento> dia, HorariosDoDia& lista);
    std::vector<std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore>> lista;
    std::vector<std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore>> vivos() const;
    // The error text when the closing time is not after the opening time.
    std::optional<QString> adicionar(QTime inicio, QTime fim);
    std::optional<QString> editar(const std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore>& h, QTime inicio, QTime fim);
    void remover(const std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore>& h);
    void confirmar();
    bool todosOsDias() const { return !dia_; }

    static inline const QString kErroFechamento = QStringLiteral("Horário de fechamento deve ser maior que o horário de abertura");

private:
    ConfiguracaoCatalogoStore& store_;
    std::optional<EnumDiaAtendimento> dia_;
    HorariosDoDia& destino_;
};

class HorarioAtendimentoController {
public:
    explicit HorarioAtendimentoController(CatalogoAmbiente ambiente);
    CatalogoStorePtr config;
    Observable<bool> changed{false};

    // A copy; a never-saved record without hours gets every weekday 00:00 to 23:59.
    void load(const ConfiguracaoCatalogoStore& store);
    bool setChanged();
    std::shared_ptr<ConfiguracaoCatalogoHoraAtendimentoStore> horarioPadrao(std::optional<EnumDiaAtendimento> dia) const;
    QCoro::Task<void> save();
    bool exibirMensagemLojaFechada() const;

    // "08:00 às 12:00".
    static QString texto(const ConfiguracaoCatalogoHoraAtendimentoStore& h);

private:
    CatalogoAmbiente a_;
};

class FormasPagamentoController {
public:
    FormasPagamentoController(CatalogoAmbiente ambiente, std::shared_ptr<IPagamentoAntecipadoCatalogo> antecipado);
    Observable<CatalogoStorePtr> configuracaoCatalogo;
    Observable<bool> contaDigitalHabilitada{false};
    Observable<bool> pixCatalogoHabilitado{false};
    bool editado = false;

    void load(const ConfiguracaoCatalogoStore& store);
    // Reads the advance methods again (after their own pages closed).
    QCoro::Task<void> carregarPagamentoAntecipado();
    bool marcado(EnumCatalogoFormaPagamento forma) const;
    // A tick appends, an untick removes.
    void marcar(EnumCatalogoFormaPagamento forma, bool valor);
    QCoro::Task<void> save();

private:
    CatalogoAmbiente a_;
    std::shared_ptr<IPagamentoAntecipadoCatalogo> antecipado_;
};

class OpcoesEntregaController {
public:
    explicit OpcoesEntregaController(CatalogoAmbiente ambiente);
    CatalogoStorePtr config;
    Observable<bool> changed{false};
    void load(const ConfiguracaoCatalogoStore& store);
    bool setChanged();
    QCoro::Task<void> save();

private:
    CatalogoAmbiente a_;
};

// The order options of the online catalogue or of the digital menu.
class OpcoesPedidoController {
public:
    OpcoesPedidoController(CatalogoAmbiente ambiente, std::shared_ptr<IDispositivoClienteService> dispositivos, bool catalogo);
    CatalogoStorePtr config;
    Observable<bool> isLoading{true};
    Observable<bool> changed{false};
    ObservableList<DispositivoClienteDto> dispositivos;

    bool catalogo() const { return catalogo_; }
    QString meuDispositivo() const;
    // The copy, and the company's devices with the centralised base on.
    QCoro::Task<void> load(CatalogoStorePtr store);
    bool setChanged();
    QCoro::Task<void> save();
    // True when blocking outside the hours is being switched on with no hours (the catalogue's page only).
    QCoro::Task<bool> exibirMensagemLojaFechada();

private:
    CatalogoAmbiente a_;
    std::shared_ptr<IDispositivoClienteService> dispositivos_;
    bool catalogo_;
};

class OpcoesPedidoCatalogoOnlineController : public OpcoesPedidoController {
public:
    OpcoesPedidoCatalogoOnlineController(CatalogoAmbiente a, std::shared_ptr<IDispositivoClienteService> d)
        : OpcoesPedidoController(std::move(a), std::move(d), true)
    {
    }
};

class OpcoesPedidoMenuDigitalController : public OpcoesPedidoController {
public:
    OpcoesPedidoMenuDigitalController(CatalogoAmbiente a, std::shared_ptr<IDispositivoClienteService> d)
        : OpcoesPedidoController(std::move(a), std::move(d), false)
    {
    }
};
