// The product registration page's automatic registration: the barcode lookup and the mapping of
// its answer into a product store.
#include <cmath>

#include <QRegularExpression>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "modules/administrativo/fiscal/dtos/situacao_tributaria_dto.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "shared/api/produto_api.h"
#include "shared/classes/background.h"

namespace {
using Json = nlohmann::ordered_json;

// Limit on visible photos when a looked-up one is added: with six there is room for a seventh,
// with seven there is none.
constexpr int kMaximoFotos = 7;

AppException respostaInvalida()
{
    return AppException(QStringLiteral("A resposta do servidor de produtos está em um formato inválido."));
}

// A text member: absent or null gives none; another type is refused.
std::optional<QString> texto(const Json& obj, const char* chave)
{
    const auto it = obj.find(chave);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw respostaInvalida();
    return QString::fromStdString(it->get<std::string>());
}

// A percentage sent as decimal text with a point: absent or null gives 0; it stays in 0..100.
double percentual(const Json& obj, const char* chave)
{
    const std::optional<QString> t = texto(obj, chave);
    // Blank text counts as 0 too, like an absent member.
    if (!t || t->trimmed().isEmpty()) return 0;
    bool ok = false;
    const double v = t->trimmed().toDouble(&ok);
    // The finite test is needed because "nan" parses as a number and would pass both range
    // comparisons. "18.00" gives 18, while "18,00" does not parse and is refused.
    if (!ok || !std::isfinite(v) || v < 0 || v > 100) throw respostaInvalida();
    return v;
}

std::optional<int> casasDecimais(const Json& obj)
{
    const auto it = obj.find("numero_casas_decimais");
    if (it == obj.end() || it->is_null()) return std::nullopt;
    // A number written with a fraction, such as 3.0, is refused along with text. The value is read
    // as `long long` so that the range test comes before the narrowing to `int`.
    if (!it->is_number_integer()) throw respostaInvalida();
    const auto n = it->get<long long>();
    if (n < 0 || n > 6) throw respostaInvalida();
    return int(n);
}

QString mensagemDuplicado(const ProdutoDto& outro)
{
    return QStringLiteral("Este código de barras já está cadastrado no produto \"%1\"").arg(outro.descricao.value_or(QString()));
}

// Tells whether the page's own product is among those found. A product not yet stored has no id,
// so any stored product with the code then counts as another one.
bool algumE(const std::vector<ProdutoDto>& achados, const std::optional<QString>& id)
{
    for (const ProdutoDto& p : achados)
        if (p.base.id == id) return true;
    return false;
}
}  // namespace

// For example "sp" and "789/1" give "produtos/consulta/SP/789%2F1".
QString ProdutoCadastroController::caminhoConsulta(const QString& uf, const QString& codigo)
{
    // One segment each: a barcode may hold "/", "?" or "#".
    return QStringLiteral("produtos/consulta/") + QString::fromLatin1(QUrl::toPercentEncoding(uf.toUpper())) + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(codigo));
}

QCoro::Task<std::shared_ptr<ProdutoStore>> ProdutoCadastroController::escanearCodigoBarras(QString codigo)
{
    isLoading = true;
    // The exception is held here so that `isLoading` is reset on success and failure alike; it is
    // rethrown only after that.
    std::exception_ptr falha;
    std::shared_ptr<ProdutoStore> achado;
    try {
        static const QRegularExpression inicio(QStringLiteral("^[a-zA-Z0-9]"));
        // The code needs at least seven characters and must begin with an unaccented letter or a
        // digit. "123456" is too short, and a leading space is refused because the text is not
        // trimmed for the match.
        if (codigo.trimmed().isEmpty() || codigo.size() < 7 || !inicio.match(codigo).hasMatch())
            throw AppException(QStringLiteral("Código de barras informado é invalido."));

        const std::optional<DadosEmpresaDto> empresa = s_.dadosEmpresa ? s_.dadosEmpresa() : std::nullopt;
        const std::optional<QString> uf =
            empresa && empresa->endereco.cidade ? empresa->endereco.cidade->siglaEstado : std::optional<QString>();
        // The state's abbreviation is part of the request path, so without it the lookup stops
        // before any query.
        if (!uf || uf->trimmed().isEmpty())
            throw DadosEmpresaIncompletoException(QStringLiteral("Os dados da empresa, nas configurações, estão incompletos."));

        auto produtos = s_.produto;
        const std::optional<QString> idAtual = produto.peek()->base.id;
        if (produtos) {
            QCoro::Task<std::vector<ProdutoDto>> lendo = Background::run([produtos, codigo] { return produtos->getByCodigoBarras(codigo); });
            const std::vector<ProdutoDto> achados = co_await std::move(lendo);
            // A code that belongs to another product ends the lookup before the server is asked.
            // One already on the page's own product is allowed.
            if (!achados.empty() && !algumE(achados, idAtual)) throw AppException(mensagemDuplicado(achados.front()));
        }

        const QString caminho = caminhoConsulta(uf->trimmed(), codigo);
        // Copied before the worker starts, so the request does not read the controller's member
        // from another thread.
        const int limite = tempoLimiteConsultaMs;
        QCoro::Task<Json> pedindo = Background::run([caminho, limite] { return ProdutoApi(limite).get(caminho); });
        const Json resposta = co_await std::move(pedindo);
        if (!resposta.is_object()) throw respostaInvalida();

        achado = co_await produtoFromResponse(resposta, codigo);

        const auto icms = resposta.find("icms_fcp_uf");
        // The check time is optional: without the object or its text, `dataUltimaVerificacao`
        // keeps its earlier value. This step follows the mapping, so a refused product does not
        // change it.
        if (icms != resposta.end() && icms->is_object()) {
            if (const std::optional<QString> quando = texto(*icms, "data_hora_conferencia")) {
                QString iso = *quando;
                // The answer may separate date and time with a space; the ISO form expects a "T".
                iso.replace(QLatin1Char(' '), QLatin1Char('T'));
                const QDateTime dt = QDateTime::fromString(iso, Qt::ISODate);
                if (!dt.isValid()) throw respostaInvalida();
                // A time without a zone is taken as local already; one with an offset or in UTC is
                // converted before it is shown.
                const QDateTime local = dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
                dataUltimaVerificacao = local.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            }
        }
    } catch (...) {
        falha = std::current_exception();
    }
    isLoading = false;
    if (falha) std::rethrow_exception(falha);
    co_return achado;
}

