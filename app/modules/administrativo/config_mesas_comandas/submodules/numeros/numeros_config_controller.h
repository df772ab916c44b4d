/*
 * Keeps the list of table or tab numbers while the screen edits it, and writes the difference on
 * save. The interface holds what the page needs for either kind, the observables it follows and
 * the QR-code checks; the template supplies the list over its Traits. load fills the list,
 * adicionar and remover only change it in memory, and save sorts the result into new, revived and
 * removed numbers for one background job. Removed numbers stay in the list, marked, so they can
 * come back with their row and their ids still reach the save.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QDateTime>
#include <QHash>
#include <qcoro/qcorotask.h>

#include "modules/administrativo/catalogo_online/repositories/configuracao_catalogo_repository_local.h"
#include "modules/administrativo/catalogo_online/utils/validator_subdominio.h"
#include "modules/administrativo/config_mesas_comandas/numero_config_gravacao.h"
#include "modules/administrativo/config_mesas_comandas/utils/qr_code_mesas_comandas_utils.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/stores/observable.h"

class MesaConfigStore;
class ComandaConfigStore;

// What the table and tab number screens share, whichever the kind.
class INumerosConfigController {
public:
    virtual ~INumerosConfigController() = default;

    // Once, when the page opens: appends what is stored.
    virtual QCoro::Task<void> load() = 0;
    // Both refuse a range that starts below 1 or ends before it starts; an add also one of more
    // than `kMaximoPorVez` numbers.
    virtual void adicionar(qint64 inicial, qint64 final) = 0;
    virtual void remover(qint64 inicial, qint64 final) = 0;
    // Writes the changes and closes the screen.
    virtual QCoro::Task<void> save() = 0;
    // The numbers not removed, ascending.
    virtual std::vector<qint64> numerosAtivos() const = 0;
    // Both are empty by default, so a controller overrides only the list of its own kind; the page
    // hands both to the grid.
    virtual std::vector<std::shared_ptr<MesaConfigStore>> mesasAtivasGrid() const { return {}; }
    virtual std::vector<std::shared_ptr<ComandaConfigStore>> comandasAtivasGrid() const { return {}; }
    virtual bool isMesa() const = 0;

    // The number the add dialog proposes: one past the highest active, else 1.
    qint64 proximoNumero() const
    {
        const std::vector<qint64> ativos = numerosAtivos();
        // The last element is the highest only because the list ascends; with 1, 2 and 7 active
        // the proposal is 8, and the gap is left alone.
        return ativos.empty() ? 1 : ativos.back() + 1;
    }

    // Before the QR-code range is asked: the digital menu on, with a subdomain, and a number.
    void conferirQRCodes() const
    {
        const std::optional<ConfiguracaoCatalogoDto>& c = configuracaoCatalogoDto.peek();
        if (!c || !c->menuDigitalHabilitado) throw AppException(QStringLiteral("Habilite o Menu Digital para gerar os QR Codes."));
        // A missing subdomain counts as blank; past this check the value exists, so it can be
        // dereferenced below.
        if (c->subdominio.value_or(QString()).trimmed().isEmpty())
            throw AppException(QStringLiteral("Informe o subdomínio do Menu Digital para gerar os QR Codes."));
        // The address is built from it: the subdomain rules hold here too.
        if (const auto erro = ValidatorSubdominio::validate(c->subdominio->trimmed().toLower())) throw AppException(*erro);
        if (numerosAtivos().empty())
            throw AppException(QStringLiteral("Cadastre pelo menos uma %1 para gerar o QR Code.").arg(nomeEntidade()));
    }
    // The codes of the active numbers from `inicial` to `final`, ascending.
    std::vector<QRCodeContent> conteudosQRCode(qint64 inicial, qint64 final) const
    {
        conferirQRCodes();
        std::vector<QRCodeContent> out;
        const QString subdominio = configuracaoCatalogoDto.peek()->subdominio->trimmed().toLower();
        // The range itself is not checked: with 1, 2 and 5 active, 2 to 4 gives only 2, and a
        // reversed range matches nothing and ends in the error below.
        for (qint64 n : numerosAtivos())
            if (n >= inicial && n <= final) out.push_back({subdominio, n, isMesa()});
        if (out.empty()) throw AppException(QStringLiteral("Nenhuma %1 encontrada nessa faixa de numeração.").arg(nomeEntidade()));
        return out;
    }
    QString nomeEntidade() const { return isMesa() ? QStringLiteral("mesa") : QStringLiteral("comanda"); }

    static constexpr qint64 kMaximoPorVez = 1000;

    Observable<bool> isLoading{false};
    // Set by every add and remove, never cleared.
    Observable<bool> formChanged{false};
    // Bumped at every change of the list, for the page to redraw.
    Observable<int> versaoLista{0};
    Observable<std::optional<ConfiguracaoCatalogoDto>> configuracaoCatalogoDto{std::nullopt};
    void setLoading(bool v) { isLoading = v; }

protected:
    static void conferirFaixa(qint64 inicial, qint64 final)
    {
        if (inicial < 1) throw AppException(QStringLiteral("Numeração inicial deve ser maior que zero."));
        if (final < inicial) throw AppException(QStringLiteral("Numeração final deve ser maior ou igual a numeração inicial."));
    }
};

// The number screen of one kind over its stores, service and repository (`Traits`).
template <typename Traits>
class NumerosConfigController : public INumerosConfigController {
public:
    using Store = typename Traits::Store;
    using Dto = typename Traits::Dto;
    using Service = typename Traits::Service;
    using Repo = typename Traits::Repo;

    struct Dependencias {
        std::shared_ptr<Service> service;
        std::shared_ptr<Repo> repository;
        // May be null, and then no menu configuration is loaded and the QR codes are refused.
        std::shared_ptr<IConfiguracaoCatalogoRepositoryLocal> catalogo;
        // May be empty; called only after a successful save.
        std::function<void()> fechar;
    };
    explicit NumerosConfigController(Dependencias d) : d_(std::move(d)) {}

    QCoro::Task<void> load() override
    {
        setLoading(true);
        std::exception_ptr erro;
        try {
            // The job holds its own shared_ptr, so it does not depend on this controller while it
            // runs.
            std::shared_ptr<Service> service = d_.service;
            auto lerNumeros = [service] { return service->getAll(); };
            QCoro::Task<std::vector<Dto>> lendo = Background::run(lerNumeros);
            const std::vector<Dto> linhas = co_await std::move(lendo);
            lista_.reserve(lista_.size() + linhas.size());
            // Rows are appended in the order getAll gives and not sorted here; the ascending order
            // promised by numerosAtivos rests on it until the first add or remove.
            for (const Dto& r : linhas) lista_.push_back(Traits::fromDto(r));
            // Announced before the catalogue is read, so the numbers show even if that second read
            // fails.
            mudou();
            std::shared_ptr<IConfiguracaoCatalogoRepositoryLocal> catalogo = d_.catalogo;
            auto lerCatalogo = [catalogo]() -> std::optional<ConfiguracaoCatalogoDto> {
                return catalogo ? catalogo->getFirst() : std::nullopt;
            };
            QCoro::Task<std::optional<ConfiguracaoCatalogoDto>> lendoCatalogo = Background::run(lerCatalogo);
            configuracaoCatalogoDto = co_await std::move(lendoCatalogo);
        } catch (...) {
            erro = std::current_exception();
        }
        // Reached on failure too, so a failed load does not leave the loading state on; the error
        // goes on to the caller afterwards.
        setLoading(false);
        if (erro) std::rethrow_exception(erro);
    }

    void adicionar(qint64 inicial, qint64 final) override
    {
        conferirFaixa(inicial, final);
        // Both ends count: 1 to 1000 is accepted, 1 to 1001 is refused before the list is touched.
        if (final - inicial + 1 > kMaximoPorVez)
            throw AppException(QStringLiteral("Adicione no máximo %1 números por vez.").arg(kMaximoPorVez));
        QHash<qint64, std::shared_ptr<Store>> porNumero;
        for (const auto& s : lista_) porNumero.insert(s->numero(), s);
        // With 1, 2 and 3 known and 2 removed, adding 2 to 4 brings 2 back, leaves 3 as it is and
        // creates 4.
        for (qint64 n = inicial; n <= final; ++n) {
            const auto achado = porNumero.constFind(n);
            if (achado == porNumero.constEnd()) {
                lista_.push_back(std::make_shared<Store>(n));
                continue;
            }
            const std::shared_ptr<Store>& s = *achado;
            if (!s->base.dataHoraDeletado) continue;
            // Back with its old row.
            s->base.dataHoraDeletado.reset();
            s->setExcluida(false);
            // Only a number with a stored row is remembered; an unsaved one simply counts as new
            // again.
            if (s->base.dataHoraCriado && s->base.id) reativados_.insert(*s->base.id);
        }
        ordenar();
        formChanged = true;
        mudou();
    }

    void remover(qint64 inicial, qint64 final) override
    {
        conferirFaixa(inicial, final);
        const QDateTime agora = QDateTime::currentDateTime();
        for (const auto& s : lista_) {
            if (s->numero() < inicial || s->numero() > final) continue;
            s->base.dataHoraDeletado = agora;
            s->setExcluida(true);
        }
        ordenar();
        formChanged = true;
        mudou();
    }

    QCoro::Task<void> save() override
    {
        // A snapshot of the changes goes to the job, so later edits of the stores do not reach the
        // write.
        AlteracoesNumeros<Dto> alteracoes = alteracoesPendentes();
        std::shared_ptr<Service> service = d_.service;
        std::shared_ptr<Repo> repo = d_.repository;
        auto gravar = [service, repo, alteracoes] { gravarAlteracoesNumeros(*service, *repo, alteracoes, Traits::nome()); };
        QCoro::Task<void> gravando = Background::run(gravar);
        co_await std::move(gravando);
        // Reached only when the write succeeded: a failure leaves through co_await and the screen
        // stays open with its changes.
        if (d_.fechar) d_.fechar();
    }

    // New numbers (not removed again), stored numbers brought back, stored numbers removed.
    AlteracoesNumeros<Dto> alteracoesPendentes() const
    {
        AlteracoesNumeros<Dto> a;
        // The creation date tells a stored number from a new one. Removal is tested before revival
        // because an id stays in reativados_ after a second removal. Stored 1 to 3, then 2
        // removed, 4 added and removed again: only the id of 2 is sent.
        for (const auto& s : lista_) {
            const bool guardado = s->base.dataHoraCriado.has_value();
            if (!guardado) {
                if (!s->excluida()) a.novos.push_back(s->toDto());
            } else if (s->excluida()) {
                a.removidos.push_back(*s->base.id);
            } else if (s->base.id && reativados_.count(*s->base.id)) {
                a.reativados.push_back(*s->base.id);
            }
        }
        return a;
    }

    std::vector<qint64> numerosAtivos() const override
    {
        std::vector<qint64> out;
        for (const auto& s : lista_)
            if (!s->excluida()) out.push_back(s->numero());
        return out;
    }
    bool isMesa() const override { return Traits::isMesa; }

    // Every number known to the screen, removed ones included, by number.
    const std::vector<std::shared_ptr<Store>>& lista() const { return lista_; }
    std::vector<std::shared_ptr<Store>> ativos() const
    {
        // Read for its effect, not its value: lista_ is a plain vector, so this read is what ties
        // a reaction to changes of the list.
        versaoLista();
        std::vector<std::shared_ptr<Store>> out;
        for (const auto& s : lista_)
            if (!s->excluida()) out.push_back(s);
        return out;
    }

private:
    void ordenar()
    {
        std::stable_sort(lista_.begin(), lista_.end(), [](const auto& a, const auto& b) { return a->numero() < b->numero(); });
    }
    void mudou() { versaoLista = versaoLista.peek() + 1; }

    Dependencias d_;
    std::vector<std::shared_ptr<Store>> lista_;
    std::set<QString> reativados_;
};
