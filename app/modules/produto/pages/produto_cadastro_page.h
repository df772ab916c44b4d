/*
 * Declares the form page that edits one product, whose state lives in a shared controller while
 * the page keeps plain pointers to its input fields and sections. Changes travel both ways: field
 * handlers such as those for margin and sale price take the typed text, and the stored reactions
 * answer changes in observable values. Lookups and fiscal choices are coroutines, so they can
 * suspend while the page stays usable. Other code reaches the sections through getters instead of
 * searching the widget tree.
 */
#pragma once

#include <memory>
#include <vector>

#include "shared/components/scaffolds/scaffold_form.h"
#include "shared/stores/observable.h"

// Forward declarations suffice because the header names these types only behind pointers,
// references or shared_ptr. Code that calls into one of them, or converts it to QWidget, has to
// include its header.
class BuscaWidget;
class NumeroFormField;
class ProdutoCadastroController;
class CodigoProdutoBalancaEtiquetadoraExpanded;
class ProdutoCodigosBarrasExpanded;
class ProdutoFotosCadastroWidget;
class ProdutoPlataformasVendaExpanded;
class ProdutoComplementosWidget;
class QPlainTextEdit;
class ProdutoMultissaborWidget;
class ProdutoStore;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class TextFormField;
class ExpansionTileDefault;

// The product registration page ("Produto"): general, stock and price fields, the multi-flavour
// section, the add-on groups of the subgroup, the barcode and the fiscal section (for a company with a CNPJ).
class ProdutoCadastroPage : public ScaffoldForm {
    Q_OBJECT
public:
    ProdutoCadastroPage(std::shared_ptr<ProdutoCadastroController> controller, QWidget* parent = nullptr);
    ~ProdutoCadastroPage() override;

    // Returns a copy of the shared_ptr, so a caller that stores it keeps the controller alive
    // beyond the page.
    std::shared_ptr<ProdutoCadastroController> controller() const { return c_; }
    // Every field's text again from the product.
    void atualizarTextos();
    void atualizarTextosFiscais();
    QToolButton* clonarButton() const { return clonar_; }
    QToolButton* importarButton() const { return importar_; }
    // The automatic registration by barcode; its answer true refreshes the fields.
    QCoro::Task<void> importarPorCodigoBarras();
    // The first-use tutorial of that action, while it was never finished.
    QCoro::Task<void> mostrarTutorialCadastroAutomatico();
    // Defined out of line because fiscal_ points to a type that is incomplete here, and the
    // conversion to its QWidget base needs the full class.
    QWidget* fiscal() const;
    // This getter and those after it lend a pointer without giving up ownership. The members start
    // as nullptr, so a call made before the section is assigned returns null.
    ProdutoComplementosWidget* complementos() const { return complementos_; }
    ProdutoMultissaborWidget* multissabor() const { return multissabor_; }
    ProdutoCodigosBarrasExpanded* codigosBarras() const { return codigosBarras_; }
    ProdutoFotosCadastroWidget* fotos() const { return fotos_; }
    ProdutoPlataformasVendaExpanded* plataformas() const { return plataformas_; }
    CodigoProdutoBalancaEtiquetadoraExpanded* balanca() const { return balanca_; }
    ExpansionTileDefault* pontoImpressaoSecao() const { return pontoImpressaoSecao_; }
    ExpansionTileDefault* producaoSecao() const { return producaoSecao_; }

private:
    void montarFiscal();
    void montarPontoImpressaoEProducao();
    // After a co_await in any of these tasks, the event loop has run and the page may be gone; a
    // member may be touched again only once that is ruled out.
    QCoro::Task<void> salvarComCsosn();
    QCoro::Task<void> escolherGrupo();
    QCoro::Task<void> escolherSubgrupo();
    QCoro::Task<void> escolherUnidade();
    // The print point of the product, from the print point lookup.
    QCoro::Task<void> escolherPontoImpressao();
    QCoro::Task<void> escolherOrigem();
    QCoro::Task<void> escolherIcms();
    QCoro::Task<void> escolherPisCofins();
    QCoro::Task<void> acessarConfiguracaoFiscalPadrao();
    QCoro::Task<void> clonarProduto();
    // The callable comes by const reference, so code that runs it after this call has returned
    // must hold its own copy.
    void adiarAtualizacao(const std::function<void()>& atualizar);
    void alterouMargem(const QString& texto);
    void alterouPrecoVenda(const QString& texto);
    void reagir();
    ProdutoStore& p() const;

