/*
 * Builds the product form, ties its fields to the controller's product store and runs the
 * searches, dialogs and saving behind it. Typing goes from a field's callback into the store.
 * Price, margin, decimals, multi-flavour and company changes come back through reactions that
 * rewrite the fields, while loads, clones and imports refill the whole page from the store. The
 * tax section keeps a second product store holding the user's own tax values, so that switching
 * between default and own settings does not lose them. Coroutines test a QPointer to the page
 * after waiting, because the page may be destroyed meanwhile.
 */
#include "modules/produto/pages/produto_cadastro_page.h"

#include "modules/administrativo/ponto_impressao_config/dtos/ponto_impressao_config_dto.h"
#include "shared/module/router.h"

#include "modules/dashboard/components/expansion_tile_default.h"

#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "modules/administrativo/fiscal/components/fiscal_search_widgets.h"
#include "modules/produto/controllers/produto_cadastro_controller.h"
#include "modules/produto/pages/cadastro/components/cadastro_automatico_produto_dialog.h"
#include "modules/produto/pages/cadastro/components/codigo_produto_balanca_etiquetadora_expanded.h"
#include "modules/produto/pages/cadastro/components/tutorial_cadastro_automatico.h"
#include "modules/produto/pages/cadastro/components/produto_codigos_barras_expanded.h"
#include "modules/produto/pages/cadastro/components/produto_fotos_cadastro_widget.h"
#include "modules/produto/pages/cadastro/components/produto_plataformas_venda_expanded.h"
#include "modules/produto/pages/numero_form_field.h"
#include "modules/produto/pages/produto_complementos_widget.h"
#include "modules/produto/pages/produto_multissabor_widget.h"
#include "modules/produto/pages/produto_secao_textos.h"
#include "shared/components/app_bar/app_bar_widget.h"
#include "shared/components/busca/busca_widget.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/components/dialogs/message_dialogs.h"
#include "shared/components/form/form_fields.h"
#include "shared/components/page_ui_widget.h"
#include "shared/components/widgets/app_icons.h"
#include "shared/exceptions/shared_exceptions.h"
#include "utilvano/extensions/double_extension.h"
#include "utilvano/extensions/string_extension.h"
#include "utilvano/masked/input_masked.h"
#include "utilvano/validators/validator.h"

namespace {
// The ceiling shared by the stock, cost, margin, price and tax-rate fields made here: twelve
// nines, one short of a million million.
constexpr double kValorMaximo = 999999999999.0;

// Makes the rule list of a number field. The ceiling is in the list in both cases; `formato` puts
// the DoubleValidator ahead of it. Other costs and selling price ask for that check, the remaining
// number fields pass false.
utilvano::InputValidator validadorNumero(bool formato)
{
    QList<utilvano::InputValidator::Rule> regras;
    if (formato) regras << std::make_shared<utilvano::DoubleValidator>();
    regras << std::make_shared<utilvano::ValorMaximoValidator>(kValorMaximo);
    return utilvano::InputValidator(regras);
}

QString textoDecimal(double v, int casas) { return DoubleExtension::numberFormat(v, casas).trimmed(); }
// Without the currency symbol, because the money fields draw "R$" as their own prefix; a symbol in
// the text would show twice and would also reach numeroDoTexto.
QString textoMoeda(double v) { return DoubleExtension::moneyWithoutSymbol(v).trimmed(); }

// Puts two widgets in one row, sharing the width equally through the same stretch of 1. The layout
// makes both children of the returned widget, so they move out of whatever parent they had and are
// destroyed with the row.
QWidget* lado(QWidget* a, QWidget* b)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    l->addWidget(a, 1);
    l->addWidget(b, 1);
    return w;
}

QCheckBox* chave(const QString& texto, const QString& nome)
{
    auto* c = new QCheckBox(texto);
    c->setObjectName(nome);
    return c;
}
}  // namespace

