/*
 * Converts cash sessions between DTOs and the observable stores that the cash pages show. The
 * factories copy a record into fresh stores, one child per form of payment, and toDto() walks the
 * same tree back. Both totals are computed from the child list, so the factories never set them.
 * The conversions read with peek(), while the computed totals call the observables.
 */
#include "modules/pdv/submodules/fechamento_caixa/stores/fechamento_caixa_store.h"

#include <utility>

#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/db_time.h"

FechamentoCaixaFormaPagamentoDto FechamentoCaixaFormaPagamentoStore::toDto() const
{
    FechamentoCaixaFormaPagamentoDto d;
    d.base = base.toBaseDtoFields();
    d.formaPagamento = formaPagamento;
    d.valor = valor.peek();
    d.idDispositivo = idDispositivo.peek();
    return d;
}

QString FechamentoCaixaFormaPagamentoStore::toString() const
{
    // The number goes in first because each arg() scans the text again; the device id comes last,
    // so a % marker inside it is not replaced.
    return QStringLiteral("valor: %1\nidDispositivo: %2").arg(valor.peek()).arg(idDispositivo.peek());
}

FechamentoCaixaStore::FechamentoCaixaStore()
    : valorTotal([this] {
          double total = 0;
          for (const auto& f : formasPagamento()) total += f->valor();
          return total;
      }),
      valorEmCaixaDinheiro([this] {
          // Forms of 50 in dinheiro and 30 in another give 50 here and 80 in valorTotal.
          double total = 0;
          for (const auto& f : formasPagamento())
              if (f->formaPagamento == EnumFormaPagamento::dinheiro) total += f->valor();
          return total;
      })
{
}

FechamentoCaixaDto FechamentoCaixaStore::toDto() const
{
    FechamentoCaixaDto d;
    d.base = base.toBaseDtoFields();
    // The DTO's opening time is not optional, so a missing one travels as an invalid QDateTime,
    // which fromDto() turns back into none.
    d.dataAbertura = dataAbertura.peek().value_or(QDateTime());
    d.dataFechamento = dataFechamento.peek();
    d.idDispositivo = idDispositivo.peek();
    for (const auto& f : formasPagamento.peek()) d.fechamentoCaixaFormaPagamentos.push_back(f->toDto());
    d.operacoes = operacoes;
    return d;
}

QString FechamentoCaixaStore::toString() const
{
    auto hora = [](const std::optional<QDateTime>& t) { return t ? DbTime::toText(*t) : QStringLiteral("null"); };
    return QStringLiteral("dataAbertura: %1\ndataFechamento: %2\nformasPagamento: %3\nidDispositivo: %4\nvalorTotal: %5\n"
                          "valorEmCaixaDinheiro: %6")
        .arg(hora(dataAbertura.peek()), hora(dataFechamento.peek()))
        .arg(formasPagamento.peek().size())
        .arg(idDispositivo.peek())
        .arg(valorTotal.peek())
        .arg(valorEmCaixaDinheiro.peek());
}

std::shared_ptr<FechamentoCaixaFormaPagamentoStore> FechamentoCaixaFormaPagamentoStoreFactory::fromDto(const FechamentoCaixaFormaPagamentoDto& dto)
{
    auto s = std::make_shared<FechamentoCaixaFormaPagamentoStore>();
    s->base.fromBaseDtoFields(dto.base);
    s->formaPagamento = dto.formaPagamento;
    s->valor = dto.valor;
    s->idDispositivo = dto.idDispositivo;
    return s;
}

std::shared_ptr<FechamentoCaixaStore> FechamentoCaixaStoreFactory::fromDto(const std::optional<FechamentoCaixaDto>& dto)
{
    if (!dto) return nullptr;
    // A null result means there was no record; a record that cannot be used throws instead, so
    // callers can tell the two apart.
    if (dto->idDispositivo.isEmpty()) throw AppException(QStringLiteral("Fechamento de caixa sem dispositivo."));
    auto s = std::make_shared<FechamentoCaixaStore>();
    s->base.fromBaseDtoFields(dto->base);
    s->dataAbertura = dto->dataAbertura.isValid() ? std::optional<QDateTime>(dto->dataAbertura) : std::nullopt;
    s->dataFechamento = dto->dataFechamento;
    std::vector<std::shared_ptr<FechamentoCaixaFormaPagamentoStore>> formas;
    for (const auto& f : dto->fechamentoCaixaFormaPagamentos) formas.push_back(FechamentoCaixaFormaPagamentoStoreFactory::fromDto(f));
    s->formasPagamento = std::move(formas);
    s->idDispositivo = dto->idDispositivo;
    s->operacoes = dto->operacoes;
    return s;
}

std::shared_ptr<FechamentoCaixaStore> FechamentoCaixaStoreFactory::fromDto(std::optional<FechamentoCaixaDto>&& dto)
{
    if (!dto) return nullptr;
    // Taken out before the shared path runs, so the copying overload finds an empty list. The
    // clear() is needed because a moved-from vector has unspecified contents.
    std::vector<FechamentoCaixaOperacaoItem> operacoes = std::move(dto->operacoes);
    dto->operacoes.clear();
    // A named rvalue reference is an lvalue, so this reaches the const overload and does not
    // recurse.
    auto s = fromDto(std::as_const(dto));
    s->operacoes = std::move(operacoes);
    return s;
}