QCoro::Task<std::shared_ptr<ProdutoStore>> ProdutoCadastroController::produtoFromResponse(const Json& resposta, QString codigo)
{
    if (!resposta.is_object()) throw respostaInvalida();
    // Presence, not value: a null description is an empty one.
    if (!resposta.contains("descricao"))
        throw CadastroAutomaticoProdutoNaoEncontradoException(QStringLiteral("Nenhum produto encontrado com o código de barras: ") + codigo);
    // The members are read and checked before the database work below, so one of the wrong type
    // ends the mapping before any unit or group is looked up.
    const QString descricao = texto(resposta, "descricao").value_or(QString());
    const std::optional<QString> unidadeTexto = texto(resposta, "unidade");
    const std::optional<int> casas = casasDecimais(resposta);
    const std::optional<QString> grupoTexto = texto(resposta, "grupo");
    const std::optional<QString> subgrupoTexto = texto(resposta, "subgrupo");
    const std::optional<QString> cstPisCofins = texto(resposta, "cst_pis_cofins");
    const std::optional<QString> ncmTexto = texto(resposta, "ncm");
    const std::optional<QString> exTipiTexto = texto(resposta, "ex_tipi");
    const std::optional<QString> cestTexto = texto(resposta, "cest");
    const std::optional<QString> fotoTexto = texto(resposta, "foto");

    // Stays null when the answer has no "csosn", and this null is set on the product too.
    const SituacaoTributariaIcmsDto* icms = nullptr;
    // Both percentages are 0 when the tax object is absent, and replace what the page had.
    double pRedBc = 0, pAliq = 0;
    if (const auto it = resposta.find("icms_fcp_uf"); it != resposta.end() && !it->is_null()) {
        if (!it->is_object()) throw respostaInvalida();
        if (const std::optional<QString> csosn = texto(*it, "csosn")) icms = &SituacaoTributariaIcmsDto::getByCodigo(*csosn);
        pRedBc = percentual(*it, "p_red_bc");
        pAliq = percentual(*it, "p_aliq");
    }
    const SituacaoTributariaPisCofinsDto* pisCofins = cstPisCofins ? &SituacaoTributariaPisCofinsDto::getByCodigo(*cstPisCofins) : nullptr;

    QByteArray foto;
    if (fotoTexto) {
        // With this option a bad character makes the decoding fail; the default would skip it and
        // yield a damaged image.
        auto decodificada = QByteArray::fromBase64Encoding(fotoTexto->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decodificada) throw respostaInvalida();
        foto = *decodificada;
    }

    auto pagina = produto.peek();
    const std::optional<QString> idProduto = pagina->base.id;

    // The unit, group and the second barcode check read the database on a worker.
    struct Lidos {
        std::optional<ProdUnidadeDto> unidade;
        std::optional<ProdGrupoDto> grupo;
        std::vector<ProdutoDto> comCodigo;
    };
    auto unidades = s_.unidade;
    auto grupos = s_.grupo;
    auto produtos = s_.produto;
    // The worker gets copies of the service pointers and texts, and returns plain records. The
    // stores are built from them after the await, back in the coroutine.
    QCoro::Task<Lidos> lendo = Background::run([unidades, grupos, produtos, unidadeTexto, casas, grupoTexto, codigo] {
        Lidos l;
        if (unidadeTexto && unidades) l.unidade = unidades->getUnidadeFromResponse(*unidadeTexto, casas);
        if (grupoTexto && grupos) l.grupo = grupos->getGrupoFromResponse(*grupoTexto);
        // The code is looked up again after the server's answer. Besides repeating the duplicate
        // check, these products supply the stored fields of the barcode row below.
        if (produtos) l.comCodigo = produtos->getByCodigoBarras(codigo);
        return l;
    });
    const Lidos lidos = co_await std::move(lendo);

    auto unidade = lidos.unidade ? ProdUnidadeStoreFactory::fromDto(*lidos.unidade) : ProdUnidadeStoreFactory::novo();
    auto grupo = lidos.grupo ? ProdGrupoStoreFactory::fromDto(*lidos.grupo) : ProdGrupoStoreFactory::novo();
    std::shared_ptr<ProdSubgrupoStore> subgrupo;
    // A subgroup name is used only when a group was found; without one the product gets a new,
    // empty subgroup and the name is dropped.
    if (subgrupoTexto && lidos.grupo) {
        // Ignores case but not accents or spaces: "SUCOS" finds "Sucos", while "Acai" does not
        // find "Açaí".
        const QString procurado = subgrupoTexto->toLower();
        for (const auto& s : grupo->subgrupos())
            if (s->descricao.peek().value_or(QString()).toLower() == procurado) {
                subgrupo = s;
                break;
            }
        if (!subgrupo) {
            subgrupo = ProdSubgrupoStoreFactory::novo();
            // An unknown subgroup is created under the found group and added to its store, so that
            // the product's group and subgroup belong together.
            subgrupo->idProdGrupo = grupo->base.id;
            subgrupo->setDescricao(*subgrupoTexto);
            grupo->subgruposOriginal.add(subgrupo);
        }
    }
    if (!subgrupo) subgrupo = ProdSubgrupoStoreFactory::novo();

    // The page's row of that barcode keeps its stored id; otherwise a new row.
    std::shared_ptr<ProdCodBarrasStore> linha;
    for (const auto& c : pagina->codigosBarras->items())
        if (c->codigoBarra.peek() == codigo) {
            linha = c;
            break;
        }
    if (!linha) {
        linha = std::make_shared<ProdCodBarrasStore>();
        linha->codigoBarra = codigo;
        linha->idProduto = idProduto;
    }
    if (!lidos.comCodigo.empty()) {
        if (!algumE(lidos.comCodigo, idProduto)) throw AppException(mensagemDuplicado(lidos.comCodigo.front()));
        for (const ProdCodBarrasDto& c : lidos.comCodigo.front().codigosBarras)
            if (c.codigoBarra == codigo) {
                // Takes over the base fields of the stored row, so that the row refers to the
                // existing record instead of standing for a new one.
                linha->base.fromBaseDtoFields(c.base);
                break;
            }
    }

    // The clone carries over what the answer does not set. Its barcode list is replaced by a new
    // one with just the looked-up code, so the page's other codes are not in the result.
    auto novo = pagina->clone();
    novo->codigosBarras = std::make_shared<ObservableList<std::shared_ptr<ProdCodBarrasStore>>>();
    novo->codigosBarras->add(linha);
    novo->setDescricao(descricao);
    novo->setProdUnidade(unidade);
    novo->setProdGrupo(grupo);
    novo->setProdSubgrupo(subgrupo);
    // Set directly: the percentages come with the situation, whatever its code.
    novo->sitTribIcms = icms;
    novo->pRedBcEfetIcms = pRedBc;
    novo->pAliqEfetIcms = pAliq;
    novo->setSitTribPisCofins(pisCofins);
    // A missing NCM, EX TIPI or CEST becomes empty text, so a value from the page's product does
    // not survive beside the new tax data.
    novo->setNcm(ncmTexto.value_or(QString()));
    novo->setExTipi(exTipiTexto.value_or(QString()));
    novo->setCest(cestTexto.value_or(QString()));
    // The origin is set to code 0 for each lookup; it is not read from the answer.
    novo->setOrigemMercadoria(OrigemMercadoriaDto::getByCodigo(0));
    if (fotoTexto) {
        // The stored photos stay (saved as they are, no longer main); the looked-up one is the
        // main photo while the page's limit leaves room for it.
        std::vector<std::shared_ptr<ProdFotoStore>> fotos = novo->fotos.items();
        // Without room the looked-up photo is left out, and the stored ones keep their main flag
        // as it was.
        if (int(novo->fotosVisiveis().size()) < kMaximoFotos) {
            // The old main flags are cleared before the new photo goes in, which leaves it as the
            // single main one, at the front.
            for (const auto& f : fotos) f->setPrincipal(false);
            fotos.insert(fotos.begin(), std::make_shared<ProdFotoStore>(std::nullopt, foto, idProduto.value_or(QString()), true));
        }
        novo->fotos.set(std::move(fotos));
    }
    // Selects the first position, where the looked-up photo stands if it was added.
    novo->setIndexFotoSelecionada(0);
    co_return novo;
}