// The options lambda runs while the base class is being built, before c_ exists, so it reads the
// `controller` parameter directly. Its button callbacks capture just `this`: they run later, when
// c_ is set and the parameter has been moved from. The base must receive its copy of the pointer
// before that move, which the order base first, member second guarantees.
ProdutoCadastroPage::ProdutoCadastroPage(std::shared_ptr<ProdutoCadastroController> controller, QWidget* parent)
    : ScaffoldForm(QStringLiteral("Produto"), controller,
                   [this, &controller] {
                       ScaffoldFormOptions o;
                       // Saving passes through salvarComCsosn instead of the controller's save, so
                       // that the invalid CSOSN case gets its own dialog.
                       o.onSave = [this] { return salvarComCsosn(); };
                       auto* importar = AppBarWidget::action(int(AppIcons::Kind::cloudDownload),
                                                             QStringLiteral("Importar produto através do código de barras"),
                                                             QStringLiteral("Importar produto através do código de barras"));
                       QObject::connect(importar, &QToolButton::clicked, importar, [this] { detach(importarPorCodigoBarras()); });
                       o.actions << importar;
                       // Only on a new product, and only while the product search exists.
                       if (!controller->registroAbertura && !controller->rotaBuscaProduto.isEmpty()) {
                           auto* b = AppBarWidget::action(int(AppIcons::Kind::contentCopy), QStringLiteral("Clonar produto"),
                                                          QStringLiteral("Clonar produto"));
                           QObject::connect(b, &QToolButton::clicked, b, [this] { detach(clonarProduto()); });
                           o.actions << b;
                       }
                       return o;
                   }(),
                   parent),
      c_(std::move(controller))
{
    c_->ui = std::make_shared<PageUiWidget>(this);
    // Holds the product's own tax values apart from the store. Editing starts from a clone of the
    // product, a new one from a blank store. Later edits of the CSOSN, the effective rates and the
    // CST go here too, and unticking a "padrão" box copies them back into the product.
    copiaConfigFiscal_ = c_->registroAbertura ? p().clone() : ProdutoStoreFactory::novo();
    // Runs after a load: the fields are filled from the store first, then the tutorial is offered.
    // The flag is set before the coroutine starts, so a second load of the same page refills the
    // fields but does not open the tutorial again.
    c_->onAfterLoad = [this] {
        atualizarTextos();
        if (!tutorialVisto_) {
            tutorialVisto_ = true;
            detach(mostrarTutorialCadastroAutomatico());
        }
    };
    // The buttons were made inside the base's options, before the members could be assigned, so
    // they are looked up by object name. clonar_ stays null when the clone button was not added,
    // as on an existing product; clonarProduto tests for that.
    clonar_ = findChild<QToolButton*>(QStringLiteral("Clonar produto"));
    importar_ = findChild<QToolButton*>(QStringLiteral("Importar produto através do código de barras"));

    fotos_ = new ProdutoFotosCadastroWidget(c_);
    addWidget(fotos_);

    TextFormField::Options d;
    d.label = QStringLiteral("Descrição");
    d.key = QStringLiteral("TextForm descricao");
    d.validator = utilvano::InputValidator({}, true);
    d.onSaved = [this](const QString& t) { p().setDescricao(t); };
    descricao_ = new TextFormField(d);
    // textEdited fires for typing but not for setText, so the description follows the user key by
    // key while a refill from the store does not write back.
    connect(descricao_->edit(), &QLineEdit::textEdited, this, [this](const QString& t) { p().setDescricao(t); });
    addField(descricao_);

    TextFormField::Options dd;
    dd.label = QStringLiteral("Descrição detalhada");
    dd.key = QStringLiteral("TextForm descricao detalhada");
    dd.onSaved = [this](const QString& t) {
        // An empty text is stored as no value, not as an empty string.
        p().setDescricaoDetalhada(t.isEmpty() ? std::nullopt : std::optional<QString>(t));
    };
    descricaoDetalhada_ = new TextFormField(dd);
    addField(descricaoDetalhada_);

    BuscaWidget::Options u;
    u.label = QStringLiteral("Unidade");
    u.key = QStringLiteral("Busca widget unidade");
    u.required = true;
    u.onTap = [this] { detach(escolherUnidade()); };
    u.onClear = [this] {
        // Clearing puts a blank unit in the store, not null, because atualizarTextos and the
        // multi-flavour reaction read the unit's fields without a null test.
        p().setProdUnidade(ProdUnidadeStoreFactory::novo());
        unidade_->setText(QString());
    };
    unidade_ = new BuscaWidget(u);
    addField(unidade_);

    BuscaWidget::Options g;
    g.label = QStringLiteral("Grupo");
    g.key = QStringLiteral("Busca widget grupo");
    g.required = true;
    g.onTap = [this] { detach(escolherGrupo()); };
    // A subgroup belongs to its group, so clearing the group empties the subgroup text as well and
    // locks that field until escolherGrupo or escolherSubgrupo, or a refill, supplies a group
    // again.
    g.onClear = [this] {
        c_->clearProdGrupo();
        grupo_->setText(QString());
        subgrupo_->setText(QString());
        subgrupo_->setFieldEnabled(false);
    };
    grupo_ = new BuscaWidget(g);
    addField(grupo_);

    BuscaWidget::Options s;
    s.label = QStringLiteral("Subgrupo");
    s.key = QStringLiteral("Busca widget subgrupo");
    s.required = true;
    s.onTap = [this] { detach(escolherSubgrupo()); };
    s.onClear = [this] {
        c_->clearProdSubgrupo();
        subgrupo_->setText(QString());
    };
    subgrupo_ = new BuscaWidget(s);
    addField(subgrupo_);

    BuscaWidget::Options pi;
    pi.label = QStringLiteral("Ponto de impressão");
    pi.key = QStringLiteral("Busca widget ponto impressao");
    pi.onTap = [this] { detach(escolherPontoImpressao()); };
    pi.onClear = [this] {
        p().setPontoImpressao(nullptr);
        pontoImpressao_->setText(QString());
    };
    pontoImpressao_ = new BuscaWidget(pi);
    // Joins the form here for validation and saving, but is placed on the page later, inside its
    // own section, by montarPontoImpressaoEProducao.
    form().add(pontoImpressao_);

    using utilvano::InputMasked;
    NumeroFormField::Options e;
    e.label = QStringLiteral("Estoque");
    e.key = QStringLiteral("TextForm estoque");
    e.permitidos = QStringLiteral(",0123456789");
    // Zero decimals is just the starting mask. atualizarTextos and the decimals reactions replace
    // it with the number that the product or its unit calls for.
    e.mascara = {InputMasked::decimal(0)};
    e.validator = validadorNumero(false);
    e.onChanged = [this](const QString& t) { p().setQtdEstoque(numeroDoTexto(t)); };
    // Stock has nothing to recalculate, so the same function serves both typing and saving. The
    // cost, margin and price fields need two different ones.
    e.onSaved = e.onChanged;
    estoque_ = new NumeroFormField(e);
    // Starts from the stock field's options, keeping its mask, characters and validator. Both
    // callbacks must be replaced, or typing a minimum would overwrite the stock.
    NumeroFormField::Options em = e;
    em.label = QStringLiteral("Estoque mínimo");
    em.key = QStringLiteral("TextForm estoque minimo");
    em.onChanged = [this](const QString& t) { p().setQtdEstoqueMinimo(numeroDoTexto(t)); };
    em.onSaved = em.onChanged;
    estoqueMinimo_ = new NumeroFormField(em);
    addField(estoque_);
    addField(estoqueMinimo_);
    // The row takes both fields out of the place addField gave them and sets them side by side;
    // the registration made by addField is not affected.
    addWidget(lado(estoque_, estoqueMinimo_));

    NumeroFormField::Options pc;
    pc.label = QStringLiteral("Preço de custo");
    pc.key = QStringLiteral("TextForm preco custo");
    pc.prefix = QStringLiteral("R$");
    pc.permitidos = QStringLiteral(",0123456789");
    pc.mascara = {InputMasked::currency()};
    pc.validator = validadorNumero(false);
    // The cost is stored first and the recalculation follows, told which field started it.
    // calcularPrecoVenda works on the store, so the reverse order would use the previous cost.
    pc.onChanged = [this](const QString& t) {
        p().setPrecoCusto(numeroDoTexto(t));
        p().calcularPrecoVenda(EnumOrigemCalculoPrecoVenda::PrecoCusto);
    };
    // Saving stores the number without recalculating. The fields are saved one after another, and
    // a recalculation in the middle could change a price or margin whose own field has yet to be
    // saved.
    pc.onSaved = [this](const QString& t) { p().setPrecoCusto(numeroDoTexto(t)); };
    precoCusto_ = new NumeroFormField(pc);
    NumeroFormField::Options oc;
    oc.label = QStringLiteral("Outros custos");
    oc.key = QStringLiteral("TextForm outros custos");
    oc.prefix = QStringLiteral("%");
    oc.permitidos = QStringLiteral(",0123456789");
    oc.mascara = {InputMasked::decimal(2)};
    oc.validator = validadorNumero(true);
    oc.onChanged = [this](const QString& t) {
        p().setOutrosCustos(numeroDoTexto(t));
        p().calcularPrecoVenda(EnumOrigemCalculoPrecoVenda::OutrosCustos);
    };
    oc.onSaved = [this](const QString& t) { p().setOutrosCustos(numeroDoTexto(t)); };
    outrosCustos_ = new NumeroFormField(oc);
    addField(precoCusto_);
    addField(outrosCustos_);
    addWidget(lado(precoCusto_, outrosCustos_));

    NumeroFormField::Options mg;
    mg.label = QStringLiteral("Margem");
    mg.key = QStringLiteral("TextForm margem");
    mg.prefix = QStringLiteral("%");
    // The minus sign is admitted because a margin may be negative. It can be typed at any
    // position, and alterouMargem moves or drops it afterwards.
    mg.permitidos = QStringLiteral("0123456789-");
    mg.mascara = {InputMasked::decimal(2)};
    mg.validator = validadorNumero(false);
    mg.onChanged = [this](const QString& t) { alterouMargem(t); };
    mg.onSaved = [this](const QString& t) { p().setMargem(numeroDoTexto(t)); };
    margem_ = new NumeroFormField(mg);
    NumeroFormField::Options pv;
    pv.label = QStringLiteral("Preço de venda");
    pv.key = QStringLiteral("TextForm preco venda");
    pv.prefix = QStringLiteral("R$");
    pv.permitidos = QStringLiteral(",0123456789");
    pv.mascara = {InputMasked::currency()};
    pv.validator = validadorNumero(true);
    pv.onChanged = [this](const QString& t) { alterouPrecoVenda(t); };
    pv.onSaved = [this](const QString& t) { p().setPrecoVenda(numeroDoTexto(t)); };
    precoVenda_ = new NumeroFormField(pv);
    addField(margem_);
    addField(precoVenda_);
    addWidget(lado(margem_, precoVenda_));

    // These widgets receive the form itself as well as the controller, so they can register fields
    // of their own with it.
    multissabor_ = new ProdutoMultissaborWidget(c_, &form());
    addWidget(multissabor_);
    complementos_ = new ProdutoComplementosWidget(c_, &form());
    addWidget(complementos_);
    plataformas_ = new ProdutoPlataformasVendaExpanded(c_, &form());
    addWidget(plataformas_);
    balanca_ = new CodigoProdutoBalancaEtiquetadoraExpanded(c_, &form());
    addWidget(balanca_);

    codigosBarras_ = new ProdutoCodigosBarrasExpanded(c_);
    addWidget(codigosBarras_);
    // Needs pontoImpressao_ to exist already, since it places that field inside a section.
    montarPontoImpressaoEProducao();

    montarFiscal();
    // The reactions use the number fields and the tax widgets, so they are set up after both have
    // been built, and start() comes after everything that onAfterLoad touches.
    reagir();
    start();
}

