/*
 * Collects the attendances to be closed together and then closes them. Typed or scanned text is
 * reduced to an identifier, looked up through the service and filtered against what is already
 * listed. Closing takes one of three ways: with no sale it just leaves the screen, with some value
 * it builds a closing sale and opens it, and otherwise it hands the rows to the service in the
 * background. The screen must be attached through setUi before closing starts.
 */
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/finalizar_atendimentos_controller.h"

#include <algorithm>

#include <QRegularExpression>

#include "modules/mesas_comandas/submodules/finalizar_atendimentos/services/finalizar_atendimentos_service.h"
#include "modules/mesas_comandas/submodules/finalizar_atendimentos/stores/finalizacao_atendimento_store.h"
#include "modules/pdv/submodules/venda/stores/venda_store.h"
#include "shared/classes/background.h"
#include "shared/exceptions/app_exception.h"
#include "shared/utils/barcode_utils.h"

namespace {

// The key for comparing identifiers: " #b " and "#B" count as the same attendance.
QString normalizado(const QString& s) { return s.trimmed().toUpper(); }

}  // namespace

FinalizarAtendimentosController::FinalizarAtendimentosController(Dependencias dependencias) : d_(std::move(dependencias)) {}

// The screen detaches itself when destroyed, which can happen while a closing is suspended. Asking
// again through here then ends in an exception instead of a null dereference.
IFinalizarAtendimentosUi& FinalizarAtendimentosController::ui() const
{
    if (!ui_) throw AppException(QStringLiteral("A tela de finalização de atendimentos não está aberta."));
    return *ui_;
}

bool FinalizarAtendimentosController::temAtendimentosComVenda() const
{
    const auto& l = atendimentos.items();
    return std::any_of(l.begin(), l.end(), [](const auto& a) { return a->venda() != nullptr; });
}

// A sale whose total is exactly zero does not count, which sends a list of such sales down the
// path without a closing sale.
bool FinalizarAtendimentosController::temAtendimentosComValor() const
{
    const auto& l = atendimentos.items();
    return std::any_of(l.begin(), l.end(), [](const auto& a) { return a->venda() && a->venda()->valorTotalLiquido() > 0; });
}

void FinalizarAtendimentosController::verificarPermissao() const
{
    // An unset operator function is treated like nobody being logged in, and both pass the check
    // below.
    const std::optional<OperadorDto> op = d_.operador ? d_.operador() : std::nullopt;
    if (op && op->funcao != EnumFuncaoOperador::admin && op->funcao != EnumFuncaoOperador::caixa)
        throw AppException(QStringLiteral("Operação não permitida para o operador atendente."));
}

QString FinalizarAtendimentosController::trataNumeroFiltrado(const QString& texto)
{
    // The lookahead demands one character after the zeros: "0012" becomes "12", and "000" becomes
    // "0" because the match gives one zero back.
    static const QRegularExpression zeros(QStringLiteral("^0+(?=.)"));
    QString t = texto.trimmed();
    // The label is converted before zeros are stripped. Stripping first could shorten it below
    // thirteen digits, and padding inside the carried number would remain.
    if (BarcodeUtils::isValidEAN13(t)) t = BarcodeUtils::converterEAN13ToNumeroComanda(t, t.startsWith(QLatin1Char('3')));
    return t.replace(zeros, QString());
}

// Expects text already treated by trataNumeroFiltrado. The listed identifiers are gathered once,
// and the rows returned are new objects that are not yet in the list.
std::vector<std::shared_ptr<FinalizacaoAtendimentoStore>> FinalizarAtendimentosController::buscarAtendimentos(const QString& texto)
{
    std::vector<std::shared_ptr<FinalizacaoAtendimentoStore>> out;
    QStringList listados;
    for (const auto& a : atendimentos.items()) listados << normalizado(a->identificador());
    for (const FinalizacaoAtendimentoDto& dto : d_.service->getAtendimentosByIdentificador(texto)) {
        auto row = FinalizacaoAtendimentoStoreFactory::fromDto(dto);
        if (!listados.contains(normalizado(row->identificador()))) out.push_back(std::move(row));
    }
    return out;
}

