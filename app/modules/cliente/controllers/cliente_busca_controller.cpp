#include "modules/cliente/controllers/cliente_busca_controller.h"

#include <algorithm>

#include "shared/classes/background.h"
#include "shared/module/router.h"
#include "utilvano/extensions/string_extension.h"

ClienteBuscaController::ClienteBuscaController(std::shared_ptr<ClienteService> service, std::shared_ptr<Router> router)
    : service_(std::move(service)), router_(std::move(router))
{
}

QString ClienteBuscaController::dobrado(const QString& text) { return removerAcentos(text).toLower(); }

void ClienteBuscaController::ordenar(std::vector<ClienteSimplesDto>& list)
{
    // Each name is folded once, not once per comparison.
    std::vector<std::pair<QString, ClienteSimplesDto>> keyed;
    keyed.reserve(list.size());
    for (ClienteSimplesDto& c : list) keyed.emplace_back(dobrado(c.nome.value_or(QString())), std::move(c));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return QString::compare(a.first, b.first) < 0; });
    for (size_t i = 0; i < list.size(); ++i) list[i] = std::move(keyed[i].second);
}

QCoro::Task<std::vector<ClienteSimplesDto>> ClienteBuscaController::fetch()
{
    auto service = service_;
    auto job = [service] {
        std::vector<ClienteSimplesDto> all = service->getAllSimple();
        ordenar(all);
        return all;
    };
    QCoro::Task<std::vector<ClienteSimplesDto>> reading = Background::run(job);
    std::vector<ClienteSimplesDto> all = co_await std::move(reading);
    co_return all;
}

const ClienteBuscaController::Chaves& ClienteBuscaController::chaves(const ClienteSimplesDto& c)
{
    const QString id = c.base.id.value_or(QString());
    const QString nome = c.nome.value_or(QString());
    const QString cpf = c.cpf.value_or(QString());
    const QString cnpj = c.cnpj.value_or(QString());
    const QString fone = c.fone.value_or(QString());
    auto it = chaves_.find(id);
    if (it != chaves_.end() && it->nome == nome && it->cpf == cpf && it->cnpj == cnpj && it->fone == fone) return *it;
    Chaves k{nome,
             cpf,
             cnpj,
             fone,
             dobrado(nome),
             StringExtension::extractNumbers(cpf),
             StringExtension::extractNumbers(cnpj),
             fone.toLower()};
    return *chaves_.insert(id, std::move(k));
}

std::vector<ClienteSimplesDto> ClienteBuscaController::where(const std::vector<ClienteSimplesDto>& list, const QString& text)
{
    struct Palavra {
        QString minuscula;
        QString digitos;
    };
    std::vector<Palavra> palavras;
    // Split at every single space: two spaces give an empty word, which is skipped.
    for (const QString& w : removerAcentos(text).split(QLatin1Char(' '))) {
        if (w.trimmed().isEmpty()) continue;
        palavras.push_back({w.toLower(), StringExtension::extractNumbers(w)});
    }
    if (palavras.empty()) return list;
    std::vector<ClienteSimplesDto> out;
    for (const ClienteSimplesDto& c : list) {
        const Chaves& k = chaves(c);
        const bool todas = std::all_of(palavras.begin(), palavras.end(), [&](const Palavra& p) {
            if (k.nomeDobrado.contains(p.minuscula)) return true;
            if (!p.digitos.isEmpty() && (k.cpfDigitos.contains(p.digitos) || k.cnpjDigitos.contains(p.digitos))) return true;
            return k.foneMinusculo.contains(p.minuscula);
        });
        if (todas) out.push_back(c);
    }
    return out;
}

void ClienteBuscaController::sort(std::vector<ClienteSimplesDto>& list) { ordenar(list); }

QCoro::Task<std::optional<ClienteDto>> ClienteBuscaController::buscarClienteCompleto(const ClienteSimplesDto& record)
{
    auto service = service_;
    const std::optional<QString> id = record.base.id;
    auto job = [service, id] { return service->getById(id); };
    QCoro::Task<std::optional<ClienteDto>> reading = Background::run(job);
    std::optional<ClienteDto> cliente = co_await std::move(reading);
    co_return cliente;
}

QCoro::Task<void> ClienteBuscaController::onTap(const ClienteSimplesDto& record)
{
    std::optional<ClienteDto> cliente = co_await buscarClienteCompleto(record);
    if (!cliente || !router_) co_return;
    const QVariantMap args{{QStringLiteral("cliente"), QVariant::fromValue(*cliente)}};
    QCoro::Task<QVariant> opening = router_->push(QStringLiteral("/cliente/atualizar"), args);
    co_await std::move(opening);
}

QCoro::Task<void> ClienteBuscaController::addItem()
{
    if (!router_) co_return;
    QCoro::Task<QVariant> opening = router_->push(QStringLiteral("/cliente/adicionar"), QVariantMap());
    co_await std::move(opening);
}