ProdutoCadastroPage::~ProdutoCadastroPage() = default;

QWidget* ProdutoCadastroPage::fiscal() const { return fiscal_; }

// Looks up the controller's current product at each call. Coroutines call it again after a wait
// instead of keeping a reference across it, so they write to the product that is current by then.
ProdutoStore& ProdutoCadastroPage::p() const { return *c_->produto.peek(); }

// Builds the tax section, hidden at first. It has two alternating parts, the multi-flavour note
// and the box with the tax fields; atualizarTextosFiscais shows one and hides the other. Handlers
// here change the store or the controller first and then call that method, which works out ticks,
// locks and labels again from the result.
void ProdutoCadastroPage::montarFiscal()
{
    auto* conteudo = new QWidget;
    auto* col = new QVBoxLayout(conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    notaMultissabor_ = new QLabel(QStringLiteral("Ao selecionar os sabores para compor um produto multissabor, as informações "
                                                 "fiscais utilizadas serão dos sabores individuais."));
    notaMultissabor_->setWordWrap(true);
    col->addWidget(notaMultissabor_);
    camposFiscais_ = new QWidget;
    auto* cf = new QVBoxLayout(camposFiscais_);
    cf->setContentsMargins(0, 0, 0, 0);
    col->addWidget(camposFiscais_);

    producaoPropria_ = chave(QStringLiteral("Produção própria"), QStringLiteral("Produção própria"));
    produtoFinanceiro_ = chave(QStringLiteral("Produto financeiro"), QStringLiteral("Produto financeiro"));
    // `clicked` fires for the user but not for setChecked, so atualizarTextosFiscais can set the
    // ticks without re-entering these handlers or marking the form as changed.
    connect(producaoPropria_, &QCheckBox::clicked, this, [this](bool v) {
        p().setProducaoPropria(v);
        c_->formChanged = true;
        atualizarTextosFiscais();
    });
    connect(produtoFinanceiro_, &QCheckBox::clicked, this, [this](bool v) {
        p().setProdutoFinanceiro(v);
        c_->formChanged = true;
        atualizarTextosFiscais();
    });
    auto comSubtitulo = [](QCheckBox* caixa, const QString& subtitulo) {
        auto* w = new QWidget;
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 4);
        l->setSpacing(0);
        l->addWidget(caixa);
        auto* sub = textoPequenoSecaoProduto(subtitulo);
        sub->setContentsMargins(26, 0, 0, 0);
        l->addWidget(sub);
        return w;
    };
    // The row is kept in a member, unlike the one for own production, because its visibility
    // depends on the company's state and on the product that was opened.
    financeiroLinha_ = comSubtitulo(produtoFinanceiro_, QStringLiteral("Ao selecionar, será informado o CFOP 5949 na NFC-e, com os "
                                                                      "campos de impostos zerados."));
    cf->addWidget(financeiroLinha_);
    cf->addWidget(comSubtitulo(producaoPropria_, QStringLiteral("Ao selecionar, será informado o CFOP 5101 na NFC-e.")));

    // Trims the text and turns a blank one into no value, so "  " is saved as absent and " 12 " as
    // "12".
    auto opcional = [](const QString& t) { return t.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(t.trimmed()); };
    // Each code is optional; a text given must have its length.
    auto tamanho = [](std::function<bool(qsizetype)> invalido, const QString& mensagem) {
        // The validator's function answers true for a wrong text. A blank one passes, whatever the
        // length rule says, which keeps the code optional. With the NCM rule, "1234567" has 7
        // characters, 7 < 8 is true and the message appears; "" gives none.
        return utilvano::InputValidator({std::make_shared<utilvano::CustomValidator>(
            [invalido](const utilvano::OptionalText& t) {
                const QString v = t.value_or(QString());
                return !v.isEmpty() && invalido(v.size());
            },
            mensagem)});
    };
    TextFormField::Options n;
    n.label = QStringLiteral("Código NCM");
    n.key = QStringLiteral("TextForm ncm");
    n.maxLength = 8;
    // Testing for fewer than 8 is enough, as maxLength caps the other end.
    n.validator = tamanho([](qsizetype k) { return k < 8; }, QStringLiteral("NCM deve conter 8 dígitos."));
    n.onSaved = [this, opcional](const QString& t) { p().setNcm(opcional(t)); };
    ncm_ = new TextFormField(n);
    // Keeps typing to digits. The pattern also matches the empty text, so the field can be
    // cleared, and the length is left to the form's validator. Its parent is the line edit, which
    // destroys it.
    ncm_->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ncm_->edit()));
    TextFormField::Options x;
    x.label = QStringLiteral("EX TIPI");
    x.key = QStringLiteral("TextForm ex tipi");
    x.maxLength = 3;
    // One digit is refused; "01" and "001" pass.
    x.validator = tamanho([](qsizetype k) { return k != 2 && k != 3; }, QStringLiteral("EX TIPI deve conter 2 ou 3 dígitos"));
    x.onSaved = [this, opcional](const QString& t) { p().setExTipi(opcional(t)); };
    exTipi_ = new TextFormField(x);
    TextFormField::Options ce;
    ce.label = QStringLiteral("Código CEST");
    ce.key = QStringLiteral("TextForm cest");
    ce.maxLength = 7;
    // Required while the CSOSN in force is 500 (the default tax settings' own): a note refuses the
    // product without it.
    ce.validator = utilvano::InputValidator({std::make_shared<utilvano::CustomValidator>(
                                                 [this](const utilvano::OptionalText& t) {
                                                     // Read at validation time, so it follows the latest
                                                     // atualizarTextosFiscais. The visibility tested is
                                                     // the section's, not this field's: a hidden section
                                                     // does not block saving, while a collapsed one still
                                                     // demands the code.
                                                     return cestObrigatorio_ && fiscal_ && fiscal_->isVisible() &&
                                                            t.value_or(QString()).trimmed().isEmpty();
                                                 },
                                                 QStringLiteral("Obrigatório para o CSOSN 500.")),
                                             std::make_shared<utilvano::CustomValidator>(
                                                 [](const utilvano::OptionalText& t) {
                                                     const QString v = t.value_or(QString());
                                                     // A blank text passes here, so a missing code yields
                                                     // just the message of the rule above, and yields
                                                     // none when the CSOSN is not 500. Six digits are
                                                     // refused in either case.
                                                     return !v.isEmpty() && v.size() != 7;
                                                 },
                                                 QStringLiteral("CEST deve conter 7 dígitos."))});
    ce.onSaved = [this, opcional](const QString& t) { p().setCest(opcional(t)); };
    cest_ = new TextFormField(ce);
    cest_->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), cest_->edit()));
    form().add(ncm_);
    form().add(exTipi_);
    form().add(cest_);
    cf->addWidget(lado(ncm_, exTipi_));
    cf->addWidget(cest_);

    BuscaWidget::Options o;
    o.label = QStringLiteral("Origem da mercadoria");
    o.key = QStringLiteral("Busca widget origem mercadoria");
    o.validator = [this](const QString& t) -> std::optional<QString> {
        // A locked field or a hidden section cannot be filled in by the user, so neither may hold
        // up the save. Financial products lock this field, and companies without a CNPJ do not see
        // the section.
        if (!origem_->isFieldEnabled() || !fiscal_->isVisible()) return std::nullopt;
        return t.trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("Campo obrigatório")) : std::nullopt;
    };
    o.required = true;
    o.onTap = [this] { detach(escolherOrigem()); };
    o.onClear = [this] {
        p().setOrigemMercadoria(nullptr);
        origem_->setText(QString());
    };
    origem_ = new BuscaWidget(o);
    form().add(origem_);
    cf->addWidget(origem_);

    icmsPadrao_ = chave(QStringLiteral("Utilizar ICMS padrão"), QStringLiteral("Utilizar ICMS padrão"));
    // Qt has already flipped the box when this runs, so the new state is worked out from the
    // controller and the argument is ignored. For a financial product the box is put back to the
    // controller's value and nothing else changes.
    connect(icmsPadrao_, &QCheckBox::clicked, this, [this](bool) {
        const bool atual = c_->icmsConfigPadrao.peek();
        if (p().produtoFinanceiro.peek()) {
            icmsPadrao_->setChecked(atual);
            return;
        }
        c_->setIcmsConfigPadrao(!atual);
        // Leaving the default brings back the user's own three ICMS values from the copy. If the
        // copy holds CSOSN 102, ticking and then unticking the box puts 102 in the product again.
        if (!c_->icmsConfigPadrao.peek()) {
            p().setSitTribIcms(copiaConfigFiscal_->sitTribIcms.peek());
            p().setPRedBcEfetIcms(copiaConfigFiscal_->pRedBcEfetIcms.peek());
            p().setPAliqEfetIcms(copiaConfigFiscal_->pAliqEfetIcms.peek());
        }
        c_->formChanged = true;
        atualizarTextosFiscais();
    });
    cf->addWidget(icmsPadrao_);
    BuscaWidget::Options ic;
    ic.label = QStringLiteral("CSOSN ICMS");
    ic.key = QStringLiteral("Busca widget csosn icms");
    ic.validator = [this](const QString& t) -> std::optional<QString> {
        if (!icms_->isFieldEnabled() || !fiscal_->isVisible()) return std::nullopt;
        return t.trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("Campo obrigatório")) : std::nullopt;
    };
    ic.required = true;
    ic.onTap = [this] { detach(escolherIcms()); };
    ic.onClear = [this] {
        p().setSitTribIcms(nullptr);
        // The copy is cleared along with the product; otherwise ticking and unticking the default
        // would bring the removed code back.
        copiaConfigFiscal_->setSitTribIcms(nullptr);
        atualizarTextosFiscais();
    };
    icms_ = new BuscaWidget(ic);
    form().add(icms_);
    cf->addWidget(icms_);

    NumeroFormField::Options rb;
    rb.label = QStringLiteral("Redução da base de cálculo efetiva");
    rb.key = QStringLiteral("TextForm reducao base efetiva");
    rb.prefix = QStringLiteral("%");
    rb.permitidos = QStringLiteral(",0123456789");
    rb.mascara = {utilvano::InputMasked::decimal(2)};
    rb.validator = validadorNumero(false);
    // Typing goes to the copy, and the product receives the number at saving.
    rb.onChanged = [this](const QString& t) { copiaConfigFiscal_->setPRedBcEfetIcms(numeroDoTexto(t)); };
    rb.onSaved = [this](const QString& t) {
        // Under the default settings the field just displays the value in force, so saving must
        // not write it to the product as if it were its own.
        if (!c_->icmsConfigPadrao.peek()) p().setPRedBcEfetIcms(numeroDoTexto(t));
    };
    pRedBc_ = new NumeroFormField(rb);
    // Copies the reduction's options; both callbacks are replaced so that the rate does not land
    // in the reduction.
    NumeroFormField::Options al = rb;
    al.label = QStringLiteral("Alíquota do ICMS efetiva");
    al.key = QStringLiteral("TextForm aliquota icms efetiva");
    al.onChanged = [this](const QString& t) { copiaConfigFiscal_->setPAliqEfetIcms(numeroDoTexto(t)); };
    al.onSaved = [this](const QString& t) {
        if (!c_->icmsConfigPadrao.peek()) p().setPAliqEfetIcms(numeroDoTexto(t));
    };
    pAliq_ = new NumeroFormField(al);
    form().add(pRedBc_);
    form().add(pAliq_);
    cf->addWidget(pRedBc_);
    cf->addWidget(pAliq_);

    pisCofinsPadrao_ = chave(QStringLiteral("Utilizar PIS/COFINS padrão"), QStringLiteral("Utilizar PIS/COFINS padrão"));
    // Works like the ICMS switch, with one value to bring back instead of three: the CST.
    connect(pisCofinsPadrao_, &QCheckBox::clicked, this, [this](bool) {
        const bool atual = c_->pisCofinsConfigPadrao.peek();
        if (p().produtoFinanceiro.peek()) {
            pisCofinsPadrao_->setChecked(atual);
            return;
        }
        c_->setPisCofinsConfigPadrao(!atual);
        if (!c_->pisCofinsConfigPadrao.peek()) p().setSitTribPisCofins(copiaConfigFiscal_->sitTribPisCofins.peek());
        c_->formChanged = true;
        atualizarTextosFiscais();
    });
    cf->addWidget(pisCofinsPadrao_);
    BuscaWidget::Options pc;
    pc.label = QStringLiteral("CST PIS/COFINS");
    pc.key = QStringLiteral("Busca widget cst pis cofins");
    pc.validator = [this](const QString& t) -> std::optional<QString> {
        if (!pisCofins_->isFieldEnabled() || !fiscal_->isVisible()) return std::nullopt;
        return t.trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("Campo obrigatório")) : std::nullopt;
    };
    pc.required = true;
    pc.onTap = [this] { detach(escolherPisCofins()); };
    pc.onClear = [this] {
        p().setSitTribPisCofins(nullptr);
        copiaConfigFiscal_->setSitTribPisCofins(nullptr);
        atualizarTextosFiscais();
    };
    pisCofins_ = new BuscaWidget(pc);
    form().add(pisCofins_);
    cf->addWidget(pisCofins_);
    acessarPadrao_ = new QPushButton(QStringLiteral("ACESSAR CONFIGURAÇÃO FISCAL PADRÃO"));
    acessarPadrao_->setObjectName(QStringLiteral("ACESSAR CONFIGURAÇÃO FISCAL PADRÃO"));
    acessarPadrao_->setFlat(true);
    acessarPadrao_->setStyleSheet(QStringLiteral("text-align: left; font-weight: bold; padding: 8px 0;"));
    connect(acessarPadrao_, &QPushButton::clicked, this, [this] { detach(acessarConfiguracaoFiscalPadrao()); });
    cf->addWidget(acessarPadrao_, 0, Qt::AlignLeft);

    fiscal_ = new ExpansionTileDefault(QStringLiteral("Fiscal"), {conteudo}, false);
    fiscal_->setObjectName(QStringLiteral("Fiscal"));
    // Stays hidden until the company reaction finds a legal entity. Validators that test this
    // visibility ask for nothing before then.
    fiscal_->setVisible(false);
    addWidget(fiscal_);
}

