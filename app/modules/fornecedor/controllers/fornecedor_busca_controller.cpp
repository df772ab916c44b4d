/*
 * Loads, sorts and filters the suppliers for the list, and opens the pages for editing or adding
 * one. fetch reads and sorts away from the caller through Background, and where then narrows the
 * loaded list in memory without asking the service again.
 */
#include "modules/fornecedor/controllers/fornecedor_busca_controller.h"

#include <algorithm>

#include "shared/classes/background.h"
#include "shared/module/router.h"
#include "utilvano/extensions/ordenar_por_chave.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// A missing name counts as empty text, both in the search and as a sort key.
QString dobrado(const std::optional<QString>& t) { return dobrarTexto(t.value_or(QString())); }

// Expects palavra without accents, as where passes it. Digits are compared without punctuation, so
// "12.345" finds a CPF/CNPJ containing 12345, while the phone is compared as stored.
bool combina(const FornecedorDto& f, const QString& palavra)
{
    const QString p = palavra.toLower();
    if (dobrado(f.nomeFantasia).contains(p) || dobrado(f.razaoSocial).contains(p)) return true;
    const QString digitos = StringExtension::extractNumbers(palavra);
    if (!digitos.isEmpty() && StringExtension::extractNumbers(f.cpfCnpj).contains(digitos)) return true;
    return f.fone && f.fone->toLower().contains(p);
}

}  // namespace

FornecedorBuscaController::FornecedorBuscaController(std::shared_ptr<IFornecedorService> service, std::shared_ptr<Router> router)
    : service_(std::move(service)), router_(std::move(router))
{
}

void FornecedorBuscaController::ordenar(std::vector<FornecedorDto>& list)
{
    ordenarPorChave(list, [](const FornecedorDto& f) { return dobrado(f.nomeFantasia); });
}

QCoro::Task<std::vector<FornecedorDto>> FornecedorBuscaController::fetch()
{
    // The job holds its own reference to the service, so it does not depend on this controller
    // staying alive.
    auto service = service_;
    auto job = [service] {
        std::vector<FornecedorDto> all = service->getAll();
        ordenar(all);
        return all;
    };
    QCoro::Task<std::vector<FornecedorDto>> reading = Background::run(job);
    std::vector<FornecedorDto> all = co_await std::move(reading);
    co_return all;
}

std::vector<FornecedorDto> FornecedorBuscaController::where(const std::vector<FornecedorDto>& list, const QString& text)
{
    if (text.trimmed().isEmpty()) return list;
    std::vector<FornecedorDto> out = list;
    for (const QString& palavra : removerAcentos(text).split(QLatin1Char(' '))) {
        if (palavra.trimmed().isEmpty()) continue;
        // Every word must match, though each may do so in a different field: "silva 119" keeps a
        // Silva whose phone contains 119.
        std::erase_if(out, [&](const FornecedorDto& f) { return !combina(f, palavra); });
    }
    return out;
}

QCoro::Task<void> FornecedorBuscaController::onTap(const FornecedorDto& record)
{
    // Without a router, which the constructor allows, a tap does nothing.
    if (!router_) co_return;
    const QVariantMap args{{QStringLiteral("fornecedor"), QVariant::fromValue(record)}};
    QCoro::Task<QVariant> opening = router_->push(QStringLiteral("/configuracoes/fornecedor/atualizar"), args);
    co_await std::move(opening);
}

QCoro::Task<void> FornecedorBuscaController::addItem()
{
    if (!router_) co_return;
    QCoro::Task<QVariant> opening = router_->push(QStringLiteral("/configuracoes/fornecedor/adicionar"), QVariantMap());
    co_await std::move(opening);
}
