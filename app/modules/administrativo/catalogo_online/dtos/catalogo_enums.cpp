/*
 * Turns stored numbers into the catalogue's enums and the enums into Portuguese texts for the
 * screen. The conversions check the range before casting, because a static_cast would accept a
 * number outside the list. They differ on bad input: the delivery option logs and throws, the
 * payment form throws, and the weekday returns none, so a caller has to handle each in its own
 * way.
 */
#include "modules/administrativo/catalogo_online/dtos/catalogo_enums.h"

#include "shared/exceptions/shared_exceptions.h"
#include "shared/services/logger.h"

QString OpcaoEntrega::descricao(EnumOpcaoEntrega o)
{
    switch (o) {
    case EnumOpcaoEntrega::retirada: return QStringLiteral("Retirada no local");
    case EnumOpcaoEntrega::entrega: return QStringLiteral("Entrega");
    // Leaves the switch for the shared return below, which also gives every path a value.
    case EnumOpcaoEntrega::ambas: break;
    }
    return QStringLiteral("Ambas");
}

QString OpcaoEntrega::explicacao(EnumOpcaoEntrega o)
{
    switch (o) {
    case EnumOpcaoEntrega::retirada: return QStringLiteral("O cliente só terá a opção de retirada no estabelecimento.");
    case EnumOpcaoEntrega::entrega: return QStringLiteral("O cliente só terá a opção de receber o pedido no endereço informado.");
    case EnumOpcaoEntrega::ambas: break;
    }
    return QStringLiteral("O cliente terá ambas as opções de retirada no local e entrega no endereço.");
}

std::vector<EnumOpcaoEntrega> OpcaoEntrega::values()
{
    return {EnumOpcaoEntrega::retirada, EnumOpcaoEntrega::entrega, EnumOpcaoEntrega::ambas};
}

EnumOpcaoEntrega OpcaoEntrega::getByValue(std::optional<qint64> value)
{
    // Null fails like a number outside 1 to 3: 2 gives entrega, while 0 or 4 goes on to the log
    // and the throw.
    if (value && *value >= 1 && *value <= 3) return static_cast<EnumOpcaoEntrega>(*value);
    ErroEnumException erro(QStringLiteral("EnumOpcaoEntrega"), value ? QString::number(*value) : QStringLiteral("null"));
    Logger::saveLogFile(erro.message() + QLatin1Char('\n') + erro.detail(), QString(), true);
    throw erro;
}

QString CatalogoFormaPagamento::descricao(EnumCatalogoFormaPagamento f)
{
    switch (f) {
    case EnumCatalogoFormaPagamento::cartao: return QStringLiteral("Cartão");
    case EnumCatalogoFormaPagamento::dinheiro: return QStringLiteral("Dinheiro");
    case EnumCatalogoFormaPagamento::pix: break;
    }
    return QStringLiteral("Pix");
}

EnumCatalogoFormaPagamento CatalogoFormaPagamento::getByCodigo(qint64 codigo)
{
    // Zero is valid here, unlike in the other two enums: 0 is cartao, 2 is pix and 3 throws.
    if (codigo >= 0 && codigo <= 2) return static_cast<EnumCatalogoFormaPagamento>(codigo);
    throw AppException(QStringLiteral("Forma de pagamento inválida."));
}

QString DiaAtendimento::descricao(EnumDiaAtendimento d)
{
    static const char* const nomes[] = {"Domingo", "Segunda-Feira", "Terça-Feira", "Quarta-Feira",
                                        "Quinta-Feira", "Sexta-Feira", "Sábado"};
    // The enum starts at 1 and the array at 0: domingo (1) reads index 0, sabado (7) index 6. The
    // value must be within 1 to 7, as nothing checks it here.
    return QString::fromUtf8(nomes[static_cast<int>(d) - 1]);
}

std::vector<EnumDiaAtendimento> DiaAtendimento::values()
{
    std::vector<EnumDiaAtendimento> out;
    for (int v = 1; v <= 7; ++v) out.push_back(static_cast<EnumDiaAtendimento>(v));
    return out;
}

std::optional<EnumDiaAtendimento> DiaAtendimento::getByValue(std::optional<qint64> value)
{
    if (value && *value >= 1 && *value <= 7) return static_cast<EnumDiaAtendimento>(*value);
    return std::nullopt;
}