// Builds the sections for the print point and for production. The first takes in the field made by
// the constructor; the second makes its two text boxes here.
void ProdutoCadastroPage::montarPontoImpressaoEProducao()
{
    auto* corpoPonto = new QWidget;
    auto* cp = new QVBoxLayout(corpoPonto);
    cp->setContentsMargins(0, 0, 0, 0);
    cp->addWidget(pontoImpressao_);
    pontoImpressaoSecao_ = new ExpansionTileDefault(QStringLiteral("Ponto de impressão"), {corpoPonto}, false);
    pontoImpressaoSecao_->setObjectName(QStringLiteral("Ponto de impressão"));
    addWidget(pontoImpressaoSecao_);

    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    // Makes one labelled text box and returns it. `guardar` is copied into the connection because
    // the handler goes on running long after this function has ended.
    auto multilinha = [this, col](const QString& rotulo, std::function<void(const std::optional<QString>&)> guardar) {
        auto* label = new QLabel(rotulo);
        col->addWidget(label);
        auto* edit = new QPlainTextEdit;
        edit->setObjectName(rotulo);
        // Tab moves to the next field instead of typing a tab into the text.
        edit->setTabChangesFocus(true);
        const int linha = edit->fontMetrics().lineSpacing();
        // Height runs from four to nine text lines plus 12 pixels. With a line of 16 pixels that
        // is 16*4+12 = 76 at least and 16*9+12 = 156 at most.
        edit->setMinimumHeight(linha * 4 + 12);
        edit->setMaximumHeight(linha * 9 + 12);
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, guardar] {
            // Unlike a line edit's textEdited, textChanged also fires for setPlainText. Without
            // this test, filling the boxes from the store would mark an untouched form as changed.
            if (preenchendo_) return;
            const QString t = edit->toPlainText();
            guardar(t.isEmpty() ? std::nullopt : std::optional<QString>(t));
            c_->formChanged = true;
        });
        col->addWidget(edit);
        return edit;
    };
    ingredientes_ = multilinha(QStringLiteral("Ingredientes"), [this](const std::optional<QString>& t) { p().setIngredientes(t); });
    modoPreparo_ = multilinha(QStringLiteral("Modo de preparo"), [this](const std::optional<QString>& t) { p().setModoPreparo(t); });
    producaoSecao_ = new ExpansionTileDefault(QStringLiteral("Produção"), {corpo}, false);
    producaoSecao_->setObjectName(QStringLiteral("Produção"));
    addWidget(producaoSecao_);
}

