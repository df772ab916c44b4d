/*
 * Lists, searches and opens customers. fetch() reads and sorts the short records in a background
 * job, where() filters the list it is given in memory, and onTap() reads the full record before
 * opening its page. The search keys in chaves_ sit at the record's position in the searched list,
 * so searching the same list again compares texts but derives nothing new. Without a router no
 * page is opened.
 */
#include "modules/cliente/controllers/cliente_busca_controller.h"

#include <algorithm>

#include "shared/classes/background.h"
#include "shared/module/router.h"
#include "utilvano/extensions/ordenar_por_chave.h"
#include "utilvano/extensions/string_extension.h"

ClienteBuscaController::ClienteBuscaController(std::shared_ptr<ClienteService> service, std::shared_ptr<Router> router)
    : service_(std::move(service)), router_(std::move(router))
{
}

QString ClienteBuscaController::dobrado(const QString& text) { return dobrarTexto(text); }

void ClienteBuscaController::ordenar(std::vector<ClienteSimplesDto>& list)
{
    ordenarPorChave(list, [](const ClienteSimplesDto& c) { return dobrado(c.nome.value_or(QString())); });
}

QCoro::Task<std::vector<ClienteSimplesDto>> ClienteBuscaController::fetch()
{
    // The job gets its own reference to the service and uses the static ordenar(), so it does not
    // touch this controller from the background.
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

// Returns the search keys of the record at this position, rebuilt when one of its five texts
// differs from those kept. The reference holds only until the next call, which may resize chaves_
// and move its entries.
const ClienteBuscaController::Chaves& ClienteBuscaController::chaves(size_t posicao, const ClienteSimplesDto& c)
{
    const QString& id = textoOuVazio(c.base.id);
    const QString& nome = textoOuVazio(c.nome);
    const QString& cpf = textoOuVazio(c.cpf);
    const QString& cnpj = textoOuVazio(c.cnpj);
    const QString& fone = textoOuVazio(c.fone);
    if (posicao >= chaves_.size()) chaves_.resize(posicao + 1);
    Chaves& k = chaves_[posicao];
    if (mesmoTexto(k.id, id) && mesmoTexto(k.nome, nome) && mesmoTexto(k.cpf, cpf) && mesmoTexto(k.cnpj, cnpj) && mesmoTexto(k.fone, fone)) return k;
    k = Chaves{id,
               nome,
               cpf,
               cnpj,
               fone,
               dobrado(nome),
               StringExtension::extractNumbers(cpf),
               StringExtension::extractNumbers(cnpj),
               fone.toLower()};
    return k;
}

// A customer is kept when every word is found in the name, CPF, CNPJ or phone, each word wherever
// it fits: "jose 123" finds a José whose CPF contains 123. The order of the list is kept.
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
    for (size_t i = 0; i < list.size(); ++i) {
        const ClienteSimplesDto& c = list[i];
        const Chaves& k = chaves(i, c);
        const bool todas = std::all_of(palavras.begin(), palavras.end(), [&](const Palavra& p) {
            if (k.nomeDobrado.contains(p.minuscula)) return true;
            // The empty test matters because contains() is true for an empty text, so a word
            // without digits would match every customer. The phone below is compared as written,
            // punctuation included.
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
    // A customer deleted since the list was read gives no record and opens no page.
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