// For a row picked from earlier results. The duplicate check is made again because the list may
// have changed since that search.
void FinalizarAtendimentosController::adicionar(std::shared_ptr<FinalizacaoAtendimentoStore> atendimento)
{
    verificarPermissao();
    const QString id = normalizado(atendimento->identificador());
    for (const auto& a : atendimentos.items())
        if (normalizado(a->identificador()) == id) throw AppException(QStringLiteral("Atendimento já adicionado."));
    action([&] { atendimentos.add(std::move(atendimento)); });
}

void FinalizarAtendimentosController::adicionarAtendimento(const QString& texto)
{
    verificarPermissao();
    const QString t = trataNumeroFiltrado(texto);
    // Must come before the search: buscarAtendimentos leaves out listed rows, so a repeated number
    // would be reported as not found.
    for (const auto& a : atendimentos.items())
        if (a->identificador() == t) throw AppException(QStringLiteral("Atendimento já adicionado."));
    // The search matches beginnings, so "12" may also bring "120"; only the equal identifier is
    // accepted here.
    for (auto& row : buscarAtendimentos(t))
        if (normalizado(row->identificador()) == normalizado(t)) {
            action([&] { atendimentos.add(std::move(row)); });
            return;
        }
    throw AppException(QStringLiteral("Nenhum atendimento encontrado."));
}

bool FinalizarAtendimentosController::adicionarPelaBusca(const QString& texto)
{
    // Checked before the permission, so Enter on an empty field stays silent for every operator.
    if (texto.trimmed().isEmpty()) return false;
    verificarPermissao();
    const QString t = trataNumeroFiltrado(texto);
    auto resultado = buscarAtendimentos(t);
    // With "1" and "10" found, typing "1" adds "1". With only "120" found, "12" adds "120". With
    // "10" and "11" found, "1" adds nothing and returns false.
    for (auto& row : resultado)
        if (normalizado(row->identificador()) == normalizado(t)) {
            action([&] { atendimentos.add(std::move(row)); });
            return true;
        }
    if (resultado.size() != 1) return false;
    action([&] { atendimentos.add(std::move(resultado.front())); });
    return true;
}

// Compares pointers, not identifiers, so it needs the very object held in the list. It returns
// right after removing, because the loop's index no longer fits the changed list.
bool FinalizarAtendimentosController::removerAtendimento(const std::shared_ptr<FinalizacaoAtendimentoStore>& atendimento)
{
    const auto& l = atendimentos.items();
    for (std::size_t i = 0; i < l.size(); ++i)
        if (l[i] == atendimento) {
            action([&] { atendimentos.removeAt(i); });
            return true;
        }
    return false;
}

QCoro::Task<void> FinalizarAtendimentosController::finalizarAtendimentos()
{
    verificarPermissao();
    if (!temAtendimentos()) throw AppException(QStringLiteral("Nenhum atendimento para finalizar."));
    if (!temAtendimentosComVenda()) {
        ui().fechar();
        co_return;
    }
    std::vector<FinalizacaoAtendimentoDto> dtos;
    // The rows are copied to plain data first, so the service works on a snapshot and the
    // background thread does not touch the observable stores.
    for (const auto& a : atendimentos.items()) dtos.push_back(a->toDto());
    auto service = d_.service;
    if (temAtendimentosComValor()) {
        // The progress operation returns nothing, so the sale comes out through this shared
        // holder, which the lambda and this coroutine both keep alive.
        auto venda = std::make_shared<std::shared_ptr<VendaStore>>();
        auto montando = ui().emProgresso(QStringLiteral("Finalizando atendimentos..."), [service, dtos, venda]() -> QCoro::Task<void> {
            auto fechamento = service->finalizarAtendimentos(dtos);
            *venda = co_await std::move(fechamento);
        });
        co_await std::move(montando);
        // The list stays as it is underneath: leaving the sale comes back to it.
        auto aberta = ui().abrirPdv(*venda);
        co_await std::move(aberta);
        co_return;
    }
    // Reached when at least one row has a sale but none has a total above zero.
    auto excluindo = ui().emProgresso(QStringLiteral("Finalizando atendimentos..."), [service, dtos]() -> QCoro::Task<void> {
        co_await Background::run([service, dtos] { service->finalizarAtendimentosSemItens(dtos); });
    });
    co_await std::move(excluindo);
    // A failure above leaves the coroutine before this point, so the screen stays open with its
    // list.
    ui().fechar();
}