// Connects store changes to the fields. Expressions read the product by calling c->produto() anew,
// so they do not hold on to a product that has been replaced. Most effects are put off through
// adiarAtualizacao and take the value again when they run, not the one that triggered them.
void ProdutoCadastroPage::reagir()
{
    ProdutoCadastroController* c = c_.get();
    QPointer<ProdutoCadastroPage> self(this);
    // `numero` itself captures by reference but is used only inside this method. What outlives it,
    // the stored reaction, holds copies of the page pointer and the effect.
    auto numero = [&](std::function<double()> expr, std::function<void()> efeito) {
        reacoesNumero_.push_back(std::make_unique<Reaction<double>>(std::move(expr), [self, efeito](const double&) {
            if (self) self->adiarAtualizacao(efeito);
        }));
    };
    numero([c] { return c->produto()->precoVenda(); },
           [this] { precoVenda_->setTextoSemEditar(textoMoeda(p().precoVenda.peek())); });
    numero([c] { return c->produto()->margem(); },
           [this] { margem_->setTextoSemEditar(textoDecimal(p().margem.peek(), 2)); });
    // A change of cost refreshes the other-costs text too.
    numero([c] { return c->produto()->precoCusto(); },
           [this] {
               precoCusto_->setTextoSemEditar(textoMoeda(p().precoCusto.peek()));
               outrosCustos_->setTextoSemEditar(textoDecimal(p().outrosCustos.peek(), 2));
           });
    reacoesInt_.push_back(std::make_unique<Reaction<int>>([c] { return c->produto()->numeroCasasDecimaisEstoque(); },
                                                          [self](const int& casas) {
                                                              if (!self) return;
                                                              self->adiarAtualizacao([self, casas] {
                                                                  // The number is read from the text before the mask
                                                                  // changes, since the new mask reshapes what is
                                                                  // shown. Going from 1 to 3 decimals, "1,5" is read
                                                                  // as 1.5 and written back as "1,500".
                                                                  const double v = numeroDoTexto(self->estoque_->text());
                                                                  self->estoque_->setMascara({utilvano::InputMasked::decimal(casas)});
                                                                  self->estoque_->setTextoSemEditar(textoDecimal(v, casas));
                                                              });
                                                          }));
    reacoesInt_.push_back(std::make_unique<Reaction<int>>(
        [c] {
            auto u = c->produto()->prodUnidade();
            // The minimum stock takes its decimals from the unit, while the stock takes them from
            // the product; no unit counts as zero decimals.
            return u ? u->numeroCasasDecimais() : 0;
        },
        [self](const int& casas) {
            if (!self) return;
            self->adiarAtualizacao([self, casas] {
                const double v = numeroDoTexto(self->estoqueMinimo_->text());
                self->estoqueMinimo_->setMascara({utilvano::InputMasked::decimal(casas)});
                self->estoqueMinimo_->setTextoSemEditar(textoDecimal(v, casas));
                self->unidade_->setText(self->p().prodUnidade.peek()->descricao.peek().value_or(QString()));
            });
        }));
    // Multi-flavour: the stock and price figures come from the flavours.
    reacaoMultissabor_ = std::make_unique<Reaction<bool>>([c] { return c->produto()->multissaborHabilitado(); },
                                                          [self](const bool& multi) {
                                                              if (!self) return;
                                                              // With flavours on, the six figures are locked;
                                                              // switching them off unlocks the same six. This
                                                              // effect runs at once, without the delay used by the
                                                              // others.
                                                              for (NumeroFormField* f : {self->estoque_, self->estoqueMinimo_,
                                                                                         self->precoCusto_, self->outrosCustos_,
                                                                                         self->margem_, self->precoVenda_})
                                                                  f->setFieldEnabled(!multi);
                                                              // Both stock fields show zero after a switch in
                                                              // either direction, with their own decimals: "0,00"
                                                              // for two.
                                                              self->estoque_->setTextoSemEditar(textoDecimal(0, self->p().numeroCasasDecimaisEstoque.peek()));
                                                              self->estoqueMinimo_->setTextoSemEditar(
                                                                  textoDecimal(0, self->p().prodUnidade.peek()->numeroCasasDecimais.peek()));
                                                              self->atualizarTextosFiscais();
                                                          });
    reacaoEmpresa_ = std::make_unique<Reaction<bool>>(
        [c] {
            const auto& e = c->dadosEmpresa();
            // A company not loaded yet counts as false, which keeps the tax section hidden.
            return e && e->isPessoaJuridica();
        },
        [self](const bool& cnpj) {
            if (!self) return;
            self->fiscal_->setVisible(cnpj);
            // The section opens by itself when the company has NFC-e, and starts folded otherwise.
            // Hiding leaves the folding as it was.
            if (cnpj) self->fiscal_->setExpanded(self->c_->possuiNFCe.peek());
        });
}

