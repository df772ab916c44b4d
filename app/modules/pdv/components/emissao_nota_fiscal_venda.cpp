/*
 * Issues a sale's fiscal note on behalf of a step. One shared emission coroutine is wrapped in two
 * callbacks, one online with a retry flag and one offline as contingency. Both take the sale
 * afresh from Fonte, run the service through Background, and hand the record back before any
 * failure travels on to the step. Two small helpers choose the customer's document and reduce it
 * to digits.
 */
#include "modules/pdv/components/emissao_nota_fiscal_venda.h"

#include "modules/pdv/submodules/venda/services/venda_service.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"

namespace EmissaoNotaFiscalVenda {

namespace {
// An absent text and one made only of blanks both count as not filled.
bool preenchido(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }
}  // namespace

std::optional<QString> documentoDe(const std::optional<VendaClienteDto>& c)
{
    if (!c) return std::nullopt;
    // A CPF of "  " falls through to the CNPJ. The chosen text goes out as stored, punctuation
    // included.
    if (preenchido(c->cpfCliente)) return c->cpfCliente;
    if (preenchido(c->cnpjCliente)) return c->cnpjCliente;
    return std::nullopt;
}

// An absent text gives an empty string, so two customers without a document compare equal.
QString digitos(const std::optional<QString>& t)
{
    QString d;
    for (QChar ch : t.value_or(QString()))
        if (ch.isDigit()) d += ch;
    return d;
}

std::shared_ptr<StepNotaFiscal> passo(EnumModelo modelo, Fonte fonte, StepNotaFiscalTrail trail, std::function<QString()> ufEmpresa)
{
    // Shared because the emission lambda is copied into both callbacks, which run after this
    // function has returned.
    auto f = std::make_shared<Fonte>(std::move(fonte));
    StepNotaFiscal::Emissao online;
    StepNotaFiscal::EmissaoOffline offline;
    // Without a service both callbacks stay empty, but the step is still built.
    if (f->servico) {
        auto emitir = [f](EmitirNotaFiscalOpcoes opcoes) -> QCoro::Task<void> {
            // Held by shared_ptr because the background job writes into this copy while the
            // coroutine is suspended, and the same object then goes to escrever.
            auto alvo = std::make_shared<VendaDto>(f->venda ? f->venda() : VendaDto{});
            // The buyer of the record, not one left from another sale.
            if (opcoes.emitirNotaOffline) opcoes.cliente = alvo->cliente;
            auto servico = f->servico;
            auto trabalho = Background::run([servico, alvo, opcoes] { return servico->emitirNotaFiscal(*alvo, opcoes); });
            std::exception_ptr erro;
            std::optional<NotaFiscalDto> nota;
            // The failure is parked, not passed on at once, so that the record is written back on
            // both paths; nota is then empty.
            try {
                nota = co_await std::move(trabalho);
            } catch (...) {
                erro = std::current_exception();
            }
            if (f->escrever) f->escrever(*alvo, nota);
            if (erro) std::rethrow_exception(erro);
        };
        online = [emitir](bool tentarNovamente) -> QCoro::Task<void> {
            EmitirNotaFiscalOpcoes o;
            o.tentarNovamente = tentarNovamente;
            auto t = emitir(o);
            co_await std::move(t);
        };
        offline = [emitir, f]() -> QCoro::Task<void> {
            EmitirNotaFiscalOpcoes o;
            o.emitirNotaOffline = true;
            std::exception_ptr erro;
            QString falha;
            try {
                auto t = emitir(o);
                co_await std::move(t);
            } catch (const AppException& e) {
                // Anything thrown that is neither of these two types goes straight to the caller,
                // without a message.
                erro = std::current_exception();
                falha = e.message();
            } catch (const std::exception& e) {
                erro = std::current_exception();
                falha = QString::fromUtf8(e.what());
            }
            if (!erro) co_return;
            if (f->mostrarErro) f->mostrarErro(falha);
            // The step keeps the online failure with its options: a note is never shown issued
            // when the contingency did not store it.
            std::rethrow_exception(erro);
        };
    }
    return std::make_shared<StepNotaFiscal>(modelo, std::move(online), std::move(offline), false, std::move(trail), std::move(ufEmpresa));
}

}  // namespace EmissaoNotaFiscalVenda