    std::shared_ptr<ProdutoCadastroController> c_;
    QToolButton* importar_ = nullptr;
    bool tutorialVisto_ = false;
    // The product's own fiscal choices while a switch puts it on the default.
    std::shared_ptr<ProdutoStore> copiaConfigFiscal_;
    // The field pointers start null and have no owning type, so the page's destructor does not
    // delete them through these members.
    TextFormField* descricao_ = nullptr;
    TextFormField* descricaoDetalhada_ = nullptr;
    BuscaWidget* unidade_ = nullptr;
    BuscaWidget* grupo_ = nullptr;
    BuscaWidget* subgrupo_ = nullptr;
    BuscaWidget* pontoImpressao_ = nullptr;
    NumeroFormField* estoque_ = nullptr;
    NumeroFormField* estoqueMinimo_ = nullptr;
    NumeroFormField* precoCusto_ = nullptr;
    NumeroFormField* outrosCustos_ = nullptr;
    NumeroFormField* margem_ = nullptr;
    NumeroFormField* precoVenda_ = nullptr;
    ProdutoCodigosBarrasExpanded* codigosBarras_ = nullptr;
    ProdutoFotosCadastroWidget* fotos_ = nullptr;
    ProdutoPlataformasVendaExpanded* plataformas_ = nullptr;
    CodigoProdutoBalancaEtiquetadoraExpanded* balanca_ = nullptr;
    ExpansionTileDefault* pontoImpressaoSecao_ = nullptr;
    ExpansionTileDefault* producaoSecao_ = nullptr;
    QPlainTextEdit* ingredientes_ = nullptr;
    QPlainTextEdit* modoPreparo_ = nullptr;
    QWidget* financeiroLinha_ = nullptr;
    bool preenchendo_ = false;
    ProdutoComplementosWidget* complementos_ = nullptr;
    ProdutoMultissaborWidget* multissabor_ = nullptr;
    QToolButton* clonar_ = nullptr;
    ExpansionTileDefault* fiscal_ = nullptr;
    QCheckBox* producaoPropria_ = nullptr;
    QCheckBox* produtoFinanceiro_ = nullptr;
    TextFormField* ncm_ = nullptr;
    TextFormField* exTipi_ = nullptr;
    TextFormField* cest_ = nullptr;
    bool cestObrigatorio_ = false;
    BuscaWidget* origem_ = nullptr;
    QCheckBox* icmsPadrao_ = nullptr;
    BuscaWidget* icms_ = nullptr;
    NumeroFormField* pRedBc_ = nullptr;
    NumeroFormField* pAliq_ = nullptr;
    QCheckBox* pisCofinsPadrao_ = nullptr;
    BuscaWidget* pisCofins_ = nullptr;
    QPushButton* acessarPadrao_ = nullptr;
    QLabel* notaMultissabor_ = nullptr;
    QWidget* camposFiscais_ = nullptr;
    // Members are destroyed in reverse order, so the reactions go before c_ and before the QWidget
    // base deletes its child widgets. Keep them below c_: a reaction must not outlive what it
    // reads. There is one vector per value type because Reaction is a template.
    std::vector<std::unique_ptr<Reaction<double>>> reacoesNumero_;
    std::vector<std::unique_ptr<Reaction<int>>> reacoesInt_;
    std::unique_ptr<Reaction<bool>> reacaoEmpresa_;
    std::unique_ptr<Reaction<bool>> reacaoMultissabor_;
};