// Waits 100 ms before touching the fields. The page is the timer's context, so Qt drops the call
// if the page is destroyed first. Calls are not merged: three changes give three runs, each
// reading the store as it stands by then.
void ProdutoCadastroPage::adiarAtualizacao(const std::function<void()>& atualizar)
{
    QTimer::singleShot(100, this, atualizar);
}

// Tidies the minus sign before storing the margin, then recalculates the price. One minus is kept
// if it leads the text and the rest is not zero; others are removed. "-12,50" stays, "12,50-"
// becomes "12,50", "--5,00" becomes "-5,00" and "-0,00" becomes "0,00".
void ProdutoCadastroPage::alterouMargem(const QString& texto)
{
    QString resultado = texto;
    if (texto.contains(QLatin1Char('-'))) {
        // remove() changes the string it is called on, so it works on a copy; `texto` is still
        // needed below to see where the minus stood.
        const QString sem = QString(texto).remove(QLatin1Char('-'));
        resultado = (texto.startsWith(QLatin1Char('-')) && sem != QStringLiteral("0,00")) ? QStringLiteral("-") + sem : sem;
    }
    // The field is rewritten just when the tidying changed something, which leaves the cursor
    // alone during ordinary typing. After a rewrite the cursor goes to the end, so the next digit
    // continues the number.
    if (resultado != texto) {
        margem_->setTextoSemEditar(resultado);
        margem_->edit()->setCursorPosition(int(resultado.size()));
    }
    p().setMargem(numeroDoTexto(resultado));
    p().calcularPrecoVenda(EnumOrigemCalculoPrecoVenda::Margem);
}

// Stores the price, recalculates from it and passes it on to the sales platforms that follow the
// main price.
void ProdutoCadastroPage::alterouPrecoVenda(const QString& texto)
{
    p().setPrecoVenda(numeroDoTexto(texto));
    p().calcularPrecoVenda(EnumOrigemCalculoPrecoVenda::PrecoVenda);
    // Read back from the store after the recalculation, so the platforms receive the resulting
    // price formatted as money rather than the raw text typed.
    const QString preco = textoMoeda(p().precoVenda.peek());
    for (EnumPlataformaVenda pl : {EnumPlataformaVenda::catalogoOnline, EnumPlataformaVenda::menuDigital, EnumPlataformaVenda::iFood})
        if (!c_->usarPrecoDiferente(pl)) c_->setPrecoDiferentePlataforma(preco, pl);
}

// Refills the page from the store, after a load, a clone or an import. It writes to the widgets
// and not to the product. Unit, group and subgroup are read without a null test, so the store must
// hold at least blank ones, which is what clearing the unit leaves there.
void ProdutoCadastroPage::atualizarTextos()
{
    ProdutoStore& s = p();
    descricao_->setText(s.descricao.peek());
    descricaoDetalhada_->setText(s.descricaoDetalhada.peek().value_or(QString()));
    unidade_->setText(s.prodUnidade.peek()->descricao.peek().value_or(QString()));
    grupo_->setText(s.prodGrupo.peek()->descricao.peek().value_or(QString()));
    subgrupo_->setText(s.prodSubgrupo.peek()->descricao.peek().value_or(QString()));
    // The subgroup can be chosen only once there is a group, and a group counts as chosen when its
    // description is not empty.
    subgrupo_->setFieldEnabled(!s.prodGrupo.peek()->descricao.peek().value_or(QString()).isEmpty());
    pontoImpressao_->setText(s.pontoImpressao.peek() ? s.pontoImpressao.peek()->descricao.value_or(QString()) : QString());
    precoCusto_->setTextoSemEditar(textoMoeda(s.precoCusto.peek()));
    outrosCustos_->setTextoSemEditar(textoDecimal(s.outrosCustos.peek(), 2));
    margem_->setTextoSemEditar(textoDecimal(s.margem.peek(), 2));
    precoVenda_->setTextoSemEditar(textoMoeda(s.precoVenda.peek()));
    origem_->setText(s.origemMercadoria.peek() ? s.origemMercadoria.peek()->display() : QString());
    const int casas = s.numeroCasasDecimaisEstoque.peek();
    // The mask goes in before the text, so the number is shown with the decimals it was formatted
    // for. The same order holds for the minimum stock below, with the unit's decimals.
    estoque_->setMascara({utilvano::InputMasked::decimal(casas)});
    estoque_->setTextoSemEditar(textoDecimal(s.qtdEstoque.peek(), casas));
    const int casasUnidade = s.prodUnidade.peek()->numeroCasasDecimais.peek();
    estoqueMinimo_->setMascara({utilvano::InputMasked::decimal(casasUnidade)});
    estoqueMinimo_->setTextoSemEditar(textoDecimal(s.qtdEstoqueMinimo.peek(), casasUnidade));
    ncm_->setText(s.ncm.peek().value_or(QString()));
    exTipi_->setText(s.exTipi.peek().value_or(QString()));
    cest_->setText(s.cest.peek().value_or(QString()));
    // Raised around the two setPlainText calls alone, so that their textChanged handlers ignore
    // the filling; it must be lowered again or the user's typing would not be stored.
    preenchendo_ = true;
    ingredientes_->setPlainText(s.ingredientes.peek().value_or(QString()));
    modoPreparo_->setPlainText(s.modoPreparo.peek().value_or(QString()));
    preenchendo_ = false;
    const bool multi = s.multissaborHabilitado.peek();
    for (NumeroFormField* f : {estoque_, estoqueMinimo_, precoCusto_, outrosCustos_, margem_, precoVenda_}) f->setFieldEnabled(!multi);
    multissabor_->atualizar();
    plataformas_->atualizar();
    balanca_->atualizar();
    atualizarTextosFiscais();
}

