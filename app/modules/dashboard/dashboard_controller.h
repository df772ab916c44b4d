#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "modules/dashboard/dashboard_service.h"

// Who is told when a store of the home screen changes. A page holds its subscriptions and drops
// them when it is destroyed, so a store that outlives it never calls into a dead widget.
class DashboardSinal {
public:
    class Inscricao {
    public:
        Inscricao() = default;
        Inscricao(DashboardSinal* sinal, int id) : sinal_(sinal), id_(id) {}
        Inscricao(Inscricao&& o) noexcept : sinal_(o.sinal_), id_(o.id_) { o.sinal_ = nullptr; }
        Inscricao& operator=(Inscricao&& o) noexcept
        {
            if (this != &o) {
                cancelar();
                sinal_ = o.sinal_;
                id_ = o.id_;
                o.sinal_ = nullptr;
            }
            return *this;
        }
        ~Inscricao() { cancelar(); }
        void cancelar()
        {
            if (sinal_) sinal_->ouvintes_.erase(id_);
            sinal_ = nullptr;
        }

    private:
        DashboardSinal* sinal_ = nullptr;
        int id_ = 0;
    };

    [[nodiscard]] Inscricao ouvir(std::function<void()> f)
    {
        ouvintes_[++ultimo_] = std::move(f);
        return Inscricao(this, ultimo_);
    }
    void emitir() const
    {
        const auto copia = ouvintes_;
        for (const auto& [id, f] : copia)
            if (ouvintes_.count(id)) f();
    }
    std::size_t quantidade() const { return ouvintes_.size(); }

private:
    std::map<int, std::function<void()>> ouvintes_;
    int ultimo_ = 0;
};

// Tables-and-tabs settings as the module grid reads them.
struct ConfigMesasComandasResumo {
    bool habilitado = false;
    bool isMesa = true;
};

// What the home screen's refresh asks of the rest of the system. The default hooks answer
// "nothing to do, nothing found".
class IDashboardAmbiente {
public:
    virtual ~IDashboardAmbiente() = default;
    virtual QCoro::Task<bool> verificaOperadorLogado() = 0;
    virtual void irParaLogin() = 0;
    virtual bool dadosEmpresaCarregados() = 0;
    virtual void carregarDadosEmpresa() = 0;  // not awaited
    virtual QCoro::Task<std::optional<NfeConfigDto>> nfeConfig() = 0;  // null without NF-e settings
    virtual QCoro::Task<void> salvarNfeConfig(NfeConfigDto config) = 0;
    virtual void setModoOffline(bool valor) = 0;
    virtual std::optional<ConfigMesasComandasResumo> configMesasComandas() { return std::nullopt; }
    virtual std::optional<bool> hideValoresDashboardSalvo() = 0;  // null without a settings record
    virtual void salvarHideValoresDashboard(bool valor) = 0;
    virtual QCoro::Task<bool> contaDigitalHabilitada() { co_return false; }
    virtual void verificarServicoSincronizacao() {}
    virtual bool precisaAtualizarSenhaCloud() { return false; }
    virtual void atualizaSenhaCloud() {}
    virtual void iniciarPollers() {}
    // Starts what makes the sale screen's first opening lighter; returns at once.
    virtual void prepararTelaVenda() {}
    virtual QCoro::Task<bool> needUpdate() = 0;
    virtual QCoro::Task<bool> hasToUpdate() = 0;
    // Keeps the update service's minimum version in the settings record, so that without
    // network the next start still knows it cannot go on below it.
    virtual QCoro::Task<void> registrarVersaoMinima() = 0;
    virtual QCoro::Task<void> atualizarQuantidadeDeliveriesAguardando() { co_return; }
    virtual void enviarLogsApi() = 0;  // not awaited
};

// The store behind the home screen.
class DashboardController {
public:
    explicit DashboardController(std::shared_ptr<IDashboardAmbiente> ambiente);

    bool updateAvailable = false;
    bool hasToUpdate = false;
    std::optional<NfeConfigDto> nfeConfigDto;
    // The contingency dialog's box: true until the operator unticks it.
    bool isContingencia = true;
    bool alertExpanded = true;
    std::optional<ConfigMesasComandasResumo> configMesasComandas;
    std::optional<bool> hideValoresDashboard;
    bool exibirContaDigitalSaldoCard = false;
    bool loading = false;
    DashboardSinal mudou;

