/*
 * Feeds the operator list page with its rows, word search, ordering and navigation. fetch reads
 * the operators from the service, marks the one the session holds, sorts them and keeps a copy for
 * operadores(). Search and sort use the same accent-free, lower-case form of the name. Opening a
 * page goes through the abrir callback, which the owner sets; until then onTap and addItem do
 * nothing.
 */
#include "modules/operador/cadastro/operador_busca_controller.h"

#include <algorithm>

#include "modules/operador/sessao_operador.h"
#include "modules/operador/services/operador_service.h"
#include "utilvano/extensions/string_extension.h"

namespace {
QString chave(const OperadorDto& o) { return removerAcentos(o.nome.value_or(QString())).toLower(); }
const QString kRotaAtualizar = QStringLiteral("./atualizar");
const QString kRotaAdicionar = QStringLiteral("./adicionar");
}  // namespace

OperadorBuscaController::OperadorBuscaController(std::shared_ptr<IOperadorService> service, ISessaoOperador* app)
    : service_(std::move(service)), app_(app)
{
}

QCoro::Task<std::vector<OperadorDto>> OperadorBuscaController::fetch()
{
    std::vector<OperadorDto> lista = service_->getAll();
    const std::optional<OperadorDto> logado = app_ ? app_->operador.peek() : std::nullopt;
    // The id check keeps a session operator without an id from matching a row that has none
    // either.
    for (OperadorDto& o : lista) o.logado = logado && logado->base.id && o.base.id == logado->base.id;
    sort(lista);
    operadores_ = lista;
    co_return lista;
}

std::vector<OperadorDto> OperadorBuscaController::where(const std::vector<OperadorDto>& list, const QString& text)
{
    // Every word must occur somewhere in the name, in any order: "silva jo" finds "João da Silva",
    // compared as "joao da silva". Blank text gives no words and returns the whole list.
    const QStringList palavras = removerAcentos(text).toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (palavras.isEmpty()) return list;
    std::vector<OperadorDto> achados;
    for (const OperadorDto& o : list) {
        const QString nome = chave(o);
        if (std::all_of(palavras.begin(), palavras.end(), [&](const QString& p) { return nome.contains(p.trimmed()); }))
            achados.push_back(o);
    }
    return achados;
}

void OperadorBuscaController::sort(std::vector<OperadorDto>& list)
{
    // Stable, so operators with equal keys keep the order the service gave them.
    std::stable_sort(list.begin(), list.end(), [](const OperadorDto& a, const OperadorDto& b) { return chave(a) < chave(b); });
}

bool OperadorBuscaController::existemOperadores() const { return !service_->getAll().empty(); }

QCoro::Task<void> OperadorBuscaController::onTap(const OperadorDto& record)
{
    if (!abrir) co_return;
    QVariantMap args{{QStringLiteral("operador"), QVariant::fromValue(record)},
                     {QStringLiteral("pode_salvar_usuario_como_caixa_ou_atendente"), existemOperadores()}};
    QCoro::Task<void> aberta = abrir(kRotaAtualizar, args);
    co_await std::move(aberta);
}

QCoro::Task<void> OperadorBuscaController::addItem()
{
    if (!abrir) co_return;
    QVariantMap args{{QStringLiteral("pode_salvar_usuario_como_caixa_ou_atendente"), existemOperadores()}};
    QCoro::Task<void> aberta = abrir(kRotaAdicionar, args);
    co_await std::move(aberta);
}

ListTile OperadorBuscaController::tile(const OperadorDto& record)
{
    ListTile t;
    const QString nome = record.nome.value_or(QString());
    t.title = nome;
    t.subtitle = descricaoFuncaoOperador(record.funcao);
    t.trailing = record.logado ? QStringLiteral("Logado") : QString();
    // A blank name leaves the leading letter empty.
    t.leading = nome.trimmed().left(1).toUpper();
    return t;
}