// Derives the tax section's ticks, locks, labels and visibility from the store and the controller.
// It decides nothing by itself: callers change the state first and call this afterwards, and
// repeated calls give the same result.
void ProdutoCadastroPage::atualizarTextosFiscais()
{
    ProdutoStore& s = p();
    const bool financeiro = s.produtoFinanceiro.peek();
    const bool multi = s.multissaborHabilitado.peek();
    producaoPropria_->setChecked(s.producaoPropria.peek());
    produtoFinanceiro_->setChecked(financeiro);
    // The two options exclude each other.
    producaoPropria_->setEnabled(!financeiro);
    // Whichever option is ticked locks the other, and unticking it frees both. A product with
    // neither ticked can take either one.
    produtoFinanceiro_->setEnabled(!s.producaoPropria.peek());
    const auto& empresa = c_->dadosEmpresa.peek();
    // The city is optional, so it is tested before its state is read; without a company or a city
    // the result is false.
    const bool rs = empresa && empresa->endereco.cidade && empresa->endereco.cidade->siglaEstado == QStringLiteral("RS");
    // Elsewhere than in RS the row still appears for a product that was opened as financial, so
    // the option can be seen and unticked there.
    financeiroLinha_->setVisible(rs || (c_->registroAbertura && c_->registroAbertura->produtoFinanceiro));
    for (TextFormField* f : {ncm_, exTipi_, cest_}) f->setEnabled(!financeiro);
    notaMultissabor_->setVisible(multi);
    camposFiscais_->setVisible(!multi);
    icmsPadrao_->setChecked(c_->icmsConfigPadrao.peek());
    icmsPadrao_->setEnabled(!financeiro);
    pisCofinsPadrao_->setChecked(c_->pisCofinsConfigPadrao.peek());
    pisCofinsPadrao_->setEnabled(!financeiro);
    origem_->setFieldEnabled(!financeiro);
    // The ICMS fields can be edited when the default is off and the product is not financial. This
    // one value governs the CSOSN and both effective rates.
    const bool icmsProprio = !c_->icmsConfigPadrao.peek() && !financeiro;
    icms_->setFieldEnabled(icmsProprio);
    // While the field is locked its clear button is forced off, so the code in force cannot be
    // removed by that route.
    icms_->setShowClear(icmsProprio ? std::nullopt : std::optional<bool>(false));
    icms_->setText(s.sitTribIcms.peek() ? s.sitTribIcms.peek()->display() : QString());
    const bool quinhentos = s.sitTribIcms.peek() && s.sitTribIcms.peek()->codigo == QStringLiteral("500");
    // The CEST validator reads this flag, so label and rule change together: CSOSN 500 on a
    // non-financial product gives "* Código CEST" and a required field; 102 gives neither.
    cestObrigatorio_ = quinhentos && !financeiro;
    cest_->setLabel(cestObrigatorio_ ? QStringLiteral("* Código CEST") : QStringLiteral("Código CEST"));
    // The effective reduction and rate appear with CSOSN 500 even when it comes from the default
    // settings, but then they are locked and just show the values.
    pRedBc_->setVisible(quinhentos);
    pAliq_->setVisible(quinhentos);
    pRedBc_->setFieldEnabled(icmsProprio);
    pAliq_->setFieldEnabled(icmsProprio);
    pRedBc_->setTextoSemEditar(textoDecimal(s.pRedBcEfetIcms.peek(), 2));
    pAliq_->setTextoSemEditar(textoDecimal(s.pAliqEfetIcms.peek(), 2));
    // The same rule as for ICMS, applied to the PIS/COFINS switch; the two are independent, so one
    // can be default and the other not.
    const bool pisProprio = !c_->pisCofinsConfigPadrao.peek() && !financeiro;
    pisCofins_->setFieldEnabled(pisProprio);
    pisCofins_->setShowClear(pisProprio ? std::nullopt : std::optional<bool>(false));
    pisCofins_->setText(s.sitTribPisCofins.peek() ? s.sitTribPisCofins.peek()->display() : QString());
    acessarPadrao_->setVisible(!financeiro);
}

// Opens the default tax settings and refreshes the section on return, since what it shows depends
// on them.
QCoro::Task<void> ProdutoCadastroPage::acessarConfiguracaoFiscalPadrao()
{
    QPointer<ProdutoCadastroPage> self(this);
    // A reference of its own keeps the controller alive for the length of the call, even if the
    // page and its c_ go away meanwhile.
    auto c = c_;
    std::exception_ptr falha;
    try {
        co_await c->acessarConfiguracaoFiscalPadrao();
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the exception is kept and its
        // dialog is shown after the block. The group, subgroup and clone coroutines that report
        // errors need the same detour.
        falha = std::current_exception();
    }
    if (!self) co_return;
    if (falha) {
        co_await ErrorDialog::show(this, falha);
        co_return;
    }
    atualizarTextosFiscais();
}

// Saves, and turns the invalid CSOSN exception into an explanation for the user. Other exceptions
// are not caught here and travel on to whoever awaits this task.
QCoro::Task<void> ProdutoCadastroPage::salvarComCsosn()
{
    QPointer<ProdutoCadastroPage> self(this);
    bool csosn = false;
    try {
        co_await c_->save();
    } catch (const CSOSNInvalidoException&) {
        csosn = true;
    }
    // The test of the page comes before the dialog, which needs `this` as its parent; a save may
    // end with the page already gone.
    if (!csosn || !self) co_return;
    DialogAction detalhes = DialogAction::text(QStringLiteral("DETALHES"), [](DefaultDialog& dialog) {
        auto* texto = new QLabel(QStringLiteral("Na venda para consumidor final com produto de produção própria é possível "
                                                "utilizar os seguintes CSOSN:\n 102, 103, 300, 400 ou 900."));
        texto->setWordWrap(true);
        DefaultDialogOptions o;
        o.showCancelButton = false;
        o.actions << DialogAction::text(QStringLiteral("OK"), [](DefaultDialog& d) { d.closeWith(true); });
        // The details open as a child of the error dialog, on top of it, so the user returns to
        // the message after OK.
        auto* info = new DefaultDialog(&dialog, texto, o);
        info->setObjectName(QStringLiteral("Detalhes CSOSN"));
        // The dialog is a parameter, not a capture. Parameters are copied into the coroutine's
        // frame, whereas captures would stay in this temporary lambda, which is gone by the time
        // the coroutine resumes.
        detach([](DefaultDialog* d) -> QCoro::Task<void> { co_await d->showAndWait(); }(info));
    });
    co_await ErrorDialog::show(this, QStringLiteral("CSOSN inválido para produtos de produção própria."), QString(), detalhes);
}

// Just shows the choice; a cancelled search leaves the text as it was. The page does not write the
// unit to the store here, unlike the print point, origin, CSOSN and CST methods.
QCoro::Task<void> ProdutoCadastroPage::escolherUnidade()
{
    QPointer<ProdutoCadastroPage> self(this);
    auto escolhida = co_await c_->selecionarUnidade();
    if (self && escolhida) unidade_->setText(escolhida->descricao.peek().value_or(QString()));
}