    QCoro::Task<void> load();
    QCoro::Task<void> resetInstance() { co_await load(); }
    void loadConfigMesasComandas();
    void setHideValoresDashboard();
    bool setAlertExpanded(bool valor);
    QCoro::Task<void> verificarAtualizacoes();
    // Back to normal issuing: emission type normal, no contingency start, offline mode off.
    // Fails without loaded NF-e settings.
    QCoro::Task<void> removerNfeConfigEmContingencia();
    // After the first load: stores the minimum version when below it, and answers hasToUpdate.
    QCoro::Task<bool> estaAbaixoDaVersaoMinima();
    // "updateAvailable: ..., ..." lines; the NF-e settings as their own redacted text.
    QString toString() const;

private:
    std::shared_ptr<IDashboardAmbiente> ambiente_;
};

// Common part of the value cards: a failed read shows on the card and goes no further.
class DashboardCardController {
public:
    virtual ~DashboardCardController() = default;
    bool loading = false;
    std::optional<QString> error;
    DashboardSinal mudou;
    QCoro::Task<void> load();

protected:
    virtual QCoro::Task<void> execute() = 0;
};

class TotalVendasHojeCardController : public DashboardCardController {
public:
    explicit TotalVendasHojeCardController(std::shared_ptr<IDashboardService> s) : service_(std::move(s)) {}
    std::optional<double> valorTotal;
    std::optional<int> quantidade;

protected:
    QCoro::Task<void> execute() override;

private:
    std::shared_ptr<IDashboardService> service_;
};

class TotaisCaixaAtualCardController : public DashboardCardController {
public:
    explicit TotaisCaixaAtualCardController(std::shared_ptr<IDashboardService> s) : service_(std::move(s)) {}
    std::optional<double> valorTotal;
    std::optional<QDateTime> dataHoraAbertura;
    std::optional<QDateTime> dataHoraFechamento;
    // "Nenhum caixa aberto", or the opening time and " até " the closing time.
    QString textoAbertura() const;

protected:
    QCoro::Task<void> execute() override;

private:
    std::shared_ptr<IDashboardService> service_;
};

class TotalAReceberCardController : public DashboardCardController {
public:
    explicit TotalAReceberCardController(std::shared_ptr<IDashboardService> s) : service_(std::move(s)) {}
    std::optional<double> valorTotal;
    std::optional<int> numParcelas;

protected:
    QCoro::Task<void> execute() override;

private:
    std::shared_ptr<IDashboardService> service_;
};

class IContaDigitalConfigService;
struct ContaDigitalSaldoStore;
struct VendaDto;

// The digital account's balance; none while the account is off or its read failed.
class ContaDigitalCardController : public DashboardCardController {
public:
    explicit ContaDigitalCardController(std::shared_ptr<IContaDigitalConfigService> s) : service_(std::move(s)) {}
    std::shared_ptr<const ContaDigitalSaldoStore> saldoStore;
    double valorDisponivel() const;
    double valorAReceber() const;
    // A downloaded catalogue order paid online moves the balance: read it again, without the
    // card's progress or error; a failure only reaches the log.
    static bool mudaSaldo(const VendaDto& venda);
    QCoro::Task<void> aoSalvarVenda();

protected:
    QCoro::Task<void> execute() override;

private:
    std::shared_ptr<IContaDigitalConfigService> service_;
};

// The alert counts; the NCM count needs NFC-e issuing and stays 0 without it.
class DashboardAlertasController {
public:
    DashboardAlertasController(std::shared_ptr<IDashboardService> service, std::shared_ptr<IDashboardAmbiente> ambiente,
                               std::function<QString()> idDispositivo = {});
    std::optional<int> qtdNotasOffline;
    std::optional<int> qtdEstoqueMinimo;
    std::optional<int> qtdProdutosNcmInvalido;
    int qtd() const;
    DashboardSinal mudou;
    QCoro::Task<void> load();

    // The count as shown: up to 999, then "999+", a space and the unit word.
    static QString textoQuantidade(int quantidade, const QString& singular, const QString& plural);

private:
    std::shared_ptr<IDashboardService> service_;
    std::shared_ptr<IDashboardAmbiente> ambiente_;
    std::function<QString()> idDispositivo_;
};