QCoro::Task<void> ProdutoCadastroPage::escolherPontoImpressao()
{
    QPointer<ProdutoCadastroPage> self(this);
    Router* router = Router::of(this);
    if (!router) co_return;
    QCoro::Task<QVariant> busca = router->push(QStringLiteral("/produto/ponto_impressao_config/buscar"), {});
    const QVariant escolhido = co_await std::move(busca);
    // The route hands back a QVariant, and a closed or cancelled search may give an empty one.
    // Comparing the type turns that away before value() would produce a blank print point and
    // overwrite the present one.
    if (!self || escolhido.metaType() != QMetaType::fromType<PontoImpressaoConfigDto>()) co_return;
    const auto ponto = std::make_shared<PontoImpressaoConfigDto>(escolhido.value<PontoImpressaoConfigDto>());
    p().setPontoImpressao(ponto);
    pontoImpressao_->setText(ponto->descricao.value_or(QString()));
    c_->formChanged = true;
}

// Shows the chosen group and leads on to the subgroup. A group with one subgroup shows it
// directly; with none or several the old text is cleared and the subgroup search opens.
QCoro::Task<void> ProdutoCadastroPage::escolherGrupo()
{
    QPointer<ProdutoCadastroPage> self(this);
    auto escolhido = co_await c_->selecionarGrupo();
    if (!self || !escolhido) co_return;
    grupo_->setText(escolhido->descricao.peek().value_or(QString()));
    subgrupo_->setFieldEnabled(true);
    const auto vivos = escolhido->subgrupos();
    if (vivos.size() == 1) {
        subgrupo_->setText(vivos.front()->descricao.peek().value_or(QString()));
        co_return;
    }
    subgrupo_->setText(QString());
    // If that search is cancelled, the new group stays with an empty subgroup, which the required
    // field then asks for at saving.
    co_await escolherSubgrupo();
}

QCoro::Task<void> ProdutoCadastroPage::escolherSubgrupo()
{
    QPointer<ProdutoCadastroPage> self(this);
    std::exception_ptr erro;
    try {
        auto escolhido = co_await c_->selecionarSubgrupo();
        if (self && escolhido) {
            subgrupo_->setText(escolhido->descricao.peek().value_or(QString()));
            // The group text is refreshed from the store as well, so that it agrees with the
            // subgroup just chosen.
            grupo_->setText(p().prodGrupo.peek()->descricao.peek().value_or(QString()));
        }
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro && self) co_await ErrorDialog::show(this, erro);
}

QCoro::Task<void> ProdutoCadastroPage::escolherOrigem()
{
    QPointer<ProdutoCadastroPage> self(this);
    const QString titulo = QStringLiteral("Orig. Mercadoria");
    const std::optional<OrigemMercadoriaDto> escolhida =
        co_await OrigemMercadoriaSearchWidget::abrir(this, titulo, OrigemMercadoriaDto::lista());
    if (!self || !escolhida) co_return;
    // The store keeps a pointer, so it gets the entry looked up by code and not the address of
    // `escolhida`, which ceases to exist when this coroutine ends. The CSOSN and CST methods take
    // the same step.
    const OrigemMercadoriaDto* o = OrigemMercadoriaDto::getByCodigo(escolhida->codigo);
    p().setOrigemMercadoria(o);
    origem_->setText(o->display());
    c_->formChanged = true;
}

QCoro::Task<void> ProdutoCadastroPage::escolherIcms()
{
    QPointer<ProdutoCadastroPage> self(this);
    const QString titulo = QStringLiteral("CSOSN ICMS");
    const std::optional<SituacaoTributariaIcmsDto> escolhida =
        co_await SituacaoTributariaIcmsSearchWidget::abrir(this, titulo, SituacaoTributariaIcmsDto::lista());
    if (!self || !escolhida) co_return;
    const SituacaoTributariaIcmsDto* s = &SituacaoTributariaIcmsDto::getByCodigo(escolhida->codigo);
    p().setSitTribIcms(s);
    // The choice goes to the product, where it takes effect, and to the copy, from which it
    // returns if the default is ticked and unticked later.
    copiaConfigFiscal_->setSitTribIcms(s);
    c_->formChanged = true;
    // The whole section is refreshed and not just this text: choosing 500 also brings up the
    // effective rates and makes the CEST required.
    atualizarTextosFiscais();
}

QCoro::Task<void> ProdutoCadastroPage::escolherPisCofins()
{
    QPointer<ProdutoCadastroPage> self(this);
    const QString titulo = QStringLiteral("CST PIS/COFINS");
    const std::optional<SituacaoTributariaPisCofinsDto> escolhida =
        co_await SituacaoTributariaPisCofinsSearchWidget::abrir(this, titulo, SituacaoTributariaPisCofinsDto::lista());
    if (!self || !escolhida) co_return;
    const SituacaoTributariaPisCofinsDto* s = &SituacaoTributariaPisCofinsDto::getByCodigo(escolhida->codigo);
    p().setSitTribPisCofins(s);
    copiaConfigFiscal_->setSitTribPisCofins(s);
    c_->formChanged = true;
    atualizarTextosFiscais();
}

// Fills the page from the controller's clone. On an error the dialog appears, the fields are not
// refilled and the button stays for another attempt.
QCoro::Task<void> ProdutoCadastroPage::clonarProduto()
{
    QPointer<ProdutoCadastroPage> self(this);
    std::exception_ptr erro;
    try {
        co_await c_->clonarProduto();
    } catch (...) {
        erro = std::current_exception();
    }
    if (!self) co_return;
    if (erro) {
        co_await ErrorDialog::show(this, erro);
        co_return;
    }
    atualizarTextos();
    // One clone per page: the button goes away after a success. It is null if the page was opened
    // without it.
    if (clonar_) clonar_->setVisible(false);
}

// Opens the barcode dialog with the product's main code and refills the page if its result was
// used. The local `c` keeps the controller alive while the dialog is open.
QCoro::Task<void> ProdutoCadastroPage::importarPorCodigoBarras()
{
    QPointer<ProdutoCadastroPage> self(this);
    auto c = c_;
    const bool usado = co_await CadastroAutomaticoProdutoDialog::show(this, c, c->codigoBarrasPrincipal());
    if (!self || !usado) co_return;
    atualizarTextos();
}

// Shows the tutorial pointing at the import button, once per user completion. It needs both
// service functions, the one that tells whether it was completed and the one that records it; if
// either is not set, nothing is shown.
QCoro::Task<void> ProdutoCadastroPage::mostrarTutorialCadastroAutomatico()
{
    const auto& s = c_->servicos();
    if (!s.tutorialCadastroAutomaticoConcluido || !s.concluirTutorialCadastroAutomatico || s.tutorialCadastroAutomaticoConcluido())
        co_return;
    // Copied before the wait, because `s` refers to something reached through the page's
    // controller. After the wait this local alone is used, so no test of the page is needed.
    auto concluir = s.concluirTutorialCadastroAutomatico;
    const bool concluido = co_await TutorialCadastroAutomatico::show(this, importar_);
    // A tutorial that was abandoned is not recorded, so it can be offered again when the page is
    // next opened.
    if (concluido) concluir();
}
